// stmtool synth path and synth function: the files they write, the JSON summary, a search that finds
// nothing, usage errors and Ctrl-C.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "linkage/model/ExactNumber.h"
#include "motion/Motion.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/PathSynthesis.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {

// The temporary stream closes at the end of the statement, so the file is complete before a tool
// run reads it. Binary mode keeps "\r\n" as it was given.
void WriteBytes(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

QString q(const std::string& S) { return QString::fromStdString(S); }

// Five points on a crank-rocker's coupler curve, and the --points text of them.
std::vector<TFloatPoint> fivePoints() {
    TFourBarDesign d;
    d.CrankPivot = {180, 260}, d.RockerPivot = {280, 270};
    d.Crank = 50, d.Coupler = 90, d.Rocker = 80, d.Along = 70, d.Across = -60;
    std::vector<TFloatPoint> points;
    // Crank angles 17, 77, 137, 197 and 257 degrees. PoseAt's result is used without a check,
    // which holds for these lengths: the ground is about 100.5, and 50 + 100.5 is less than 90 +
    // 80, so the crank turns all the way round and has a pose at each angle.
    for (int i = 0; i < 5; ++i) points.push_back(PoseAt(d, DegreesToRadians(17 + 60 * i))->CouplerPoint);
    return points;
}
// Gives "x,y" pairs with ";" between them, as in "1,2;3,4". Asking whether the text is still empty
// keeps a ";" from leading.
QString pointsText(const std::vector<TFloatPoint>& Points) {
    std::string text;
    for (const TFloatPoint& p : Points) text += (text.empty() ? "" : ";") + ExactText(p.X) + "," + ExactText(p.Y);
    return q(text);
}

// The foot of P on the line through A and B is held to the segment by clamping t to 0 to 1. With A
// = (0, 0), B = (10, 0) and P = (13, 4), t is 1.3, cut to 1, and the distance is hypot(3, 4) = 5.
// Where A and B coincide, t is 0 and the distance is that to A, with no division by zero.
extended segmentDistance(TFloatPoint P, TFloatPoint A, TFloatPoint B) {
    const extended dx = B.X - A.X, dy = B.Y - A.Y, length2 = dx * dx + dy * dy;
    const extended t = length2 > 0 ? std::clamp(((P.X - A.X) * dx + (P.Y - A.Y) * dy) / length2, 0.0L, 1.0L) : 0;
    return std::hypot(P.X - A.X - t * dx, P.Y - A.Y - t * dy);
}

// The largest distance from a point to the polyline the file's linkage traces over 720 turns, less the
// chord's allowance.
extended tracedError(const std::string& File, const std::vector<TFloatPoint>& Points) {
    TLinkage L;
    EXPECT_TRUE(L.LoadFromFile(File));
    // Kept through the whole run: StepLinkage moves the connection in place, so each reading of
    // p->Position is the newest one.
    const TConnection* p = L.FindConnection("P");
    std::vector<TFloatPoint> path{p->Position};
    TStepOptions options;
    for (int i = 0; i < 720; ++i) {
        // The direction a step ends with goes into the next, so a reversal lasts instead of being
        // undone by the starting direction.
        options.Direction = StepLinkage(L, options).Direction;
        path.push_back(p->Position);
    }
    // The error is measured to the coupler curve, which between two steps bows away from their chord by
    // a small part of the step's length: that much is allowed.
    extended worst = 0, longest = 0;
    for (size_t k = 0; k + 1 < path.size(); ++k) longest = std::max(longest, PointDistance(path[k], path[k + 1]));
    for (const TFloatPoint& t : Points) {
        extended nearest = std::numeric_limits<extended>::infinity();
        for (size_t k = 0; k + 1 < path.size(); ++k)
            nearest = std::min(nearest, segmentDistance(t, path[k], path[k + 1]));
        worst = std::max(worst, nearest);
    }
    // Takes off 5 % of the longest chord, but never goes below 0: a worst of 0.3 with a longest
    // chord of 4 gives 0.3 - 0.2 = 0.1, a worst of 0.1 gives 0.
    return std::max<extended>(0, worst - 0.05L * longest);
}

// The evaluation limit keeps the searches short. The thread count is fixed because the repeat run
// in the first test compares its files with those of the earlier run.
const QStringList kQuick{"--evaluations", "200000", "--threads", "4"};

TEST(StmtoolSynth, PathWritesTheCandidatesItReports) {
    FileScratch scratch;
    const std::vector<TFloatPoint> points = fivePoints();
    const StmtoolResult r = RunStmtool(QStringList{"synth", "path", "--points", pointsText(points), "--count", "2",
                                                   "-o", q(scratch.Path("found.stm"))} +
                                       kQuick);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const QJsonObject json = r.Json();
    EXPECT_GT(json["evaluations"].toDouble(), 0);
    EXPECT_GE(json["seconds"].toDouble(), 0);
    const QJsonArray candidates = json["candidates"].toArray();
    ASSERT_EQ(candidates.size(), 2);
    const std::string files[] = {scratch.Path("found.stm"), scratch.Path("found-2.stm")};
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"found-2.stm", "found.stm"}));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject c = candidates[i].toObject();
        EXPECT_EQ(c["file"].toString().toStdString(), files[i]);
        // No --min-transmission is passed, so this holds the tool to 30 degrees by default.
        EXPECT_GE(c["minTransmissionDeg"].toDouble(), 30);
        const QString grashof = c["grashof"].toString();
        EXPECT_TRUE(grashof == "crank-rocker" || grashof == "double-crank") << grashof.toStdString();
        // The error the summary gives is the one the file's own motion confirms, within 1 % of the extent.
        const extended error = c["error"].toDouble();
        EXPECT_LE(error, 0.01L * 100);
        // The two small terms allow for rounding. The absolute one is needed when the error is
        // near 0, as it can be for points taken from a real four-bar, where a relative allowance
        // would shrink to nothing.
        EXPECT_LE(tracedError(files[i], points), error * (1 + 1e-9L) + 1e-9L) << i;
    }
    EXPECT_LE(candidates[0].toObject()["error"].toDouble(), candidates[1].toObject()["error"].toDouble());

    // The same seed and threads give the same files.
    const StmtoolResult again = RunStmtool(QStringList{"synth", "path", "--points", pointsText(points), "--count", "2",
                                                       "-o", q(scratch.Path("again.stm"))} +
                                           kQuick);
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(FileText(scratch.Path("again.stm")), FileText(files[0]));
    EXPECT_EQ(FileText(scratch.Path("again-2.stm")), FileText(files[1]));
}

