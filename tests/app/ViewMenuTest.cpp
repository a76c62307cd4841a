// The view menu as the user sees it: its items in groups with separators between them, the view's, the
// drawings', the windows', the document's and the exports' in submenus, and the history's items showing the window's
// undo and redo keys. The window's commands in their table: the menu bar filled from it, and the keyboard's list read
// from it.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <map>

#include "AppFixture.h"
#include "app/ActionTable.h"

class ViewMenuTest : public TWindowTest {
    Q_OBJECT
public:
    ViewMenuTest() : TWindowTest({"itemsInGroups"}) {}

private slots:
    void itemsInGroups();
    void opensShortAtThePointer();
    void historyItemsShowTheKeys();
    void menuBarReadsTheTable();
    void keyListHasEveryKeyOnce();
};

namespace {
/// The menu's items by object name (a submenu's by the menu's), "-" for a separator.
QStringList layoutOf(const QMenu& Menu) {
    // The separator test comes first, then the submenu test, because a submenu is known by its
    // menu's name and not by that of the action that opens it. An item without a name gives an
    // empty entry, which still shows up as a difference.
    QStringList Names;
    for (QAction* Item : Menu.actions())
        Names << (Item->isSeparator() ? QString("-") : Item->menu() ? Item->menu()->objectName() : Item->objectName());
    return Names;
}

// The search goes through nested children too and gives null for an unknown name; the callers use
// the result unchecked, so the names must match those set on the menu.
QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }
}  // namespace

void ViewMenuTest::itemsInGroups() {
    TForms F;
    TForm1& W = F.Form1;
    // What acts where the menu was opened or on the linkage stays in the menu; the rest is in submenus.
    QCOMPARE(layoutOf(*W.ViewMenu),
             (QStringList{"AddFixedJoint", "AddMovingJoint", "DeleteHere", "RodSubmenu", "-", "ViewMenuUndo",
                          "ViewMenuRedo", "-", "StepForward", "StepBack", "GoToCrankAngle", "-", "BindMenu",
                          "MotionMenu", "-", "ViewSubmenu", "DrawingsSubmenu", "WindowsSubmenu", "FileSubmenu"}));
    const auto submenu = [&W](const char* Name) { return layoutOf(*W.ViewMenu->findChild<QMenu*>(Name)); };
    QCOMPARE(submenu("ViewSubmenu"), (QStringList{"ZoomIn", "ZoomOut", "FitLinkage", "ActualSize", "PanMenu",
                                                  "ShowGrid", "SnapToGrid", "FillWindow", "ShowForces", "FitMotion"}));
    QCOMPARE(submenu("DrawingsSubmenu"), (QStringList{"DisplayPrecisionMenu", "ShowLabels", "ShowDimensions",
                                                      "ShowSliderBlocks", "ShowGroundHatching", "ShowCrankArrows"}));
    QCOMPARE(submenu("WindowsSubmenu"),
             (QStringList{"SynthesisAction", "ReportAction", "PlotsAction", "LinkagePanelItem"}));
    QCOMPARE(submenu("FileSubmenu"), (QStringList{"ViewMenuNew", "ViewMenuSave", "-", "ExportPictureAction",
                                                  "ExportPathsAction", "ExportAnimationAction"}));
    QCOMPARE(W.ViewMenu->findChild<QMenu*>("FileSubmenu")->title(), QString("File"));
    // Nothing is lost: every command the view menu shows is in it once, with its caption.
    for (const TCommand& C : W.actionTable().commands()) {
        const bool Shown = C.ViewMenu && (!C.Submenu || W.actionTable().Find(C.Submenu)->ViewMenu);
        const QList<QAction*> Items = W.ViewMenu->findChildren<QAction*>(C.Id);
        const QList<QMenu*> Menus = W.ViewMenu->findChildren<QMenu*>(C.Id);
        QVERIFY2(Items.size() + Menus.size() == (Shown ? 1 : 0), C.Id);
        if (!Shown || C.Caption) continue;
        QCOMPARE(Items.isEmpty() ? Menus[0]->title() : Items[0]->text(), QString::fromUtf8(C.Text));
    }
    for (const char* Name : {"ViewMenuUndo", "ViewMenuRedo"}) QVERIFY(item(W, Name)->isVisible());
}

// The menu opens where the view was right-clicked, short enough for a screen 768 pixels high with room to
// spare, and an item of a submenu still does its work.
void ViewMenuTest::opensShortAtThePointer() {
    TForm1& W = window();
    const QPoint Pointer = W.LinkageView->mapToGlobal(QPoint(20, 20));
    W.ViewMenu->popup(Pointer);
    QTRY_VERIFY(W.ViewMenu->isVisible());
    QVERIFY2(W.ViewMenu->height() <= 768 / 2, qPrintable(QString::number(W.ViewMenu->height())));
    QCOMPARE(W.ViewMenu->geometry().topLeft(), Pointer);
    W.ViewMenu->hide();
    item(W, "ZoomIn")->trigger();
    QVERIFY(W.LinkageView->transform().Scale > 1);
}

