/*
 * Turns a linkage into a tree of report lines and keeps those lines current. A timer tick, or the
 * window being shown, enters watch(), which either starts a new report through Refresh() or, when
 * shape and mechanics are unchanged, lets updateNow() recompute the present transmission angles.
 * Refresh() hands a background job a copied input; the function the job returns stores that input
 * and passes the report to showReport(), which builds the rows. Later changes of angle or display
 * precision go through showTexts(), which rewrites the existing rows by position. Report_ and
 * Input_ are replaced together, so the angles are computed on the model the report came from.
 */
#include "app/ReportPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/BackgroundJob.h"
#include "app/DisplayPrecision.h"
#include "app/Document.h"
#include "app/EditHistory.h"

namespace {
/// How long a job runs before its progress shows: a short one finishes without a flicker.
constexpr qint64 kShowProgressAfterMs = 250;
/// The most transmission angles whose present values follow the running linkage.
constexpr size_t kLiveTransmissions = 1000;
/// The most entries a part of the report lists here (stmtool report lists them all): a list of a hundred
/// thousand rows is no longer read.
constexpr size_t kMaxEntries = 500;
}  // namespace

TReportPanel::TReportPanel(TDocument& Document, QWidget& Window)
    : QWidget(&Window, Qt::Window), Document_(Document), Job_(new TBackgroundJob(this)), Watch_(new QTimer(this)) {
    setObjectName("ReportPanel");
    setWindowTitle("Linkage report");
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    Status = new QLabel(this);
    Status->setObjectName("ReportStatus");
    Status->setWordWrap(true);
    layout->addWidget(Status);
    auto* progressRow = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setObjectName("ReportProgress");
    // Thousandths: showProgress() scales the job's fraction to this range, so 0.25 shows as 250.
    Progress->setRange(0, 1000);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("ReportCancel");
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(CancelButton);
    layout->addLayout(progressRow);
    Tree = new QTreeWidget(this);
    Tree->setObjectName("ReportTree");
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Tree->header()->setStretchLastSection(false);
    layout->addWidget(Tree, 1);
    Progress->hide();
    CancelButton->hide();
    // A change of precision needs no new sweep: the stored report is only worded again.
    connect(&TDisplayPrecision::Instance(), &TDisplayPrecision::changed, this, &TReportPanel::showTexts);

    // The tree keeps the previous report. Refresh() noted the shape and mechanics when it started
    // the job, so watch() does not start it again after a cancel; the next change, or a direct
    // Refresh(), does.
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        Job_->Cancel();
        Status->setText("Cancelled: the report is not up to date.");
    });
    Job_->OnProgress = [this] { showProgress(); };
    // The shape is watched while the panel shows; a change asks for a new report.
    Watch_->setInterval(100);
    // The timer runs from construction on; while the window is hidden, watch() returns at once.
    connect(Watch_, &QTimer::timeout, this, [this] { watch(); });
    Watch_->start();
}

// Checks right away instead of leaving an outdated report up until the next tick.
void TReportPanel::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    watch();
}

void TReportPanel::watch() {
    if (!isVisible()) return;
    const TLinkage* const linkage = Document_.linkage();
    if (!linkage) return;
    const int edits = Document_.history().stack()->index();
    // Mechanics are compared as well because an edit of them leaves the shape as it was. A tick
    // that starts a new report skips the live angles.
    if (!Shape_.Fresh(*linkage) || Mechanics_.Changed(*linkage, edits)) return Refresh();
    updateNow();
}

void TReportPanel::Refresh() {
    TLinkage* const linkage = Document_.linkage();
    if (!linkage) return;
    // Noted before the job starts, not when it ends: otherwise each tick during a long sweep would
    // find the shape changed and start over. A change made during the sweep still differs from
    // what is noted here and so asks for another report.
    Shape_.Made(*linkage);
    Mechanics_.Take(*linkage, Document_.history().stack()->index());
    // The report's input is copied here, on the UI thread; the sweep runs on it alone.
    auto input = std::make_shared<const TReportInput>(*linkage);
    Status->setText("Working out the report...");
    // The work itself uses only the copied input and Control. Whatever touches members or widgets
    // waits in the function it returns, since widgets may be used on the UI thread only.
    Job_->Start(
        [this, input](const TSweepControl& Control) -> std::function<void()> {
            // Shared because a std::function must be copyable; copying it then copies a pointer,
            // not the report.
            auto report = std::make_shared<TLinkageReport>(MakeLinkageReport(*input, Control));
            return [this, input, report] {
                Input_ = input;
                showReport(*report);
            };
        },
        [this](const QString& Message) { Status->setText("The report failed: " + Message); });
    showProgress();
}

bool TReportPanel::WaitForReport(int Milliseconds) { return Job_->Wait(Milliseconds); }

bool TReportPanel::Working() const { return Job_->Running(); }

