// The connection properties dialog, alone and as the right click on a joint opens it, and
// dragging a joint with real mouse events on the linkage view.
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include "AppFixture.h"
#include "app/ClickLabel.h"
#include "render/QPainterCanvas.h"

// Checks the connection properties dialog standing alone and as the main form's right click opens
// it, then a joint dragged by mouse events. A modal dialog keeps its caller waiting, so the tests
// that open it queue their answer with whenModal first and compare what the answer recorded once
// the call has returned. ExecColorDialog is replaced wherever the colour chooser would open, so
// that a lambda makes the choice. The tests named in the constructor make their own TConnectDlg;
// the others work on window() and connectDlg().
class ConnectDlgTest : public TWindowTest {
    Q_OBJECT
public:
    // init compares these strings with the running test function's name, so renaming one of the
    // functions means changing its string too; otherwise it would get a main window beside its own
    // dialog.
    ConnectDlgTest()
        : TWindowTest({"controlsAsDesigned", "colourChooserRemembersItsColour", "keysCloseTheDialog",
                       "centredFirstThenWhereLeft"}) {}

private slots:
    void controlsAsDesigned();
    void colourChooserRemembersItsColour();
    void keysCloseTheDialog_data();
    void keysCloseTheDialog();
    void centredFirstThenWhereLeft();
    void rightClickOnTracedJoint_data();
    void rightClickOnTracedJoint();
    void rightClickOnFixedJoint();
    void dragJointWithMouse();
};

void ConnectDlgTest::controlsAsDesigned() {
    TConnectDlg D;
    QCOMPARE(D.windowTitle(), QString("Connection properties"));
    QCOMPARE(D.size(), QSize(313, 214));
    QCOMPARE(D.minimumSize(), D.maximumSize());
    struct Control {
        QWidget* Widget;
        QWidget* Parent;
        QRect Place;
        const char* Caption;
    };
    const Control Controls[] = {
        {D.Bevel1, &D, {8, 8, 297, 161}, nullptr},
        {D.DlgColor, &D, {40, 32, 193, 41}, nullptr},
        {D.Button1, D.DlgColor, {40, 8, 105, 25}, "Change color"},
        {D.DlgTypeBox, &D, {40, 104, 241, 17}, "Trace path for this connection"},
        {D.OKBtn, &D, {79, 180, 75, 25}, "OK"},
        {D.CancelBtn, &D, {159, 180, 75, 25}, "Cancel"},
    };
    for (const Control& C : Controls) {
        QCOMPARE(C.Widget->parentWidget(), C.Parent);
        QCOMPARE(C.Widget->geometry(), C.Place);
        QCOMPARE(C.Widget->font().family(), QString("Arial"));
        QCOMPARE(C.Widget->font().pixelSize(), 13);
        if (auto* B = qobject_cast<QAbstractButton*>(C.Widget)) QCOMPARE(B->text(), QString(C.Caption));
    }
    QVERIFY(D.DlgColor->text().isEmpty());
    QVERIFY(D.OKBtn->isDefault());
    QCOMPARE(D.DlgColor->focusPolicy(), Qt::NoFocus);

    // Tab order OK, Cancel, the panel's button, the check box; the focus starts on OK.
    whenModal<TConnectDlg>([&](TConnectDlg* Shown) {
        // A failed check returns from this lambda at once; without the guard the dialog would then
        // stay open and ShowModal would not return.
        const auto Close = qScopeGuard([Shown] { Shown->reject(); });
        // The dialog is on top before the platform has activated it; on a busy machine the focus comes a
        // little later.
        QTRY_VERIFY(QApplication::focusWidget());
        QList<QWidget*> Order{QApplication::focusWidget()};
        // Four tabs from OK give five entries, the last being OK again, which shows that the order
        // closes into a ring and stops nowhere else.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Order << QApplication::focusWidget();
        }
        QCOMPARE(Order, QList<QWidget*>({D.OKBtn, D.CancelBtn, D.Button1, D.DlgTypeBox, D.OKBtn}));
    });
    D.ShowModal();
}

void ConnectDlgTest::colourChooserRemembersItsColour() {
    TConnectDlg D;
    QList<QColor> OpenedWith;
    QList<QColor> Answers{QColor(Qt::red), QColor(), QColor(0, 128, 0)};  // invalid: cancel
    D.ExecColorDialog = [&](QColorDialog& C) {
        OpenedWith << C.currentColor();
        const QColor Answer = Answers.takeFirst();
        if (!Answer.isValid()) return false;
        C.setCurrentColor(Answer);
        return true;
    };
    D.setColor(clBlue);
    QTest::mouseClick(D.Button1, Qt::LeftButton);
    QCOMPARE(D.color(), clRed);
    D.setColor(clLime);
    // Button1 starts at 40,8 inside the panel, so a click at 5,5 misses it.
    QTest::mouseClick(D.DlgColor, Qt::LeftButton, {}, QPoint(5, 5));  // the panel itself
    QCOMPARE(D.color(), clLime);                                      // cancelled: unchanged
    D.DlgColorClick();
    QCOMPARE(D.color(), clGreen);
    // Black the first time, then the colour last returned, never the panel's.
    QCOMPARE(OpenedWith, QList<QColor>({QColor(Qt::black), QColor(Qt::red), QColor(Qt::red)}));
}

