// The connection properties dialog: a joint's colour and, for moving joints, whether its path is
// traced. The dialog only edits its own controls; TConnectDlgAdapter fills them from the joint's
// properties, shows the dialog modally and reads them back after OK.
#pragma once

#include <QColor>
#include <QDialog>
#include <functional>

#include "linkage/model/Linkage.h"
#include "linkage/view/ConnectionDialog.h"

class QCheckBox;
class QColorDialog;
class QFrame;
class QPushButton;
class TClickLabel;

class TConnectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConnectDlg(QWidget* Parent = nullptr);

    QFrame* Bevel1;
    TClickLabel* DlgColor;  ///< the colour panel; its background is the joint's colour
    QPushButton* Button1;   ///< "Change color", inside DlgColor
    QCheckBox* DlgTypeBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QColorDialog* ColorDialog1;

    TColor color() const;
    void setColor(TColor Color);

    /// Runs the colour chooser, opened on the colour it last returned (black the first time); a
    /// confirmed colour becomes the panel's colour.
    void DlgColorClick();

    /// Shows the dialog modally: centred on the screen the first time, where it was left afterwards.
    /// True for OK.
    bool ShowModal();

    /// Runs the colour chooser and tells whether it was confirmed; tests replace it.
    std::function<bool(QColorDialog&)> ExecColorDialog;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    /// Places the dialog so that its frame (title bar and border included) is centred on its screen.
    void centreByFrame();

    QColor LastColor_ = Qt::black;
    bool Shown_ = false;
    bool Centring_ = false;  ///< the first showing: centre again once the window system knows the frame
};

/// The dialog as the linkage's mouse editing sees it. OnClosed runs each time the dialog has returned,
/// whatever its answer.
class TConnectDlgAdapter : public TConnectionDialog {
public:
    TConnectDlgAdapter(TConnectDlg& Dialog, std::function<void()> OnClosed)
        : Dialog_(Dialog), OnClosed_(std::move(OnClosed)) {}
    bool Execute(TConnectionProps& Props) override;

private:
    TConnectDlg& Dialog_;
    std::function<void()> OnClosed_;
};
