/*
 * Puts the report and plot commands into the action table and manages the two windows they open.
 * Right-clicks in the view and selection changes both end in SetReadoutJoint, which remembers the
 * joint's name and passes it to the plot window if there is one. ShowPlotWindow hands the
 * remembered name to a new window, so the choice can come first.
 */
#include "app/AnalysisMenu.h"

#include <string>

#include "app/ActionTable.h"
#include "app/Document.h"
#include "app/LinkageView.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "app/ToolWindowPlace.h"

TAnalysisWindows::TAnalysisWindows(TDocument& Document, TLinkageView& View, TActionTable& Actions,
                                   TAskFileName AskSaveName)
    : QObject(View.window()), Document_(Document), View_(View), AskSaveName_(std::move(AskSaveName)) {
    Actions.Add({.Id = "ReportAction",
                 .Text = "Report...",
                 .Run = [this] { ShowReportPanel(); },
                 .Group = "windows",
                 .MenuBar = TMenuBarMenu::Analysis});
    Actions.Add({.Id = "PlotsAction",
                 .Text = "Plots...",
                 .Run = [this] { ShowPlotWindow(); },
                 .Group = "windows",
                 .MenuBar = TMenuBarMenu::Analysis});
    View.OnJointRightClick = [this](const TConnection& Joint) { SetReadoutJoint(Joint.Name); };
    // A single joint selected is the one the readout follows.
    connect(&Document, &TDocument::selectionChanged, this, [this] {
        const TEditSelection& S = Document_.selection();
        // An empty or mixed selection leaves the readout on the joint it had.
        if (S.Joints.size() == 1 && S.Rods.empty()) SetReadoutJoint(S.Joints.front());
    });
}

void TAnalysisWindows::showWindow(QWidget& Window, bool Made) {
    QWidget& Main = *View_.window();
    // Placed only when new, so that a window the user has moved is not moved again.
    if (Made) {
        // Each tool window opens beside the main window, a step below those already open.
        int Open = 0;
        for (const QWidget* Other : Main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (Other != &Window && Other->isWindow() && Other->isVisible()) ++Open;
        PlaceBesideWindow(Window, Main, &View_, Open);
    }
    Window.show();
    Window.raise();
    Window.activateWindow();
}

TReportPanel& TAnalysisWindows::ShowReportPanel() {
    // Noted before the pointer is set. A QPointer is also null after its window was destroyed, and
    // a new one is then made.
    const bool Made = !Report_;
    if (Made) Report_ = new TReportPanel(Document_, *View_.window());
    showWindow(*Report_, Made);
    return *Report_;
}

TPlotWindow& TAnalysisWindows::ShowPlotWindow() {
    const bool Made = !Plots_;
    if (Made) Plots_ = new TPlotWindow(Document_, *View_.window(), AskSaveName_);
    showWindow(*Plots_, Made);
    if (Made) Plots_->SetSelectedJoint(Readout_);
    return *Plots_;
}

void TAnalysisWindows::SetReadoutJoint(const std::string& Joint) {
    Readout_ = Joint;
    if (Plots_) Plots_->SetSelectedJoint(Joint);
}