void ViewMenuTest::historyItemsShowTheKeys() {
    TForm1& W = window();
    QAction* Undo = item(W, "ViewMenuUndo");
    QAction* Redo = item(W, "ViewMenuRedo");
    QCOMPARE(Undo->shortcuts(), W.UndoAction->shortcuts());
    QCOMPARE(Redo->shortcuts(), W.RedoAction->shortcuts());
    QVERIFY(Undo->shortcuts().contains(QKeySequence("Ctrl+Z")));

    // They only show the keys: Ctrl+Z in the window still takes back one drag, through the window's Undo
    // alone (two shortcuts on the same keys would leave both silent).
    const TFloatPoint Start = positionOf(*W.Linkage, "Sw5");
    QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, {250, 200});
    QTest::mouseMove(W.LinkageView, {200, 150});
    QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, {200, 150});
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(200, 150));
    int Triggered = 0;
    connect(W.UndoAction, &QAction::triggered, [&] { ++Triggered; });
    QTest::keyClick(W.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Triggered, 1);
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), Start);
    QTest::keyClick(W.windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(200, 150));
}

// A menu bar filled from the window's table: its menus in order, every command placed in it once, each item
// doing what the view menu's does and showing its state.
void ViewMenuTest::menuBarReadsTheTable() {
    TForm1& W = window();
    QMenuBar Bar;
    W.actionTable().FillMenuBar(Bar);
    QStringList Titles;
    for (QAction* Menu : Bar.actions()) Titles << Menu->text();
    QCOMPARE(Titles, (QStringList{"File", "Edit", "View", "Linkage", "Analysis", "Synthesis", "Help"}));
    for (const TCommand& C : W.actionTable().commands()) {
        QVERIFY2(C.MenuBar != TMenuBarMenu::None, C.Id);
        const QList<QObject*> Found = Bar.findChildren<QObject*>(C.Id);
        QVERIFY2(Found.size() == 1, C.Id);
    }
    const auto item = [&Bar](const char* Name) { return Bar.findChild<QAction*>(Name); };
    const auto menu = [&Bar](const char* Title) {
        for (QAction* M : Bar.actions())
            if (M->text() == Title) return M->menu();
        return static_cast<QMenu*>(nullptr);
    };
    // The View menu zooms the view; the Linkage menu's choices set the bind policy, one undo step, and show it.
    item("ZoomIn")->trigger();
    QVERIFY(W.LinkageView->transform().Scale > 1);
    item("BindHalt")->trigger();
    QCOMPARE(W.Linkage->BindPolicy, TBindPolicy::Halt);
    W.UndoEdit();
    QCOMPARE(W.Linkage->BindPolicy, TBindPolicy::Stretch);
    QMenu* Bind = Bar.findChild<QMenu*>("BindMenu");
    Bind->popup({0, 0});
    QTRY_VERIFY(Bind->isVisible());
    QVERIFY(item("BindStretch")->isChecked() && !item("BindHalt")->isChecked());
    Bind->hide();
    // The Edit menu's Undo is enabled as the history is, when its menu opens.
    QMenu* Edit = menu("Edit");
    Edit->popup({0, 0});
    QTRY_VERIFY(Edit->isVisible());
    QCOMPARE(item("ViewMenuUndo")->isEnabled(), W.UndoStack->canUndo());
    QCOMPARE(item("ViewMenuUndo")->shortcuts(), W.UndoAction->shortcuts());
    Edit->hide();
}

// The keyboard's list is the table's: every key the window takes is in it, and no key runs two commands (two
// window actions on one key would leave both silent).
void ViewMenuTest::keyListHasEveryKeyOnce() {
    TForm1& W = window();
    const std::vector<TActionTable::TKeyLine> Lines = W.actionTable().KeyList();
    std::map<QString, QString> Owner;
    for (const TActionTable::TKeyLine& Line : Lines)
        for (const QKeySequence& Key : Line.Keys) {
            const QString Name = Key.toString();
            QVERIFY2(!Owner.count(Name), qPrintable(Name + ": " + Owner[Name] + " and " + Line.Text));
            Owner[Name] = Line.Text;
        }
    for (QAction* Action : W.actions())
        for (const QKeySequence& Key : Action->shortcuts())
            QVERIFY2(Owner.count(Key.toString()), qPrintable(Action->objectName()));
    // The keys the window takes only when the control with the focus leaves them unused are listed too.
    for (const char* Key : {"F", "G", "Left", "Del"}) QVERIFY2(Owner.count(Key), Key);
    QCOMPARE(Owner["Ctrl+L"], QString("Linkage panel"));
    QCOMPARE(Owner["Ctrl+Z"], QString("Undo"));
}

QTEST_MAIN(ViewMenuTest)
#include "ViewMenuTest.moc"
