// The report panel and the plot window: opened from the view menu, not modal, following the linkage shown
// (a new shape, the running crank), their figures the core's, the plot's export read back, and a sweep of a
// large linkage run off the UI thread with its progress and Cancel.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <charconv>
#include <limits>

#include "AppFixture.h"
#include "analysis/Sweep.h"
#include "app/DisplayPrecision.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "bench/Ladder.h"
#include "linkage/editing/LinkageUndo.h"
#include "motion/Motion.h"

class AnalysisWindowsTest : public TWindowTest {
    Q_OBJECT
private slots:
    void reportPanelListsTheReportAndFollowsTheShape();
    void plotSeriesAreTheCoresValues();
    void cursorAndReadoutFollowTheLinkage();
    void exportWritesPictureAndData();
    void largeSweepRunsOffTheUiThread();
};

namespace {
void load(TForm1& W, const char* Sample) { W.LoadFile(QString(MORVANE_APP_DIR) + "/" + Sample); }

QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }

TReportPanel* openReport(TForm1& W) {
    item(W, "ReportAction")->trigger();
    auto* Panel = W.findChild<TReportPanel*>("ReportPanel");
    if (Panel) Panel->WaitForReport(60000);
    return Panel;
}

TPlotWindow* openPlots(TForm1& W) {
    item(W, "PlotsAction")->trigger();
    auto* Plots = W.findChild<TPlotWindow*>("PlotWindow");
    if (Plots) Plots->WaitForCurves(60000);
    return Plots;
}

/// The texts under a heading of the report's tree: each entry, then its details indented by two spaces.
QStringList sectionOf(const QTreeWidget& Tree, const QString& Title) {
    QStringList Lines;
    for (int s = 0; s < Tree.topLevelItemCount(); ++s) {
        const QTreeWidgetItem* Heading = Tree.topLevelItem(s);
        if (Heading->text(0) != Title) continue;
        for (int e = 0; e < Heading->childCount(); ++e) {
            Lines << Heading->child(e)->text(0);
            for (int d = 0; d < Heading->child(e)->childCount(); ++d)
                Lines << "  " + Heading->child(e)->child(d)->text(0);
        }
    }
    return Lines;
}

QList<QLineSeries*> seriesOf(const TPlotWindow& Plots) {
    QList<QLineSeries*> Out;
    for (QAbstractSeries* S : Plots.Chart->chart()->series()) Out << qobject_cast<QLineSeries*>(S);
    return Out;
}

/// The number a CSV field holds, read back exactly; NaN when the field is not one whole number.
extended parseExtended(const QByteArray& Field) {
    extended V = 0;
    const auto R = std::from_chars(Field.constData(), Field.constData() + Field.size(), V);
    if (R.ec != std::errc() || R.ptr != Field.constData() + Field.size())
        return std::numeric_limits<extended>::quiet_NaN();
    return V;
}
}  // namespace

void AnalysisWindowsTest::reportPanelListsTheReportAndFollowsTheShape() {
    TForm1& W = window();
    load(W, "Rocking.stm");
    TReportPanel* Panel = openReport(W);
    QVERIFY(Panel);
    QVERIFY(Panel->isVisible());
    QVERIFY(Panel->isWindow());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Panel->Tree->topLevelItemCount(), 7);
    QCOMPARE(sectionOf(*Panel->Tree, "Four-bar loops").first(), QString("Crk, Cpl, Rck: triple-rocker"));
    const QStringList Limits = sectionOf(*Panel->Tree, "Limit positions");
    QCOMPARE(Limits.size(), 2);
    // To the display precision, the rocking crank's angles through 0.
    QCOMPARE(Limits[0], QStringLiteral("C at crank -58.4119\u00b0"));
    QCOMPARE(Limits[1], QStringLiteral("C at crank 58.4119\u00b0"));
    const QStringList Transmission = sectionOf(*Panel->Tree, "Transmission angles");
    QCOMPARE(Transmission[0], QString("C"));
    QVERIFY(Transmission.contains(QStringLiteral("  max 180\u00b0 at crank -58.4119\u00b0")));
    // Every digit at the most precision, in place.
    TDisplayPrecision::Instance().SetDigits(kMaxDisplayDigits);
    const QStringList Precise = sectionOf(*Panel->Tree, "Transmission angles");
    TDisplayPrecision::Instance().SetDigits(kDefaultDisplayDigits);
    QVERIFY2(Precise.filter(QStringLiteral("  max 180\u00b0 at crank -58.41186449478846043")).size() == 1,
             qPrintable(Precise.join('\n')));

    // The present angle follows the crank as it steps.
    const QString Now = Transmission[1];
    W.StepByHand(+1);
    QTRY_VERIFY(sectionOf(*Panel->Tree, "Transmission angles")[1] != Now);

    // A new shape, a new report: the wiper turns round, a crank-rocker with a time ratio.
    load(W, "Wiper.stm");
    QTRY_COMPARE_WITH_TIMEOUT(sectionOf(*Panel->Tree, "Limit positions"), QStringList{"none"}, 5000);
    Panel->WaitForReport(60000);
    QCOMPARE(sectionOf(*Panel->Tree, "Time ratio").first(), QString("1.04392 (crank-rocker R0, R1, R2)"));
    QCOMPARE(sectionOf(*Panel->Tree, "Four-bar loops").first(), QString("R0, R1, R2: crank-rocker"));
    // Closed and opened again, the same panel shows.
    Panel->close();
    QCOMPARE(openReport(W), Panel);
}

