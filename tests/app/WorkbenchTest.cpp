// The workbench around the form: the menu bar, the tools, the status bar, the help, the animation export, and
// the faults a new user met (a drag lost on closing, "Use" over a loaded file, exports of the wrong format,
// Delete of the table's selection, the four-bar stages on an arrangement they cannot move, Run with nothing
// to run).
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QUndoStack>
#include <optional>

#include "AppFixture.h"
#include "app/ActionTable.h"
#include "app/AnimationExport.h"
#include "app/BackgroundJob.h"
#include "app/FileDialogs.h"
#include "app/LinkageCells.h"
#include "app/LinkagePanel.h"
#include "app/ViewTools.h"
#include "linkage/editing/LinkageEditor.h"
#include "motion/AssemblyCheck.h"
#include "motion/Motion.h"

namespace {
QString sample(const char* Name) { return QString(MORVANE_APP_DIR) + "/" + Name; }

QAction* barItem(TForm1& W, const char* Id) { return W.MenuBar->findChild<QAction*>(Id); }
QAction* tool(TForm1& W, const char* Id) { return W.ToolBar->findChild<QAction*>(Id); }

void click(TForm1& W, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::mouseClick(W.LinkageView, Qt::LeftButton, Modifiers, At);
}

QString statusText(TForm1& W, const char* Name) { return W.StatusBar->findChild<QLabel*>(Name)->text(); }

/// A general linkage: fixed J1 (100, 300) and J2 (300, 300), the crank R1 from J1 to J3 (100, 250), the rod
/// R2 from J3 to J2.
void crankAndRod(TForm1& W) {
    W.NewLinkage();
    TLinkageEditor& E = *W.Editor;
    for (const QString& Why : {W.ApplyEdit(E.AddJoint(true, {100, 300})), W.ApplyEdit(E.AddJoint(true, {300, 300})),
                               W.ApplyEdit(E.AddRodToNewJoint("J1", {100, 250})), W.ApplyEdit(E.AddRod("J3", "J2")),
                               W.ApplyEdit(E.SetRodKind(0, TRodKind::Crank))})
        QCOMPARE(Why, QString());
}

/// Answers every message box with OK, keeping their texts.
struct TBoxes {
    QStringList Texts;
    void expect() {
        whenModal<QMessageBox>([this](QMessageBox* Box) {
            Texts << Box->text();
            Box->accept();
        });
    }
};
}  // namespace

class WorkbenchTest : public TWindowTest {
    Q_OBJECT
private slots:
    void menuBarAboveTheForm();
    void fourBarWithTheTools();
    void pointSliderAndDeleteTools();
    void otherButtonsAndEscapeKeepTheirWays();
    void statusBarFollows();
    void helpPages();
    void replacingAsksAfterADrag();
    void useMakesAnUntitledDocument();
    void chooseBySuffix_data();
    void chooseBySuffix();
    void exportsWriteTheTypedFormat();
    void deleteActsByThePointer();
    void fourBarStagesRefusedWithTheReason();
    void runWithNothingToRunSaysWhy();
    void animationAsStmtoolWritesIt();
};

