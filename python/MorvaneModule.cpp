// import morvane: the engine of Morvane from Python, in its own precision. The module links the Qt-free
// core and the code stmtool's commands share with it (tools/MotionRun, MotionTable, ForcesTable,
// ReportJson, SynthesisJson, the JSON form); every real crosses as a long double (numpy.longdouble), never
// through a double.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "linkage/model/ExactNumber.h"
#include "motion/Motion.h"
#include "python/PyLinkage.h"
#include "python/PyNumbers.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/MotionSynthesis.h"
#include "synthesis/PathSynthesis.h"
#include "tools/JsonWriter.h"
#include "tools/SynthesisJson.h"
#include "tools/SynthesisText.h"

namespace py = pybind11;
using namespace morvane_py;

namespace {

/// The pairs of reals Items gives (a list of pairs, or an array of shape (n, 2)); What names them.
std::vector<std::pair<extended, extended>> realPairs(const py::object& Items, const char* What) {
    std::vector<std::pair<extended, extended>> pairs;
    // Iteration treats a list of pairs and an (n, 2) array alike, since an array's items are its
    // rows. Items without entries gives an empty vector: this helper sets no least number of
    // pairs.
    for (const py::handle item : Items) {
        const py::object pair = py::reinterpret_borrow<py::object>(item);
        // The str test is needed because "12" has length 2 and would pass for the pair 1, 2,
        // decimal strs being accepted as numbers. The "__len__" test gives a bare number such as 5
        // this message, with What in it, instead of Python's own complaint about len.
        if (py::isinstance<py::str>(pair) || !py::hasattr(pair, "__len__") || py::len(pair) != 2)
            throw py::value_error(std::string(What) + " must be pairs of two numbers");
        // Indexing with a Python int fetches the element as a Python object, so a numpy.longdouble
        // reaches ToExtended with its full precision and not by way of a C double.
        pairs.push_back({ToExtended(pair[py::int_(0)], What), ToExtended(pair[py::int_(1)], What)});
    }
    return pairs;
}

// Ownership passes twice: the new TPyLinkage takes the engine's linkage, and the cast of the
// unique_ptr gives the wrapper to Python, which frees both with the last reference. It creates a
// Python object, so the GIL must be held.
py::object wrap(std::unique_ptr<TLinkage> Linkage) {
    return py::cast(std::make_unique<TPyLinkage>(std::move(Linkage)));
}

/// The dicts a JSON writer's array of results gives, each with "linkage", the linkage of its design.
py::list withLinkages(const std::string& Json, std::vector<std::unique_ptr<TLinkage>> Linkages) {
    // Entry i of the array is matched with linkage i by position alone. A caller therefore has to
    // write the results and build the linkages in the same order, and the array needs at least as
    // many entries as Linkages.
    const py::list results = ParseJson(Json);
    for (size_t i = 0; i < Linkages.size(); ++i) results[i]["linkage"] = wrap(std::move(Linkages[i]));
    return results;
}

// Path and motion synthesis share this limit: 1 and 100 pass, 0 and 101 raise ValueError before a
// search starts.
int candidateCount(int Count) {
    if (Count < 1 || Count > 100) throw py::value_error("count must be from 1 to 100");
    return Count;
}

// The arguments are converted and checked first, with the GIL held, so a bad option costs no
// search. The search itself and the writing of its JSON run without the GIL, and the Python dicts
// are made at the end from that text.
py::list synthPath(const py::object& Points, long long Seed, int Count, std::optional<int> Threads, bool AnyOrder,
                   bool FullTurn, const py::object& MinTransmission, const py::object& Tolerance,
                   std::optional<long long> Evaluations, std::optional<double> TimeLimit, const std::string& Objective,
                   const py::object& Angles) {
    std::vector<TFloatPoint> targets;
    for (const auto& [x, y] : realPairs(Points, "points")) targets.push_back({x, y});
    TPathSynthesisOptions options;
    // With other words refused here, the choice below may take whatever is not "squares" as "max".
    if (Objective != "max" && Objective != "squares")
        throw py::value_error("objective must be \"max\" or \"squares\", not \"" + Objective + "\"");
    options.Objective = Objective == "squares" ? TErrorMeasure::SumOfSquares : TErrorMeasure::MaxDistance;
    if (!Angles.is_none()) {
        // A str is iterable too: "90" would otherwise be read as the two turns 9 and 0.
        if (py::isinstance<py::str>(Angles)) throw py::type_error("angles must be a list of numbers, not a str");
        for (const py::handle a : Angles) options.TurnsDeg.push_back(ToExtended(a, "angles"));
        // Turn i belongs to point i, so the two lists must have the same length; four turns for
        // five points are refused. The pairing by position is also why any_order cannot go with
        // angles.
        if (options.TurnsDeg.size() != targets.size())
            throw py::value_error("angles gives " + std::to_string(options.TurnsDeg.size()) + " turns for " +
                                  std::to_string(targets.size()) + " points");
        if (AnyOrder) throw py::value_error("angles puts the points in order: not with any_order");
    }
    options.Ordered = !AnyOrder;
    options.FullTurn = FullTurn;
    options.MinTransmissionDeg = ToExtended(MinTransmission, "min_transmission");
    const extended tolerance = ToExtended(Tolerance, "tolerance");
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with 0 and negative numbers.
    if (!(tolerance > 0)) throw py::value_error("tolerance must be a number above 0 (per cent of the points' extent)");
    // The caller gives per cent, the engine takes a fraction: the default 1 becomes 0.01 of the
    // points' extent.
    options.Tolerance = tolerance / 100;
    // The sign has to be tested while the seed is still signed. Cast to uint64_t, -1 would quietly
    // become 18446744073709551615.
    if (Seed < 0) throw py::value_error("seed must be 0 or more");
    options.Seed = static_cast<uint64_t>(Seed);
    options.Count = candidateCount(Count);
    // When threads is None the options keep their own default, and the same goes for evaluations
    // and time_limit below. A value out of range may be stored before it is tested because options
    // is local and goes away with the exception.
    if (Threads) {
        options.Threads = *Threads;
        if (options.Threads < 1 || options.Threads > 256) throw py::value_error("threads must be from 1 to 256");
    }
    if (Evaluations) {
        options.Evaluations = *Evaluations;
        if (options.Evaluations < 1) throw py::value_error("evaluations must be 1 or more");
    }
    if (TimeLimit) {
        const double seconds = *TimeLimit;
        // The negated form refuses NaN, and the upper bound refuses infinity.
        if (!(seconds > 0 && seconds <= 1e9))
            throw py::value_error("time_limit must be seconds above 0 (at most 10^9)");
        options.TimeLimitSeconds = seconds;
    }

    // These four are declared outside the block because they are needed after the GIL is back:
    // check keeps a caught Ctrl-C until RaiseIfAny, and the others carry the search's outcome.
    TInterruptCheck check;
    TPathSynthesisResult result;
    std::string json;
    std::vector<std::unique_ptr<TLinkage>> linkages;
    {
        py::gil_scoped_release nogil;
        // The engine gets the address of Cancel, and the progress callback is what sets it: Check
        // takes the GIL back for a moment, looks for a pending signal and lets the GIL go again.
        result = SynthesizePath(targets, options, &check.Cancel, [&](const TPathSynthesisProgress&) { check.Check(); });
        // After an interrupt nothing is built or written, since RaiseIfAny below throws the result
        // away.
        if (!check.Cancel && !result.Candidates.empty()) {
            for (const TPathCandidate& c : result.Candidates) linkages.push_back(BuildFourBarLinkage(c.Design));
            // Writing the text needs engine values and no Python object, so it can stay in the
            // block without the GIL. Parsing it into dicts has to wait for withLinkages.
            json = JsonText([&](std::FILE* Out) {
                TJsonWriter w(Out, true);
                w.BeginArray();
                for (const TPathCandidate& c : result.Candidates) WritePathCandidate(w, c, std::nullopt);
                w.EndArray();
                w.Finish();
            });
        }
    }
    // This must come before the test for no candidates. An interrupted search can have none, and
    // the user's Ctrl-C would then be reported as a failed search.
    check.RaiseIfAny();
    if (result.Candidates.empty()) throw std::runtime_error(NoCandidateMessage(result, options));
    return withLinkages(json, std::move(linkages));
}

py::list synthFunction(const py::object& Pairs, const py::object& Ground, const py::object& MaxRatio) {
    std::vector<TAnglePair> pairs;
    for (const auto& [in, out] : realPairs(Pairs, "pairs")) pairs.push_back({in, out});
    TFunctionSynthesisOptions options;
    options.Ground = ToExtended(Ground, "ground");
    // As with the tolerance, the negated test also catches NaN, and the upper bound catches
    // infinity.
    if (!(options.Ground > 0 && options.Ground <= 1e9L))
        throw py::value_error("ground must be a number above 0 (and at most 10^9)");
    std::optional<extended> maxRatio;
    if (!MaxRatio.is_none()) {
        maxRatio = ToExtended(MaxRatio, "max_ratio");
        if (!(*maxRatio >= 1 && *maxRatio <= 1e9L))
            throw py::value_error("max_ratio must be a number from 1 (and at most 10^9)");
    }
    TFunctionSynthesisResult r;
    {
        py::gil_scoped_release nogil;
        // An exception from the engine leaves through this block, whose end takes the GIL back
        // before pybind11 turns it into a Python exception.
        r = SynthesizeFunction(pairs, options);
    }
    const extended ratio = LinkRatio(LengthsOf(r.Design));
    // A given max_ratio replaces the warning. A ratio of 15 returns silently with max_ratio 20 and
    // raises RuntimeError with max_ratio 12; without max_ratio, a ratio above kLinkRatioWarning
    // warns and the result is still returned.
    if (maxRatio && ratio > *maxRatio) throw std::runtime_error(LinkRatioRefusal(ratio, *maxRatio, "max_ratio"));
    if (!maxRatio && ratio > kLinkRatioWarning) Warn(LinkRatioWarning(ratio));
    const std::string json = JsonText([&](std::FILE* Out) {
        TJsonWriter w(Out, true);
        // The single result is wrapped in an array because withLinkages expects one, which also
        // gives the function the same list form as the other two searches.
        w.BeginArray();
        WriteFunctionResult(w, r, pairs, std::nullopt);
        w.EndArray();
        w.Finish();
    });
    std::vector<std::unique_ptr<TLinkage>> linkages;
    linkages.push_back(BuildFourBarLinkage(r.Design));
    py::list result = withLinkages(json, std::move(linkages));
    // "error" as every synthesis result has it: here the largest error at a pair, in degrees.
    result[0]["error"] = result[0]["maxErrorDeg"];
    return result;
}

py::list synthMotion(const py::object& Poses, const py::object& Pivots, int Count) {
    std::vector<TCouplerPose> poses;
    for (const py::handle item : Poses) {
        const py::object pose = py::reinterpret_borrow<py::object>(item);
        // Here too a str must be kept out: "123" has length 3 and would be read as the pose x = 1,
        // y = 2 at 3 degrees.
        if (py::isinstance<py::str>(pose) || !py::hasattr(pose, "__len__") || py::len(pose) != 3)
            throw py::value_error("poses must be triples x, y, degrees");
        poses.push_back({{ToExtended(pose[py::int_(0)], "poses"), ToExtended(pose[py::int_(1)], "poses")},
                         ToExtended(pose[py::int_(2)], "poses")});
    }
    TMotionSynthesisOptions options;
    options.Count = candidateCount(Count);
    if (!Pivots.is_none()) {
        const auto pivots = realPairs(Pivots, "pivots");
        // The order carries the meaning: the first point is the crank's pivot, the second the
        // rocker's. Without pivots the option stays unset.
        if (pivots.size() != 2) throw py::value_error("pivots takes two points, the crank's and the rocker's");
        options.Pivots = {{pivots[0].first, pivots[0].second}, {pivots[1].first, pivots[1].second}};
    }
    TMotionSynthesisResult r;
    std::vector<std::unique_ptr<TLinkage>> linkages;
    std::string json;
    {
        py::gil_scoped_release nogil;
        r = SynthesizeMotion(poses, options);
        for (size_t i = 0; i < r.Candidates.size(); ++i) {
            linkages.push_back(BuildFourBarLinkage(r.Candidates[i].Design));
            // A null linkage has to be stopped here, because the methods of the Python object
            // would dereference it. The message counts from one, so index 0 is reported as
            // candidate 1.
            if (!linkages.back())
                throw std::runtime_error("candidate " + std::to_string(i + 1) + " cannot be built at its first pose");
        }
        json = JsonText([&](std::FILE* Out) {
            TJsonWriter w(Out, true);
            w.BeginArray();
            for (const TMotionCandidate& c : r.Candidates) WriteMotionCandidate(w, c, std::nullopt);
            w.EndArray();
            w.Finish();
        });
    }
    if (r.Candidates.empty())
        throw std::runtime_error(
            "no four-bar within the bounds meets these poses in order on one branch without a dead point between");
    return withLinkages(json, std::move(linkages));
}

}  // namespace