TEST(StmtoolSynth, PathThatFindsNothingWritesNothing) {
    FileScratch scratch;
    // A long straight run with a sharp corner at each end.
    std::vector<TFloatPoint> points{{100, 200}, {100, 250}};
    // x runs from 100 to 375 in steps of 25. That width, 275, is the larger side of the points'
    // box, the height being 100, and 1 % of it is the 2.75 the message names.
    for (int i = 0; i < 12; ++i) points.push_back({100.0L + 25 * i, 300});
    points.push_back({375, 250});
    points.push_back({375, 200});
    const StmtoolResult r = RunStmtool(
        QStringList{"synth", "path", "--points", pointsText(points), "-o", q(scratch.Path("none.stm"))} + kQuick);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_EQ(
        r.Err.rfind("stmtool: no four-bar within the bounds passes within 2.75 (1% of the points' extent, 275)", 0), 0u)
        << r.Err;
    EXPECT_NE(r.Err.find("the best found misses by "), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(scratch.Names().empty());
}

TEST(StmtoolSynth, UsageErrors) {
    FileScratch scratch;
    const QString out = q(scratch.Path("out.stm"));
    const QString five = pointsText(fivePoints());
    struct Case {
        QStringList Arguments;
        const char* Says;
    };
    // Each row breaks one rule and keeps the rest, so that the message wanted is the one reached.
    // "0,10,x,30,40" has five turns for five points, so the "x" is reported and not the count;
    // "1,1;1,1;1,1" has the three points needed, but they coincide.
    const Case cases[] = {
        {{"synth", "path", "--points", five}, "synth needs -o OUT.stm"},
        {{"synth", "path", "-o", out}, "synth path needs --points"},
        {{"synth", "curve", "--points", five, "-o", out}, "synth takes \"path\", \"function\" or \"motion\""},
        {{"synth", "motion", "-o", out}, "synth motion needs --poses"},
        {{"synth", "motion", "--poses", "1,2,3;4,5,6", "-o", out}, "--poses takes 3 to 5 poses, not 2"},
        {{"synth", "motion", "--poses", "1,2,3;4,5;7,8,9", "-o", out}, "--poses: \"4,5\" is not a pose"},
        {{"synth", "motion", "--poses", "1,2,3;4,5,6;7,8,9;1,5,0", "--pivots", "0,0;1,1", "-o", out},
         "--pivots goes with three poses only"},
        {{"synth", "path", "--points", "1,2;3,4", "-o", out}, "--points takes 3 to 500 points, not 2"},
        {{"synth", "path", "--points", five, "--points-file", out, "-o", out}, "or --points-file FILE (one of them)"},
        {{"synth", "path", "--points", five, "--objective", "mean", "-o", out}, "--objective takes max or squares"},
        {{"synth", "path", "--points", five, "--angles", "0,10,20", "-o", out}, "--angles gives 3 turns for 5 points"},
        {{"synth", "path", "--points", five, "--angles", "0,10,x,30,40", "-o", out}, "--angles: \"x\" is not a number"},
        {{"synth", "path", "--points", "1,2;3;5,6", "-o", out}, "--points: \"3\" is not a pair of numbers"},
        {{"synth", "path", "--points", "1,2;3,x;5,6", "-o", out}, "--points: \"3,x\" is not a pair"},
        // Numbers are read as everywhere a number is typed: one sign at most, no infinity.
        {{"synth", "path", "--points", "1,2;+-3,4;5,6", "-o", out}, "--points: \"+-3,4\" is not a pair"},
        {{"synth", "path", "--points", "1,2;3,inf;5,6", "-o", out}, "--points: \"3,inf\" is not a pair"},
        {{"synth", "path", "--points", "1,1;1,1;1,1", "-o", out}, "the target points all lie at one place"},
        {{"synth", "path", "--points", five, "--min-transmission", "90", "-o", out}, "--min-transmission must be"},
        {{"synth", "path", "--points", five, "--count", "0", "-o", out}, "--count must be a whole number"},
        {{"synth", "path", "--points", five, "--tolerance", "0", "-o", out}, "--tolerance must be a number above 0"},
        {{"synth", "path", "--points", five, "--time-limit", "-1", "-o", out}, "--time-limit must be"},
        {{"synth", "function", "--pairs", "10,20;30,40", "-o", out}, "--pairs takes 3 to 1000 pairs, not 2"},
        {{"synth", "function", "-o", out}, "synth function needs --pairs"},
        {{"synth", "function", "--pairs", "10,20;30,40;50,60", "--max-ratio", "0.5", "-o", out}, "--max-ratio must be"},
    };
    for (const Case& c : cases) {
        const StmtoolResult r = RunStmtool(c.Arguments);
        EXPECT_EQ(r.Status, 2) << c.Says;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    }
    EXPECT_TRUE(scratch.Names().empty());
}

TEST(StmtoolSynth, FunctionThroughThreeChebyshevPoints) {
    FileScratch scratch;
    TTargetFunction wanted;
    wanted.F = [](extended X) { return std::log10(X); };
    wanted.X0 = 1, wanted.X1 = 2;
    // x from 1 to 2 is laid on 45 to 105 degrees of input, and its logarithm on 300 to 390 degrees
    // of output. The third pair's output, about 385.6, is therefore past a full turn, and the tool
    // has to take it.
    wanted.InputStartDeg = 45, wanted.InputSwingDeg = 60, wanted.OutputStartDeg = 300, wanted.OutputSwingDeg = 90;
    std::string text, turned;
    // Three Chebyshev points on 1 to 2 are 1.5 - 0.5 cos 30°, 1.5 and 1.5 + 0.5 cos 30°, about
    // 1.067, 1.5 and 1.933. Both texts use the same inputs; turned adds half a turn to each
    // output.
    for (const TAnglePair& p : PrecisionPairs(wanted, ChebyshevPoints(1, 2, 3))) {
        text += (text.empty() ? "" : ";") + ExactText(p.InputDeg) + "," + ExactText(p.OutputDeg);
        turned += (turned.empty() ? "" : ";") + ExactText(p.InputDeg) + "," + ExactText(p.OutputDeg + 180);
    }
    const StmtoolResult r = RunStmtool({"synth", "function", "--pairs", q(text), "-o", q(scratch.Path("f.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject json = r.Json();
    // Three pairs are just enough to fix the link ratios of a four-bar exactly, so what is left is
    // rounding and not the error of a search.
    EXPECT_LT(json["maxErrorDeg"].toDouble(), 1e-12);
    EXPECT_EQ(json["pairs"].toArray().size(), 3);
    EXPECT_EQ(json["ground"].toDouble(), 100);
    EXPECT_GT(json["crank"].toDouble(), 0);
    TLinkage L;
    ASSERT_TRUE(L.LoadFromFile(scratch.Path("f.stm")));
    EXPECT_EQ(L.MotionType, TMotionType::General);
    EXPECT_EQ(L.Rods.size(), 3u);
    EXPECT_NEAR(static_cast<double>(PointDistance(L.FindConnection("A0")->Position, L.FindConnection("A")->Position)),
                json["crank"].toDouble(), 1e-9);

    // The outputs half a turn round need the rocker pointing away from the crank: a failure, nothing written.
    const StmtoolResult no = RunStmtool({"synth", "function", "--pairs", q(turned), "-o", q(scratch.Path("g.stm"))});
    // Status 1, not 2: the text is well formed, and the failure comes from the angles themselves.
    EXPECT_EQ(no.Status, 1);
    EXPECT_EQ(no.Err.rfind("stmtool: these pairs need a crank and a rocker that point opposite ways", 0), 0u) << no.Err;
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"f.stm"});
}

TEST(StmtoolSynth, PointsFromAFileByTheSumOfSquares) {
    FileScratch scratch;
    const std::vector<TFloatPoint> points = fivePoints();
    // A heading row, Windows line ends and a blank after the comma are part of the test: the
    // reader has to take all three.
    std::string csv = "x,y\r\n";
    for (const TFloatPoint& p : points) csv += ExactText(p.X) + ", " + ExactText(p.Y) + "\r\n";
    WriteBytes(scratch.Path("points.csv"), csv);
    const StmtoolResult r =
        RunStmtool(QStringList{"synth", "path", "--points-file", q(scratch.Path("points.csv")), "--objective",
                               "squares", "--count", "1", "-o", q(scratch.Path("found.stm"))} +
                   kQuick);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject c = r.Json()["candidates"].toArray()[0].toObject();
    // The error is the sum of squares; the largest distance is given beside it; the points are met.
    EXPECT_EQ(c["error"].toDouble(), c["sumOfSquares"].toDouble());
    // Five squares can't add up to more than five times the largest: with a maximum of 0.1 the sum
    // is at most 0.05. The factor just above 1 allows for rounding.
    EXPECT_LE(c["sumOfSquares"].toDouble(), 5 * std::pow(c["maxDistance"].toDouble(), 2) * (1 + 1e-12));
    EXPECT_LT(c["maxDistance"].toDouble(), 1e-6);
    // The lengths are the file's linkage's.
    TLinkage L;
    ASSERT_TRUE(L.LoadFromFile(scratch.Path("found.stm")));
    auto distance = [&](const char* A, const char* B) {
        return static_cast<double>(PointDistance(L.FindConnection(A)->Position, L.FindConnection(B)->Position));
    };
    EXPECT_NEAR(distance("A0", "B0"), c["ground"].toDouble(), 1e-9);
    EXPECT_NEAR(distance("A0", "A"), c["crank"].toDouble(), 1e-9);
    EXPECT_NEAR(distance("A", "B"), c["coupler"].toDouble(), 1e-9);
    EXPECT_NEAR(distance("B0", "B"), c["rocker"].toDouble(), 1e-9);
    // along and across are offsets at right angles, so P lies hypot(along, across) from A; 70 and
    // -60, the design the points came from, would give about 92.2.
    EXPECT_NEAR(distance("A", "P"), std::hypot(c["along"].toDouble(), c["across"].toDouble()), 1e-9);

    // A row that is not two numbers is refused, its line named; nothing is written.
    WriteBytes(scratch.Path("bad.csv"), "x,y\n1,2\n3,4,5\n");
    const StmtoolResult bad =
        RunStmtool({"synth", "path", "--points-file", q(scratch.Path("bad.csv")), "-o", q(scratch.Path("bad.stm"))});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("bad.csv: line 3: not a row \"x,y\" of two numbers"), std::string::npos) << bad.Err;
    WriteBytes(scratch.Path("far.csv"), "1,2\n3,4\n5,2e9\n");
    const StmtoolResult far =
        RunStmtool({"synth", "path", "--points-file", q(scratch.Path("far.csv")), "-o", q(scratch.Path("bad.stm"))});
    EXPECT_EQ(far.Status, 1);
    EXPECT_NE(far.Err.find("far.csv: line 3: a coordinate beyond -10^9 to 10^9"), std::string::npos) << far.Err;
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"bad.csv", "far.csv", "found.stm", "points.csv"}));
}