// The bar holds the seven menus, each opened by Alt and its first letter; every item with keys shows them; the
// form keeps its designed size between the bars.
void WorkbenchTest::menuBarAboveTheForm() {
    TForm1& W = window();
    QStringList Titles;
    for (QAction* Menu : W.MenuBar->actions()) Titles << Menu->text();
    QCOMPARE(Titles, (QStringList{"&File", "&Edit", "&View", "&Linkage", "&Analysis", "&Synthesis", "&Help"}));
    for (const TCommand& C : W.actionTable().commands()) {
        if (C.Kind != TCommandKind::Item || C.Keys.isEmpty()) continue;
        QAction* Item = barItem(W, C.Id);
        QVERIFY2(Item, C.Id);
        QVERIFY2(!Item->shortcut().isEmpty() || Item->text().contains('\t'), C.Id);
    }
    // The items where it lists them.
    const auto menuOf = [&W](const char* Id) { return qobject_cast<QMenu*>(barItem(W, Id)->parent()); };
    QCOMPARE(menuOf("ExportAnimationAction")->title(), QString("&File"));
    QCOMPARE(menuOf("SelectAll")->title(), QString("&Edit"));
    QCOMPARE(menuOf("LinkagePanelItem")->title(), QString("&Edit"));
    QCOMPARE(menuOf("FitMotion")->title(), QString("&View"));
    QCOMPARE(menuOf("SynthesisFunction")->title(), QString("&Synthesis"));
    QCOMPARE(menuOf("HelpShortcuts")->title(), QString("&Help"));
    QCOMPARE(W.Client->geometry().topLeft(), QPoint(0, W.MenuBar->height()));
    QCOMPARE(W.LinkageView->mapTo(&W, QPoint(0, 0)), QPoint(384, 16 + W.MenuBar->height()));
    // Every tool and button says what it does.
    for (QAction* A : W.ToolBar->actions())
        if (!A->isSeparator()) QVERIFY2(!A->toolTip().isEmpty(), qPrintable(A->objectName()));
    for (QWidget* B : std::initializer_list<QWidget*>{W.LoadBtn, W.Savebtn, W.BuildTestBtn, W.RunBtn, W.Speedbar})
        QVERIFY2(!B->toolTip().isEmpty(), qPrintable(B->objectName()));
    // The panels' buttons get theirs when one is first asked for.
    ToggleLinkagePanel(W);
    QPushButton* Add = LinkagePanelOf(W)->AddJointButton;
    QHelpEvent Ask(QEvent::ToolTip, QPoint(2, 2), Add->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Add, &Ask);
    QCOMPARE(Add->toolTip(), QString("Put a moving joint at the middle of the view"));
}

// New, two fixed joints, the crank, the coupler and the rocker by the rod tool, the crank made so by the
// crank tool: a four-bar that runs, each click one undo step.
void WorkbenchTest::fourBarWithTheTools() {
    TForm1& W = window();
    W.NewLinkage();
    tool(W, "ToolFixedJoint")->trigger();
    QCOMPARE(W.Tools->tool(), TTool::FixedJoint);
    QVERIFY(tool(W, "ToolFixedJoint")->isChecked());
    click(W, {100, 300});
    click(W, {300, 300});
    click(W, {300, 300});  // on a joint: none over it
    tool(W, "ToolRod")->trigger();
    click(W, {100, 300});
    QCOMPARE(W.Tools->first(), std::string("J1"));
    click(W, {100, 250});  // a rod to a new joint J3
    click(W, {100, 250});
    click(W, {250, 200});  // the coupler to J4
    click(W, {250, 200});
    click(W, {300, 300});  // the rocker to J2
    tool(W, "ToolCrank")->trigger();
    click(W, {100, 275});
    const TLinkage& L = *W.Linkage;
    QCOMPARE(L.Connections.Count(), 4);
    QCOMPARE(L.Rods.size(), size_t(3));
    QCOMPARE(RodKindOf(*L.Rods[0]), TRodKind::Crank);
    QCOMPARE(L.Rods[0]->Connections.front().view(), std::string_view("J1"));
    QCOMPARE(W.UndoStack->count(), 7);  // New, two joints, three rods, the crank
    QCOMPARE(QString::fromStdString(W.assembly().FreedomText()),
             QString("1 degree of freedom (4 links, 4 pins and sliders)"));
    const TFloatPoint Before = positionOf(L, "J4");
    W.StepByHand(1);
    QVERIFY(positionOf(L, "J4") != Before);

    // The crank tool turns a rod drawn from its moving end about its fixed one, in the same step.
    W.UndoEdit();
    W.UndoEdit();
    QCOMPARE(L.Rods.size(), size_t(2));
    tool(W, "ToolRod")->trigger();
    click(W, {250, 200});
    click(W, {300, 300});
    tool(W, "ToolCrank")->trigger();
    click(W, {275, 250});
    QCOMPARE(RodKindOf(*L.Rods[2]), TRodKind::Crank);
    QCOMPARE(L.Rods[2]->Connections.front().view(), std::string_view("J2"));
    W.UndoEdit();
    QCOMPARE(RodKindOf(*L.Rods[2]), TRodKind::Plain);
    QCOMPARE(L.Rods[2]->Connections.front().view(), std::string_view("J4"));
}

