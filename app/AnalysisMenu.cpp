/*
 * Opens the report and plot windows from menu items, keeping at most one of each as a direct child
 * of the form. A right-clicked joint's name is stored as a form property and also passed to the
 * plot window if one exists, so the order of clicking and opening does not matter.
 */
#include "app/AnalysisMenu.h"

#include <string>

#include "app/LinkageView.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "app/ToolWindowPlace.h"
#include "app/U_Morvane3.h"
#include "app/ViewMenu.h"

namespace {
/// The joint last right-clicked, kept on the form for the plot window, which may come later.
const char* const kSelectedJoint = "morvaneSelectedJoint";

template <class W>
W& showWindow(TForm1& Form, const char* Name) {
    // Reuse relies on W's constructor parenting the window to Form and setting Name as its object
    // name.
    W* window = Form.findChild<W*>(Name, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new W(Form);
        // Each tool window opens beside the main window, a step below those already open.
        int open = 0;
        // With two other tool windows visible, open is 2; hidden ones don't count.
        for (const QWidget* other : Form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != window && other->isWindow() && other->isVisible()) ++open;
        PlaceBesideWindow(*window, Form, Form.LinkageView, open);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}
}  // namespace

TReportPanel& ShowReportPanel(TForm1& Form) { return showWindow<TReportPanel>(Form, "ReportPanel"); }

TPlotWindow& ShowPlotWindow(TForm1& Form) {
    // Must be read before showWindow, which creates the window; an existing one already got its
    // joint through SetReadoutJoint.
    const bool made = Form.findChild<TPlotWindow*>("PlotWindow", Qt::FindDirectChildrenOnly) != nullptr;
    TPlotWindow& window = showWindow<TPlotWindow>(Form, "PlotWindow");
    if (!made) window.SetSelectedJoint(Form.property(kSelectedJoint).toString().toStdString());
    return window;
}

void AddAnalysisItems(TViewMenu& Menu, TForm1& Form) {
    Menu.Add({"Report...", "ReportAction", [&Form] { ShowReportPanel(Form); }, {}});
    Menu.Add({"Plots...", "PlotsAction", [&Form] { ShowPlotWindow(Form); }, {}});
    // The lambdas hold Form by reference, so it must outlive them.
    Form.LinkageView->OnJointRightClick = [&Form](const TConnection& Joint) { SetReadoutJoint(Form, Joint.Name); };
}

void SetReadoutJoint(TForm1& Form, const std::string& Joint) {
    Form.setProperty(kSelectedJoint, QString::fromStdString(Joint));
    if (auto* plots = Form.findChild<TPlotWindow*>("PlotWindow", Qt::FindDirectChildrenOnly))
        plots->SetSelectedJoint(Joint);
}
