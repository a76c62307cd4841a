/*
 * Turns a finished linkage report into one JSON object in a single pass, with the members in a
 * fixed order. The report is only read, and the writer receives each piece as it is reached, so
 * every Begin call needs its End at the same depth. Three local helpers hold the shared rules for
 * turning an index into a name and for writing a number or null.
 */
#include "tools/ReportJson.h"

void WriteReportJson(TJsonWriter& W, const TLinkageReport& R) {
    // An index past the end of the names gives an empty string, so the member stays present and
    // the list is not read out of range.
    const auto joint = [&](TJointIndex J) { W.String(J < R.JointNames.size() ? R.JointNames[J] : std::string()); };
    const auto rod = [&](uint32_t I) { W.String(I < R.RodNames.size() ? R.RodNames[I] : std::string()); };
    // The key is written whether or not the value is known, so readers find the same members
    // either way. With Known false, V is ignored.
    const auto real = [&](const char* Key, extended V, bool Known = true) {
        W.Key(Key);
        if (Known)
            W.Real(V);
        else
            W.Null();
    };
    W.BeginObject();
    W.Key("dof");
    W.Integer(R.DegreesOfFreedom);
    W.Key("links");
    W.Integer(R.Links);
    W.Key("joints");
    W.Integer(R.Joints);
    W.Key("loops");
    W.BeginArray();
    for (const TFourBarLoop& l : R.Loops) {
        W.BeginObject();
        W.Key("rods");
        W.BeginArray();
        for (const uint32_t r : l.Rods) rod(r);
        W.EndArray();
        W.Key("grashof");
        W.Utf8String(GrashofName(l.Class));
        W.EndObject();
    }
    W.EndArray();
    W.Key("transmission");
    W.BeginArray();
    for (const TTransmission& t : R.Transmission) {
        W.BeginObject();
        W.Key("joint");
        joint(t.Joint);
        // An entry that was not swept keeps its place in the array with its joint name, and its
        // five angles become null.
        real("min_deg", t.Min, t.Swept);
        real("min_at_deg", t.MinAt, t.Swept);
        real("max_deg", t.Max, t.Swept);
        real("max_at_deg", t.MaxAt, t.Swept);
        real("worst_deg", t.Worst, t.Swept);
        W.EndObject();
    }
    W.EndArray();
    W.Key("limits");
    W.BeginArray();
    for (const TLimitReport& l : R.Limits) {
        W.BeginObject();
        W.Key("joint");
        joint(l.Joint);
        real("angle_deg", l.Angle);
        W.EndObject();
    }
    W.EndArray();
    W.Key("swings");
    W.BeginArray();
    for (const TSwing& s : R.Swings) {
        W.BeginObject();
        W.Key("rod");
        rod(s.Rod);
        real("min_deg", s.Min);
        real("max_deg", s.Max);
        W.EndObject();
    }
    W.EndArray();
    W.Key("strokes");
    W.BeginArray();
    for (const TStroke& s : R.Strokes) {
        W.BeginObject();
        W.Key("joint");
        joint(s.Joint);
        real("length", s.Length);
        W.EndObject();
    }
    W.EndArray();
    // The 0 from value_or only fills the argument: without a ratio, has_value() is false and null
    // is written.
    real("timeRatio", R.TimeRatio.value_or(0), R.TimeRatio.has_value());
    // Without forces the key itself is left out, unlike timeRatio, which stays as null.
    if (R.Forces) {
        const TForcesReport& f = *R.Forces;
        // One flag decides all the peaks below, for pins and sliders too. With no reason text but
        // Samples at 0, notAvailable is null and so is each peak, while the two counts are still
        // written as numbers.
        const bool known = f.NotAvailable.empty() && f.Samples > 0;
        W.Key("forces");
        W.BeginObject();
        W.Key("notAvailable");
        if (f.NotAvailable.empty())
            W.Null();
        else
            W.String(f.NotAvailable);
        real("peakTorque", f.PeakTorque, known);
        real("peakTorqueAt_deg", f.PeakTorqueAt, known);
        real("rmsTorque", f.RmsTorque, known);
        real("peakPower", f.PeakPower, known);
        real("peakPowerAt_deg", f.PeakPowerAt, known);
        W.Key("samples");
        W.Integer(static_cast<long long>(f.Samples));
        W.Key("unavailable");
        W.Integer(static_cast<long long>(f.Unavailable));
        W.Key("pins");
        W.BeginArray();
        for (const TForcesReport::TPinPeak& p : f.Pins) {
            W.BeginObject();
            W.Key("joint");
            joint(p.Joint);
            W.Key("rod");
            rod(p.Rod);
            real("peak", p.Peak, known);
            real("peakAt_deg", p.At, known);
            W.EndObject();
        }
        W.EndArray();
        W.Key("sliders");
        W.BeginArray();
        for (const TForcesReport::TSliderPeak& p : f.Sliders) {
            W.BeginObject();
            W.Key("joint");
            joint(p.Joint);
            W.Key("guide");
            rod(p.Guide);
            real("peakNormal", p.Peak, known);
            real("peakNormalAt_deg", p.At, known);
            W.EndObject();
        }
        W.EndArray();
        W.EndObject();
    }
    W.EndObject();
}
