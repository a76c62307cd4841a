/*
 * Serves the joints and the rods of a linkage to Qt views as editable tables, and supplies the
 * editors of their cells. Cell text is read from the linkage on demand, while the row count comes
 * from a list of object addresses that SyncRows brings up to date, so SyncRows has to run after
 * joints or rods are added, removed or reordered. A typed value travels from the delegate through
 * the view to setData, which has the concrete table make the edit and passes its record to
 * Link_.Apply. Marks kept as properties on each editor widget stop late commits and repeated
 * loading.
 */
#include "app/LinkageTables.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

#include "app/DisplayPrecision.h"

namespace {
/// Set on an editor once it holds the cell's value: later calls leave what the user typed alone.
const char* const kEditorLoaded = "morvaneEditorLoaded";
// Set by destroyEditor once the view lets an editor go. The widget may outlive that moment, so
// commitAndClose and CloseCellEditor look here before they act on it.
const char* const kEditorReleased = "morvaneEditorReleased";

QString qt(const std::string& Text) { return QString::fromStdString(Text); }
}  // namespace

TLinkageTableModel::TLinkageTableModel(TTableLink Link, QObject* Parent)
    : QAbstractTableModel(Parent), Link_(std::move(Link)) {}

// Asks for the editor on every call and keeps no pointer, so a linkage swapped elsewhere shows at
// the next read. Null when the Editor function is unset or returns null.
TLinkage* TLinkageTableModel::linkage() const {
    TLinkageEditor* const editor = Link_.Editor ? Link_.Editor() : nullptr;
    return editor ? &editor->Linkage() : nullptr;
}

int TLinkageTableModel::rowCount(const QModelIndex& Parent) const {
    // Counts the rows last taken, not the linkage's list: Qt needs the count to change only
    // between the begin and end calls in SyncRows. A valid parent has no children, as the table is
    // flat.
    return Parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

Qt::ItemFlags TLinkageTableModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

std::string TLinkageTableModel::CellText(int Row, int Column, int Digits) const {
    const TLinkage* const L = linkage();
    // Rows beyond the list as it is now (a change not yet taken) show nothing until the rows follow.
    if (!L || Row < 0 || Column < 0 || Column >= columnCount() || static_cast<size_t>(Row) >= count(*L)) return {};
    return text(*L, static_cast<size_t>(Row), Column, Digits);
}

QVariant TLinkageTableModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid()) return {};
    switch (Role) {
        case Qt::DisplayRole:
            // Readable until edited: an edit shows, and the tip gives, every digit.
            return qt(CellText(Index.row(), Index.column(), TDisplayPrecision::Instance().Digits()));
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return qt(CellText(Index.row(), Index.column()));
        case Qt::DecorationRole:
            if (Index.column() == colorColumn()) {
                // The colour is parsed from the cell's own text; text that names no colour gives
                // an invalid QColor and so no swatch.
                const QColor swatch = QColor::fromString(qt(CellText(Index.row(), Index.column())));
                if (swatch.isValid()) return swatch;
            }
            return {};
        default:
            return {};
    }
}

bool TLinkageTableModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (Role != Qt::EditRole || !Index.isValid() || !Link_.Apply) return false;
    TLinkageEditor* const editor = Link_.Editor ? Link_.Editor() : nullptr;
    // The row is checked against the list as it is now, which may be shorter than Rows_ until
    // SyncRows runs.
    if (!editor || static_cast<size_t>(Index.row()) >= count(editor->Linkage())) return false;
    // Puts the flag back on every way out, the early returns and a refusal included.
    const QScopedValueRollback<bool> applying(Applying_, true);
    const std::string typed = Value.toString().toStdString();
    // Nothing typed over the value shown is no edit at all.
    const std::string before = text(editor->Linkage(), static_cast<size_t>(Index.row()), Index.column(), kExactDigits);
    // Both sides carry every digit, as EditRole does, so a rounded display never makes an
    // untouched cell look changed. Here edited() goes out without aboutToEdit(), and Apply is not
    // called.
    if (typed == before) {
        emit edited(Index, Value.toString());
        return true;
    }
    // Goes out before set() runs, while the linkage still holds the old value.
    emit aboutToEdit(Index, qt(before));
    const QString refusal = Link_.Apply(set(*editor, static_cast<size_t>(Index.row()), Index.column(), typed));
    if (!refusal.isEmpty()) {
        emit refused(Index, refusal);
        return false;
    }
    // Announces the whole row and names no roles, since one value may alter the text of other
    // cells, as a rod's joints do its length.
    emit dataChanged(index(Index.row(), 0), index(Index.row(), columnCount() - 1));
    emit edited(Index, Value.toString());
    return true;
}

