// The synthesis dialog driven through the real window: target points clicked on the view at several zooms,
// moved and removed, typed in the table; a search cancelled, one closed, one completed whose best candidate is
// drawn over the view, used, run and taken back; function generation from the pairs it starts with.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "AppFixture.h"
#include "app/SynthesisDialog.h"
#include "app/SynthesisOverlay.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/MotionSynthesis.h"

class SynthesisDialogTest : public TWindowTest {
    Q_OBJECT
public:
    SynthesisDialogTest() : TWindowTest({"pointsByClicksMovedAndRemoved", "cancelledOrClosedRunChangesNothing"}) {}

private slots:
    void pointsByClicksMovedAndRemoved();
    void typedPointsAreExact();
    void cancelledOrClosedRunChangesNothing();
    void completedRunUsedRunAndUndone();
    void functionGeneration();
    void strokeFileTurnsAndTheSumOfSquares();
    void motionPosesPlacedByTheMouse();
};

namespace {
/// True while the synthesis dialog's overlay is on the view (the window's own editing overlay always is).
bool hasSynthesisOverlay(const TLinkageView& V) {
    return std::any_of(V.overlays().begin(), V.overlays().end(),
                       [](TViewOverlay* O) { return dynamic_cast<TSynthesisOverlay*>(O) != nullptr; });
}

/// The dialog as the view menu's item opens it.
TSynthesisDialog& openDialog(TForm1& W) {
    W.ViewMenu->findChild<QAction*>("SynthesisAction")->trigger();
    auto* D = W.findChild<TSynthesisDialog*>("SynthesisDialog");
    if (!D) qFatal("no synthesis dialog");
    return *D;
}

/// The view pixel a model point lies on.
QPoint pixelOf(const TLinkageView& V, TFloatPoint Model) {
    const TPoint P = RoundPoint(V.transform().ToScreen(Model));
    return {P.X, P.Y};
}

/// The model point the view takes a press on Pixel for.
TFloatPoint modelAt(const TLinkageView& V, QPoint Pixel) {
    return V.transform().ToModel(MakeFloatPoint(Pixel.x(), Pixel.y()));
}

void drag(TLinkageView& V, QPoint From, QPoint To) {
    QTest::mousePress(&V, Qt::LeftButton, {}, From);
    QTest::mouseMove(&V, (From + To) / 2);
    QTest::mouseMove(&V, To);
    QTest::mouseRelease(&V, Qt::LeftButton, {}, To);
}

/// True when some pixel within Reach of P has a colour near C.
bool colourNear(const QImage& Frame, QPoint P, QColor C, int Reach = 1) {
    for (int dy = -Reach; dy <= Reach; ++dy)
        for (int dx = -Reach; dx <= Reach; ++dx) {
            const QPoint Q = P + QPoint(dx, dy);
            if (!Frame.rect().contains(Q)) continue;
            const QColor S = Frame.pixelColor(Q);
            if (std::abs(S.red() - C.red()) < 40 && std::abs(S.green() - C.green()) < 40 &&
                std::abs(S.blue() - C.blue()) < 40)
                return true;
        }
    return false;
}

/// The shortest decimal that reads back to V.
QString exact(extended V) {
    char Buffer[64];
    const std::to_chars_result R = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
    return QString::fromLatin1(Buffer, static_cast<qsizetype>(R.ptr - Buffer));
}

const QColor kCross(200, 0, 0), kSelectedCross(0, 90, 230), kPath(240, 130, 0);

extended segmentDistance(TFloatPoint P, TFloatPoint A, TFloatPoint B) {
    const extended dx = B.X - A.X, dy = B.Y - A.Y, length2 = dx * dx + dy * dy;
    const extended t = length2 > 0 ? std::clamp(((P.X - A.X) * dx + (P.Y - A.Y) * dy) / length2, 0.0L, 1.0L) : 0;
    return std::hypot(P.X - A.X - t * dx, P.Y - A.Y - t * dy);
}

/// A crank-rocker's coupler curve, sampled at five crank angles that are not whole degrees.
std::vector<TFloatPoint> knownCurvePoints() {
    TFourBarDesign D;
    D.CrankPivot = {180, 260}, D.RockerPivot = {280, 270};
    D.Crank = 50, D.Coupler = 90, D.Rocker = 80, D.Along = 70, D.Across = -60;
    std::vector<TFloatPoint> Points;
    for (int i = 0; i < 5; ++i) Points.push_back(PoseAt(D, DegreesToRadians(17 + i * 60.0L))->CouplerPoint);
    return Points;
}

}  // namespace