void ConnectDlgTest::keysCloseTheDialog_data() {
    QTest::addColumn<QString>("Focus");
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("Accepted");
    QTest::addColumn<bool>("ChooserOpened");
    QTest::newRow("Enter on OK") << "OKBtn" << int(Qt::Key_Return) << true << false;
    // The check box makes no use of Enter, so the default button OK gets it; a focused push
    // button, as in the next two rows, takes it itself.
    QTest::newRow("Enter on check box") << "DlgTypeBox" << int(Qt::Key_Return) << true << false;
    QTest::newRow("Enter on Cancel") << "CancelBtn" << int(Qt::Key_Return) << false << false;
    QTest::newRow("Enter on Change color") << "Button1" << int(Qt::Key_Return) << false << true;
    QTest::newRow("Escape") << "DlgTypeBox" << int(Qt::Key_Escape) << false << false;
}

void ConnectDlgTest::keysCloseTheDialog() {
    QFETCH(QString, Focus);
    QFETCH(int, Key);
    QFETCH(bool, Accepted);
    QFETCH(bool, ChooserOpened);
    TConnectDlg D;
    bool Opened = false;
    D.ExecColorDialog = [&](QColorDialog&) {
        Opened = true;
        // Change color does not close the dialog, so the test has to. The reject is posted, not
        // called, so that the chooser first returns false as a cancelled one does and the dialog
        // closes at a later round of events.
        post([&] { D.reject(); });
        return false;
    };
    whenModal<TConnectDlg>([&](TConnectDlg*) {
        auto* Target = D.findChild<QWidget*>(Focus);
        Target->setFocus();
        QTest::keyClick(Target, Qt::Key(Key));
    });
    QCOMPARE(D.ShowModal(), Accepted);
    QCOMPARE(Opened, ChooserOpened);
}

void ConnectDlgTest::centredFirstThenWhereLeft() {
    TConnectDlg D;
    QPoint FirstCentre;
    whenModal<TConnectDlg>([&](TConnectDlg* Shown) {
        FirstCentre = Shown->frameGeometry().center();
        // Moved before it closes, so that the second ShowModal can show whether the dialog comes
        // up here or is centred again.
        Shown->move(30, 40);
        Shown->reject();
    });
    D.ShowModal();
    const QPoint ScreenCentre = D.screen()->availableGeometry().center();
    QVERIFY2((FirstCentre - ScreenCentre).manhattanLength() <= 3, qPrintable(QString("%1,%2 %3,%4")
                                                                                 .arg(FirstCentre.x())
                                                                                 .arg(FirstCentre.y())
                                                                                 .arg(ScreenCentre.x())
                                                                                 .arg(ScreenCentre.y())));
    QPoint Second;
    whenModal<TConnectDlg>([&](TConnectDlg* Shown) {
        Second = Shown->pos();
        Shown->reject();
    });
    D.ShowModal();
    QCOMPARE(Second, QPoint(30, 40));
}

void ConnectDlgTest::rightClickOnTracedJoint_data() {
    QTest::addColumn<bool>("Ok");
    QTest::addColumn<bool>("Check");
    QTest::newRow("OK, box cleared") << true << false;
    // OK empties the trace even when the box stays checked; the Kind then stays 2.
    QTest::newRow("OK, nothing changed") << true << true;
    QTest::newRow("Cancel") << false << false;
}