TLinkageTableModel::TRowChange TLinkageTableModel::SyncRows() {
    // Views answer the signals sent below and may call back in here; a nested call must not start
    // a second change inside the first.
    if (Syncing_) return TRowChange::None;
    const TLinkage* const L = linkage();
    const size_t n = L ? count(*L) : 0;
    // The count is compared as well as the names, so a list that differs in length from Rows_ is
    // taken in either case.
    if (L == Synced_ && (!L || Names_.Fresh(*L)) && n == Rows_.size()) return TRowChange::None;
    // These addresses are only compared, never followed, so Rows_ may still hold one whose joint
    // or rod is gone.
    std::vector<const void*> now(n);
    for (size_t i = 0; i < n; ++i) now[i] = item(*L, i);
    // Worked out before Synced_ is overwritten on the next line.
    const bool sameLinkage = L == Synced_;
    Synced_ = L;
    if (L)
        Names_.Made(*L);
    else
        Names_.Forget();
    Syncing_ = true;
    // Clears Syncing_ on each return below, after the end call has let the views react.
    const struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{Syncing_};
    // Rows of another linkage have nothing in common with the old ones, so no run is looked for.
    if (!sameLinkage) {
        beginResetModel();
        Rows_ = std::move(now);
        endResetModel();
        return TRowChange::Reset;
    }
    // The runs alike at both ends; what lies between changed.
    const size_t was = Rows_.size();
    size_t head = 0;
    while (head < was && head < n && Rows_[head] == now[head]) ++head;
    // Bounded by what the head left over, so no row counts in both runs and the unsigned
    // subtractions below cannot wrap. From A B C D to A X B C D the head is 1 and the tail 3,
    // giving gone 0 and came 1: one row inserted at 1.
    size_t tail = 0;
    while (tail < was - head && tail < n - head && Rows_[was - 1 - tail] == now[n - 1 - tail]) ++tail;
    const size_t gone = was - head - tail, came = n - head - tail;
    const int first = static_cast<int>(head);
    if (gone == 0 && came == 0) return TRowChange::None;
    if (gone == 0) {
        beginInsertRows({}, first, first + static_cast<int>(came) - 1);
        Rows_ = std::move(now);
        endInsertRows();
        return TRowChange::Rows;
    }
    if (came == 0) {
        beginRemoveRows({}, first, first + static_cast<int>(gone) - 1);
        Rows_ = std::move(now);
        endRemoveRows();
        return TRowChange::Rows;
    }
    // One row moved within the run (a renamed joint takes its new place in the name order).
    if (gone == came) {
        const auto at = [&](const std::vector<const void*>& V, size_t I) { return V.begin() + head + I; };
        const int last = first + static_cast<int>(gone) - 1;
        // The first row of the run went to its end: A B C D to A C D B has head 1 and gone 3, C D
        // matches one place earlier and B closes the run. A single replaced row passes the empty
        // comparison but fails the second test, and ends in the reset.
        if (std::equal(at(Rows_, 1), at(Rows_, gone), at(now, 0)) && Rows_[head] == now[head + gone - 1]) {
            // Qt takes the destination as the row to insert before, numbered as before the move;
            // hence last + 1, which is 4 for that example.
            beginMoveRows({}, first, first, {}, last + 1);
            Rows_ = std::move(now);
            endMoveRows();
            return TRowChange::Rows;
        }
        // The mirror case, the last row of the run moved to its front, as A B C D to A D B C.
        if (std::equal(at(Rows_, 0), at(Rows_, gone - 1), at(now, 1)) && Rows_[head + gone - 1] == now[head]) {
            beginMoveRows({}, last, last, {}, first);
            Rows_ = std::move(now);
            endMoveRows();
            return TRowChange::Rows;
        }
    }
    // Anything else, such as several rows replaced at once, is not told apart further; the views
    // start afresh and lose their selection.
    beginResetModel();
    Rows_ = std::move(now);
    endResetModel();
    return TRowChange::Reset;
}

