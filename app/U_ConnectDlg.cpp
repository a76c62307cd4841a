#include "app/U_ConnectDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/AppLook.h"
#include "app/ClickLabel.h"
#include "render/QPainterCanvas.h"

TConnectDlg::TConnectDlg(QWidget* Parent) : QDialog(Parent) {
    setObjectName("ConnectDlg");
    setWindowTitle("Connection properties");
    // A fixed dialog border: no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(313, 214);
    setFont(arialFont(13));
    setButtonFaceBackground(this);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 297, 161);

    DlgColor = new TClickLabel(this);
    DlgColor->setObjectName("DlgColor");
    DlgColor->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DlgColor->setLineWidth(1);
    DlgColor->setAutoFillBackground(true);
    DlgColor->setGeometry(40, 32, 193, 41);
    setColor(0);

    Button1 = new QPushButton("Change color", DlgColor);
    Button1->setObjectName("Button1");
    Button1->setGeometry(40, 8, 105, 25);
    // The button inside the panel keeps the dialog's look, whatever the panel's colour.
    Button1->setAutoFillBackground(true);
    setButtonFaceBackground(Button1);

    DlgTypeBox = new QCheckBox("Trace path for this connection", this);
    DlgTypeBox->setObjectName("DlgTypeBox");
    DlgTypeBox->setGeometry(40, 104, 241, 17);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(79, 180, 75, 25);
    OKBtn->setDefault(true);

    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(159, 180, 75, 25);

    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName("ColorDialog1");
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);

    ExecColorDialog = [](QColorDialog& Dialog) { return Dialog.exec() == QDialog::Accepted; };

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Escape answers reject() in every QDialog, which is this button's job too.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { DlgColorClick(); });
    connect(DlgColor, &TClickLabel::clicked, this, [this] { DlgColorClick(); });

    // The panel itself takes no focus; its button is the tab stop inside it.
    DlgColor->setFocusPolicy(Qt::NoFocus);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, Button1);
    setTabOrder(Button1, DlgTypeBox);
}

TColor TConnectDlg::color() const { return ToTColor(DlgColor->palette().color(QPalette::Window)); }

void TConnectDlg::setColor(TColor Color) {
    QPalette P = DlgColor->palette();
    P.setColor(QPalette::Window, ToQColor(Color));
    DlgColor->setPalette(P);
}

void TConnectDlg::DlgColorClick() {
    ColorDialog1->setCurrentColor(LastColor_);
    if (!ExecColorDialog(*ColorDialog1)) return;
    LastColor_ = ColorDialog1->currentColor();
    setColor(ToTColor(LastColor_));
}

void TConnectDlg::centreByFrame() {
    QScreen* Screen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!Screen) return;
    // Until the window system has framed the dialog once, its frame is its client area.
    const QSize Outer = frameGeometry().size();
    move(Screen->availableGeometry().center() - QPoint(Outer.width() / 2, Outer.height() / 2));
}

bool TConnectDlg::ShowModal() {
    if (!Shown_) {
        Shown_ = true;
        // Centred on the screen the first time; afterwards Qt shows it where it was left.
        Centring_ = true;
        centreByFrame();
        OKBtn->setFocus();
    }
    return exec() == QDialog::Accepted;
}

void TConnectDlg::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (!Centring_) return;
    Centring_ = false;
    // Once the window system knows the frame, centre by it: the title bar and border count.
    QTimer::singleShot(0, this, [this] {
        if (frameGeometry().size() != size()) centreByFrame();
    });
}

bool TConnectDlgAdapter::Execute(TConnectionProps& Props) {
    Dialog_.setColor(Props.Color);
    Dialog_.DlgTypeBox->setVisible(Props.TraceVisible);
    Dialog_.DlgTypeBox->setChecked(Props.TraceChecked);
    const bool Confirmed = Dialog_.ShowModal();
    if (OnClosed_) OnClosed_();
    if (!Confirmed) return false;
    Props.Color = Dialog_.color();
    Props.TraceVisible = !Dialog_.DlgTypeBox->isHidden();
    Props.TraceChecked = Dialog_.DlgTypeBox->isChecked();
    return true;
}