void WorkbenchTest::pointSliderAndDeleteTools() {
    TForm1& W = window();
    crankAndRod(W);
    const TLinkage& L = *W.Linkage;
    const int Steps = W.UndoStack->count();
    // A point on the rod from J3 (100, 250) to J2 (300, 300), clicked a little off its line: onto the line,
    // traced, among the rod's joints before its last, one undo step.
    tool(W, "ToolPoint")->trigger();
    click(W, {200, 273});
    QCOMPARE(W.UndoStack->count(), Steps + 1);
    QCOMPARE(L.Rods[1]->Connections.size(), size_t(3));
    QCOMPARE(L.Rods[1]->Connections[1].view(), std::string_view("J4"));
    const TConnection* P = L.FindConnection("J4");
    QVERIFY(P && P->Kind == JointKind::Traced);
    QVERIFY(std::abs(static_cast<double>((P->Position.X - 100) * 50 - (P->Position.Y - 250) * 200)) < 1e-9);
    W.UndoEdit();
    QCOMPARE(L.Connections.Count(), 3);
    QCOMPARE(L.Rods[1]->Connections.size(), size_t(2));

    // A slider: J3 onto the rod R2 made a guide, in one step.
    W.ApplyEdit(W.Editor->AddJoint(true, {100, 400}));
    W.ApplyEdit(W.Editor->AddJoint(true, {300, 400}));
    W.ApplyEdit(W.Editor->AddRod("J4", "J5"));
    const int Before = W.UndoStack->count();
    tool(W, "ToolSlider")->trigger();
    click(W, {200, 400});  // no joint first: refused, nothing begun
    QVERIFY(W.Tools->first().empty());
    click(W, {100, 250});
    QCOMPARE(W.Tools->first(), std::string("J3"));
    click(W, {200, 400});
    QCOMPARE(W.UndoStack->count(), Before + 1);
    QCOMPARE(RodKindOf(*L.Rods[2]), TRodKind::Guide);
    QCOMPARE(QString::fromStdString(RodCellText(*L.Rods[2], TRodColumn::Joints)), QString("J4, J5, J3"));
    W.UndoEdit();
    QCOMPARE(RodKindOf(*L.Rods[2]), TRodKind::Plain);

    // Delete: what is clicked, a joint with its rods left short, else a rod.
    tool(W, "ToolDelete")->trigger();
    click(W, {200, 400});
    QCOMPARE(L.Rods.size(), size_t(2));
    click(W, {100, 250});
    QVERIFY(!L.FindConnection("J3"));
    QVERIFY(L.Rods.empty());
}

// The right button, Shift-drags and the menu's gestures keep working with a tool; Escape goes back to Select,
// which leaves every press to the view as before.
void WorkbenchTest::otherButtonsAndEscapeKeepTheirWays() {
    TForm1& W = window();
    crankAndRod(W);
    tool(W, "ToolMovingJoint")->trigger();
    const int Steps = W.UndoStack->count();
    QTest::mousePress(W.LinkageView, Qt::LeftButton, Qt::ShiftModifier, {300, 300});
    QTest::mouseMove(W.LinkageView, {300, 200});
    QTest::mouseRelease(W.LinkageView, Qt::LeftButton, Qt::ShiftModifier, {300, 200});
    QCOMPARE(W.Linkage->Rods.size(), size_t(3));  // the Shift-drag's rod, no joint of the tool
    QCOMPARE(W.UndoStack->count(), Steps + 1);
    QTest::keyClick(&W, Qt::Key_Escape);
    QCOMPARE(W.Tools->tool(), TTool::Select);
    QVERIFY(tool(W, "ToolSelect")->isChecked());
    // From the menu bar, "Add fixed joint here" has no place: it takes up the tool.
    barItem(W, "AddFixedJoint")->trigger();
    QCOMPARE(W.Tools->tool(), TTool::FixedJoint);
    QCOMPARE(statusText(W, "StatusHint"), QString(TViewTools::Hint(TTool::FixedJoint)));
    barItem(W, "ToolSelectItem")->trigger();
    // Select drags a joint as ever.
    QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, {300, 200});
    QTest::mouseMove(W.LinkageView, {320, 210});
    QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, {320, 210});
    QCOMPARE(positionOf(*W.Linkage, "J4"), MakeFloatPoint(320, 210));
}

