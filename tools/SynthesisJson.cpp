/*
 * Each public writer emits one complete JSON object through the caller's TJsonWriter, as a fixed
 * run of key and value calls. The small helpers write the members the objects have in common, and
 * the order of the calls is what puts the members in name order. The two texts about link ratios
 * are built here as well, with their numbers formatted by ExactText.
 */
#include "tools/SynthesisJson.h"

#include "linkage/model/ExactNumber.h"

namespace {

void real(TJsonWriter& W, const char* Key, extended V) {
    W.Key(Key);
    W.Real(static_cast<long double>(V));
}

// An absent File leaves the key out altogether instead of writing a null.
void file(TJsonWriter& W, const std::optional<std::string>& File) {
    if (!File) return;
    W.Key("file");
    W.Utf8String(*File);
}

/// The lengths a user judges a four-bar by: with a coupler point its place on the coupler (along from the
/// crank pin towards the rocker pin, and across), then the coupler and the crank.
void lengths(TJsonWriter& W, const TFourBarDesign& D) {
    // These two keys sort before "coupler", so they go first; a design without a coupler point has
    // neither member.
    if (D.HasCouplerPoint) {
        real(W, "across", D.Across);
        real(W, "along", D.Along);
    }
    real(W, "coupler", D.Coupler);
    real(W, "crank", D.Crank);
}

// The design holds no ground length among the values used here, so it is measured between the two
// fixed pivots.
void ground(TJsonWriter& W, const TFourBarDesign& D) { real(W, "ground", PointDistance(D.CrankPivot, D.RockerPivot)); }

}  // namespace

void WritePathCandidate(TJsonWriter& W, const TPathCandidate& C, const std::optional<std::string>& File) {
    W.BeginObject();
    lengths(W, C.Design);
    real(W, "error", C.Error);
    file(W, File);
    W.Key("grashof");
    W.Utf8String(GrashofName(C.Grashof));
    ground(W, C.Design);
    real(W, "maxDistance", C.MaxDistance);
    real(W, "minTransmissionDeg", C.MinTransmissionDeg);
    real(W, "rocker", C.Design.Rocker);
    real(W, "sumOfSquares", C.SumOfSquares);
    W.EndObject();
}

void WriteFunctionResult(TJsonWriter& W, const TFunctionSynthesisResult& R, const std::vector<TAnglePair>& Pairs,
                         const std::optional<std::string>& File) {
    // Coupler and crank are written directly rather than through lengths(), so this object has no
    // "across" or "along" even if the design has a coupler point.
    W.BeginObject();
    real(W, "coupler", R.Design.Coupler);
    real(W, "crank", R.Design.Crank);
    file(W, File);
    W.Key("grashof");
    W.Utf8String(GrashofName(R.Grashof));
    ground(W, R.Design);
    real(W, "linkRatio", LinkRatio(LengthsOf(R.Design)));
    real(W, "maxErrorDeg", R.MaxPairErrorDeg);
    W.Key("pairs");
    W.BeginArray();
    // Errors are matched to pairs by index: R must come from these same Pairs in the same order,
    // with at least one PairErrorsDeg entry for each. With no pairs the array is written empty.
    for (size_t i = 0; i < Pairs.size(); ++i) {
        W.BeginObject();
        real(W, "errorDeg", R.PairErrorsDeg[i]);
        real(W, "input", Pairs[i].InputDeg);
        real(W, "output", Pairs[i].OutputDeg);
        W.EndObject();
    }
    W.EndArray();
    real(W, "rocker", R.Design.Rocker);
    W.EndObject();
}

void WriteMotionCandidate(TJsonWriter& W, const TMotionCandidate& C, const std::optional<std::string>& File) {
    W.BeginObject();
    // This key sorts before "across", so it must precede the call to lengths().
    real(W, "angleErrorDeg", C.MaxAngleErrorDeg);
    lengths(W, C.Design);
    real(W, "error", C.MaxPointError);
    file(W, File);
    W.Key("grashof");
    W.Utf8String(GrashofName(C.Grashof));
    ground(W, C.Design);
    real(W, "minTransmissionDeg", C.MinTransmissionDeg);
    real(W, "rocker", C.Design.Rocker);
    W.Key("turnsDeg");
    W.BeginArray();
    for (const extended t : C.TurnsDeg) W.Real(static_cast<long double>(t));
    W.EndArray();
    W.EndObject();
}

std::string LinkRatioRefusal(extended Ratio, extended Max, const std::string& Option) {
    return "the four-bar through these pairs has a link " + ExactText(Ratio) + " times another, more than " + Option +
           " " + ExactText(Max);
}

std::string LinkRatioWarning(extended Ratio) {
    return "one link is " + ExactText(Ratio) + " times another (more than 10)";
}