void ConnectDlgTest::rightClickOnTracedJoint() {
    QFETCH(bool, Ok);
    QFETCH(bool, Check);
    TForm1& W = window();
    TLinkage& L = *W.Linkage;
    // A point put in beforehand lets the later check tell an emptied trace from one left alone.
    L.FindConnection("Sw2")->Trace.push_back({100, 315});
    connectDlg()->ExecColorDialog = [](QColorDialog& C) {
        C.setCurrentColor(QColor(0x12, 0x34, 0x56));
        return true;
    };
    bool SawBox = false, BoxChecked = false;
    TColor PanelColor = 1;
    whenModal<TConnectDlg>([&](TConnectDlg* D) {
        SawBox = D->DlgTypeBox->isVisible();
        BoxChecked = D->DlgTypeBox->isChecked();
        PanelColor = D->color();
        QTest::mouseClick(D->Button1, Qt::LeftButton);
        D->DlgTypeBox->setChecked(Check);
        QTest::mouseClick(Ok ? D->OKBtn : D->CancelBtn, Qt::LeftButton);
    });
    // The frame the view paints first once the click is over, with no mouse move after it.
    TLinkageView* V = W.LinkageView;
    // The view may also paint while the dialog is still open. Such frames come too early to show
    // the answer's effect, so OnPainted skips them until Returned is set after the click.
    bool Returned = false;
    QImage FirstFrame;
    V->OnPainted = [&] {
        if (Returned && FirstFrame.isNull()) FirstFrame = V->frame().copy();
    };
    QTest::mouseClick(V, Qt::RightButton, {}, QPoint(101, 316));
    Returned = true;
    QVERIFY(SawBox);
    QVERIFY(BoxChecked);
    QCOMPARE(PanelColor, clLime);
    const TConnection* Sw2 = L.FindConnection("Sw2");
    // TColor has red in its lowest byte and QColor takes red first, so 0x12, 0x34, 0x56 becomes
    // 0x563412. Cancel drops the colour although it was already chosen in the dialog.
    QCOMPARE(Sw2->Color, Ok ? TColor(0x563412) : clLime);
    QCOMPARE(int(Sw2->Kind), Ok && !Check ? 1 : 2);
    QCOMPARE(Sw2->Trace.empty(), Ok);
    // The view repaints by itself once the dialog has returned, whatever the answer, and shows the joint
    // as it is now.
    QTRY_VERIFY(!FirstFrame.isNull());
    QCOMPARE(ToTColor(FirstFrame.pixelColor(100, 315)), Sw2->Color);
}

void ConnectDlgTest::rightClickOnFixedJoint() {
    TForm1& W = window();
    connectDlg()->ExecColorDialog = [](QColorDialog& C) {
        C.setCurrentColor(Qt::yellow);
        return true;
    };
    bool SawBox = true;
    whenModal<TConnectDlg>([&](TConnectDlg* D) {
        SawBox = D->DlgTypeBox->isVisible();
        D->DlgColorClick();
        D->accept();
    });
    QTest::mouseClick(W.LinkageView, Qt::RightButton, {}, QPoint(100, 350));
    QVERIFY(!SawBox);
    const TConnection* Sw1 = W.Linkage->FindConnection("Sw1");
    QCOMPARE(Sw1->Color, TColor(0x00FFFF));
    // OK leaves a fixed joint's Kind at 0; the hidden check box does not turn it into 1 or 2.
    QCOMPARE(int(Sw1->Kind), 0);
}

void ConnectDlgTest::dragJointWithMouse() {
    TForm1& W = window();
    TLinkageView* V = W.LinkageView;
    const TLinkage& L = *W.Linkage;
    QTest::mousePress(V, Qt::LeftButton, {}, QPoint(252, 297));
    QCOMPARE(L.Dragged, L.FindConnection("Sw3"));
    QCOMPARE(L.DragEnds, std::vector<TDragEnd>({{1, 2}, {2, 0}}));
    const long long Painted = V->paintCount();
    // Sw3 goes to the pointer itself; the 2 and 3 pixels by which the press missed it are not
    // carried along.
    QTest::mouseMove(V, QPoint(255, 300));
    QCOMPARE(positionOf(L, "Sw3").X, extended(255));
    // Sw5 is set on the line from the base Sw4 at 250,350 through Sw3, and the rod's length
    // becomes the sum of two parts: 50.249 from Sw4 to Sw3 plus 100.125 from Sw3 to where Sw5 was,
    // 150.374 in all. The share 5/50.249 of that, added to 250, puts X at 264.963.
    QVERIFY(near3(positionOf(L, "Sw5").X, 264.963));
    QVERIFY(near3(positionOf(L, "Sw5").Y, 200.372));
    QVERIFY(near3(L.Rods[2]->Length, 150.374300));
    QTest::mouseMove(V, QPoint(256, 300));
    // The second move starts from Sw5 as the first left it: 50.359 plus 100.030 is 150.389, and
    // 6/50.359 of that added to 250 gives 267.918. Measured from Sw5's place before the drag it
    // would be 267.936.
    QVERIFY(near3(positionOf(L, "Sw5").X, 267.918));
    QTest::mouseRelease(V, Qt::LeftButton, {}, QPoint(256, 300));
    QCOMPARE(L.Dragged, nullptr);
    QTRY_VERIFY(V->paintCount() > Painted);
    // With the button up, moves only repaint.
    QTest::mouseMove(V, QPoint(300, 300));
    QCOMPARE(positionOf(L, "Sw3").X, extended(256));
}

QTEST_MAIN(ConnectDlgTest)
#include "ConnectDlgTest.moc"
