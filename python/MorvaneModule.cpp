// import morvane: the engine of Morvane from Python, in its own precision. The module links the Qt-free
// core and the code stmtool's commands share with it (tools/MotionRun, MotionTable, ReportJson, the JSON
// form); every real crosses as a long double (numpy.longdouble), never through a double.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "linkage/ExactNumber.h"
#include "motion/Motion.h"
#include "python/PyLinkage.h"
#include "python/PyNumbers.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/PathSynthesis.h"
#include "tools/SynthesisText.h"

namespace py = pybind11;
using namespace morvane_py;

namespace {

/// The pairs of reals Items gives (a list of pairs, or an array of shape (n, 2)); What names them.
std::vector<std::pair<extended, extended>> realPairs(const py::object& Items, const char* What) {
    std::vector<std::pair<extended, extended>> pairs;
    for (const py::handle item : Items) {
        const py::object pair = py::reinterpret_borrow<py::object>(item);
        if (py::isinstance<py::str>(pair) || !py::hasattr(pair, "__len__") || py::len(pair) != 2)
            throw py::value_error(std::string(What) + " must be pairs of two numbers");
        pairs.push_back({ToExtended(pair[py::int_(0)], What), ToExtended(pair[py::int_(1)], What)});
    }
    return pairs;
}

py::object wrap(std::unique_ptr<TLinkage> Linkage) {
    return py::cast(std::make_unique<TPyLinkage>(std::move(Linkage)));
}

py::list synthPath(const py::object& Points, long long Seed, int Count, std::optional<int> Threads, bool AnyOrder,
                   bool FullTurn, const py::object& MinTransmission, const py::object& Tolerance,
                   std::optional<long long> Evaluations, std::optional<double> TimeLimit) {
    std::vector<TFloatPoint> targets;
    for (const auto& [x, y] : realPairs(Points, "points")) targets.push_back({x, y});
    TPathSynthesisOptions options;
    options.Ordered = !AnyOrder;
    options.FullTurn = FullTurn;
    options.MinTransmissionDeg = ToExtended(MinTransmission, "min_transmission");
    const extended tolerance = ToExtended(Tolerance, "tolerance");
    if (!(tolerance > 0)) throw py::value_error("tolerance must be a number above 0 (per cent of the points' extent)");
    options.Tolerance = tolerance / 100;
    if (Seed < 0) throw py::value_error("seed must be 0 or more");
    options.Seed = static_cast<uint64_t>(Seed);
    options.Count = Count;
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
        if (!(seconds > 0 && seconds <= 1e9))
            throw py::value_error("time_limit must be seconds above 0 (at most 10^9)");
        options.TimeLimitSeconds = seconds;
    }

    TInterruptCheck check;
    TPathSynthesisResult result;
    {
        py::gil_scoped_release nogil;
        result = SynthesizePath(targets, options, &check.Cancel, [&](const TPathSynthesisProgress&) { check.Check(); });
    }
    check.RaiseIfAny();
    if (result.Candidates.empty()) throw std::runtime_error(NoCandidateMessage(result, options));
    py::list candidates;
    for (const TPathCandidate& c : result.Candidates) {
        py::dict d;
        d["linkage"] = wrap(BuildFourBarLinkage(c.Design));
        d["error"] = LongDouble(c.Error);
        d["grashof"] = std::string(GrashofName(c.Grashof));
        d["minTransmissionDeg"] = LongDouble(c.MinTransmissionDeg);
        candidates.append(d);
    }
    return candidates;
}