void SynthesisDialogTest::pointsByClicksMovedAndRemoved() {
    const struct {
        const char* What;
        TViewTransform Transform;
    } Cases[] = {
        {"actual size", {}},
        {"zoom 2 about a point", CenteredOn({200.25L, 180.5L}, 2, 457, 457)},
        {"zoomed out by 2^(3/4), panned", {std::exp2(-0.75L), 37.5L, -12.25L}},
    };
    for (const auto& C : Cases) {
        TForms F;
        QVERIFY(F.show());
        TForm1& W = F.Form1;
        TLinkageView& V = *W.LinkageView;
        V.SetTransform(C.Transform);
        const QByteArray Before = savedBytes(*W.Linkage);
        TSynthesisDialog& D = openDialog(W);
        QVERIFY2(D.isVisible() && !D.isModal(), C.What);

        // Three presses on empty space: three points, the model points under the pointer exactly.
        const QPoint Clicks[] = {{60, 80}, {300, 61}, {211, 399}};
        for (const QPoint& P : Clicks) QTest::mouseClick(&V, Qt::LeftButton, {}, P);
        QCOMPARE(D.points().size(), size_t(3));
        for (int i = 0; i < 3; ++i) {
            const TFloatPoint Model = modelAt(V, Clicks[i]);
            QVERIFY2(D.points()[static_cast<size_t>(i)] == Model, C.What);
            // The table shows each coordinate as the shortest decimal that reads back to it.
            QCOMPARE(D.PointsTable->item(i, 0)->text(), exact(Model.X));
            QCOMPARE(D.PointsTable->item(i, 1)->text(), exact(Model.Y));
        }
        // Each is drawn as a cross on its pixel, the last added selected.
        V.repaint();
        QVERIFY2(colourNear(V.frame(), Clicks[0], kCross), C.What);
        QVERIFY2(colourNear(V.frame(), Clicks[2], kSelectedCross), C.What);

        // A press on a joint drags the joint, not a point.
        const QPoint Joint = pixelOf(V, positionOf(*W.Linkage, "Sw5"));
        if (V.rect().contains(Joint)) {
            drag(V, Joint, Joint + QPoint(7, 9));
            QCOMPARE(D.points().size(), size_t(3));
            QVERIFY2(positionOf(*W.Linkage, "Sw5") == modelAt(V, Joint + QPoint(7, 9)), C.What);
            QVERIFY2(W.UndoStack->count() == 1, C.What);
            W.UndoEdit();
        }

        // A cross dragged: its point goes to the model point under the pointer, nothing else moves.
        drag(V, Clicks[1] + QPoint(3, -2), {150, 222});
        QVERIFY2(D.points()[1] == modelAt(V, {150, 222}), C.What);
        QVERIFY2(D.points()[0] == modelAt(V, Clicks[0]) && D.points()[2] == modelAt(V, Clicks[2]), C.What);
        QCOMPARE(D.overlay().selected(), 1);

        // Moved onto a joint, the cross is on top: a press there takes the cross and leaves the joint.
        const QPoint OnJoint = pixelOf(V, positionOf(*W.Linkage, "Sw1"));
        if (V.rect().contains(OnJoint)) {
            drag(V, {150, 222}, OnJoint);
            drag(V, OnJoint + QPoint(1, 1), {100, 100});
            QVERIFY2(D.points()[1] == modelAt(V, {100, 100}), C.What);
        } else {
            drag(V, {150, 222}, {100, 100});
        }

        // Delete with the pointer over a cross removes that one; with the pointer elsewhere, the one selected
        // (a press on a cross selects it).
        QTest::mouseMove(&V, Clicks[0]);
        QTest::keyClick(W.windowHandle(), Qt::Key_Delete);
        QCOMPARE(D.points().size(), size_t(2));
        QVERIFY2(D.points()[0] == modelAt(V, {100, 100}), C.What);
        QTest::mouseClick(&V, Qt::LeftButton, {}, {100, 100});
        QVERIFY2(D.points()[0] == modelAt(V, {100, 100}), C.What);
        QCOMPARE(D.overlay().selected(), 0);
        QTest::mouseMove(&V, {5, 450});
        QTest::keyClick(W.windowHandle(), Qt::Key_Delete);
        QCOMPARE(D.points().size(), size_t(1));
        QVERIFY2(D.points()[0] == modelAt(V, Clicks[2]), C.What);
        QCOMPARE(D.PointsTable->rowCount(), 1);

        // Closed, the dialog leaves the view: a press on empty space adds nothing, and the points stay for
        // the next opening.
        D.close();
        QVERIFY(!hasSynthesisOverlay(V));
        QTest::mouseClick(&V, Qt::LeftButton, {}, {400, 30});
        QCOMPARE(D.points().size(), size_t(1));
        QVERIFY2(savedBytes(*W.Linkage) == Before, C.What);
        QVERIFY2(!W.UndoStack->canUndo(), C.What);
    }
}

