// The linkage panel as the user works it: Jansen's leg built from "New linkage" through the tables' cells,
// every column's edit one undo step that undo and redo take back and put back exactly, refused values
// leaving the linkage alone with their reason shown, the selection shared with the view, the tables
// following steps, drags and undo once a frame, and the window growing by the panel with its controls
// where they were.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QUndoStack>

#include "AppFixture.h"
#include "app/ClickLabel.h"
#include "app/DisplayPrecision.h"
#include "app/LinkageCells.h"
#include "app/LinkagePanel.h"
#include "app/LinkageTables.h"
#include "bench/Ladder.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/ExactNumber.h"
#include "motion/AssemblyCheck.h"
#include "motion/Motion.h"
#include "tests/linkage/LinkageSnapshot.h"

class LinkagePanelTest : public TWindowTest {
    Q_OBJECT
public:
    LinkagePanelTest() : TWindowTest({"jansenBuiltInThePanel"}) {}

private slots:
    void jansenBuiltInThePanel();
    void everyColumnUndoneAndRedone();
    void refusedValuesChangeNothing_data();
    void refusedValuesChangeNothing();
    void selectionBothWays();
    void followsStepsDragsAndUndo();
    void refreshesOnlyTheRowsShown();
    void editorKeepsWhatIsTyped();
    void statusLineAndNotice();
    void windowGrowsByThePanel_data();
    void windowGrowsByThePanel();
    void boxesFollowTheMenu();
    void keyAndMenuItem();
};