void WorkbenchTest::statusBarFollows() {
    TForm1& W = window();
    QCOMPARE(statusText(W, "StatusZoom"), QString("Zoom 100%"));
    QCOMPARE(statusText(W, "StatusFreedom"), QString("1 degree of freedom (4 links, 4 pins and sliders)"));
    QTest::mouseMove(W.LinkageView, {120, 45});
    QCOMPARE(statusText(W, "StatusPosition"), QString("x 120 mm, y 45 mm"));
    W.LinkageView->ZoomBy(4, QPointF(0, 0));
    QCOMPARE(statusText(W, "StatusZoom"), QString("Zoom 200%"));
    QTest::mouseMove(W.LinkageView, {121, 45});
    QCOMPARE(statusText(W, "StatusPosition"), QString("x 60.5 mm, y 22.5 mm"));
    // In the linkage's unit: 2 cm to a model unit.
    W.Linkage->Mechanics.LengthUnit = TLengthUnit::Centimetre;
    W.Linkage->Mechanics.ModelUnit = 2;
    QTest::mouseMove(W.LinkageView, {120, 45});
    QCOMPARE(statusText(W, "StatusPosition"), QString("x 120 cm, y 45 cm"));
    // A refusal shows there as well.
    W.ShowStatus("Nothing to do");
    QCOMPARE(W.StatusBar->currentMessage(), QString("Nothing to do"));
}

// Keyboard shortcuts lists the table's keys, every line of it; Getting started and About open.
void WorkbenchTest::helpPages() {
    TForm1& W = window();
    barItem(W, "HelpShortcuts")->trigger();
    auto* Keys = W.findChild<QTableWidget*>("ShortcutsTable");
    QVERIFY(Keys && Keys->isVisible());
    const auto Lines = W.actionTable().KeyList();
    QCOMPARE(Keys->rowCount(), static_cast<int>(Lines.size()));
    bool Undo = false;
    for (int Row = 0; Row < Keys->rowCount(); ++Row)
        Undo = Undo || (Keys->item(Row, 0)->text() == "Undo" && Keys->item(Row, 1)->text().contains("Ctrl+Z"));
    QVERIFY(Undo);
    barItem(W, "HelpGettingStarted")->trigger();
    auto* Page = W.findChild<QTextBrowser*>("GettingStartedText");
    QVERIFY(Page && Page->isVisible());
    QVERIFY(Page->toPlainText().contains("A four-bar in a minute"));
    QString About;
    whenModal<QMessageBox>([&About](QMessageBox* Box) {
        About = Box->text();
        Box->accept();
    });
    barItem(W, "HelpAbout")->trigger();
    QVERIFY(About.contains("GNU General Public License"));
}

// Loading and "New linkage" after a drag of a general linkage's joint ask as closing does; Cancel keeps it all.
void WorkbenchTest::replacingAsksAfterADrag() {
    TForm1& W = window();
    W.LoadFile(sample("Jansen.stm"));
    QStringList Questions;
    int Answer = QMessageBox::Cancel;
    W.AskSaveChanges = [&](const QString& Q) {
        Questions << Q;
        return Answer;
    };
    int Dialogs = 0;
    W.ExecFileDialog = [&](QFileDialog&) {
        ++Dialogs;
        return std::optional<QString>(sample("Wiper.stm"));
    };
    const TConnection* J = W.Linkage->Connections.Objects(0);
    const QPoint At(int(std::lrint(double(J->Position.X))), int(std::lrint(double(J->Position.Y))));
    QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, At);
    QTest::mouseMove(W.LinkageView, At + QPoint(6, 4));
    QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, At + QPoint(6, 4));
    const QByteArray Dragged = savedBytes(*W.Linkage);
    QTest::keyClick(&W, Qt::Key_N, Qt::ControlModifier);
    W.LoadBtnClick();
    QCOMPARE(Questions, QStringList({"Save changes to Jansen.stm?", "Save changes to Jansen.stm?"}));
    QCOMPARE(Dialogs, 0);
    QCOMPARE(savedBytes(*W.Linkage), Dragged);
    Answer = QMessageBox::Discard;
    W.LoadBtnClick();
    QCOMPARE(Dialogs, 1);
    QCOMPARE(W.documentName(), QString("Wiper.stm"));
    // The wiper's four-bar stages drags ask nothing.
    QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, {100, 350});
    QTest::mouseMove(W.LinkageView, {110, 350});
    QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, {110, 350});
    QTest::keyClick(&W, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(Questions.size(), 3);
    QCOMPARE(W.Linkage->Connections.Count(), 0);
}