TEST(StmtoolSynth, FunctionWarnsOfALongLinkOrRefusesIt) {
    FileScratch scratch;
    const QString pairs = "45,300;75,345;105,390";  // a crank 16 times the ground
    const StmtoolResult warned = RunStmtool({"synth", "function", "--pairs", pairs, "-o", q(scratch.Path("f.stm"))});
    ASSERT_EQ(warned.Status, 0) << warned.Err;
    // A long link is no failure by default: the status is 0 and the summary can still be read,
    // with the warning on stderr. The text is matched up to "15.94", leaving further digits free.
    EXPECT_GT(warned.Json()["linkRatio"].toDouble(), 10);
    EXPECT_NE(warned.Err.find("stmtool: warning: one link is 15.94"), std::string::npos) << warned.Err;
    const StmtoolResult refused =
        RunStmtool({"synth", "function", "--pairs", pairs, "--max-ratio", "12", "-o", q(scratch.Path("g.stm"))});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("more than --max-ratio 12"), std::string::npos) << refused.Err;
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"f.stm"});
}

TEST(StmtoolSynth, MotionThroughFivePosesOfAFourBar) {
    FileScratch scratch;
    TFourBarDesign d;
    d.CrankPivot = {180, 260}, d.RockerPivot = {280, 270};
    d.Crank = 50, d.Coupler = 90, d.Rocker = 80, d.Along = 70, d.Across = -60;
    std::string text;
    std::vector<TFloatPoint> points;
    for (const int k : {10, 55, 110, 170, 235}) {
        const TFourBarPose p = *PoseAt(d, DegreesToRadians(k));
        // A pose's angle is the direction of the coupler from crank pin to rocker pin. atan2 gives
        // it within -180 to 180 degrees, in the right quadrant.
        const extended angle = RadiansToDegrees(std::atan2(p.RockerPin.Y - p.CrankPin.Y, p.RockerPin.X - p.CrankPin.X));
        text += (text.empty() ? "" : ";") + ExactText(p.CouplerPoint.X) + "," + ExactText(p.CouplerPoint.Y) + "," +
                ExactText(angle);
        points.push_back(p.CouplerPoint);
    }
    const StmtoolResult r = RunStmtool({"synth", "motion", "--poses", q(text), "-o", q(scratch.Path("m.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject json = r.Json();
    // Each Burmester point gives one link that can guide the coupler through the five poses, and a
    // four-bar needs two. The design's own crank and rocker are such links, so at least two must
    // be found.
    EXPECT_GE(json["burmesterPoints"].toInt(), 2);
    const QJsonObject c = json["candidates"].toArray()[0].toObject();
    EXPECT_LT(c["error"].toDouble(), 1e-9);
    EXPECT_EQ(c["turnsDeg"].toArray().size(), 5);
    // The file's linkage starts with its traced point on the first pose.
    TLinkage L;
    ASSERT_TRUE(L.LoadFromFile(scratch.Path("m.stm")));
    EXPECT_LT(PointDistance(L.FindConnection("P")->Position, points[0]), 1e-9L);
    EXPECT_NEAR(static_cast<double>(PointDistance(L.FindConnection("A0")->Position, L.FindConnection("A")->Position)),
                c["crank"].toDouble(), 1e-9);
}

TEST(StmtoolSynth, CtrlCStopsTheSearchWritingNothing) {
    FileScratch scratch;
    // A hundred thousand million evaluations are asked for, so that the search is still running
    // when it is interrupted. The macro passes on a fatal failure inside ExpectCtrlCStops, which
    // by itself would leave only that function.
    ASSERT_NO_FATAL_FAILURE(ExpectCtrlCStops({"synth", "path", "--points", pointsText(fivePoints()), "--evaluations",
                                              "100000000000", "-o", q(scratch.Path("out.stm"))}));
    EXPECT_TRUE(scratch.Names().empty());
}

}  // namespace
