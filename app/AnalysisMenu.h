// The view menu's group about the numbers of the linkage shown: "Report..." (the linkage report in a window of
// its own) and "Plots..." (quantities against the crank angle). Both windows are made when first asked for
// and stay, hidden when closed; the joint last right-clicked in the view is the one the plots' readout follows.
#pragma once

#include <string>

class TForm1;
class TPlotWindow;
class TReportPanel;
class TViewMenu;

/// Adds "Report..." and "Plots..." to the group of Menu begun last.
void AddAnalysisItems(TViewMenu& Menu, TForm1& Form);

/// The form's report panel and plot window, made on first use, shown and raised.
TReportPanel& ShowReportPanel(TForm1& Form);
TPlotWindow& ShowPlotWindow(TForm1& Form);

/// Makes Joint the one the plots' readout follows, now and in a plot window opened later.
void SetReadoutJoint(TForm1& Form, const std::string& Joint);