// The synthesis' "Use" puts its linkage in a new untitled document: Save asks for a name, the file loaded stays.
void WorkbenchTest::useMakesAnUntitledDocument() {
    TForm1& W = window();
    QTemporaryDir Dir;
    const QString File = Dir.filePath("loaded.stm");
    QVERIFY(QFile::copy(sample("CrankRocker.stm"), File));
    W.LoadFile(File);
    const QByteArray Original = fileBytes(File);
    TLinkage Fresh;
    BuildDefaultLinkage(Fresh);
    W.ReplaceLinkage(Fresh);
    QCOMPARE(W.documentName(), QString("Untitled"));
    int Asked = 0;
    W.ExecFileDialog = [&](QFileDialog&) {
        ++Asked;
        return std::optional<QString>();
    };
    QVERIFY(!W.SaveClick());
    QCOMPARE(Asked, 1);
    QCOMPARE(fileBytes(File), Original);
    W.UndoEdit();
    QCOMPARE(W.documentName(), QString("loaded.stm"));
}

void WorkbenchTest::chooseBySuffix_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Selected");
    QTest::addColumn<QString>("Path");
    QTest::addColumn<int>("Filter");
    // The picture export's filters: PNG, SVG of pixels, SVG of shapes, DXF.
    QTest::newRow("the suffix of another filter") << "pic.dxf" << 0 << "pic.dxf" << 3;
    QTest::newRow("upper case") << "pic.PNG" << 3 << "pic.PNG" << 0;
    QTest::newRow("svg, the vector filter selected") << "pic.svg" << 2 << "pic.svg" << 2;
    QTest::newRow("svg, another filter selected") << "pic.svg" << 3 << "pic.svg" << 1;
    QTest::newRow("no suffix") << "pic" << 3 << "pic.dxf" << 3;
    QTest::newRow("a suffix no filter has") << "pic.jpg" << 1 << "pic.jpg" << 1;
}

void WorkbenchTest::chooseBySuffix() {
    QFETCH(QString, Typed);
    QFETCH(int, Selected);
    const TSaveChoice C = ChooseBySuffix(Typed, Selected, {"png", "svg", "svg", "dxf"});
    QTEST(C.Path, "Path");
    QTEST(C.Filter, "Filter");
}

// Through the window's own export: the format of the suffix typed whatever filter is selected, and the
// selected filter's suffix added to a bare name.
void WorkbenchTest::exportsWriteTheTypedFormat() {
    TForm1& W = window();
    QTemporaryDir Dir;
    const auto exportAs = [&](const char* Filter, const QString& Name) {
        W.ExecFileDialog = [&, Filter, Name](QFileDialog& D) {
            D.selectNameFilter(Filter);
            return std::optional<QString>(Dir.filePath(Name));
        };
        W.ViewMenu->findChild<QAction*>("ExportPictureAction")->trigger();
    };
    exportAs("PNG picture (*.png)", "pic.dxf");
    QVERIFY(fileBytes(Dir.filePath("pic.dxf")).contains("SECTION"));
    exportAs("DXF drawing (*.dxf)", "pic.png");
    QVERIFY(fileBytes(Dir.filePath("pic.png")).startsWith("\x89PNG"));
    exportAs("DXF drawing (*.dxf)", "bare");
    QVERIFY(fileBytes(Dir.filePath("bare.dxf")).contains("SECTION"));
    QVERIFY(!QFile::exists(Dir.filePath("bare")));
}