// The rocker's angular velocity is what a first look shows; two quantities more make three series, each
// point the core's value at its crank angle.
void AnalysisWindowsTest::plotSeriesAreTheCoresValues() {
    TForm1& W = window();
    load(W, "Rocking.stm");
    TPlotWindow* Plots = openPlots(W);
    QVERIFY(Plots);
    QVERIFY(Plots->isWindow());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(seriesOf(*Plots).size(), 1);
    QCOMPARE(seriesOf(*Plots)[0]->name(), QString("Rck angular velocity"));
    for (const char* Name : {"C transmission angle", "B x"}) {
        const std::optional<size_t> I = Plots->Find(Name);
        QVERIFY(I);
        Plots->SetChecked(*I, true);
    }
    QVERIFY(Plots->WaitForCurves(60000));
    const QList<QLineSeries*> Series = seriesOf(*Plots);
    QCOMPARE(Series.size(), 3);
    // In list order: B x, Rck angular velocity, C transmission angle.
    const QStringList Names{"B x", "Rck angular velocity", "C transmission angle"};
    for (int s = 0; s < 3; ++s) QCOMPARE(Series[s]->name(), Names[s]);

    // The core, on its own: the linkage's motion placed at the crank angle and read there.
    const TKinematicModel Model(*W.Linkage);
    int B = 0, C = 0;
    QVERIFY(W.Linkage->Connections.Find("B", B));
    QVERIFY(W.Linkage->Connections.Find("C", C));
    const TQuantity Quantities[] = {{TQuantityKind::JointX, static_cast<uint32_t>(B)},
                                    {TQuantityKind::RodAngularVelocity, 2},
                                    {TQuantityKind::Transmission, static_cast<uint32_t>(Model.StepOf(C))}};
    for (const int Degrees : {-50, -20, 0, 13, 41, 58}) {
        std::vector<TFloatPoint> P = Model.Positions();
        const extended Theta = DegreesToRadians(Degrees);
        QCOMPARE(Model.Place(Theta, P), kNoBind);
        std::vector<TJointMotion> M(Model.PointCount());
        std::vector<TRodMotion> R(Model.RodCount());
        Model.Differentiate(P, M);
        Model.RodMotions(Theta, P, M, R);
        TSweepSample Sample;
        Sample.Theta = Theta;
        Sample.Positions = P;
        Sample.Joints = M;
        Sample.Rods = R;
        for (int s = 0; s < 3; ++s) {
            const TQuantityValue V = QuantityAt(Model, Quantities[s], Sample);
            QVERIFY(V.Known);
            const QList<QPointF> Points = Series[s]->points();
            const auto At = std::find_if(Points.begin(), Points.end(), [&](QPointF P) { return P.x() == Degrees; });
            QVERIFY2(At != Points.end(), qPrintable(Names[s]));
            QCOMPARE(At->y(), static_cast<double>(V.Value));
        }
    }
    // The pointer over the plot reads the values there.
    const QString Hover = Plots->HoverText(13.2);
    QVERIFY(Hover.startsWith(QStringLiteral("crank 13\u00b0\n")));
    QVERIFY(Hover.contains("\nRck angular velocity: "));
    QVERIFY(Hover.contains(" rad/rad"));
}

void AnalysisWindowsTest::cursorAndReadoutFollowTheLinkage() {
    TForm1& W = window();
    load(W, "Rocking.stm");
    TPlotWindow* Plots = openPlots(W);
    QVERIFY(Plots);
    Plots->Follow();
    QCOMPARE(*Plots->cursorX(), 0.0);
    QVERIFY(Plots->Readout->text().startsWith(QStringLiteral("Crank angle 0\u00b0. Right-click a joint")));
    for (int i = 0; i < 5; ++i) W.StepByHand(+1);
    QTRY_VERIFY(Plots->cursorX() && std::abs(*Plots->cursorX() - 5) < 1e-9);

    // The joint last right-clicked in the view is the one the readout follows; its dialog is cancelled.
    const TFloatPoint C = positionOf(*W.Linkage, "C");
    whenModal<QDialog>([](QDialog* D) { D->reject(); });
    QTest::mousePress(W.LinkageView, Qt::RightButton, {}, QPoint(Round(C.X), Round(C.Y)));
    QTest::mouseRelease(W.LinkageView, Qt::RightButton, {}, QPoint(Round(C.X), Round(C.Y)));
    Plots->Follow();
    const TLinkageKinematics K = LinkageKinematics(*W.Linkage);
    int Index = 0;
    QVERIFY(W.Linkage->Connections.Find("C", Index));
    const TJointMotion& M = K.Joints[static_cast<size_t>(Index)];
    const auto shown = [](extended V) { return QString::fromStdString(DisplayText(V, kDefaultDisplayDigits)); };
    const QString Expected = "C: x " + shown(C.X) + ", y " + shown(C.Y) + ", speed " +
                             shown(std::hypot(M.Velocity.X, M.Velocity.Y)) + " px/rad";
    QTRY_VERIFY2(Plots->Readout->text().contains(Expected), qPrintable(Plots->Readout->text()));
    // Every digit in its tip.
    const QString Exact = "C: x " + QString::fromStdString(ExactNumber(C.X)) + ", y " +
                          QString::fromStdString(ExactNumber(C.Y)) + ", speed " +
                          QString::fromStdString(ExactNumber(std::hypot(M.Velocity.X, M.Velocity.Y))) + " px/rad";
    QVERIFY2(Plots->Readout->toolTip().contains(Exact), qPrintable(Plots->Readout->toolTip()));
}

