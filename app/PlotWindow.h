// "Plots...": a window beside the main one, not modal, that plots what the user picks against the crank angle
// over one sweep of the crank (a full turn, or the rocking range): a joint's x, y, speed |dP/dtheta| and
// acceleration |d^2P/dtheta^2|, a rod's angle, angular velocity and angular acceleration, a dyad's
// transmission angle; several at once, each its own series, series of one unit sharing an axis. A vertical
// line shows the present crank angle and follows the running linkage; the pointer over the plot shows the
// values there; "Export..." writes the plot as PNG or SVG or its data as CSV. The line under the plot reads
// the present crank angle and the position, speed and acceleration of the joint last right-clicked in the view.
//
// The curves are worked out off the UI thread on a copy of the linkage's motion (TKinematicModel), again
// whenever the linkage changes shape or the pick changes; a long sweep shows its progress, with Cancel.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Sweep.h"
#include "app/FileDialogs.h"
#include "app/MechanicsPanel.h"
#include "linkage/model/Cached.h"

class QChartView;
class QFileDialog;
class QGraphicsLineItem;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QTimer;
class TBackgroundJob;
class TDocument;
class TLinkage;
class TQuantityList;

/// Everything Model offers to plot, in list order: per joint x, y, speed and acceleration; per rod angle,
/// angular velocity and angular acceleration; per RRR dyad the transmission angle; and with the forces of
/// ForcePins pins (SIZE_MAX: no forces), the driver torque, the input power and per pin its force's size,
/// x and y.
std::vector<TQuantity> PlotQuantities(const TKinematicModel& Model, size_t ForcePins = SIZE_MAX);
/// The unit of a quantity's values as the readings show it: "°", "px/rad".
QString PlotUnit(TQuantityKind Kind);
/// The title of the axis a quantity is drawn against, one per unit: "angle (°)".
QString PlotAxis(TQuantityKind Kind);

class TPlotWindow : public QWidget {
public:
    /// A window of Window's, named "PlotWindow", plotting Document's linkage; its exports ask for their file
    /// names through AskSaveName.
    TPlotWindow(TDocument& Document, QWidget& Window, TAskFileName AskSaveName);
    ~TPlotWindow() override;

    QLineEdit* Filter;  ///< narrows the list to the quantities whose names hold its text
    QListView* List;    ///< the quantities, each with a check box
    QChartView* Chart;
    QLabel* Readout;  ///< the present crank angle and the selected joint's position, speed and acceleration
    QLabel* Status;
    QPushButton* ExportButton;
    QProgressBar* Progress;
    QPushButton* CancelButton;

    /// What the list offers, in list order (the filter aside).
    const std::vector<TQuantity>& quantities() const;
    /// The name of the quantity at Index in quantities(): "Sw3 transmission angle".
    QString Label(size_t Index) const;
    /// The index in quantities() of the quantity named Label, or nothing.
    std::optional<size_t> Find(const QString& Label) const;
    /// Ticks or clears the quantity at Index in quantities(); the curves are worked out again.
    void SetChecked(size_t Index, bool Checked);
    /// The indices of the quantities ticked, in list order: the order of the plot's series.
    std::vector<size_t> checked() const;
    /// The curves plotted, of the ticked quantities in checked() order; nothing before the first are done.
    const TSweepCurves* curves() const { return Curves_ ? &*Curves_ : nullptr; }
    /// Waits for the curves being worked out and plots them; false when it takes longer than Milliseconds.
    bool WaitForCurves(int Milliseconds);
    /// True while curves are being worked out.
    bool Working() const;
    /// The X of the present crank angle's line, when it shows.
    std::optional<double> cursorX() const;
    /// What the pointer over the plot shows at crank angle X (degrees): the values of the nearest point.
    QString HoverText(double X) const;
    /// The plotted data as CSV: "crank_deg" and a column per series, one row per point.
    QByteArray CurvesCsv() const;
    /// "Export...": asks for a file (through AskSaveName) and writes the plot as PNG or SVG, or
    /// its data as CSV, by the filter chosen.
    void Export();
    /// The joint the readout follows, by name (the one last right-clicked in the view).
    void SetSelectedJoint(const std::string& Name);
    /// Brings the cursor line and the readout up to date with the linkage now.
    void Follow();

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void watch();
    void rebuild();
    void recompute();
    void plot();
    void showProgress();
    void placeCursor();
    void updateReadout();
    /// The readout's line at the display precision, and with every digit.
    std::pair<QString, QString> readoutText();

    TDocument& Document_;
    TAskFileName AskSaveName_;
    QFileDialog* ExportDialog_ = nullptr;
    TBackgroundJob* Job_;
    QTimer* Watch_;
    QTimer* Filtering_;
    TQuantityList* Model_;
    QGraphicsLineItem* Cursor_ = nullptr;
    std::shared_ptr<const TKinematicModel> Kinematics_;
    /// The linkage has masses or loads: the forces are offered.
    bool Forced_ = false;
    /// The mechanics the list and curves were made for: an edit of them (which keeps the shape) makes them
    /// again.
    TMechanicsSeen Mechanics_;
    std::optional<TSweepCurves> Curves_;
    std::vector<size_t> Plotted_;  ///< the quantities the curves are of
    TFreshness Shape_{TDependsOn::Shape};
    bool Built_ = false;
    std::string Selected_;
    std::optional<double> CursorX_;
    qint64 ReadoutCost_ = 0;  ///< microseconds the last readout took to work out
    qint64 ReadoutDue_ = 0;   ///< when the next may be, milliseconds on Since_
    QElapsedTimer Since_;
};