void SynthesisDialogTest::typedPointsAreExact() {
    TForm1& W = window();
    TSynthesisDialog& D = openDialog(W);
    QTest::mouseClick(D.AddPointBtn, Qt::LeftButton);
    QCOMPARE(D.points().size(), size_t(1));
    // Added at the middle of the view, for the user to type over.
    QCOMPARE(D.points()[0], MakeFloatPoint(228, 228));
    const struct {
        const char* Typed;
        extended Kept;
        const char* Shown;
    } Cases[] = {
        {"0.1", 0.1L, "0.1"},
        {" +12.5 ", 12.5L, "12.5"},
        {"1e3", 1000, "1000"},
        // More digits than a double holds: the long double read, shown whole.
        {"100.000000000000000014", 100.000000000000000014L, "100.000000000000000014"},
        {"abc", 100.000000000000000014L, "100.000000000000000014"},  // refused: the value stays
        {"inf", 100.000000000000000014L, "100.000000000000000014"},
        {"", 100.000000000000000014L, "100.000000000000000014"},
    };
    for (const auto& C : Cases) {
        D.PointsTable->item(0, 0)->setText(C.Typed);
        QCOMPARE(D.points()[0].X, C.Kept);
        QCOMPARE(D.PointsTable->item(0, 0)->text(), QString(C.Shown));
        QCOMPARE(D.points()[0].Y, 228.0L);
    }
    QVERIFY(D.Status->text().contains("not a number"));
    // The table's Delete key and its Remove button take the selected rows.
    D.SetPoints({{1, 2}, {3, 4}, {5, 6}});
    D.PointsTable->selectRow(1);
    D.PointsTable->setFocus();
    QTest::keyClick(D.PointsTable, Qt::Key_Delete);
    QCOMPARE(D.points(), (std::vector<TFloatPoint>{{1, 2}, {5, 6}}));
    D.PointsTable->selectRow(0);
    QTest::mouseClick(D.RemovePointBtn, Qt::LeftButton);
    QCOMPARE(D.points(), (std::vector<TFloatPoint>{{5, 6}}));
    // Fewer than three points: Find says so and starts nothing.
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QVERIFY(!D.searching());
    QVERIFY(D.Status->text().contains("at least 3 points"));
}