void TReportPanel::showProgress() {
    const bool shown = Job_->Running() && Job_->Elapsed() >= kShowProgressAfterMs;
    Progress->setVisible(shown);
    CancelButton->setVisible(shown);
    if (shown) Progress->setValue(static_cast<int>(Job_->Progress() * 1000));
}

void TReportPanel::showReport(const TLinkageReport& Report) {
    // Stored first, as showTexts() below reads Report_ and not the parameter.
    Report_ = Report;
    Tree->clear();
    // The same entry limit as in showTexts(), which finds the rows again by their position.
    for (const TReportSection& section : ReportSections(Report, kMaxEntries, TDisplayPrecision::Instance().Digits())) {
        auto* heading = new QTreeWidgetItem(Tree, {QString::fromStdString(section.Title)});
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        for (const TReportEntry& e : section.Entries) {
            auto* entry = new QTreeWidgetItem(heading, {QString::fromStdString(e.Text)});
            for (const std::string& detail : e.Details) new QTreeWidgetItem(entry, {QString::fromStdString(detail)});
        }
    }
    Tree->expandAll();
    // The rows already have their texts; this pass adds the tips.
    showTexts();
    Status->setText(Report.Swept
                        ? "The linkage as it stands, its crank swept from where it is."
                        : "The linkage as it stands; not swept: " + QString::fromStdString(Report.NotSwept) + ".");
}

void TReportPanel::updateNow() {
    // The transmission angles' present values follow the linkage as it runs; the rest stays the shape's.
    const TLinkage* const linkage = Document_.linkage();
    // While a job runs, Report_ may still be of the former shape, so its angles are left alone
    // until the new report is in.
    if (!Report_ || !Input_ || Job_->Running() || !linkage || Report_->Transmission.empty() ||
        Report_->Transmission.size() > kLiveTransmissions)
        return;
    const TKinematicModel& model = Input_->Model;
    // After a cancelled or failed job the model can be older than the linkage. With a different
    // joint count, the loop below could index past the linkage's joints or miss some.
    if (static_cast<size_t>(linkage->Connections.Count()) != model.JointCount()) return;
    // A copy, since the model is const and shared; joint j of the model takes the position of
    // entry j in Connections.
    std::vector<TFloatPoint> positions = model.Positions();
    for (size_t j = 0; j < model.JointCount(); ++j)
        positions[j] = linkage->Connections.Objects(static_cast<int>(j))->Position;
    bool changed = false;
    for (TTransmission& t : Report_->Transmission) {
        // SIZE_MAX means no step for this joint; such an angle, like one that can't be worked out
        // at these positions, keeps its last value.
        const size_t step = model.StepOf(t.Joint);
        const std::optional<extended> angle =
            step == SIZE_MAX ? std::nullopt : TransmissionAngle(model.Steps()[step], positions);
        if (!angle) continue;
        const extended now = *angle;
        // With the linkage at rest no value differs, and the texts are not made again at every
        // tick.
        changed = changed || now != t.Now;
        t.Now = now;
    }
    if (changed) showTexts();
}

void TReportPanel::showTexts() {
    if (!Report_) return;
    // The texts change in place, so that what the user opened, closed or selected stays; each one's tip gives
    // it with every digit.
    const std::vector<TReportSection> sections =
        ReportSections(*Report_, kMaxEntries, TDisplayPrecision::Instance().Digits());
    const std::vector<TReportSection> exact = ReportSections(*Report_, kMaxEntries, kExactDigits);
    // Writes only what differs, sparing the view needless updates. The tip is empty when the shown
    // text already equals the exact one.
    const auto set = [](QTreeWidgetItem* Item, const std::string& Text, const std::string& Exact) {
        const QString text = QString::fromStdString(Text);
        if (Item->text(0) != text) Item->setText(0, text);
        const QString tip = Exact == Text ? QString() : QString::fromStdString(Exact);
        if (Item->toolTip(0) != tip) Item->setToolTip(0, tip);
    };
    // Rows and texts are paired by index, stopping at the shorter of the two. The exact texts are
    // read at the same indices, which relies on the number of digits changing the wording only,
    // not the count of sections, entries or details.
    for (int s = 0; s < Tree->topLevelItemCount() && s < static_cast<int>(sections.size()); ++s) {
        QTreeWidgetItem* heading = Tree->topLevelItem(s);
        const std::vector<TReportEntry>& entries = sections[static_cast<size_t>(s)].Entries;
        const std::vector<TReportEntry>& exactEntries = exact[static_cast<size_t>(s)].Entries;
        for (int e = 0; e < heading->childCount() && e < static_cast<int>(entries.size()); ++e) {
            QTreeWidgetItem* entry = heading->child(e);
            const TReportEntry& text = entries[static_cast<size_t>(e)];
            const TReportEntry& all = exactEntries[static_cast<size_t>(e)];
            set(entry, text.Text, all.Text);
            for (int d = 0; d < entry->childCount() && d < static_cast<int>(text.Details.size()); ++d)
                set(entry->child(d), text.Details[static_cast<size_t>(d)], all.Details[static_cast<size_t>(d)]);
        }
    }
}
