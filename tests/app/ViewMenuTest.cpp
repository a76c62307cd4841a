// The view menu as the user sees it: its items in groups with separators between them, and the history's
// items showing the window's undo and redo keys.
#include <QAction>
#include <QMenu>
#include <QUndoStack>

#include "AppFixture.h"

class ViewMenuTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { dropModalAnswers(); }
    void itemsInGroups();
    void historyItemsShowTheKeys();
};

namespace {
/// The menu's items by object name (a submenu's by the menu's), "-" for a separator.
QStringList layoutOf(const QMenu& Menu) {
    QStringList Names;
    for (QAction* Item : Menu.actions())
        Names << (Item->isSeparator() ? QString("-") : Item->menu() ? Item->menu()->objectName() : Item->objectName());
    return Names;
}

QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }
}  // namespace

void ViewMenuTest::itemsInGroups() {
    TForms F;
    TForm1& W = F.Form1;
    QCOMPARE(layoutOf(*W.ViewMenu), (QStringList{"AddFixedJoint",
                                                 "AddMovingJoint",
                                                 "DeleteHere",
                                                 "RodSubmenu",
                                                 "-",
                                                 "ViewMenuUndo",
                                                 "ViewMenuRedo",
                                                 "-",
                                                 "ViewMenuNew",
                                                 "ViewMenuSave",
                                                 "-",
                                                 "StepForward",
                                                 "StepBack",
                                                 "-",
                                                 "BindMenu",
                                                 "MotionMenu",
                                                 "-",
                                                 "ZoomIn",
                                                 "ZoomOut",
                                                 "FitLinkage",
                                                 "ActualSize",
                                                 "PanMenu",
                                                 "ShowGrid",
                                                 "SnapToGrid",
                                                 "FillWindow",
                                                 "ShowForces",
                                                 "-",
                                                 "SynthesisAction",
                                                 "ReportAction",
                                                 "PlotsAction",
                                                 "LinkagePanelItem",
                                                 "-",
                                                 "ExportPictureAction",
                                                 "ExportPathsAction"}));
    for (const char* Name : {"ViewMenuUndo", "ViewMenuRedo"}) QVERIFY(item(W, Name)->isVisible());
}

void ViewMenuTest::historyItemsShowTheKeys() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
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

QTEST_MAIN(ViewMenuTest)
#include "ViewMenuTest.moc"