void SynthesisDialogTest::cancelledOrClosedRunChangesNothing() {
    for (const bool ByClosing : {false, true}) {
        TForms F;
        QVERIFY(F.show());
        TForm1& W = F.Form1;
        TSynthesisDialog& D = openDialog(W);
        D.AdjustOptions = [](TPathSynthesisOptions& O) {
            O.Evaluations = 1'000'000'000'000;  // days, unless something stops it
            O.Threads = 2;
        };
        D.SetPoints(knownCurvePoints());
        QTest::mouseClick(D.FindBtn, Qt::LeftButton);
        QVERIFY(D.searching());
        QVERIFY(!D.FindBtn->isEnabled() && D.CancelBtn->isEnabled());
        // The points stay as the search found them.
        QTest::mouseClick(W.LinkageView, Qt::LeftButton, {}, {400, 30});
        QCOMPARE(D.points().size(), size_t(5));
        // The window goes on: the linkage runs while the search does, and the search's progress shows.
        int Turns = 0;
        W.Sleep = [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (++Turns == 40) postClick(W.RunBtn);
        };
        QTest::mouseClick(W.RunBtn, Qt::LeftButton);
        QCOMPARE(Turns, 40);
        QTRY_VERIFY(D.Status->text().startsWith("Searching:"));
        QVERIFY(D.searching());
        const QByteArray Before = savedBytes(*W.Linkage);
        if (ByClosing) {
            QTest::mouseClick(D.CloseBtn, Qt::LeftButton);
            QVERIFY(!hasSynthesisOverlay(*W.LinkageView));
        } else {
            QTest::mouseClick(D.CancelBtn, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!D.searching(), 30000);
        QVERIFY(D.FindBtn->isEnabled() && !D.CancelBtn->isEnabled());
        QCOMPARE(D.CandidateList->topLevelItemCount(), 0);
        QVERIFY(D.Status->text().startsWith("Cancelled"));
        QCOMPARE(D.points().size(), size_t(5));
        QCOMPARE(W.UndoStack->count(), 0);
        QVERIFY(savedBytes(*W.Linkage) == Before);
    }
}

void SynthesisDialogTest::completedRunUsedRunAndUndone() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    V.SetTransform(CenteredOn({230, 240}, 2, 457, 457));
    const QByteArray Before = savedBytes(*W.Linkage);
    TSynthesisDialog& D = openDialog(W);
    D.AdjustOptions = [](TPathSynthesisOptions& O) {
        O.Evaluations = 200000;
        O.Threads = 4;
    };
    // Five clicks on the pixels of a known crank-rocker's coupler curve.
    std::vector<TFloatPoint> Targets;
    for (const TFloatPoint& P : knownCurvePoints()) {
        QTest::mouseClick(&V, Qt::LeftButton, {}, pixelOf(V, P));
        Targets.push_back(modelAt(V, pixelOf(V, P)));
    }
    QCOMPARE(D.points(), Targets);
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!D.searching(), 60000);
    QVERIFY2(D.CandidateList->topLevelItemCount() > 0, qPrintable(D.Status->text()));
    QVERIFY(D.CandidateList->topLevelItemCount() <= 5);
    QVERIFY(!D.CandidateList->topLevelItem(0)->text(1).isEmpty());
    extended Extent = 0;
    for (const TFloatPoint& A : Targets)
        for (const TFloatPoint& B : Targets) Extent = std::max({Extent, std::fabs(A.X - B.X), std::fabs(A.Y - B.Y)});
    const extended Error = D.CandidateList->topLevelItem(0)->text(0).toDouble();
    QVERIFY(Error <= 0.01L * Extent);

    // The best is selected and drawn over the view, in the view's transform: its traced point's path, as
    // the linkage's own motion takes it.
    QVERIFY(D.CandidateList->topLevelItem(0)->isSelected());
    std::unique_ptr<TLinkage> Candidate = D.CandidateLinkage(0);
    QVERIFY(Candidate);
    {
        auto Moved = D.CandidateLinkage(0);
        V.repaint();
        int Drawn = 0;
        for (int Turn = 0; Turn < 8; ++Turn) {
            Drawn += colourNear(V.frame(), pixelOf(V, positionOf(*Moved, "P")), kPath) ? 1 : 0;
            for (int i = 0; i < 45; ++i) StepLinkage(*Moved, {});
        }
        QVERIFY2(Drawn >= 6, qPrintable(QString::number(Drawn)));
    }

    // Used: the linkage shown is the candidate, one undo step; the view stays where it was.
    const TViewTransform Transform = V.transform();
    QTest::mouseClick(D.UseBtn, Qt::LeftButton);
    QVERIFY(savedBytes(*W.Linkage) == savedBytes(*Candidate));
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    QCOMPARE(W.Linkage->BindPolicy, TBindPolicy::Reverse);
    QCOMPARE(W.Linkage->Rods.size(), Candidate->Rods.size());
    QCOMPARE(W.UndoStack->count(), 1);
    QVERIFY(V.transform() == Transform);
    // The picture of the candidate leaves the view, which shows the linkage itself.
    QVERIFY(D.CandidateList->selectedItems().isEmpty());
    V.repaint();
    for (int y = 0; y < V.frame().height(); y += 2)
        for (int x = 0; x < V.frame().width(); x += 2) QVERIFY(!colourNear(V.frame(), {x, y}, kPath, 0));

    // Run a turn by hand: the traced point passes every clicked point within the candidate's error.
    std::vector<TFloatPoint> Path{positionOf(*W.Linkage, "P")};
    for (int i = 0; i < 360; ++i) {
        W.StepByHand(+1);
        Path.push_back(positionOf(*W.Linkage, "P"));
    }
    // The error is measured to the coupler curve, which between two steps bows away from their chord by
    // a small part of the step's length.
    extended Longest = 0;
    for (size_t k = 0; k + 1 < Path.size(); ++k) Longest = std::max(Longest, PointDistance(Path[k], Path[k + 1]));
    for (const TFloatPoint& T : Targets) {
        extended Nearest = std::numeric_limits<extended>::infinity();
        for (size_t k = 0; k + 1 < Path.size(); ++k)
            Nearest = std::min(Nearest, segmentDistance(T, Path[k], Path[k + 1]));
        QVERIFY(Nearest <= Error * (1 + 1e-9L) + 0.05L * Longest);
    }

    // Undone: the linkage before, exactly.
    W.UndoEdit();
    QVERIFY(savedBytes(*W.Linkage) == Before);
    QCOMPARE(W.Linkage->MotionType, TMotionType::FourBarStages);
}