namespace {
const QString kJansen = QString(MORVANE_APP_DIR) + "/Jansen.stm";

TLinkagePanel& openPanel(TForm1& W) {
    if (!LinkagePanelOf(W) || !LinkagePanelOf(W)->open()) ToggleLinkagePanel(W);
    return *LinkagePanelOf(W);
}

bool setCell(TLinkageTableModel& M, int Row, auto Column, const QString& Text) {
    return M.setData(M.index(Row, static_cast<int>(Column)), Text, Qt::EditRole);
}
bool setJoint(TLinkagePanel& P, const char* Name, TJointColumn Column, const QString& Text) {
    return setCell(*P.Joints, P.Joints->RowOf(Name), Column, Text);
}

/// Picks item Index of Box as the user does.
void choose(QComboBox* Box, int Index) {
    Box->setCurrentIndex(Index);
    emit Box->activated(Index);
}

std::vector<TFloatPoint> places(const TLinkage& L) {
    std::vector<TFloatPoint> p;
    for (int i = 0; i < L.Connections.Count(); ++i) p.push_back(L.Connections.Objects(i)->Position);
    return p;
}

/// The rows selected in View, ascending.
QList<int> selectedRows(const QTableView& View) {
    QList<int> rows;
    for (const QModelIndex& i : View.selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

/// Runs the event loop until the panel's coalescing timer has fired.
void tick() { QTest::qWait(40); }
}  // namespace

// Jansen's leg from "New linkage": each joint added by the panel's button, its place typed exactly into the
// x and y cells, then its name, kind, trace and colour; each rod added between its two joints selected in
// the table, its joints typed in their order, its name, kind, colour and length. It saves as the sample
// does, and walks as the sample walks.
void LinkagePanelTest::jansenBuiltInThePanel() {
    TLinkage sample;
    QVERIFY(sample.LoadFromFile(kJansen.toStdString()));
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.NewLinkage();
    TLinkagePanel& P = openPanel(W);
    for (int i = 0; i < sample.Connections.Count(); ++i) {
        const TConnection& c = *sample.Connections.Objects(i);
        QTest::mouseClick(P.AddJointButton, Qt::LeftButton);
        QCOMPARE(W.selection().Joints.size(), size_t(1));
        const std::string added = W.selection().Joints.front();
        const auto typed = [&](TJointColumn Column) { return QString::fromStdString(JointCellText(c, Column)); };
        QVERIFY(setJoint(P, added.c_str(), TJointColumn::X, typed(TJointColumn::X)));
        QVERIFY(setJoint(P, added.c_str(), TJointColumn::Y, typed(TJointColumn::Y)));
        QVERIFY(setJoint(P, added.c_str(), TJointColumn::Name, typed(TJointColumn::Name)));
        for (TJointColumn Column : {TJointColumn::Fixed, TJointColumn::Traced, TJointColumn::Color})
            QVERIFY(setJoint(P, c.Name.c_str(), Column, typed(Column)));
        QCOMPARE(P.Refusal->text(), QString());
    }
    tick();
    QCOMPARE(P.Joints->rowCount(), sample.Connections.Count());
    for (size_t r = 0; r < sample.Rods.size(); ++r) {
        const TRod& rod = *sample.Rods[r];
        QCOMPARE(rod.Connections.size(), size_t(2));
        QItemSelection both;
        for (const TShortName& n : rod.Connections) {
            const int row = P.Joints->RowOf(n.view());
            both.select(P.Joints->index(row, 0), P.Joints->index(row, 0));
        }
        P.JointsView->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(W.selection().Joints.size(), size_t(2));
        QTest::mouseClick(P.AddRodButton, Qt::LeftButton);
        QCOMPARE(P.Refusal->text(), QString());
        QCOMPARE(W.Linkage->Rods.size(), r + 1);
        const int row = static_cast<int>(r);
        for (TRodColumn Column : {TRodColumn::Joints, TRodColumn::Name, TRodColumn::Kind, TRodColumn::Color,
                                  TRodColumn::Width, TRodColumn::Step, TRodColumn::Length}) {
            const QString text = QString::fromStdString(RodCellText(rod, Column));
            QVERIFY2(setCell(*P.Rods, row, Column, text), qPrintable(P.Refusal->text()));
            QCOMPARE(QString::fromStdString(P.Rods->CellText(row, static_cast<int>(Column))), text);
        }
    }
    for (int i = 0; i < P.BindBox->count(); ++i)
        if (P.BindBox->itemText(i).toLower().toStdString() == BindPolicyName(sample.BindPolicy)) choose(P.BindBox, i);
    QCOMPARE(W.Linkage->BindPolicy, sample.BindPolicy);
    QCOMPARE(SavedBytes(*W.Linkage), SavedBytes(sample));

    TLinkage& built = *W.Linkage;
    for (int i = 0; i < 360; ++i) {
        W.StepByHand(+1);
        StepLinkage(sample, {});
        const std::vector<TFloatPoint> a = places(built), b = places(sample);
        for (size_t j = 0; j < a.size(); ++j) {
            QVERIFY2(std::abs(a[j].X - b[j].X) <= 1e-9L && std::abs(a[j].Y - b[j].Y) <= 1e-9L,
                     qPrintable(QString("step %1 joint %2").arg(i).arg(j)));
        }
    }
}

// Each column's edit, each setting and each button: one undo step; undo gives back the file's bytes as
// they were, redo those the edit made.
void LinkagePanelTest::everyColumnUndoneAndRedone() {
    TForm1& W = window();
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    const int rodB = 3;  // b: Z to B
    const struct {
        const char* What;
        std::function<void()> Edit;
    } cases[] = {
        {"joint name", [&] { QVERIFY(setJoint(P, "G", TJointColumn::Name, "Ft")); }},
        {"joint x", [&] { QVERIFY(setJoint(P, "G", TJointColumn::X, "241.125")); }},
        {"joint y", [&] { QVERIFY(setJoint(P, "C", TJointColumn::Y, "-1e-3")); }},
        {"joint kind", [&] { QVERIFY(setJoint(P, "D", TJointColumn::Fixed, "fixed")); }},
        {"joint traced", [&] { QVERIFY(setJoint(P, "F", TJointColumn::Traced, "yes")); }},
        {"joint color", [&] { QVERIFY(setJoint(P, "B", TJointColumn::Color, "#12ab9F")); }},
        {"rod name", [&] { QVERIFY(setCell(*P.Rods, rodB, TRodColumn::Name, "bee")); }},
        {"rod joints", [&] { QVERIFY(setCell(*P.Rods, rodB, TRodColumn::Joints, "B, Z")); }},
        {"rod kind", [&] { QVERIFY(setCell(*P.Rods, rodB, TRodColumn::Kind, "crank")); }},
        {"rod step", [&] { QVERIFY(setCell(*P.Rods, 0, TRodColumn::Step, "-3")); }},
        {"rod length", [&] { QVERIFY(setCell(*P.Rods, rodB, TRodColumn::Length, "140.5")); }},
        {"rod color", [&] { QVERIFY(setCell(*P.Rods, rodB, TRodColumn::Color, "#000000")); }},
        {"rod width", [&] { QVERIFY(setCell(*P.Rods, rodB, TRodColumn::Width, "3")); }},
        {"motion type", [&] { choose(P.MotionBox, 0); }},
        {"bind policy", [&] { choose(P.BindBox, P.BindBox->currentIndex() == 1 ? 2 : 1); }},
        {"add joint", [&] { QTest::mouseClick(P.AddJointButton, Qt::LeftButton); }},
        {"add rod",
         [&] {
             W.SetSelection({{"C", "G"}, {}});
             QTest::mouseClick(P.AddRodButton, Qt::LeftButton);
         }},
        {"delete joints",
         [&] {
             W.SetSelection({{"B", "F"}, {}});
             QTest::mouseClick(P.DeleteJointsButton, Qt::LeftButton);
         }},
        {"delete rods",
         [&] {
             W.SetSelection({{}, {1, 4, 5}});
             QTest::mouseClick(P.DeleteRodsButton, Qt::LeftButton);
         }},
        {"the Delete key in a table",
         [&] {
             W.SetSelection({{"D"}, {0}});
             P.RodsView->setFocus();
             QTest::keyClick(P.RodsView, Qt::Key_Delete);
         }},
    };
    for (const auto& c : cases) {
        const std::string before = SavedBytes(*W.Linkage);
        const int steps = W.UndoStack->index();
        c.Edit();
        if (QTest::currentTestFailed()) QFAIL(c.What);
        QVERIFY2(P.Refusal->text().isEmpty(), qPrintable(QString(c.What) + ": " + P.Refusal->text()));
        QVERIFY2(W.UndoStack->index() == steps + 1, c.What);
        const std::string after = SavedBytes(*W.Linkage);
        QVERIFY2(after != before, c.What);
        W.UndoEdit();
        QVERIFY2(SavedBytes(*W.Linkage) == before, c.What);
        W.RedoEdit();
        QVERIFY2(SavedBytes(*W.Linkage) == after, c.What);
        W.UndoEdit();
        tick();
        // The tables show the linkage as it is again.
        for (int r = 0; r < P.Joints->rowCount(); ++r)
            QVERIFY2(P.Joints->CellText(r, 0) == W.Linkage->Connections.Strings(r), c.What);
        QVERIFY2(P.Rods->rowCount() == static_cast<int>(W.Linkage->Rods.size()), c.What);
    }
}

void LinkagePanelTest::refusedValuesChangeNothing_data() {
    QTest::addColumn<bool>("Joint");
    QTest::addColumn<int>("Row");  // a rod's place; for a joint, the row of "G"
    QTest::addColumn<int>("Column");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("Reason");
    const int g = -1;
    const auto joint = [](TJointColumn C) { return static_cast<int>(C); };
    const auto rod = [](TRodColumn C) { return static_cast<int>(C); };
    QTest::newRow("name used") << true << g << joint(TJointColumn::Name) << "o"
                               << "\"o\" is already the name of a joint";
    QTest::newRow("x not a number") << true << g << joint(TJointColumn::X) << "12,5"
                                    << "\"12,5\" is not a number";
    QTest::newRow("y out of range") << true << g << joint(TJointColumn::Y) << "1e99999"
                                    << "\"1e99999\" is out of range";
    QTest::newRow("kind unknown") << true << g << joint(TJointColumn::Fixed) << "sliding"
                                  << "";
    QTest::newRow("color not a colour") << true << g << joint(TJointColumn::Color) << "red"
                                        << "";
    QTest::newRow("rod name used") << false << 3 << rod(TRodColumn::Name) << "c"
                                   << "\"c\" is already the name of a rod";
    QTest::newRow("unknown joint") << false << 3 << rod(TRodColumn::Joints) << "Z, Q"
                                   << "No joint is named \"Q\"";
    QTest::newRow("one joint") << false << 3 << rod(TRodColumn::Joints) << "Z"
                               << "A rod needs at least two joints";
    QTest::newRow("joint twice") << false << 3 << rod(TRodColumn::Joints) << "Z, B, z"
                                 << "\"Z\" is named twice";
    QTest::newRow("width zero") << false << 3 << rod(TRodColumn::Width) << "0"
                                << "";
    QTest::newRow("step not whole") << false << 0 << rod(TRodColumn::Step) << "1.5"
                                    << "";
    QTest::newRow("length negative") << false << 3 << rod(TRodColumn::Length) << "-4"
                                     << "";
    QTest::newRow("kind unknown") << false << 3 << rod(TRodColumn::Kind) << "spring"
                                  << "";
}

// A value the editor refuses: the cell keeps its text, the linkage its bytes, the history its length; the
// reason shows in red under the tables until the next good edit.
void LinkagePanelTest::refusedValuesChangeNothing() {
    QFETCH(bool, Joint);
    QFETCH(int, Row);
    QFETCH(int, Column);
    QFETCH(QString, Typed);
    QFETCH(QString, Reason);
    TForm1& W = window();
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    TLinkageTableModel& model = Joint ? static_cast<TLinkageTableModel&>(*P.Joints) : *P.Rods;
    const int row = Joint ? P.Joints->RowOf("G") : Row;
    const std::string bytes = SavedBytes(*W.Linkage), shown = model.CellText(row, Column);
    const int steps = W.UndoStack->count();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(!setCell(model, row, Column, Typed));
    QCOMPARE(SavedBytes(*W.Linkage), bytes);
    QCOMPARE(W.UndoStack->count(), steps);
    QCOMPARE(model.CellText(row, Column), shown);
    QVERIFY(P.Refusal->isVisibleTo(&P));
    QVERIFY(!P.Refusal->text().isEmpty());
    QCOMPARE(P.Refusal->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    if (!Reason.isEmpty()) QCOMPARE(P.Refusal->text(), Reason);
    QCOMPARE(changed.count(), 0);
    // The next good edit clears it.
    QVERIFY(setJoint(P, "G", TJointColumn::Color, "#00FF00"));
    QVERIFY(P.Refusal->text().isEmpty());
}

// Rows selected in the tables are the window's selection (joints by name, rods by place); the window's
// selection, made in the view, selects the rows and brings them into sight; it stays with a joint renamed.
void LinkagePanelTest::selectionBothWays() {
    TForm1& W = window();
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    const auto selectRow = [](QTableView* View, int Row, QItemSelectionModel::SelectionFlags How) {
        View->selectionModel()->select(View->model()->index(Row, 0), How | QItemSelectionModel::Rows);
    };
    selectRow(P.JointsView, P.Joints->RowOf("M"), QItemSelectionModel::ClearAndSelect);
    selectRow(P.JointsView, P.Joints->RowOf("C"), QItemSelectionModel::Select);
    selectRow(P.RodsView, 2, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(W.selection(), (TEditSelection{{"C", "M"}, {2}}));
    // A click on a row in the table.
    const QRect cell = P.RodsView->visualRect(P.Rods->index(4, 1));
    QTest::mouseClick(P.RodsView->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(W.selection().Rods, std::vector<size_t>{4});

    W.SetSelection({{"Z"}, {0, 6}});
    QCOMPARE(selectedRows(*P.JointsView), QList<int>{P.Joints->RowOf("Z")});
    QCOMPARE(selectedRows(*P.RodsView), (QList<int>{0, 6}));
    W.SetSelection({});
    QVERIFY(selectedRows(*P.JointsView).isEmpty());
    QVERIFY(selectedRows(*P.RodsView).isEmpty());

    // Kept across edits while the row is there, under a joint's new name too.
    W.SetSelection({{"G"}, {3}});
    QVERIFY(setJoint(P, "G", TJointColumn::Color, "#123456"));
    QVERIFY(setCell(*P.Rods, 3, TRodColumn::Width, "4"));
    tick();
    QCOMPARE(W.selection(), (TEditSelection{{"G"}, {3}}));
    QVERIFY(setJoint(P, "G", TJointColumn::Name, "A"));
    tick();
    QCOMPARE(W.selection().Joints, std::vector<std::string>{"A"});
    QCOMPARE(selectedRows(*P.JointsView), QList<int>{P.Joints->RowOf("A")});
    QCOMPARE(P.Joints->RowOf("A"), 0);

    // Rods are selected by place: a rod deleted or put back before them moves the places with the rods.
    W.SetSelection({{}, {5, 8}});
    QCOMPARE(W.ApplyEdit(W.Editor->DeleteRod(2)), QString());
    tick();
    QCOMPARE(W.selection().Rods, (std::vector<size_t>{4, 7}));
    QCOMPARE(selectedRows(*P.RodsView), (QList<int>{4, 7}));
    W.UndoEdit();
    tick();
    QCOMPARE(W.selection().Rods, (std::vector<size_t>{5, 8}));
    QCOMPARE(selectedRows(*P.RodsView), (QList<int>{5, 8}));

    // A joint far down a long list comes into sight when the view selects it.
    std::unique_ptr<TLinkage> ladder = Ladder(2000);
    W.ReplaceLinkage(*ladder);
    tick();
    const std::string far = LadderName(3001);
    W.SetSelection({{far}, {}});
    const int row = P.Joints->RowOf(far);
    QCOMPARE(selectedRows(*P.JointsView), QList<int>{row});
    QVERIFY(P.JointsView->viewport()->rect().intersects(P.JointsView->visualRect(P.Joints->index(row, 0))));
}

// Steps, drags and undo show in the cells once the coalescing timer has fired.
void LinkagePanelTest::followsStepsDragsAndUndo() {
    TForm1& W = window();
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    tick();
    const int m = P.Joints->RowOf("M");
    const auto shownX = [&] { return P.Joints->index(m, 1).data().toString(); };
    const auto xOfM = [&] {
        return QString::fromStdString(
            JointCellText(*W.Linkage->FindConnection("M"), TJointColumn::X, kDefaultDisplayDigits));
    };
    QSignalSpy changed(P.Joints, &QAbstractItemModel::dataChanged);
    const QString before = shownX();
    W.StepByHand(+1);
    W.StepByHand(+1);
    QCOMPARE(changed.count(), 0);  // not yet: the steps are gathered
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(shownX() != before);
    QCOMPARE(shownX(), xOfM());
    // Shown to the display precision; an edit of the cell starts from every digit, as does its tip.
    QCOMPARE(P.Joints->index(m, 1).data(Qt::EditRole).toString(),
             QString::fromStdString(ExactText(W.Linkage->FindConnection("M")->Position.X)));
    QCOMPARE(P.Joints->index(m, 1).data(Qt::ToolTipRole), P.Joints->index(m, 1).data(Qt::EditRole));
    QVERIFY(P.Joints->index(m, 1).data(Qt::EditRole).toString().size() > 12);
    TDisplayPrecision::Instance().SetDigits(kMaxDisplayDigits);
    QTRY_COMPARE(shownX(), QString::fromStdString(DisplayText(W.Linkage->FindConnection("M")->Position.X, 21)));
    TDisplayPrecision::Instance().SetDigits(kDefaultDisplayDigits);
    QTRY_COMPARE(shownX(), xOfM());

    // A drag of joint O (fixed) in the view, then its undo.
    const TFloatPoint o = W.Linkage->FindConnection("O")->Position;
    const QPoint at(static_cast<int>(std::nearbyint(o.X)), static_cast<int>(std::nearbyint(o.Y)));
    QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, at);
    QTest::mouseMove(W.LinkageView, at + QPoint(10, 5));
    QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, at + QPoint(10, 5));
    tick();
    const int rowO = P.Joints->RowOf("O");
    QCOMPARE(P.Joints->index(rowO, 1).data(Qt::EditRole).toString(),
             QString::fromStdString(JointCellText(*W.Linkage->FindConnection("O"), TJointColumn::X)));
    QVERIFY(W.Linkage->FindConnection("O")->Position.X != o.X);
    W.UndoEdit();
    tick();
    QCOMPARE(P.Joints->index(rowO, 1).data(Qt::EditRole).toString(),
             QString::fromStdString(JointCellText(*W.Linkage->FindConnection("O"), TJointColumn::X)));
    QCOMPARE(P.Joints->index(rowO, 1).data(Qt::EditRole).toString(), QString::fromStdString(ExactText(o.X)));

    // A structural undo (the rod added) takes the row out again.
    W.SetSelection({{"C", "G"}, {}});
    QTest::mouseClick(P.AddRodButton, Qt::LeftButton);
    tick();
    QCOMPARE(P.Rods->rowCount(), 12);
    W.UndoEdit();
    tick();
    QCOMPARE(P.Rods->rowCount(), 11);
}

// A step of a long linkage reads again only the rows on screen; a rod added or removed inserts or removes
// its row, keeping the others' selection, and a load resets the lists.
void LinkagePanelTest::refreshesOnlyTheRowsShown() {
    TForm1& W = window();
    std::unique_ptr<TLinkage> ladder = Ladder(5000);
    W.ReplaceLinkage(*ladder);
    TLinkagePanel& P = openPanel(W);
    tick();
    QCOMPARE(P.Joints->rowCount(), W.Linkage->Connections.Count());
    QSignalSpy joints(P.Joints, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(P.Joints, &QAbstractItemModel::modelReset);
    for (int i = 0; i < 5; ++i) W.StepByHand(+1);
    QTRY_COMPARE(joints.count(), 1);
    const QModelIndex top = joints.at(0).at(0).toModelIndex(), bottom = joints.at(0).at(1).toModelIndex();
    QCOMPARE(top.row(), P.JointsView->rowAt(0));
    QVERIFY(bottom.row() - top.row() < 100);
    QCOMPARE(resets.count(), 0);

    QSignalSpy inserted(P.Rods, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(P.Rods, &QAbstractItemModel::rowsRemoved);
    QSignalSpy rodResets(P.Rods, &QAbstractItemModel::modelReset);
    W.SetSelection({{}, {7}});
    W.SetSelection({{LadderName(10), LadderName(31)}, {7}});
    QTest::mouseClick(P.AddRodButton, Qt::LeftButton);
    tick();
    QCOMPARE(inserted.count(), 1);
    W.SetSelection({{}, {5}});
    W.UndoEdit();
    tick();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(rodResets.count(), 0);
    QCOMPARE(selectedRows(*P.RodsView), QList<int>{5});
    W.LoadFile(kJansen);
    tick();
    QCOMPARE(P.Joints->rowCount(), 8);
    QCOMPARE(resets.count(), 1);
}

// A cell being edited keeps what the user typed while the linkage moves under it.
void LinkagePanelTest::editorKeepsWhatIsTyped() {
    TForm1& W = window();
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    const QModelIndex x = P.Joints->index(P.Joints->RowOf("M"), 1);
    P.JointsView->setCurrentIndex(x);
    P.JointsView->edit(x);
    auto* line = P.JointsView->viewport()->findChild<QLineEdit*>();
    QVERIFY(line);
    line->setText("123.5");
    for (int i = 0; i < 3; ++i) {
        W.StepByHand(+1);
        tick();
    }
    QCOMPARE(line->text(), QString("123.5"));
    QTest::keyClick(line, Qt::Key_Return);
    // The delegate commits once the key's event is over.
    QTRY_COMPARE(JointCellText(*W.Linkage->FindConnection("M"), TJointColumn::X), std::string("123.5"));
    QCOMPARE(P.Refusal->text(), QString());
}

// The status line is the assembly check's, after each edit; the window's messages show under it.
void LinkagePanelTest::statusLineAndNotice() {
    TForm1& W = window();
    TLinkagePanel& P = openPanel(W);
    // The built-in linkage is a four-bar-stages one: adding a joint makes it a general linkage.
    QTest::mouseClick(P.AddJointButton, Qt::LeftButton);
    tick();
    QCOMPARE(P.Notice->text().toStdString(), std::string(kSwitchedToGeneralText));
    QTRY_COMPARE(P.Status->text().toStdString(), CheckAssembly(*W.Linkage).StatusLine());
    QVERIFY(P.Status->text().contains("never placed"));
    W.NewLinkage();
    tick();
    QTRY_COMPARE(P.Status->text().toStdString(), CheckAssembly(*W.Linkage).StatusLine());
    QCOMPARE(P.Joints->rowCount(), 0);
    QCOMPARE(P.Rods->rowCount(), 0);
    QTest::mouseClick(P.AddRodButton, Qt::LeftButton);
    QCOMPARE(P.Refusal->text(), QString("Select two joints to join them by a rod"));
}

void LinkagePanelTest::windowGrowsByThePanel_data() {
    QTest::addColumn<bool>("Fill");
    QTest::addColumn<QSize>("Size");
    QTest::newRow("designed") << false << QSize();
    QTest::newRow("filling, designed size") << true << QSize();
    QTest::newRow("filling, grown") << true << QSize(1000, 700);
    QTest::newRow("grown, not filling") << false << QSize(1000, 700);
}

// Opening the panel widens the window by the panel alone: every control keeps its place (filling, the view
// keeps its size: the room it had is its own, the panel's is new). Closing gives the window back as it was.
void LinkagePanelTest::windowGrowsByThePanel() {
    QFETCH(bool, Fill);
    QFETCH(QSize, Size);
    TForm1& W = window();
    W.SetFillWindow(Fill);
    if (Size.isValid()) W.resize(Size);
    QCoreApplication::processEvents();
    const auto places = [&W] {
        QList<QRect> all{W.geometry()};
        for (QWidget* c : std::initializer_list<QWidget*>{W.Memo1, W.LinkageView, W.LoadBtn, W.Savebtn, W.BuildTestBtn,
                                                          W.RunBtn, W.Speedbar, W.Label1})
            all << c->geometry();
        return all;
    };
    const QList<QRect> before = places();
    const QRect credit = W.StaticText1->geometry();
    const int viewWidth = W.LinkageView->viewState().Width;
    TLinkagePanel& P = openPanel(W);
    QCoreApplication::processEvents();
    QVERIFY(P.isVisible());
    QVERIFY(W.linkagePanelShown());
    const QList<QRect> open = places();
    QCOMPARE(open[0].size(), before[0].size() + QSize(P.room(), 0));
    QCOMPARE(open.mid(1), before.mid(1));
    QCOMPARE(W.LinkageView->viewState().Width, viewWidth);
    QCOMPARE(P.geometry(), QRect(before[0].width(), 0, P.room(), credit.y()));
    QVERIFY(P.room() >= TLinkagePanel::kMinWidth);
    QCOMPARE(W.StaticText1->geometry(), QRect(0, credit.y(), W.width(), credit.height()));
    ToggleLinkagePanel(W);
    QCoreApplication::processEvents();
    QVERIFY(!P.isVisible());
    QVERIFY(!W.linkagePanelShown());
    QCOMPARE(places(), before);
    QCOMPARE(W.StaticText1->geometry(), credit);
}

// The boxes show the linkage's motion type and bind policy, also as the view menu sets them.
void LinkagePanelTest::boxesFollowTheMenu() {
    TForm1& W = window();
    W.LoadFile(kJansen);
    TLinkagePanel& P = openPanel(W);
    QCOMPARE(P.MotionBox->currentText(), QString("General linkage"));
    QCOMPARE(P.BindBox->currentText(), QString("Stretch"));
    auto* halt = W.ViewMenu->findChild<QAction*>("BindHalt");
    QVERIFY(halt);
    post([&] { halt->trigger(); });
    W.ViewMenu->popup({0, 0});
    QTRY_VERIFY(W.ViewMenu->isVisible());
    W.ViewMenu->hide();
    QTRY_COMPARE(P.BindBox->currentText(), QString("Halt"));
    choose(P.MotionBox, 0);
    QCOMPARE(W.Linkage->MotionType, TMotionType::FourBarStages);
    W.UndoEdit();
    tick();
    QCOMPARE(P.MotionBox->currentText(), QString("General linkage"));
}

// Ctrl+L and the view menu's "Linkage panel" open and close it, both checked while it is open.
void LinkagePanelTest::keyAndMenuItem() {
    TForm1& W = window();
    QVERIFY(QTest::qWaitForWindowActive(&W));
    auto* action = W.findChild<QAction*>("LinkagePanelAction");
    auto* item = W.ViewMenu->findChild<QAction*>("LinkagePanelItem");
    QVERIFY(action && item);
    QCOMPARE(item->shortcut(), QKeySequence("Ctrl+L"));
    QTest::keyClick(&W, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(LinkagePanelOf(W) && LinkagePanelOf(W)->isVisible());
    QVERIFY(action->isChecked());
    item->trigger();
    QVERIFY(!LinkagePanelOf(W)->isVisible());
    QVERIFY(!action->isChecked());
    item->trigger();
    QVERIFY(LinkagePanelOf(W)->isVisible());
    QTest::keyClick(&W, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!LinkagePanelOf(W)->isVisible());
}

QTEST_MAIN(LinkagePanelTest)
#include "LinkagePanelTest.moc"
