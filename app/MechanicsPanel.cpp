/*
 * Builds the widget that shows a linkage's mechanics and turns what is typed, picked or clicked
 * there into edits. Each handler copies the linkage's TMechanics, changes the copy and hands it
 * whole to the editor's SetMechanics by way of the document's ApplyEdit, so the linkage is read
 * here but never written directly. The text that comes back goes to Refused_, and Refresh then
 * shows what the linkage holds. Filling_ keeps the table's own refill from being taken for typing,
 * and Follow_ lets one Refresh after a content replacement decide whether the part is open.
 * TMechanicsSeen works apart from the widget, comparing a snapshot with the linkage.
 */
#include "app/MechanicsPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <string>

#include "app/Document.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/ExactNumber.h"

namespace {
QString exact(extended V) { return QString::fromStdString(ExactText(V)); }
// Joined by the comma that readPair splits on, so the field shows a pair in the form it is typed
// in.
QString exact(TFloatPoint P) { return exact(P.X) + ", " + exact(P.Y); }
// Each byte becomes one character; typedLoad turns a typed name back into bytes by the reverse
// conversion.
QString latin1(const std::string& S) { return QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size())); }

// A number typed, read exactly; the refusal's text when it is none.
bool readNumber(const QString& Text, extended& V, QString& Why) {
    const std::string t = Text.toStdString();
    // V is a field of the caller's copy of the mechanics, so a failed read cannot touch the
    // linkage.
    switch (ReadNumber(t, V)) {
        case TNumberText::Read:
            return true;
        case TNumberText::OutOfRange:
            Why = "\"" + Text.trimmed() + "\" is out of range";
            return false;
        default:
            Why = "\"" + Text.trimmed() + "\" is not a number";
            return false;
    }
}

// "x, y", each read exactly.
bool readPair(const QString& Text, TFloatPoint& P, QString& Why) {
    // "0, 9.81" gives two parts. "5" gives one and "1,5,2" three, and both are refused; a decimal
    // comma is not understood, as "1,5" reads as the pair 1 and 5.
    const QStringList parts = Text.split(',');
    if (parts.size() != 2) {
        Why = "Type two numbers as x, y";
        return false;
    }
    // When x fails, y is not read, so Why names the first bad part.
    return readNumber(parts[0], P.X, Why) && readNumber(parts[1], P.Y, Why);
}

QLineEdit* makeEdit(QWidget* Parent, const char* Name, const char* Tip) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setToolTip(Tip);
    return edit;
}

QPushButton* makeButton(QWidget* Parent, const char* Name, const char* Caption) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(Name);
    // In a dialog, Enter typed in a field can press an auto-default button; with this off, ending
    // a number with Enter does not add or remove a load.
    button->setAutoDefault(false);
    return button;
}

// The order is that of the header labels and of the cells Refresh builds; the last name is the
// number of columns, 4.
enum TLoadColumn { kKind, kOn, kX, kY, kLoadColumns };
}  // namespace

void TMechanicsSeen::Take(const TLinkage& Linkage, int Edits) {
    Mechanics_ = Linkage.Mechanics;
    Rods_.clear();
    // The values are copied, not the rod pointers, so a later edit of a rod does not alter the
    // snapshot.
    for (const auto& rod : Linkage.Rods) Rods_.push_back(rod->Mechanics);
    Edits_ = Edits;
}

// Only Edits_ moves on here; the snapshot stays until the next Take. After Take at 5 and a change
// at 6, the first call with 6 gives true and a second call with 6 gives false, so the caller must
// act on the first answer.
bool TMechanicsSeen::Changed(const TLinkage& Linkage, int Edits) {
    if (Edits == Edits_) return false;
    Edits_ = Edits;
    // The sizes must be compared before std::equal, which reads as many of the linkage's rods as
    // the snapshot has and would run past the end of a shorter list.
    return Linkage.Mechanics != Mechanics_ || Linkage.Rods.size() != Rods_.size() ||
           !std::equal(Rods_.begin(), Rods_.end(), Linkage.Rods.begin(),
                       [](const TRodMechanics& M, const auto& R) { return M == R->Mechanics; });
}