// With the panel's table focused, Delete deletes what lies under the pointer while it is over the view, and
// the table's selection once it is not.
void WorkbenchTest::deleteActsByThePointer() {
    TForm1& W = window();
    crankAndRod(W);
    ToggleLinkagePanel(W);
    TLinkagePanel* P = LinkagePanelOf(W);
    QVERIFY(P);
    W.SetSelection({{"J1"}, {}});
    P->JointsView->setFocus();
    QTest::mouseMove(W.LinkageView, {300, 300});  // over J2
    QTest::keyClick(P->JointsView, Qt::Key_Delete);
    QVERIFY(!W.Linkage->FindConnection("J2"));
    QVERIFY(W.Linkage->FindConnection("J1"));
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(W.LinkageView, &Leave);
    W.SetSelection({{"J1"}, {}});
    QTest::keyClick(P->JointsView, Qt::Key_Delete);
    QVERIFY(!W.Linkage->FindConnection("J1"));
}

// "Four-bar stages" for an arrangement they cannot move changes nothing and says why; for one they can, it is
// one undo step that gives back the linkage as it was.
void WorkbenchTest::fourBarStagesRefusedWithTheReason() {
    TForm1& W = window();
    W.LoadFile(sample("Jansen.stm"));
    const QByteArray Before = savedBytes(*W.Linkage);
    const int Steps = W.UndoStack->count();
    QAction* FourBar = W.ViewMenu->findChild<QAction*>("FourBarStagesAction");
    FourBar->trigger();
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    QCOMPARE(savedBytes(*W.Linkage), Before);
    QCOMPARE(W.UndoStack->count(), Steps);
    QVERIFY(W.StatusBar->currentMessage().startsWith("The four-bar stages cannot move this linkage: "));
    QVERIFY(!FourBar->isChecked());

    W.BuildTestBtnClick();
    const QByteArray Wiper = savedBytes(*W.Linkage);
    W.ViewMenu->findChild<QAction*>("GeneralLinkageAction")->trigger();
    FourBar->trigger();
    QCOMPARE(W.Linkage->MotionType, TMotionType::FourBarStages);
    W.UndoEdit();
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), Wiper);
}

// A general linkage without a crank: Run says so and stays Run.
void WorkbenchTest::runWithNothingToRunSaysWhy() {
    TForm1& W = window();
    W.NewLinkage();
    W.ApplyEdit(W.Editor->AddJoint(false, {200, 200}));
    TBoxes Boxes;
    Boxes.expect();
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Boxes.Texts, QStringList({kNoCrankText}));
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    QCOMPARE(W.Tag, 0);
}

// "Export animation..." writes, off the UI thread, the very GIF stmtool animate writes of the linkage saved.
void WorkbenchTest::animationAsStmtoolWritesIt() {
    TForm1& W = window();
    QTemporaryDir Dir;
    const QString Saved = Dir.filePath("wiper.stm");
    W.Linkage->SaveToFile(QFile::encodeName(Saved).toStdString());
    W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Dir.filePath("window")); };
    whenModal<QDialog>([](QDialog* D) {
        if (D->objectName() != "AnimationDialog") return D->reject();
        D->findChild<QSpinBox*>("AnimationFrames")->setValue(12);
        D->findChild<QSpinBox*>("AnimationEvery")->setValue(3);
        D->findChild<QCheckBox*>("AnimationFit")->setChecked(true);
        D->accept();
    });
    barItem(W, "ExportAnimationAction")->trigger();
    auto* Export = W.findChild<TAnimationExport*>();
    QVERIFY(Export);
    QVERIFY(Export->job().Wait(60000));
    const QByteArray Gif = fileBytes(Dir.filePath("window.gif"));
    QVERIFY(Gif.startsWith("GIF89a"));
    QProcess Stmtool;
    Stmtool.start(STMTOOL_PATH,
                  {"animate", Saved, "-o", Dir.filePath("stmtool.gif"), "--steps", "36", "--every", "3", "--fit"});
    QVERIFY(Stmtool.waitForFinished(60000));
    QCOMPARE(Stmtool.exitCode(), 0);
    QCOMPARE(Gif, fileBytes(Dir.filePath("stmtool.gif")));
}

QTEST_MAIN(WorkbenchTest)
#include "WorkbenchTest.moc"
