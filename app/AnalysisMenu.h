// The view menu's group about the numbers of the linkage shown: "Report..." (the linkage report in a window of
// its own) and "Plots..." (quantities against the crank angle). Both windows are made when first asked for
// and stay, hidden when closed; the joint last right-clicked in the view, or selected alone, is the one the
// plots' readout follows.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "app/FileDialogs.h"

class QWidget;
class TActionTable;
class TDocument;
class TLinkageView;
class TPlotWindow;
class TReportPanel;

class TAnalysisWindows final : public QObject {
public:
    /// Adds "Report..." and "Plots..." to the group of Actions begun last; the windows are View's window's,
    /// the plots' exports ask for their file names through AskSaveName.
    TAnalysisWindows(TDocument& Document, TLinkageView& View, TActionTable& Actions, TAskFileName AskSaveName);

    /// The report panel and the plot window, made on first use, shown and raised.
    TReportPanel& ShowReportPanel();
    TPlotWindow& ShowPlotWindow();

    /// Makes Joint the one the plots' readout follows, now and in a plot window opened later.
    void SetReadoutJoint(const std::string& Joint);

private:
    /// Shows Window, placed beside the main window the first time.
    void showWindow(QWidget& Window, bool Made);

    TDocument& Document_;
    TLinkageView& View_;
    TAskFileName AskSaveName_;
    QPointer<TReportPanel> Report_;
    QPointer<TPlotWindow> Plots_;
    std::string Readout_;
};
