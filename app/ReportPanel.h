// "Report...": a window beside the main one, not modal, listing the linkage report part by part. It works the
// report out again whenever the linkage shown changes shape, off the UI thread (a sweep of a large linkage
// takes a while: the progress shows, with Cancel), and while the linkage runs it keeps the transmission
// angles' present values up to date.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "analysis/LinkageReport.h"
#include "app/MechanicsPanel.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class TBackgroundJob;
class TDocument;

class TReportPanel : public QWidget {
public:
    /// A window of Window's, named "ReportPanel", reporting on Document's linkage.
    TReportPanel(TDocument& Document, QWidget& Window);

    QTreeWidget* Tree;  ///< a heading per part, its lines below
    QLabel* Status;     ///< what the report is of, or that it is being worked out
    QProgressBar* Progress;
    QPushButton* CancelButton;

    /// The report shown, or nothing before the first is done.
    const TLinkageReport* report() const { return Report_ ? &*Report_ : nullptr; }
    /// Works the report out again now (for the linkage as it stands).
    void Refresh();
    /// Waits for the report being worked out and shows it; false when it takes longer than Milliseconds.
    bool WaitForReport(int Milliseconds);
    /// True while a report is being worked out.
    bool Working() const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void watch();
    void showReport(const TLinkageReport& Report);
    void showProgress();
    void updateNow();
    /// The report's texts made again in place: the present values, or the display precision, changed.
    void showTexts();

    TDocument& Document_;
    TBackgroundJob* Job_;
    QTimer* Watch_;
    std::optional<TLinkageReport> Report_;
    std::shared_ptr<const TReportInput> Input_;
    /// The shape the report (or the one being worked out) is of; none before a report was asked for.
    TFreshness Shape_{TDependsOn::Shape};
    TMechanicsSeen Mechanics_;  ///< and the mechanics, which an edit changes without changing the shape
};
