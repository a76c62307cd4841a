// stmtool synth path --points "x1,y1;x2,y2;..." [...] -o OUT.stm: a four-bar whose coupler point passes
// through the points; stmtool synth function --pairs "in1,out1;..." -o OUT.stm: one whose rocker angle
// follows the crank angle at the pairs.
#include <QFile>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "linkage/model/ExactNumber.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/MotionSynthesis.h"
#include "synthesis/PathSynthesis.h"
#include "synthesis/TargetPoints.h"
#include "tools/JsonReader.h"
#include "tools/JsonWriter.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolTerminal.h"
#include "tools/SynthesisJson.h"
#include "tools/SynthesisText.h"

namespace {

/// A number as the user types it (ReadNumber); Ok says whether Text is one.
extended parseReal(std::string_view Text, bool& Ok) {
    // The value means something only when Ok comes back true; the callers throw on false.
    extended v = 0;
    Ok = ReadNumber(Text, v) == TNumberText::Read;
    return v;
}

/// "x1,y1;x2,y2;...": pairs of reals. What names the option in the messages.
std::vector<std::pair<extended, extended>> parsePairs(const QString& Text, const char* What) {
    std::vector<std::pair<extended, extended>> pairs;
    // The views below point into this string, so it must live until the loop ends.
    const std::string all = Text.toStdString();
    std::string_view rest = all;
    // Takes one item per pass. "1,2;3,4" gives "1,2", then the rest "3,4", where no semicolon is
    // found and the loop ends after its pair. The list returned therefore holds at least one pair.
    while (true) {
        const size_t end = rest.find(';');
        // When no semicolon is left, end is npos and substr takes the whole rest.
        const std::string_view item = rest.substr(0, end);
        const size_t comma = item.find(',');
        bool okX = false, okY = false;
        extended x = 0, y = 0;
        // Without a comma both flags stay false, so the item is refused below. That covers an
        // empty option and a trailing semicolon too: "1,2;" leaves an empty last item.
        if (comma != std::string_view::npos) {
            x = parseReal(item.substr(0, comma), okX);
            // Only the first comma splits, so anything after a second one stays in the text for y
            // and must pass as part of that number.
            y = parseReal(item.substr(comma + 1), okY);
        }
        if (!okX || !okY)
            throw StmtoolUsageError(std::string(What) + ": \"" + QuotedPart(item) +
                                    "\" is not a pair of numbers \"a,b\" (pairs are separated by \";\")");
        pairs.push_back({x, y});
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return pairs;
}

/// The shortest ground function synthesis takes: below it the lengths are lost in the rounding of the pivots'
/// places.
constexpr TRealRange kGroundRange{1e-3L, 1e9L, true, true, "from 0.001 to 10^9"};
/// The largest coordinate of a target point either way, model units.
constexpr extended kMaxCoordinate = 1e9L;
/// The largest budget of evaluations a search takes (days on every core; --time-limit and Ctrl-C stop it sooner).
constexpr long long kMaxEvaluations = 1000000000000;

/// OUT.stm for the first candidate, OUT-2.stm, OUT-3.stm ... for the others: the number goes before a
/// ".stm" suffix, or at the end of a name without one.
QString candidateFile(const QString& Out, int Index) {
    // The first candidate keeps the user's name; Index 1 gives "-2", so the numbers count
    // candidates from 1.
    if (Index == 0) return Out;
    const QString number = QStringLiteral("-%1").arg(Index + 1);
    // Both ends are cut from the name itself, so the suffix keeps its case: "arm.STM" with Index 2
    // becomes "arm-3.STM".
    if (Out.endsWith(".stm", Qt::CaseInsensitive)) return Out.left(Out.size() - 4) + number + Out.right(4);
    return Out + number;
}

// One parser serves path, function and motion, so each description names the forms its option
// belongs to. An option with a default can be read at once; those without one, such as --threads
// or --max-ratio, are read only after isSet, so that leaving them out keeps the behaviour of not
// having them.
void addSynthOptions(QCommandLineParser& Parser) {
    Parser.addOption(
        {"points", "path: the target points, \"x1,y1;x2,y2;...\" (3 to 500, model units, -10^9 to 10^9).", "LIST"});
    Parser.addOption(
        {"points-file", "path: the target points from a CSV file, rows \"x,y\" (a header allowed).", "FILE"});
    Parser.addOption({"angles",
                      "path: prescribed timing, \"0,15,30,...\": the crank's turn in degrees from the first point to "
                      "each (one per point, in order).",
                      "LIST"});
    Parser.addOption({"objective",
                      "path: what the search minimises: max (the largest distance from a point to the path, the "
                      "default) or squares (the sum of the squared distances).",
                      "max|squares", "max"});
    Parser.addOption({"any-order", "path: the coupler point may meet the points in any order."});
    Parser.addOption({"full-turn", "path: only four-bars whose crank turns fully (crank-rocker or double-crank)."});
    Parser.addOption({"min-transmission", "path: the least transmission angle over the motion, 0 to <90 (default 30).",
                      "DEG", "30"});
    Parser.addOption({"tolerance", "path: the largest error that counts, in percent of the points' extent (default 1).",
                      "PCT", "1"});
    Parser.addOption({"count", "path, motion: how many distinct candidates to write, 1 to 100 (default 5).", "N", "5"});
    Parser.addOption({"seed", "path: the seed of the search (default 1).", "S", "1"});
    Parser.addOption({"threads", "path: threads of the search, 1 to 256 (default: one per core).", "T"});
    Parser.addOption({"evaluations",
                      "path: the search's budget of evaluations, 1 to 10^12 (default: 320,000 per point in "
                      "order, 640,000 in any order).",
                      "N"});
    Parser.addOption({"time-limit",
                      "path: stop the search after SEC seconds with what it found (its result then depends on the "
                      "machine's speed).",
                      "SEC"});
    Parser.addOption({"pairs",
                      "function: the precision pairs, \"in1,out1;in2,out2;...\": crank and rocker angles in "
                      "degrees (3 or more).",
                      "LIST"});
    Parser.addOption(
        {"ground", "function: the distance between the pivots, 0.001 to 10^9 (default 100).", "LENGTH", "100"});
    Parser.addOption({"poses",
                      "motion: the coupler's poses, \"x,y,deg;...\" (3 to 5): the traced point and the coupler's "
                      "direction in degrees.",
                      "LIST"});
    Parser.addOption(
        {"pivots", "motion, three poses: the crank's and the rocker's fixed pivots, \"x1,y1;x2,y2\".", "LIST"});
    Parser.addOption({"max-ratio",
                      "function: refuse a four-bar whose longest link is more than R times its shortest (without "
                      "it, above 10 only warns).",
                      "R"});
    Parser.addOption(
        {{"o", "output"}, "The linkage file to write (path: also OUT-2.stm ... for --count > 1).", "OUT.stm"});
}

/// The most bytes a points file may have: 500 rows take a few kilobytes.
constexpr qint64 kMaxPointsFileBytes = 1 << 20;

// Reads the table in one piece, and reports failures to open, read or parse it as errors of the
// file, with its path.
std::vector<TFloatPoint> readPointsFile(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) throw StmtoolFileError(Path, file.errorString().toStdString());
    // One byte more than the limit is asked for, so that a file that is too large shows itself by
    // its size without being read whole.
    const QByteArray bytes = file.read(kMaxPointsFileBytes + 1);
    // read() returns a byte array and no status, so a failure halfway would look like a short file
    // without this check.
    if (file.error() != QFileDevice::NoError) throw StmtoolFileError(Path, file.errorString().toStdString());
    if (bytes.size() > kMaxPointsFileBytes) throw StmtoolFileError(Path, "more than 1 MiB: not a table of points");
    try {
        return ReadTargetPoints(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const TSynthesisError& e) {
        // The parser knows only the bytes; the path is added here so that the message names the
        // file.
        throw StmtoolFileError(Path, e.what());
    }
}

// Checks the options, runs the search, builds every candidate in memory, writes the files together
// and only then prints the JSON. A failure before the write leaves no file and no output.
int runPath(const QCommandLineParser& Parser, const QString& Out) {
    // Equal answers mean both options or neither, and exactly one source of points is wanted.
    if (Parser.isSet("points") == Parser.isSet("points-file"))
        throw StmtoolUsageError("synth path needs --points \"x1,y1;x2,y2;...\" or --points-file FILE (one of them)");
    const QString objective = Parser.value("objective");
    // The parser takes any text for this option, so the two valid words are checked here; the
    // choice made further down can then treat whatever is not squares as max.
    if (objective != "max" && objective != "squares")
        throw StmtoolUsageError("--objective takes max or squares, not \"" + objective.toStdString() + "\"");
    std::vector<TFloatPoint> targets;
    if (Parser.isSet("points")) {
        for (const auto& [x, y] : parsePairs(Parser.value("points"), "--points")) targets.push_back({x, y});
    } else {
        targets = readPointsFile(Parser.value("points-file"));
    }
    const char* what = Parser.isSet("points") ? "--points" : "--points-file";
    // Both sources pass through this one check, since parsing a number does not limit its size. A
    // point within bounds goes straight on to the next.
    for (const TFloatPoint& t : targets) {
        if (std::fabs(t.X) <= kMaxCoordinate && std::fabs(t.Y) <= kMaxCoordinate) continue;
        // Names the coordinate at fault: for (5, 2e9) X is within bounds, so Y is shown. When both
        // are too large, X is.
        const std::string range =
            "coordinates lie from -10^9 to 10^9, not " + ExactText(std::fabs(t.X) <= kMaxCoordinate ? t.Y : t.X);
        // A number on the command line is a usage error; one in the file is the file's fault.
        if (Parser.isSet("points")) throw StmtoolUsageError("--points: " + range);
        throw StmtoolFileError(Parser.value("points-file"), range);
    }
    // Counted after parsing, so the same limits hold for a typed list and for a file.
    if (targets.size() < kMinPathTargets || targets.size() > kMaxPathTargets)
        throw StmtoolUsageError(std::string(what) + " takes 3 to 500 points, not " + std::to_string(targets.size()));
    TPathSynthesisOptions options;
    if (Parser.isSet("angles")) {
        // Same way of walking the text as in parsePairs, with single numbers between commas:
        // "0,15,30" gives three turns, and an empty item, as after a trailing comma, goes to
        // parseReal like any other.
        const std::string all = Parser.value("angles").toStdString();
        std::string_view rest = all;
        while (true) {
            const size_t comma = rest.find(',');
            bool ok = false;
            const std::string_view item = rest.substr(0, comma);
            // Stored before it is checked, which does no harm because a bad item throws and the
            // options go with it.
            options.TurnsDeg.push_back(parseReal(item, ok));
            if (!ok)
                throw StmtoolUsageError("--angles: \"" + QuotedPart(item) +
                                        "\" is not a number (the turns are separated by \",\")");
            // Written as a negated <= so that a NaN, for which every comparison is false, would be
            // refused as well.
            if (!(std::fabs(options.TurnsDeg.back()) <= kMaxFunctionAngleDeg))
                throw StmtoolUsageError("--angles: the turns lie from -1000000 to 1000000 degrees, not \"" +
                                        QuotedPart(item) + "\"");
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // Turn i belongs to point i, so the counts must match: 4 points with 3 angles are refused.
        if (options.TurnsDeg.size() != targets.size())
            throw StmtoolUsageError("--angles gives " + std::to_string(options.TurnsDeg.size()) + " turns for " +
                                    std::to_string(targets.size()) + " points");
        if (Parser.isSet("any-order"))
            throw StmtoolUsageError("--angles puts the points in order: not with --any-order");
    }
    options.Objective = objective == "squares" ? TErrorMeasure::SumOfSquares : TErrorMeasure::MaxDistance;
    // On unless the user asks otherwise. The combination of --angles with --any-order has already
    // been refused, so prescribed turns always come with ordered points.
    options.Ordered = !Parser.isSet("any-order");
    options.FullTurn = Parser.isSet("full-turn");
    // The bounds are both inclusive, so the upper one sits just under 90 to keep 90 itself out.
    options.MinTransmissionDeg =
        RealOptionOf(Parser, "min-transmission", {0, 89.999999L, true, true, "from 0 to below 90"});
    // The option is in percent and the search takes a fraction: the default 1 becomes 0.01. The
    // lower bound is exclusive, so a tolerance of 0 is refused.
    options.Tolerance = RealOptionOf(Parser, "tolerance", {0, 1e6L, false, true, "above 0 and at most 10^6"}) / 100;
    options.Count = static_cast<int>(ParseInteger(Parser.value("count"), 1, 100, "--count"));
    // The range starts at 0 and ends at the largest long long, so the cast to unsigned changes no
    // value.
    options.Seed =
        static_cast<uint64_t>(ParseInteger(Parser.value("seed"), 0, std::numeric_limits<long long>::max(), "--seed"));
    // This option and the next two have no default text; when one is missing, the value already in
    // TPathSynthesisOptions stays.
    if (Parser.isSet("threads"))
        options.Threads = static_cast<int>(ParseInteger(Parser.value("threads"), 1, 256, "--threads"));
    if (Parser.isSet("evaluations"))
        options.Evaluations = ParseInteger(Parser.value("evaluations"), 1, kMaxEvaluations, "--evaluations");
    if (Parser.isSet("time-limit"))
        options.TimeLimitSeconds = static_cast<double>(
            RealOptionOf(Parser, "time-limit", {0, 1e9L, false, true, "of seconds above 0 (and at most 10^9)"}));

    TPathSynthesisResult result;
    {
        // The guard and the progress line live only in this block, around the search, so both are
        // gone before the outcome is judged and the files are written.
        const TInterruptGuard guard;
        TProgressLine progress;
        try {
            result =
                SynthesizePath(targets, options, &TInterruptGuard::Interrupted(), [&](const TPathSynthesisProgress& P) {
                    // The cast cuts the fraction off, so 0.457 shows as 45 percent and 100 appears
                    // only when the search reports a full 1.
                    progress.At(P.Evaluations, P.Budget, "evaluations", static_cast<int>(100 * P.Fraction));
                });
        } catch (const TSynthesisError& e) {
            // What the synthesis refuses here comes from the points and options given, so it is
            // reported as a usage error. runFunction lets the same exception pass.
            throw StmtoolUsageError(e.what());
        }
    }
    // Must come before the test for candidates: a search stopped early may have none, and Ctrl-C
    // would then read as a failed search. Candidates found before the interrupt are dropped.
    if (result.Cancelled) throw StmtoolInterrupted();
    // An empty result is a failed search and not a usage error, hence the plain runtime_error.
    if (result.Candidates.empty()) throw std::runtime_error(NoCandidateMessage(result, options));

    // Every file or none: each linkage is built and each file opened before any is written, and they are
    // made what they hold one after another only once all the bytes are in.
    std::vector<QString> files;
    // files and bytes run in parallel: entry i of each belongs to candidate i, and the JSON below
    // relies on the same index.
    std::vector<std::vector<unsigned char>> bytes;
    for (size_t i = 0; i < result.Candidates.size(); ++i) {
        files.push_back(candidateFile(Out, static_cast<int>(i)));
        const std::unique_ptr<TLinkage> linkage = BuildFourBarLinkage(result.Candidates[i].Design);
        // Throws while nothing has been written, so one candidate that cannot be built keeps all
        // of them from disk.
        if (!linkage)
            throw std::runtime_error("candidate " + std::to_string(i + 1) + " cannot be built at its start angle");
        bytes.push_back(linkage->FileBytes());
    }
    WriteFilesTogether(files, bytes);
    // Printed only after the files are in place, so each name in the JSON is a file that was
    // written.
    TJsonWriter w(stdout, false);
    w.BeginObject();
    w.Key("candidates");
    w.BeginArray();
    for (size_t i = 0; i < result.Candidates.size(); ++i)
        WritePathCandidate(w, result.Candidates[i], files[i].toStdString());
    w.EndArray();
    w.Key("evaluations");
    w.Integer(result.Evaluations);
    w.Key("seconds");
    w.Real(result.Seconds);
    // A search stopped by --time-limit still writes what it found, unlike one stopped by Ctrl-C.
    // The key is left out otherwise, so its absence means the search was not cut short by time.
    if (result.TimedOut) {
        w.Key("timedOut");
        w.Bool(true);
    }
    w.EndObject();
    w.Finish();
    return kExitOk;
}

// Solves for one four-bar and not for a list of candidates, so it writes Out alone and --count
// plays no part.
int runFunction(const QCommandLineParser& Parser, const QString& Out) {
    if (!Parser.isSet("pairs")) throw StmtoolUsageError("synth function needs --pairs \"in1,out1;in2,out2;...\"");
    std::vector<TAnglePair> pairs;
    for (const auto& [in, out] : parsePairs(Parser.value("pairs"), "--pairs")) pairs.push_back({in, out});
    // Checked here so that the message can name the option and the number of pairs given.
    if (pairs.size() < kMinFunctionPairs || pairs.size() > kMaxFunctionPairs)
        throw StmtoolUsageError("--pairs takes 3 to 1000 pairs, not " + std::to_string(pairs.size()));
    for (const TAnglePair& p : pairs)
        if (!(std::fabs(p.InputDeg) <= kMaxFunctionAngleDeg) || !(std::fabs(p.OutputDeg) <= kMaxFunctionAngleDeg))
            throw StmtoolUsageError("--pairs: the angles lie from -1000000 to 1000000 degrees, not \"" +
                                    ExactText(std::fabs(p.InputDeg) > kMaxFunctionAngleDeg ? p.InputDeg : p.OutputDeg) +
                                    "\"");
    TFunctionSynthesisOptions options;
    options.Ground = RealOptionOf(Parser, "ground", kGroundRange);
    // Stays empty when the option is missing, since that case is treated differently below and not
    // merely with another limit.
    std::optional<extended> maxRatio;
    if (Parser.isSet("max-ratio"))
        maxRatio = RealOptionOf(Parser, "max-ratio", {1, 1e9L, true, true, "from 1 (and at most 10^9)"});
    // Pairs no four-bar meets are a failure of the synthesis, not of the command line.
    const TInterruptGuard guard;
    const TFunctionSynthesisResult r = SynthesizeFunction(pairs, options);
    const extended ratio = LinkRatio(LengthsOf(r.Design));
    // With a limit given, a larger ratio ends the command before anything is saved; without one it
    // only warns. A ratio of 12 is refused under --max-ratio 8, passes silently under --max-ratio
    // 15, and brings the warning when the option is missing.
    if (maxRatio && ratio > *maxRatio)
        throw std::runtime_error(LinkRatioRefusal(ratio, *maxRatio, "--max-ratio") + ": nothing written");
    if (!maxRatio && ratio > kLinkRatioWarning)
        std::fprintf(stderr, "stmtool: warning: %s\n", LinkRatioWarning(ratio).c_str());
    const std::unique_ptr<TLinkage> linkage = BuildFourBarLinkage(r.Design);
    // The builder returns null when the linkage cannot be put together at its start, and the save
    // below would dereference it.
    if (!linkage) throw std::runtime_error("the four-bar through these pairs cannot be built at its first input");
    // The synthesis is not given the interrupt flag, so a Ctrl-C during it is noticed only here,
    // the last point before the file is written.
    if (TInterruptGuard::Interrupted()) throw StmtoolInterrupted();
    SaveLinkageFile(*linkage, Out);

    TJsonWriter w(stdout, false);
    WriteFunctionResult(w, r, pairs, Out.toStdString());
    w.Finish();
    return kExitOk;
}

// Follows the same course as runPath: read, synthesise, build everything, write together, print.
// The poses have three numbers each, so parsePairs cannot read them and the loop is repeated here.
int runMotion(const QCommandLineParser& Parser, const QString& Out) {
    if (!Parser.isSet("poses")) throw StmtoolUsageError("synth motion needs --poses \"x,y,deg;...\"");
    std::vector<TCouplerPose> poses;
    const std::string all = Parser.value("poses").toStdString();
    std::string_view rest = all;
    while (true) {
        const size_t end = rest.find(';');
        const std::string_view item = rest.substr(0, end);
        // For "1,2,30" first is 1 and second is 3, which gives the parts "1", "2" and "30". With
        // fewer than two commas second is npos, no part is read, and the item is refused because
        // the flags are still false.
        const size_t first = item.find(','),
                     second = first == std::string_view::npos ? first : item.find(',', first + 1);
        bool okX = false, okY = false, okA = false;
        TCouplerPose pose;
        if (second != std::string_view::npos) {
            pose.Point.X = parseReal(item.substr(0, first), okX);
            pose.Point.Y = parseReal(item.substr(first + 1, second - first - 1), okY);
            pose.AngleDeg = parseReal(item.substr(second + 1), okA);
        }
        if (!okX || !okY || !okA)
            throw StmtoolUsageError("--poses: \"" + QuotedPart(item) +
                                    "\" is not a pose \"x,y,deg\" (poses are separated by \";\")");
        // Runs only on numbers that were read, and the negated comparisons turn away a NaN too.
        // The message quotes the whole pose, so it need not say which of the three is out of
        // range.
        if (!(std::fabs(pose.Point.X) <= kMaxCoordinate) || !(std::fabs(pose.Point.Y) <= kMaxCoordinate) ||
            !(std::fabs(pose.AngleDeg) <= kMaxFunctionAngleDeg))
            throw StmtoolUsageError("--poses: \"" + QuotedPart(item) +
                                    "\": coordinates lie from -10^9 to 10^9, angles from -1000000 to 1000000 degrees");
        poses.push_back(pose);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // The kind of solution depends on this count: three poses may have given pivots, and five add
    // a count of Burmester points to the output.
    if (poses.size() < kMinMotionPoses || poses.size() > kMaxMotionPoses)
        throw StmtoolUsageError("--poses takes 3 to 5 poses, not " + std::to_string(poses.size()));
    TMotionSynthesisOptions options;
    options.Count = static_cast<int>(ParseInteger(Parser.value("count"), 1, 100, "--count"));
    if (Parser.isSet("pivots")) {
        const auto pivots = parsePairs(Parser.value("pivots"), "--pivots");
        if (pivots.size() != 2) throw StmtoolUsageError("--pivots takes two points, the crank's and the rocker's");
        // Fixed pivots are tied to exactly three poses, so four or five are refused even when the
        // pivots themselves are valid.
        if (poses.size() != 3) throw StmtoolUsageError("--pivots goes with three poses only");
        for (const auto& [x, y] : pivots)
            if (!(std::fabs(x) <= kMaxCoordinate) || !(std::fabs(y) <= kMaxCoordinate))
                throw StmtoolUsageError("--pivots: coordinates lie from -10^9 to 10^9, not " +
                                        ExactText(std::fabs(x) <= kMaxCoordinate ? y : x));
        // The order typed is the order used: the first pair is the crank's pivot, the second the
        // rocker's.
        options.Pivots = {{pivots[0].first, pivots[0].second}, {pivots[1].first, pivots[1].second}};
    }
    // A steady clock cannot jump when the system time is set. It is read again while the JSON is
    // printed, so "seconds" includes building and writing the files, not the synthesis alone.
    const auto began = std::chrono::steady_clock::now();
    TMotionSynthesisResult r;
    try {
        r = SynthesizeMotion(poses, options);
    } catch (const TSynthesisError& e) {
        // Poses the synthesis does not accept came from the command line, so this is a usage
        // error; valid poses without a solution end in the runtime_error below.
        throw StmtoolUsageError(e.what());
    }
    if (r.Candidates.empty())
        throw std::runtime_error(
            "no four-bar within the bounds meets these poses in order on one branch without a dead point between");
    // Every linkage is built before any file is written, and every file written or none.
    std::vector<QString> files;
    std::vector<std::vector<unsigned char>> bytes;
    for (size_t i = 0; i < r.Candidates.size(); ++i) {
        files.push_back(candidateFile(Out, static_cast<int>(i)));
        const std::unique_ptr<TLinkage> linkage = BuildFourBarLinkage(r.Candidates[i].Design);
        if (!linkage)
            throw std::runtime_error("candidate " + std::to_string(i + 1) + " cannot be built at its first pose");
        // The linkage is freed at the end of each pass; only its bytes are kept for the common
        // write.
        bytes.push_back(linkage->FileBytes());
    }
    WriteFilesTogether(files, bytes);
    TJsonWriter w(stdout, false);
    w.BeginObject();
    // The key appears for five poses only, so a reader of the JSON must not expect it with three
    // or four.
    if (poses.size() == 5) {
        w.Key("burmesterPoints");
        w.Integer(r.BurmesterPoints);
    }
    w.Key("candidates");
    w.BeginArray();
    for (size_t i = 0; i < r.Candidates.size(); ++i) WriteMotionCandidate(w, r.Candidates[i], files[i].toStdString());
    w.EndArray();
    w.Key("seconds");
    w.Real(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    w.EndObject();
    w.Finish();
    return kExitOk;
}

// Checks what the three forms share, then hands over to one of them. Options that belong to
// another form are not looked at, so --pairs given with path has no effect.
int runSynth(const QCommandLineParser& Parser, const QStringList& Arguments) {
    // The word is compared exactly, in lower case, and must stand alone; a second argument is
    // refused like an unknown word.
    if (Arguments.size() != 1 || (Arguments[0] != "path" && Arguments[0] != "function" && Arguments[0] != "motion"))
        throw StmtoolUsageError("synth takes \"path\", \"function\" or \"motion\"");
    if (!Parser.isSet("output")) throw StmtoolUsageError("synth needs -o OUT.stm");
    const QString out = Parser.value("output");
    if (Arguments[0] == "motion") return runMotion(Parser, out);
    // Only path and function are left here, so anything that is not path goes to runFunction.
    return Arguments[0] == "path" ? runPath(Parser, out) : runFunction(Parser, out);
}

}  // namespace

// The first usage line starts after the command's name, while the forms for function and motion
// spell out "stmtool synth" themselves. The limits quoted in the text, such as 3 to 500 points,
// are also enforced or worded in the functions above and must be changed together with them.
extern const StmtoolCommand SynthCommand{
    "synth",
    "path --points \"x1,y1;x2,y2;...\" | --points-file FILE [--any-order] [--full-turn] [--angles \"0,15,...\"]\n"
    "       [--objective max|squares] [--min-transmission DEG] [--count N] [--seed S] [--threads T]\n"
    "       [--time-limit SEC] -o OUT.stm\n"
    "       stmtool synth function --pairs \"in1,out1;in2,out2;in3,out3\" [--ground LENGTH] [--max-ratio R] -o "
    "OUT.stm\n"
    "       stmtool synth motion --poses \"x,y,deg;...\" [--pivots \"x1,y1;x2,y2\"] [--count N] -o OUT.stm",
    "Find a four-bar: its coupler point through given points (path), its rocker angle a function of its "
    "crank angle (function), or its coupler through given poses (motion).",
    "path: a four-bar whose traced coupler point passes through the points (3 to 500), in their order as the\n"
    "crank turns unless --any-order (with --angles, when the crank has turned each angle from the first\n"
    "point); the pivots within a box three times the points' extent around their centre, no link more than\n"
    "10 times another, the transmission angle at least --min-transmission. --objective: the largest distance\n"
    "from a point to the path (max) or the sum of the squared distances (squares). Writes the best candidate\n"
    "to OUT.stm and the next ones, distinct, to OUT-2.stm ... (up to --count), each a general linkage that\n"
    "rocks back at a bind, and prints {\"candidates\": [{\"error\", \"maxDistance\", \"sumOfSquares\", \"file\",\n"
    "\"grashof\", \"minTransmissionDeg\", \"ground\", \"crank\", \"coupler\", \"rocker\", \"along\", \"across\"}],\n"
    "\"evaluations\", \"seconds\"}: distances to the path the linkage's own motion traces. The same --seed and\n"
    "--threads give the same linkages. No candidate within --tolerance: exit status 1, a line with the best\n"
    "error found, nothing written.\n"
    "function: Freudenstein's equation through the pairs of crank and rocker angles (degrees, the rods'\n"
    "directions, the ground from the rocker's pivot to the crank's along x): exact for three pairs, least\n"
    "squares for more; prints the lengths, the link ratio, the Grashof class and the error at each pair; a\n"
    "link more than 10 times another is warned of, or with --max-ratio refused.\n"
    "motion: Burmester's theory for 3 to 5 poses of the coupler (its traced point and direction): the pivots\n"
    "free for three (the best least transmission angle in the box, or --pivots), the centre-point curve for\n"
    "four, the Burmester points for five; the four-bars that meet the poses in order on one branch without a\n"
    "dead point, best least transmission angle first, written and printed as path does.\n"
    "On a terminal the search shows its progress on stderr; Ctrl-C stops it with exit status 130.",
    addSynthOptions,
    runSynth,
};