TMechanicsPart::TMechanicsPart(TDocument& Document, std::function<void(const QString&)> Refused, QWidget* Parent)
    : QWidget(Parent), Document_(Document), Refused_(std::move(Refused)) {
    setObjectName("MechanicsPart");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The heading opens and closes the rest, so that the tables above keep their room while it is closed.
    Toggle = new QToolButton(this);
    Toggle->setObjectName("MechanicsToggle");
    Toggle->setText("Mechanics");
    Toggle->setToolTip("Show or hide the units, gravity, the crank's speed and the loads");
    Toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Toggle->setCheckable(true);
    Toggle->setAutoRaise(true);
    QFont bold = Toggle->font();
    bold.setBold(true);
    Toggle->setFont(bold);
    column->addWidget(Toggle, 0, Qt::AlignLeft);
    Body = new QWidget(this);
    Body->setObjectName("MechanicsBody");
    auto* body = new QVBoxLayout(Body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    column->addWidget(Body, 1);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    auto* units = new QHBoxLayout;
    UnitBox = new QComboBox(Body);
    UnitBox->setObjectName("UnitBox");
    // The items stand in the table's order, and Refresh picks one by the unit's enum value, so
    // kLengthUnitNames must list the units in enum order from 0.
    for (const auto& unit : kLengthUnitNames)
        UnitBox->addItem(QString::fromLatin1(unit.Name.data(), static_cast<qsizetype>(unit.Name.size())));
    ModelUnitEdit = makeEdit(Body, "ModelUnitEdit", "How many of the unit one model unit (a pixel at actual size) is");
    units->addWidget(ModelUnitEdit, 1);
    units->addWidget(UnitBox);
    form->addRow("Model unit", units);
    GravityEdit =
        makeEdit(Body, "GravityEdit", "Gravity in m/s\u00b2 in the model's axes: 0, 9.81 points down the screen");
    form->addRow("Gravity m/s\u00b2", GravityEdit);
    RpmEdit =
        makeEdit(Body, "RpmEdit", "The first crank's speed for the inertia forces, the way its steps go; 0: statics");
    form->addRow("Crank rpm", RpmEdit);
    body->addLayout(form);

    LoadsView = new QTableWidget(0, kLoadColumns, Body);
    LoadsView->setObjectName("LoadsView");
    LoadsView->setHorizontalHeaderLabels({"Load", "On", "x N, or N m", "y N"});
    LoadsView->horizontalHeader()->setStretchLastSection(true);
    LoadsView->verticalHeader()->hide();
    LoadsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    LoadsView->setColumnWidth(kKind, 50);
    LoadsView->setColumnWidth(kOn, 50);
    LoadsView->setColumnWidth(kX, 110);
    // A few loads show at once; the tables above keep the room.
    LoadsView->verticalHeader()->setDefaultSectionSize(LoadsView->fontMetrics().height() + 6);
    // The limit covers the header too: with a font height of 16 it is 5 * 22 = 110 pixels, and
    // further rows scroll.
    LoadsView->setMaximumHeight(5 * (LoadsView->fontMetrics().height() + 6));
    body->addWidget(LoadsView, 1);
    auto* buttons = new QHBoxLayout;
    AddForceButton = makeButton(Body, "AddForceButton", "Add force");
    AddForceButton->setToolTip("A force on the joint selected");
    AddTorqueButton = makeButton(Body, "AddTorqueButton", "Add torque");
    AddTorqueButton->setToolTip("A torque on the rod selected");
    RemoveLoadButton = makeButton(Body, "RemoveLoadButton", "Remove");
    RemoveLoadButton->setToolTip("Remove the loads selected");
    buttons->addWidget(AddForceButton);
    buttons->addWidget(AddTorqueButton);
    buttons->addWidget(RemoveLoadButton);
    buttons->addStretch(1);
    body->addLayout(buttons);

    connect(Toggle, &QToolButton::toggled, this, [this](bool Open) { SetOpen(Open); });
    // Called directly because the toggle starts unchecked and would signal nothing; this sets the
    // arrow and hides Body.
    SetOpen(false);
    // Each linkage loaded or made anew shows its mechanics open when it has any, else closed.
    connect(&Document, &TDocument::contentReplacing, this, [this] { Follow_ = true; });
    // The signal activated comes from the user's choice only, so Refresh can set the current index
    // without making an edit.
    connect(UnitBox, &QComboBox::activated, this, [this](int I) {
        const TLinkage* L = linkage();
        if (!L || I < 0 || static_cast<size_t>(I) >= kLengthUnitNames.size()) return;
        TMechanics m = L->Mechanics;
        m.LengthUnit = kLengthUnitNames[static_cast<size_t>(I)].Value;
        set(m, "Length unit");
    });
    // The signal editingFinished comes on Enter or when the field loses focus, so a half-typed
    // number is not applied at each keystroke.
    connect(ModelUnitEdit, &QLineEdit::editingFinished, this, [this] { typedModelUnit(); });
    connect(GravityEdit, &QLineEdit::editingFinished, this, [this] { typedGravity(); });
    connect(RpmEdit, &QLineEdit::editingFinished, this, [this] { typedRpm(); });
    connect(LoadsView, &QTableWidget::cellChanged, this, [this](int Row, int Column) { typedLoad(Row, Column); });
    connect(AddForceButton, &QPushButton::clicked, this, [this] { AddForce(); });
    connect(AddTorqueButton, &QPushButton::clicked, this, [this] { AddTorque(); });
    connect(RemoveLoadButton, &QPushButton::clicked, this, [this] { RemoveLoads(); });
}

// Null while the document has no editor; callers ask again after an edit rather than keep the
// pointer.
const TLinkage* TMechanicsPart::linkage() const {
    return Document_.editor() ? &Document_.editor()->Linkage() : nullptr;
}

void TMechanicsPart::set(const TMechanics& Mechanics, const char* Text) {
    if (!Document_.editor()) return;
    const QString why = Document_.ApplyEdit(Document_.editor()->SetMechanics(Mechanics, Text));
    // Called after success as well, where the empty text clears an earlier refusal.
    Refused_(why);
    Refresh(linkage());
}

void TMechanicsPart::SetOpen(bool Open) {
    // Without the blocker, setChecked would emit toggled, whose handler calls SetOpen again.
    const QSignalBlocker quiet(Toggle);
    Toggle->setChecked(Open);
    Toggle->setArrowType(Open ? Qt::DownArrow : Qt::RightArrow);
    Body->setVisible(Open);
}

// Null disables the part and leaves its texts and Follow_ as they are, so the opening is still
// decided by the next linkage shown.
void TMechanicsPart::Refresh(const TLinkage* L) {
    setEnabled(L != nullptr);
    if (!L) return;
    // Used once per replacement; afterwards the part stays as the user toggles it, even when an
    // edit adds or removes mechanics.
    if (Follow_) {
        Follow_ = false;
        SetOpen(L->HasMechanics());
    }
    const TMechanics& m = L->Mechanics;
    if (UnitBox->currentIndex() != static_cast<int>(m.LengthUnit))
        UnitBox->setCurrentIndex(static_cast<int>(m.LengthUnit));
    // Text that is already right is not set again, which would move the cursor and drop the undo
    // history of the field.
    const auto show = [](QLineEdit* Edit, const QString& Text) {
        if (!Edit->hasFocus() && Edit->text() != Text) Edit->setText(Text);
    };
    show(ModelUnitEdit, exact(m.ModelUnit));
    show(GravityEdit, exact(m.Gravity));
    show(RpmEdit, exact(m.Rpm));
    // A cell being typed into keeps its text: its editor has the focus inside the table.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != LoadsView && LoadsView->isAncestorOf(focus))
        return;
    // The rows are made again only when the loads are not those shown.
    bool same = LoadsView->rowCount() == static_cast<int>(m.Loads.size());
    // Compares cell by cell with what the fill below would write, and stops at the first
    // difference. Both must lay out a load alike, or each Refresh would rebuild the rows and
    // replace their items.
    for (int r = 0; same && r < LoadsView->rowCount(); ++r) {
        const TLoad& load = m.Loads[static_cast<size_t>(r)];
        const auto text = [&](int C) { return LoadsView->item(r, C) ? LoadsView->item(r, C)->text() : QString(); };
        same = text(kKind) == (load.Kind == TLoadKind::Force ? "force" : "torque") &&
               text(kOn) == latin1(load.Target) &&
               text(kX) == exact(load.Kind == TLoadKind::Force ? load.Force.X : load.Torque) &&
               text(kY) == (load.Kind == TLoadKind::Force ? exact(load.Force.Y) : QString());
    }
    if (same) return;
    // setItem raises cellChanged, which leads to typedLoad; without this flag the fill would come
    // back as edits.
    Filling_ = true;
    LoadsView->setRowCount(static_cast<int>(m.Loads.size()));
    for (int r = 0; r < LoadsView->rowCount(); ++r) {
        const TLoad& load = m.Loads[static_cast<size_t>(r)];
        const bool force = load.Kind == TLoadKind::Force;
        const QString cells[kLoadColumns] = {force ? "force" : "torque", latin1(load.Target),
                                             exact(force ? load.Force.X : load.Torque),
                                             force ? exact(load.Force.Y) : QString()};
        for (int c = 0; c < kLoadColumns; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            // The kind is never editable, and y only for a force: a force takes typing in three
            // cells, a torque in two.
            if (c != kKind && (force || c != kY)) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            item->setToolTip(cells[c]);
            // The table owns the item and deletes the one it replaces.
            LoadsView->setItem(r, c, item);
        }
    }
    Filling_ = false;
}

void TMechanicsPart::typedModelUnit() {
    const TLinkage* L = linkage();
    if (!L) return;
    TMechanics m = L->Mechanics;
    QString why;
    // This checks only that the text is a number; a value can still be refused by SetMechanics. On
    // unreadable text there is no Refresh, so the field keeps what was typed.
    if (!readNumber(ModelUnitEdit->text(), m.ModelUnit, why)) {
        Refused_(why);
        return;
    }
    set(m, "Model unit");
}

void TMechanicsPart::typedGravity() {
    const TLinkage* L = linkage();
    if (!L) return;
    TMechanics m = L->Mechanics;
    QString why;
    // With "0, abc" x is already written to m when y fails, which does no harm because m is
    // dropped.
    if (!readPair(GravityEdit->text(), m.Gravity, why)) {
        Refused_(why);
        return;
    }
    set(m, "Gravity");
}

void TMechanicsPart::typedRpm() {
    const TLinkage* L = linkage();
    if (!L) return;
    TMechanics m = L->Mechanics;
    QString why;
    if (!readNumber(RpmEdit->text(), m.Rpm, why)) {
        Refused_(why);
        return;
    }
    set(m, "Crank speed");
}

void TMechanicsPart::typedLoad(int Row, int Column) {
    const TLinkage* L = linkage();
    // Row serves as the index into Loads, since Refresh fills the rows in that order.
    if (Filling_ || !L || Row < 0 || static_cast<size_t>(Row) >= L->Mechanics.Loads.size()) return;
    TMechanics m = L->Mechanics;
    TLoad& load = m.Loads[static_cast<size_t>(Row)];
    const QString text = LoadsView->item(Row, Column)->text();
    QString why;
    bool ok = true;
    if (Column == kOn) {
        // The name is not looked up here; it goes to SetMechanics as typed, less the spaces around
        // it.
        load.Target = text.trimmed().toLatin1().toStdString();
    } else if (Column == kX) {
        // The x column holds two things: the force's x component, or the whole torque.
        ok = readNumber(text, load.Kind == TLoadKind::Force ? load.Force.X : load.Torque, why);
    } else if (Column == kY && load.Kind == TLoadKind::Force) {
        ok = readNumber(text, load.Force.Y, why);
    }
    if (!ok) {
        Refused_(why);
        // Queued, since a Refresh now would replace the very item whose change is being signalled.
        // Once it runs, the refused text differs from the load and the rows are filled again.
        QMetaObject::invokeMethod(
            this, [this] { Refresh(linkage()); }, Qt::QueuedConnection);
        return;
    }
    if (!Document_.editor()) return;
    // Does not go through set, which would refresh at once, inside the table's signal.
    const QString refusal = Document_.ApplyEdit(Document_.editor()->SetMechanics(m, "Load"));
    Refused_(refusal);
    // The table shows the linkage's loads again once the edit's signals are through.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(linkage()); }, Qt::QueuedConnection);
}

void TMechanicsPart::AddForce() {
    const TLinkage* L = linkage();
    if (!L) return;
    const TEditSelection selection = Document_.selection();
    if (selection.Joints.empty()) {
        Refused_("Select the joint the force acts on");
        return;
    }
    TMechanics m = L->Mechanics;
    // The load starts at zero at the end of the list, and its numbers are then typed in the table.
    // With several joints selected, only the first gets a force.
    m.Loads.push_back({TLoadKind::Force, selection.Joints.front(), {0, 0}, 0});
    set(m, ("Add a force on " + selection.Joints.front()).c_str());
}

void TMechanicsPart::AddTorque() {
    const TLinkage* L = linkage();
    if (!L) return;
    const TEditSelection selection = Document_.selection();
    // Rods are selected by index, joints by name, so the index is checked first: with 3 rods,
    // index 3 is refused.
    if (selection.Rods.empty() || selection.Rods.front() >= L->Rods.size()) {
        Refused_("Select the rod the torque acts on");
        return;
    }
    TMechanics m = L->Mechanics;
    const std::string name = L->Rods[selection.Rods.front()]->Name;
    m.Loads.push_back({TLoadKind::Torque, name, {}, 0});
    set(m, ("Add a torque on " + name).c_str());
}

void TMechanicsPart::RemoveLoads() {
    const TLinkage* L = linkage();
    if (!L) return;
    std::set<int> rows;
    // One index comes for each selected cell, so a whole selected row gives four; the set reduces
    // them to one row number and sorts them.
    for (const QModelIndex& index : LoadsView->selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.empty()) {
        Refused_("Select the loads to remove");
        return;
    }
    TMechanics m = L->Mechanics;
    // Erasing from the highest row down keeps the lower numbers valid: for rows 1 and 3, erasing 1
    // first would move load 3 to place 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (static_cast<size_t>(*it) < m.Loads.size()) m.Loads.erase(m.Loads.begin() + *it);
    set(m, "Remove loads");
}
