// stmtool synth path --points "x1,y1;x2,y2;..." [...] -o OUT.stm: a four-bar whose coupler point passes
// through the points; stmtool synth function --pairs "in1,out1;..." -o OUT.stm: one whose rocker angle
// follows the crank angle at the pairs.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "linkage/ExactNumber.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/PathSynthesis.h"
#include "tools/JsonReader.h"
#include "tools/JsonWriter.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolTerminal.h"
#include "tools/SynthesisText.h"

namespace {

/// A number as the user types it (ReadNumber); Ok says whether Text is one.
extended parseReal(std::string_view Text, bool& Ok) {
    extended v = 0;
    Ok = ReadNumber(Text, v) == TNumberText::Read;
    return v;
}

/// "x1,y1;x2,y2;...": pairs of reals. What names the option in the messages.
std::vector<std::pair<extended, extended>> parsePairs(const QString& Text, const char* What) {
    std::vector<std::pair<extended, extended>> pairs;
    const std::string all = Text.toStdString();
    std::string_view rest = all;
    while (true) {
        const size_t end = rest.find(';');
        const std::string_view item = rest.substr(0, end);
        const size_t comma = item.find(',');
        bool okX = false, okY = false;
        extended x = 0, y = 0;
        if (comma != std::string_view::npos) {
            x = parseReal(item.substr(0, comma), okX);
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
    if (Index == 0) return Out;
    const QString number = QStringLiteral("-%1").arg(Index + 1);
    if (Out.endsWith(".stm", Qt::CaseInsensitive)) return Out.left(Out.size() - 4) + number + Out.right(4);
    return Out + number;
}

void addSynthOptions(QCommandLineParser& Parser) {
    Parser.addOption(
        {"points", "path: the target points, \"x1,y1;x2,y2;...\" (3 to 20, model units, -10^9 to 10^9).", "LIST"});
    Parser.addOption({"any-order", "path: the coupler point may meet the points in any order."});
    Parser.addOption({"full-turn", "path: only four-bars whose crank turns fully (crank-rocker or double-crank)."});
    Parser.addOption({"min-transmission", "path: the least transmission angle over the motion, 0 to <90 (default 30).",
                      "DEG", "30"});
    Parser.addOption({"tolerance", "path: the largest error that counts, in percent of the points' extent (default 1).",
                      "PCT", "1"});
    Parser.addOption({"count", "path: how many distinct candidates to write, 1 to 100 (default 5).", "N", "5"});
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
    Parser.addOption(
        {{"o", "output"}, "The linkage file to write (path: also OUT-2.stm ... for --count > 1).", "OUT.stm"});
}

void writeCandidate(TJsonWriter& W, const TPathCandidate& C, const QString& File) {
    W.BeginObject();
    W.Key("error");
    W.Real(static_cast<long double>(C.Error));
    W.Key("file");
    W.Utf8String(File.toStdString());
    W.Key("grashof");
    W.Utf8String(GrashofName(C.Grashof));
    W.Key("minTransmissionDeg");
    W.Real(static_cast<long double>(C.MinTransmissionDeg));
    W.EndObject();
}

int runPath(const QCommandLineParser& Parser, const QString& Out) {
    if (!Parser.isSet("points")) throw StmtoolUsageError("synth path needs --points \"x1,y1;x2,y2;...\"");
    std::vector<TFloatPoint> targets;
    for (const auto& [x, y] : parsePairs(Parser.value("points"), "--points")) {
        if (!(std::fabs(x) <= kMaxCoordinate) || !(std::fabs(y) <= kMaxCoordinate))
            throw StmtoolUsageError("--points: coordinates lie from -10^9 to 10^9, not \"" +
                                    ExactText(std::fabs(x) > kMaxCoordinate ? x : y) + "\"");
        targets.push_back({x, y});
    }
    if (targets.size() < kMinPathTargets || targets.size() > kMaxPathTargets)
        throw StmtoolUsageError("--points takes 3 to 20 points, not " + std::to_string(targets.size()));
    TPathSynthesisOptions options;
    options.Ordered = !Parser.isSet("any-order");
    options.FullTurn = Parser.isSet("full-turn");
    options.MinTransmissionDeg =
        RealOptionOf(Parser, "min-transmission", {0, 89.999999L, true, true, "from 0 to below 90"});
    options.Tolerance = RealOptionOf(Parser, "tolerance", {0, 1e6L, false, true, "above 0 and at most 10^6"}) / 100;
    options.Count = static_cast<int>(ParseInteger(Parser.value("count"), 1, 100, "--count"));
    options.Seed =
        static_cast<uint64_t>(ParseInteger(Parser.value("seed"), 0, std::numeric_limits<long long>::max(), "--seed"));
    if (Parser.isSet("threads"))
        options.Threads = static_cast<int>(ParseInteger(Parser.value("threads"), 1, 256, "--threads"));
    if (Parser.isSet("evaluations"))
        options.Evaluations = ParseInteger(Parser.value("evaluations"), 1, kMaxEvaluations, "--evaluations");
    if (Parser.isSet("time-limit"))
        options.TimeLimitSeconds = static_cast<double>(
            RealOptionOf(Parser, "time-limit", {0, 1e9L, false, true, "of seconds above 0 (and at most 10^9)"}));

    TPathSynthesisResult result;
    {
        const TInterruptGuard guard;
        TProgressLine progress;
        try {
            result =
                SynthesizePath(targets, options, &TInterruptGuard::Interrupted(), [&](const TPathSynthesisProgress& P) {
                    progress.At(P.Evaluations, P.Budget, "evaluations", static_cast<int>(100 * P.Fraction));
                });
        } catch (const TSynthesisError& e) {
            throw StmtoolUsageError(e.what());
        }
    }
    if (result.Cancelled) throw StmtoolInterrupted();
    if (result.Candidates.empty()) throw std::runtime_error(NoCandidateMessage(result, options));

    // Every file or none: each linkage is built and each file opened before any is written, and they are
    // made what they hold one after another only once all the bytes are in.
    std::vector<QString> files;
    std::vector<std::vector<unsigned char>> bytes;
    for (size_t i = 0; i < result.Candidates.size(); ++i) {
        files.push_back(candidateFile(Out, static_cast<int>(i)));
        const std::unique_ptr<TLinkage> linkage = BuildFourBarLinkage(result.Candidates[i].Design);
        if (!linkage)
            throw std::runtime_error("candidate " + std::to_string(i + 1) + " cannot be built at its start angle");
        bytes.push_back(linkage->FileBytes());
    }
    WriteFilesTogether(files, bytes);
    TJsonWriter w(stdout, false);
    w.BeginObject();
    w.Key("candidates");
    w.BeginArray();
    for (size_t i = 0; i < result.Candidates.size(); ++i) writeCandidate(w, result.Candidates[i], files[i]);
    w.EndArray();
    w.Key("evaluations");
    w.Integer(result.Evaluations);
    w.Key("seconds");
    w.Real(result.Seconds);
    if (result.TimedOut) {
        w.Key("timedOut");
        w.Bool(true);
    }
    w.EndObject();
    w.Finish();
    return kExitOk;
}

int runFunction(const QCommandLineParser& Parser, const QString& Out) {
    if (!Parser.isSet("pairs")) throw StmtoolUsageError("synth function needs --pairs \"in1,out1;in2,out2;...\"");
    std::vector<TAnglePair> pairs;
    for (const auto& [in, out] : parsePairs(Parser.value("pairs"), "--pairs")) pairs.push_back({in, out});
    if (pairs.size() < kMinFunctionPairs || pairs.size() > kMaxFunctionPairs)
        throw StmtoolUsageError("--pairs takes 3 to 1000 pairs, not " + std::to_string(pairs.size()));
    for (const TAnglePair& p : pairs)
        if (!(std::fabs(p.InputDeg) <= kMaxFunctionAngleDeg) || !(std::fabs(p.OutputDeg) <= kMaxFunctionAngleDeg))
            throw StmtoolUsageError("--pairs: the angles lie from -1000000 to 1000000 degrees, not \"" +
                                    ExactText(std::fabs(p.InputDeg) > kMaxFunctionAngleDeg ? p.InputDeg : p.OutputDeg) +
                                    "\"");
    TFunctionSynthesisOptions options;
    options.Ground = RealOptionOf(Parser, "ground", kGroundRange);
    // Pairs no four-bar meets are a failure of the synthesis, not of the command line.
    const TInterruptGuard guard;
    const TFunctionSynthesisResult r = SynthesizeFunction(pairs, options);
    const std::unique_ptr<TLinkage> linkage = BuildFunctionLinkage(r.Design);
    if (!linkage) throw std::runtime_error("the four-bar through these pairs cannot be built at its first input");
    if (TInterruptGuard::Interrupted()) throw StmtoolInterrupted();
    SaveLinkageFile(*linkage, Out);

    TJsonWriter w(stdout, false);
    w.BeginObject();
    w.Key("coupler");
    w.Real(static_cast<long double>(r.Design.Coupler));
    w.Key("crank");
    w.Real(static_cast<long double>(r.Design.Crank));
    w.Key("file");
    w.Utf8String(Out.toStdString());
    w.Key("grashof");
    w.Utf8String(GrashofName(r.Grashof));
    w.Key("ground");
    w.Real(static_cast<long double>(PointDistance(r.Design.CrankPivot, r.Design.RockerPivot)));
    w.Key("maxErrorDeg");
    w.Real(static_cast<long double>(r.MaxPairErrorDeg));
    w.Key("pairs");
    w.BeginArray();
    for (size_t i = 0; i < pairs.size(); ++i) {
        w.BeginObject();
        w.Key("errorDeg");
        w.Real(static_cast<long double>(r.PairErrorsDeg[i]));
        w.Key("input");
        w.Real(static_cast<long double>(pairs[i].InputDeg));
        w.Key("output");
        w.Real(static_cast<long double>(pairs[i].OutputDeg));
        w.EndObject();
    }
    w.EndArray();
    w.Key("rocker");
    w.Real(static_cast<long double>(r.Design.Rocker));
    w.EndObject();
    w.Finish();
    return kExitOk;
}

int runSynth(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1 || (Arguments[0] != "path" && Arguments[0] != "function"))
        throw StmtoolUsageError("synth takes \"path\" or \"function\"");
    if (!Parser.isSet("output")) throw StmtoolUsageError("synth needs -o OUT.stm");
    const QString out = Parser.value("output");
    return Arguments[0] == "path" ? runPath(Parser, out) : runFunction(Parser, out);
}

}  // namespace

extern const StmtoolCommand SynthCommand{
    "synth",
    "path --points \"x1,y1;x2,y2;...\" [--any-order] [--full-turn] [--min-transmission DEG] [--count N] "
    "[--seed S] [--threads T] [--time-limit SEC] -o OUT.stm\n"
    "       stmtool synth function --pairs \"in1,out1;in2,out2;in3,out3\" [--ground LENGTH] -o OUT.stm",
    "Find a four-bar: its coupler point through given points (path), or its rocker angle a function of its "
    "crank angle (function).",
    "path: a four-bar whose traced coupler point passes through the points (3 to 20), in their order as the\n"
    "crank turns unless --any-order; the pivots within a box three times the points' extent around their\n"
    "centre, no link more than 10 times another, the transmission angle at least --min-transmission. Writes\n"
    "the best candidate to OUT.stm and the next ones, distinct, to OUT-2.stm ... (up to --count), each a\n"
    "general linkage that rocks back at a bind, and prints {\"candidates\": [{\"error\", \"file\", \"grashof\",\n"
    "\"minTransmissionDeg\"}], \"evaluations\", \"seconds\"}: the error is the largest distance from a point\n"
    "to the path the linkage's own motion traces. The same --seed and --threads give the same linkages.\n"
    "No candidate within --tolerance: exit status 1, a line with the best error found, nothing written.\n"
    "function: Freudenstein's equation through the pairs of crank and rocker angles (degrees, the rods'\n"
    "directions, the ground from the rocker's pivot to the crank's along x): exact for three pairs, least\n"
    "squares for more; prints the lengths, the Grashof class and the error at each pair.\n"
    "On a terminal the search shows its progress on stderr; Ctrl-C stops it with exit status 130.",
    addSynthOptions,
    runSynth,
};