py::list synthFunction(const py::object& Pairs, const py::object& Ground) {
    std::vector<TAnglePair> pairs;
    for (const auto& [in, out] : realPairs(Pairs, "pairs")) pairs.push_back({in, out});
    TFunctionSynthesisOptions options;
    options.Ground = ToExtended(Ground, "ground");
    if (!(options.Ground > 0 && options.Ground <= 1e9L))
        throw py::value_error("ground must be a number above 0 (and at most 10^9)");
    TFunctionSynthesisResult r;
    {
        py::gil_scoped_release nogil;
        r = SynthesizeFunction(pairs, options);
    }
    py::dict d;
    d["linkage"] = wrap(BuildFourBarLinkage(r.Design));
    d["error"] = LongDouble(r.MaxPairErrorDeg);
    d["coupler"] = LongDouble(r.Design.Coupler);
    d["crank"] = LongDouble(r.Design.Crank);
    d["grashof"] = std::string(GrashofName(r.Grashof));
    d["ground"] = LongDouble(PointDistance(r.Design.CrankPivot, r.Design.RockerPivot));
    d["linkRatio"] = LongDouble(LinkRatio(LengthsOf(r.Design)));
    d["maxErrorDeg"] = LongDouble(r.MaxPairErrorDeg);
    py::list each;
    for (size_t i = 0; i < pairs.size(); ++i) {
        py::dict p;
        p["errorDeg"] = LongDouble(r.PairErrorsDeg[i]);
        p["input"] = LongDouble(pairs[i].InputDeg);
        p["output"] = LongDouble(pairs[i].OutputDeg);
        each.append(p);
    }
    d["pairs"] = each;
    d["rocker"] = LongDouble(r.Design.Rocker);
    py::list result;
    result.append(d);
    return result;
}

}  // namespace

PYBIND11_MODULE(morvane, m) {
    m.doc() = R"(Morvane's engine for planar linkages, from Python.

The linkage model, its motion (the four-bar stages and the general motion), the
velocities and accelerations, the linkage report and path and function
synthesis: the very code the program and stmtool run, so that every number is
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

    DefineLinkage(m);

    m.def(
        "default_linkage", [] { return wrap(MakeDefaultLinkage()); },
        R"(The built-in "windshield wiper" the window opens on: crank R0, coupler R1,
rocker R2, joints Sw1 to Sw5; the four-bar stages with "stretch".)");

    m.def(
        "exact", [](const py::object& X) { return ExactText(ToExtended(X, "x")); }, py::arg("x"),
        R"(The shortest decimal that reads back to x as a long double, as stmtool writes
every number ("150.74813431681335406"; whole numbers below 2^53 with all their
digits).)");

    m.def("synth_path", &synthPath, py::arg("points"), py::kw_only(), py::arg("seed") = 1, py::arg("count") = 5,
          py::arg("threads") = py::none(), py::arg("any_order") = false, py::arg("full_turn") = false,
          py::arg("min_transmission") = 30, py::arg("tolerance") = 1, py::arg("evaluations") = py::none(),
          py::arg("time_limit") = py::none(),
          R"(Four-bars whose traced coupler point passes through the points (3 to 20 pairs
x, y), as `stmtool synth path`: in their order as the crank turns unless
any_order; only cranks that turn all the way round with full_turn; the
transmission angle at least min_transmission degrees (0 to below 90); at most
count distinct candidates within tolerance per cent of the points' extent;
threads one per core by default; evaluations the search's budget; time_limit
seconds. The same points, options, seed and threads give the same linkages.

Returns a list, best first, of dicts {"linkage" (a Linkage: the general motion,
"reverse"), "error" (the largest distance from a point to the path the
linkage's own motion traces), "grashof", "minTransmissionDeg"}. ValueError for
points or options out of range; RuntimeError, with the best error found, when
no four-bar is within the tolerance.)");

    m.def("synth_function", &synthFunction, py::arg("pairs"), py::kw_only(), py::arg("ground") = 100,
          R"(The four-bar whose rocker angle follows its crank angle at the pairs (crank
and rocker angles in degrees, the rods' directions; 3 or more), as `stmtool
synth function`: Freudenstein's equation, exact for three pairs, least squares
for more, the ground from the rocker's pivot to the crank's along x, ground
long. Returns a list of one dict {"linkage", "error" (the largest error at a
pair, degrees), "coupler", "crank", "grashof", "ground", "maxErrorDeg",
"pairs": [{"errorDeg", "input", "output"}], "rocker"}. ValueError for pairs no
four-bar meets.)");

    m.attr("__version__") = MORVANE_VERSION;
}