void AnalysisWindowsTest::exportWritesPictureAndData() {
    TForm1& W = window();
    load(W, "Wiper.stm");
    TPlotWindow* Plots = openPlots(W);
    QVERIFY(Plots);
    Plots->SetChecked(*Plots->Find("Sw3 transmission angle"), true);
    QVERIFY(Plots->WaitForCurves(60000));
    const TSweepCurves& Curves = *Plots->curves();
    QCOMPARE(Curves.X.front(), 0.0L);
    QCOMPARE(Curves.X.back(), 360.0L);
    QTemporaryDir Dir;
    const auto exportAs = [&](int Filter, const QString& Name) {
        W.ExecFileDialog = [&, Filter, Name](QFileDialog& D) {
            D.selectNameFilter(D.nameFilters()[Filter]);
            return std::optional<QString>(Dir.filePath(Name));
        };
        Plots->Export();
        QFile File(Dir.filePath(Name));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    };

    const QByteArray Csv = exportAs(2, "plot.csv");
    QList<QByteArray> Rows = Csv.split('\n');
    QCOMPARE(Rows.takeLast(), QByteArray());
    QCOMPARE(Rows.takeFirst(), QByteArray("crank_deg,R2 angular velocity,Sw3 transmission angle\r"));
    QCOMPARE(static_cast<size_t>(Rows.size()), Curves.X.size());
    for (size_t i = 0; i < Curves.X.size(); ++i) {
        QByteArray Row = Rows[static_cast<qsizetype>(i)];
        QVERIFY(Row.endsWith('\r'));
        Row.chop(1);
        const QList<QByteArray> Fields = Row.split(',');
        QCOMPARE(Fields.size(), 3);
        QCOMPARE(parseExtended(Fields[0]), Curves.X[i]);
        for (int s = 0; s < 2; ++s) {
            const std::optional<extended>& V = Curves.Values[static_cast<size_t>(s)][i];
            if (V)
                QCOMPARE(parseExtended(Fields[s + 1]), *V);
            else
                QVERIFY(Fields[s + 1].isEmpty());
        }
    }

    QImage Png;
    QVERIFY(Png.loadFromData(exportAs(0, "plot.png"), "PNG"));
    QCOMPARE(Png.size(), Plots->Chart->size() * Plots->Chart->devicePixelRatio());
    const QByteArray Svg = exportAs(1, "plot.svg");
    QVERIFY(Svg.contains("<svg"));
    QVERIFY(Svg.contains("Sw3 transmission angle"));
}

// A ladder of 10^5 joints: the sweep runs on its own thread while the window goes on, shows its progress,
// and Cancel stops it.
void AnalysisWindowsTest::largeSweepRunsOffTheUiThread() {
    TForm1& W = window();
    {
        std::unique_ptr<TLinkage> Big = Ladder(50000);
        TLinkageContent Content = TakeContent(*Big);
        SwapContent(*W.Linkage, Content);
    }
    item(W, "PlotsAction")->trigger();
    auto* Plots = W.findChild<TPlotWindow*>("PlotWindow");
    QVERIFY(Plots);
    QVERIFY(Plots->Working());
    int Ticks = 0;
    QTimer Tick;
    connect(&Tick, &QTimer::timeout, [&] { ++Ticks; });
    Tick.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(Plots->Progress->isVisible(), 5000);
    QVERIFY(Plots->CancelButton->isVisible());
    QTest::qWait(200);
    QVERIFY(Plots->Working());
    QVERIFY(Ticks >= 10);
    QTest::mouseClick(Plots->CancelButton, Qt::LeftButton);
    QVERIFY(!Plots->Working());
    QVERIFY(!Plots->Progress->isVisible());
    QVERIFY(Plots->Status->text().startsWith("Cancelled"));
}

QTEST_MAIN(AnalysisWindowsTest)
#include "AnalysisWindowsTest.moc"