void SynthesisDialogTest::functionGeneration() {
    TForm1& W = window();
    TSynthesisDialog& D = openDialog(W);
    D.Tabs->setCurrentIndex(1);
    QCOMPARE(D.PairsTable->rowCount(), 3);
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QVERIFY(!D.searching());
    QCOMPARE(D.CandidateList->topLevelItemCount(), 1);
    std::unique_ptr<TLinkage> Candidate = D.CandidateLinkage(0);
    QVERIFY(Candidate);
    QTest::mouseClick(D.UseBtn, Qt::LeftButton);
    QVERIFY(savedBytes(*W.Linkage) == savedBytes(*Candidate));
    QCOMPARE(W.UndoStack->count(), 1);
    // A pair no four-bar meets: a message, nothing listed anew.
    D.PairsTable->item(1, 0)->setText(D.PairsTable->item(0, 0)->text());
    D.PairsTable->item(1, 1)->setText(D.PairsTable->item(0, 1)->text());
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QVERIFY(!D.Status->text().isEmpty());
    QCOMPARE(W.UndoStack->count(), 1);
}

void SynthesisDialogTest::strokeFileTurnsAndTheSumOfSquares() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    TSynthesisDialog& D = openDialog(W);

    // A stroke: press, drag, release; the points spaced evenly along it, its ends included.
    D.StrokeBtn->setChecked(true);
    D.StrokePointsBox->setValue(7);
    QTest::mousePress(&V, Qt::LeftButton, {}, {60, 100});
    for (int x = 80; x <= 360; x += 20) QTest::mouseMove(&V, {x, 100});
    QTest::mouseRelease(&V, Qt::LeftButton, {}, {360, 100});
    QCOMPARE(D.points().size(), size_t(7));
    const TFloatPoint First = modelAt(V, {60, 100}), Last = modelAt(V, {360, 100});
    for (size_t i = 0; i < 7; ++i) {
        QVERIFY(std::fabs(D.points()[i].X - (First.X + (Last.X - First.X) * static_cast<extended>(i) / 6)) < 1e-12L);
        QCOMPARE(D.points()[i].Y, First.Y);
    }
    QCOMPARE(D.PointsTable->rowCount(), 7);
    D.StrokeBtn->setChecked(false);

    // Load points...: a CSV file with a header; a bad row names its line and leaves the points as they were.
    QTemporaryDir Dir;
    const auto write = [&](const char* Name, const QByteArray& Bytes) {
        QFile File(Dir.filePath(Name));
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
    };
    write("good.csv", "x,y\r\n10,20\r\n30.5,40\r\n\r\n50,60\r\n");
    write("bad.csv", "x,y\n1,2\nthree,4\n");
    W.ExecFileDialog = [&](QFileDialog&) -> std::optional<QString> { return Dir.filePath("good.csv"); };
    QTest::mouseClick(D.LoadPointsBtn, Qt::LeftButton);
    QCOMPARE(D.points(), (std::vector<TFloatPoint>{{10, 20}, {30.5L, 40}, {50, 60}}));
    QVERIFY(!D.LoadPoints(Dir.filePath("bad.csv")));
    QVERIFY(D.Status->text().contains("line 3"));
    QVERIFY(!D.LoadPoints(Dir.path()));
    QCOMPARE(D.points().size(), size_t(3));

    // Turns: all or none; a number typed, or nothing for a free one.
    D.PointsTable->item(0, 2)->setText("0");
    D.PointsTable->item(1, 2)->setText("x");
    QVERIFY(D.Status->text().contains("not a number"));
    QCOMPARE(D.turns(), (std::vector<std::optional<extended>>{0.0L, std::nullopt, std::nullopt}));
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QVERIFY(!D.searching());
    QVERIFY(D.Status->text().contains("every point, or at none"));

    // The sum of squares: the error column is the sum of squares, the largest distance beside it, and the
    // lengths follow.
    D.SetPoints(knownCurvePoints());
    D.ObjectiveBox->setCurrentIndex(1);
    D.AdjustOptions = [](TPathSynthesisOptions& O) {
        O.Evaluations = 200000;
        O.Threads = 4;
    };
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!D.searching(), 60000);
    QVERIFY2(D.CandidateList->topLevelItemCount() > 0, qPrintable(D.Status->text()));
    const QTreeWidgetItem* Best = D.CandidateList->topLevelItem(0);
    // Every digit in the cells' tips.
    QCOMPARE(Best->toolTip(0), Best->toolTip(4));
    QVERIFY(Best->toolTip(0).toDouble() <= 5 * std::pow(Best->toolTip(3).toDouble(), 2) * (1 + 1e-12));
    const std::unique_ptr<TLinkage> L = D.CandidateLinkage(0);
    QVERIFY(std::fabs(static_cast<double>(PointDistance(positionOf(*L, "A0"), positionOf(*L, "A"))) -
                      Best->toolTip(6).toDouble()) < 1e-9);
}