PYBIND11_MODULE(morvane, m) {
    m.doc() = R"(Morvane's engine for planar linkages, from Python.

The linkage model, its motion (the four-bar stages and the general motion), the
velocities and accelerations, the forces (masses, loads, gravity and speed),
the linkage report and path, function and motion synthesis: the very code the program and stmtool run, so that every number is
the one they give, to the last digit. Every real is a long double
(numpy.longdouble, the x87 80-bit format); model units are the view's pixels,
x to the right and y down, and a growing angle turns clockwise on the screen.

    import morvane
    lk = morvane.Linkage.load("Wiper.stm")
    xy = lk.path(360, ["Sw4"])         # 361 x 2 numpy.longdouble
    report = lk.report()               # as `stmtool report --json`

Errors raise ValueError (a bad file or value: the program's own message), OSError
(a file that cannot be opened or written) or RuntimeError (a search that found
nothing).)";

    // Registers the class that wrap() casts to; pybind11 cannot cast a type it has not been told
    // of.
    DefineLinkage(m);

    m.def(
        "default_linkage", [] { return wrap(MakeDefaultLinkage()); },
        R"(The built-in "windshield wiper" the window opens on: crank R0, coupler R1,
rocker R2, joints Sw1 to Sw5; the four-bar stages with "stretch".)");

    // The kind of argument decides the digits. The str "0.1" is read straight into a long double
    // and gives "0.1" back, while the float 0.1 brings its double rounding along and gives a
    // longer decimal beginning 0.1000000000000000055.
    m.def(
        "exact", [](const py::object& X) { return ExactText(ToExtended(X, "x")); }, py::arg("x"),
        R"(The shortest decimal that reads back to x as a long double, as stmtool writes
every number ("150.74813431681335406"; whole numbers below 2^53 with all their
digits).)");

    // Options after points must be named. A default of None lets synthPath tell "not given" from a
    // value, and min_transmission and tolerance arrive as Python objects so that a
    // numpy.longdouble or a decimal str keeps its digits.
    m.def("synth_path", &synthPath, py::arg("points"), py::kw_only(), py::arg("seed") = 1, py::arg("count") = 5,
          py::arg("threads") = py::none(), py::arg("any_order") = false, py::arg("full_turn") = false,
          py::arg("min_transmission") = 30, py::arg("tolerance") = 1, py::arg("evaluations") = py::none(),
          py::arg("time_limit") = py::none(), py::arg("objective") = "max", py::arg("angles") = py::none(),
          R"(Four-bars whose traced coupler point passes through the points (3 to 500
pairs x, y), as `stmtool synth path`: in their order as the crank turns unless
any_order; with angles (one per point, degrees) when the crank has turned each
angle from the first point (prescribed timing, in order); only cranks that turn
all the way round with full_turn; the transmission angle at least
min_transmission degrees (0 to below 90); at most count (1 to 100) distinct
candidates within tolerance per cent of the points' extent; objective "max"
(the largest distance from a point to the path) or "squares" (the sum of the
squared distances) the one the search minimises; threads one per core by
default; evaluations the search's budget; time_limit seconds. The same points,
options, seed and threads give the same linkages.

Returns a list, best first, of dicts: "linkage" (a Linkage: the general motion,
"reverse") and the members `stmtool synth path` prints for each candidate
(but "file"): "error" (the objective's value), "maxDistance" and
"sumOfSquares" (distances to the path the linkage's own motion traces),
"grashof", "minTransmissionDeg", the lengths "ground", "crank", "coupler",
"rocker", and the coupler point's "along" and "across". ValueError for points
or options out of range; RuntimeError, with the best error found, when no
four-bar is within the tolerance.)");

    m.def("synth_function", &synthFunction, py::arg("pairs"), py::kw_only(), py::arg("ground") = 100,
          py::arg("max_ratio") = py::none(),
          R"(The four-bar whose rocker angle follows its crank angle at the pairs (crank
and rocker angles in degrees, the rods' directions; 3 to 1000), as `stmtool
synth function`: Freudenstein's equation, exact for three pairs, least squares
for more, the ground from the rocker's pivot to the crank's along x, ground
long. Returns a list of one dict {"linkage", "error" (the largest error at a
pair, degrees), "coupler", "crank", "grashof", "ground", "linkRatio" (the
longest link over the shortest), "maxErrorDeg", "pairs": [{"errorDeg",
"input", "output"}], "rocker"}. A link more than 10 times another gives a
RuntimeWarning, or with max_ratio (1 or more) above it a RuntimeError.
ValueError for pairs no four-bar meets.)");

    m.def("synth_motion", &synthMotion, py::arg("poses"), py::kw_only(), py::arg("pivots") = py::none(),
          py::arg("count") = 5,
          R"(Four-bars whose coupler passes through the poses (3 to 5 triples x, y,
degrees: the traced point and the coupler's direction), as `stmtool synth
motion`: Burmester's theory, the pivots free for three poses (the best least
transmission angle in the box, or pivots: the crank's and the rocker's fixed
pivots ((x1, y1), (x2, y2))), the centre-point curve for four, the Burmester
points for five. Returns a list of at most count (1 to 100) dicts, the best
least transmission angle first: "linkage" and the members `stmtool synth
motion` prints for each candidate (but "file"): "error" and "angleErrorDeg"
(how far the linkage misses the poses' points and directions), "turnsDeg" (the
crank's turn from the first pose to each), "grashof", "minTransmissionDeg",
the lengths and the coupler point's "along" and "across". ValueError for poses
or pivots out of range; RuntimeError when no four-bar meets the poses in order
on one branch without a dead point between.)");

    m.attr("__version__") = MORVANE_VERSION;
}