void TLinkageTableModel::RefreshRows(int First, int Last) {
    First = std::max(First, 0);
    // With no rows Last becomes -1, and the test below returns before an invalid index is made.
    Last = std::min(Last, rowCount() - 1);
    if (First > Last) return;
    // Only what is painted is named; EditRole is left out because the value for editing is not
    // what this refresh is about.
    emit dataChanged(index(First, 0), index(Last, columnCount() - 1), {Qt::DisplayRole, Qt::DecorationRole});
}

// The joints.

int TJointTableModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 6; }

QVariant TJointTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole) return {};
    if (Orientation == Qt::Vertical) return Section + 1;
    static const char* const kHeaders[] = {"Name", "x", "y", "Kind", "Traced", "Color"};
    return Section >= 0 && Section < 6 ? QVariant(kHeaders[Section]) : QVariant();
}

int TJointTableModel::RowOf(std::string_view Name) const {
    const TLinkage* const L = linkage();
    int at = -1;
    // A joint found in the list but lying past the rows last taken has no row in the views yet, so
    // it counts as not found.
    if (!L || !L->Connections.Find(Name, at) || at >= rowCount()) return -1;
    return at;
}

size_t TJointTableModel::count(const TLinkage& L) const { return static_cast<size_t>(L.Connections.Count()); }

const void* TJointTableModel::item(const TLinkage& L, size_t Row) const {
    return L.Connections.Objects(static_cast<int>(Row));
}

std::string TJointTableModel::text(const TLinkage& L, size_t Row, int Column, int Digits) const {
    return JointCellText(*L.Connections.Objects(static_cast<int>(Row)), static_cast<TJointColumn>(Column), Digits);
}

TEditResult TJointTableModel::set(TLinkageEditor& E, size_t Row, int Column, std::string_view Text) const {
    // The joint by its name, as the editor's records name it (a copy: the edit may rename it).
    const std::string name = E.Linkage().Connections.Strings(static_cast<int>(Row));
    return SetJointCell(E, name, static_cast<TJointColumn>(Column), Text);
}

// The rods.

int TRodTableModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 10; }

QVariant TRodTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole) return {};
    // Rods are numbered from 0, as the linkage counts them (rod 0 the four-bar stages' crank).
    if (Orientation == Qt::Vertical) return Section;
    static const char* const kHeaders[] = {"Name",  "Joints", "Kind",    "Step",   "Length",
                                           "Color", "Width",  "Mass kg", "Centre", "Inertia kg m\u00b2"};
    // Decoded as UTF-8 because of the superscript in the last heading.
    return Section >= 0 && Section < 10 ? QVariant(QString::fromUtf8(kHeaders[Section])) : QVariant();
}

size_t TRodTableModel::count(const TLinkage& L) const { return L.Rods.size(); }

const void* TRodTableModel::item(const TLinkage& L, size_t Row) const { return L.Rods[Row].get(); }

std::string TRodTableModel::text(const TLinkage& L, size_t Row, int Column, int Digits) const {
    return RodCellText(*L.Rods[Row], static_cast<TRodColumn>(Column), Digits, L.Mechanics);
}