void SynthesisDialogTest::motionPosesPlacedByTheMouse() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    TSynthesisDialog& D = openDialog(W);
    D.Tabs->setCurrentIndex(2);
    // A press places the pose's point, the drag aims its direction; the target points are left alone.
    drag(V, {100, 300}, {100, 340});
    QCOMPARE(D.poses().size(), size_t(1));
    QVERIFY(D.poses()[0].Point == modelAt(V, {100, 300}));
    QVERIFY(std::fabs(D.poses()[0].AngleDeg - 90) < 1e-9L);
    QVERIFY(D.points().empty());
    QCOMPARE(D.PosesTable->rowCount(), 1);
    // Pressed again, its point is dragged and its direction kept.
    drag(V, {100, 300}, {120, 310});
    QCOMPARE(D.poses().size(), size_t(1));
    QVERIFY(D.poses()[0].Point == modelAt(V, {120, 310}));
    QVERIFY(std::fabs(D.poses()[0].AngleDeg - 90) < 1e-9L);

    // Five poses of a known crank-rocker: found, listed with their lengths, and used.
    TFourBarDesign K;
    K.CrankPivot = {180, 260}, K.RockerPivot = {280, 270};
    K.Crank = 50, K.Coupler = 90, K.Rocker = 80, K.Along = 70, K.Across = -60;
    std::vector<TOverlayPose> Poses;
    for (const int k : {10, 55, 110, 170, 235}) {
        const TFourBarPose P = *PoseAt(K, DegreesToRadians(k));
        Poses.push_back(
            {P.CouplerPoint, RadiansToDegrees(std::atan2(P.RockerPin.Y - P.CrankPin.Y, P.RockerPin.X - P.CrankPin.X))});
    }
    D.SetPoses(Poses);
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!D.searching(), 30000);
    QVERIFY2(D.CandidateList->topLevelItemCount() > 0, qPrintable(D.Status->text()));
    QVERIFY(D.CandidateList->topLevelItem(0)->text(0).toDouble() < 1e-9);
    QVERIFY(!D.CandidateList->topLevelItem(0)->text(5).isEmpty());
    QTest::mouseClick(D.UseBtn, Qt::LeftButton);
    QCOMPARE(W.UndoStack->count(), 1);
    QVERIFY(PointDistance(positionOf(*W.Linkage, "P"), Poses[0].Point) < 1e-9L);

    // Three of them with the known pivots typed: the known four-bar.
    D.SetPoses({Poses[0], Poses[1], Poses[2]});
    D.PivotsEdit->setText("180,260; 280,270");
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!D.searching(), 30000);
    QCOMPARE(D.CandidateList->topLevelItemCount(), 1);
    QVERIFY(std::fabs(D.CandidateList->topLevelItem(0)->toolTip(6).toDouble() - 50) < 1e-9);
    D.PivotsEdit->setText("180,260");
    QTest::mouseClick(D.FindBtn, Qt::LeftButton);
    QVERIFY(!D.searching());
    QVERIFY(D.Status->text().contains("is not two pivots"));
}

QTEST_MAIN(SynthesisDialogTest)
#include "SynthesisDialogTest.moc"