TEditResult TRodTableModel::set(TLinkageEditor& E, size_t Row, int Column, std::string_view Text) const {
    return SetRodCell(E, Row, static_cast<TRodColumn>(Column), Text);
}

// The cell editors.

TCellDelegate::TCellDelegate(std::vector<std::vector<QString>> Choices, QObject* Parent)
    : QStyledItemDelegate(Parent), Choices_(std::move(Choices)) {}

const std::vector<QString>* TCellDelegate::choicesOf(const QModelIndex& Index) const {
    const auto c = static_cast<size_t>(Index.column());
    // A column past the end of Choices_ and one with an empty list are alike: null, which
    // createEditor answers with the base class's editor.
    return c < Choices_.size() && !Choices_[c].empty() ? &Choices_[c] : nullptr;
}

QWidget* TCellDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                     const QModelIndex& Index) const {
    const std::vector<QString>* const choices = choicesOf(Index);
    if (!choices) return QStyledItemDelegate::createEditor(Parent, Option, Index);
    auto* box = new QComboBox(Parent);
    for (const QString& word : *choices) box->addItem(word);
    // A word picked is the edit: it goes in at once, as a typed value does with Enter.
    connect(box, &QComboBox::activated, this, [this, box] { const_cast<TCellDelegate*>(this)->commitAndClose(box); });
    return box;
}

void TCellDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
    if (Editor->property(kEditorLoaded).toBool()) return;
    Editor->setProperty(kEditorLoaded, true);
    if (auto* box = qobject_cast<QComboBox*>(Editor)) {
        // A text that is not among the words gives -1, which leaves the box with nothing picked.
        box->setCurrentIndex(box->findText(Index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
}

void TCellDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
    if (auto* box = qobject_cast<QComboBox*>(Editor)) {
        // The result is dropped because this method can return none; a refusal reaches the user
        // through the model's refused() signal.
        Model->setData(Index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
}

void TCellDelegate::destroyEditor(QWidget* Editor, const QModelIndex& Index) const {
    // Marked before the base call, which only schedules the deletion: until then a waiting
    // QPointer is still not null and this mark alone tells that the editor is finished.
    Editor->setProperty(kEditorReleased, true);
    QStyledItemDelegate::destroyEditor(Editor, Index);
}

void TCellDelegate::commitAndClose(QWidget* Editor) {
    // Null when the editor was deleted before the timer fired.
    if (!Editor || Editor->property(kEditorReleased).toBool()) return;
    // The view answers by calling setModelData, so the whole edit has run when this returns.
    emit commitData(Editor);
    // The edit may have closed it (a renamed joint's row moved under it).
    if (!Editor->property(kEditorReleased).toBool()) emit closeEditor(Editor, QAbstractItemDelegate::SubmitModelCache);
}

void CloseCellEditor(QAbstractItemView& View) {
    const QModelIndex current = View.currentIndex();
    // indexWidget also returns the editor open at an index, which is how it is found without
    // access to the view's internals.
    QWidget* const editor = current.isValid() ? View.indexWidget(current) : nullptr;
    if (!editor || editor->property(kEditorReleased).toBool()) return;
    // No commitData goes out first, so the typed text never reaches the model.
    if (QAbstractItemDelegate* delegate = View.itemDelegateForIndex(current))
        emit delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool TCellDelegate::eventFilter(QObject* Object, QEvent* Event) {
    auto* editor = qobject_cast<QWidget*>(Object);
    if (editor && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The editor takes the key first (a box may pick its word with it), then the value goes in.
            QTimer::singleShot(0, this, [this, editor = QPointer<QWidget>(editor)] { commitAndClose(editor); });
            // False lets the key go on to the editor; returning here also keeps the base class
            // from handling Enter with a commit of its own, which would not check the mark.
            return false;
        }
    }
    // Other keys and events, Tab, Escape and loss of focus among them, keep the base class's
    // handling.
    return QStyledItemDelegate::eventFilter(Object, Event);
}
