#include "analysis/LinkageReport.h"

#include <algorithm>
#include <cmath>

#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

namespace {

constexpr extended kDegrees = 180 / Pi;

/// A full turn of a rod is no swing: a rod whose angle spans this much over the sweep turns.
constexpr extended kFullTurnDegrees = 360 - 1e-6L;

const char kDegreeSign[] = "\u00b0";

/// The crank that carries point P about a still pivot, or -1.
int crankCarrying(const TKinematicModel& M, TJointIndex P) {
    // SIZE_MAX is the answer for a point with no step of its own. A crank whose pivot moves is
    // refused as well, because the ground link of a four-bar needs two still ends.
    const size_t step = M.StepOf(P);
    if (step == SIZE_MAX) return -1;
    const auto* c = std::get_if<TCrankPoint>(&M.Steps()[step]);
    if (!c || M.Moves(M.Cranks()[c->Crank].Pivot)) return -1;
    return static_cast<int>(c->Crank);
}

// Tries each RRR dyad in both orientations, since the crank's pin may be on its A side or its B
// side. Appends to R.Loops and touches no other field.
void findLoops(const TKinematicModel& M, TLinkageReport& R) {
    const auto& P = M.Positions();
    for (size_t i = 0; i < M.Steps().size(); ++i) {
        const auto* s = std::get_if<TRRRDyad>(&M.Steps()[i]);
        if (!s) continue;
        // The entries go with the dyad's sides: rods[0] with A and RadiusA, rods[1] with B and
        // RadiusB. The swap below therefore has to exchange joints, radii and rods together.
        const std::array<uint32_t, 2> rods = M.StepRods(i);
        // The crank's pin on one side, a still joint on the other.
        TJointIndex pin = s->A, other = s->B;
        extended coupler = s->RadiusA, rocker = s->RadiusB;
        uint32_t couplerRod = rods[0], rockerRod = rods[1];
        int crank = crankCarrying(M, pin);
        // The first orientation failed, so the roles are exchanged and tested once more. A dyad
        // that fails both ways, for instance one hanging on two moving joints of which neither is
        // a crank pin, is no four-bar loop.
        if (crank < 0 || M.Moves(other)) {
            std::swap(pin, other);
            std::swap(coupler, rocker);
            std::swap(couplerRod, rockerRod);
            crank = crankCarrying(M, pin);
            if (crank < 0 || M.Moves(other)) continue;
        }
        const TCrankDrive& c = M.Cranks()[static_cast<size_t>(crank)];
        TFourBarLoop loop;
        loop.Rods = {c.Rod, couplerRod, rockerRod};
        // Ground and crank are measured between present positions, which is sound at any moment
        // because both distances stay fixed as the crank turns. Coupler and rocker come from the
        // dyad's own radii.
        loop.Lengths = {PointDistance(P[c.Pivot], P[other]), PointDistance(P[c.Pivot], P[pin]), coupler, rocker};
        loop.Class = GrashofClass(loop.Lengths);
        loop.Joint = s->Joint;
        R.Loops.push_back(loop);
    }
}

/// True when joint J stays where it is because it is fixed, not because nothing places it.
bool fixedJoint(const TLinkageTopology& T, TJointIndex J) {
    return J < T.RodJoints.Fixed.size() && T.RodJoints.Fixed[J] != 0;
}

/// The rods that turn about a fixed joint and are no crank: the rockers whose swing the report gives. A rod
/// with a joint that nothing places has no swing to give.
std::vector<uint32_t> rockers(const TKinematicModel& M, const TLinkageTopology& T) {
    std::vector<uint32_t> out;
    for (size_t r = 0; r < T.Rods.size() && r < M.RodCount(); ++r) {
        if (M.RodEnds()[r].Crank >= 0) continue;
        bool still = false, moving = false, unplaced = false;
        const TRodJoints::TRange& rod = T.RodJoints.Rods[r];
        for (uint32_t k = rod.Begin; k < rod.Slide; ++k) {
            const TJointIndex j = T.RodJoints.Joints[k];
            if (M.Moves(j))
                moving = true;
            else if (fixedJoint(T, j) || j >= T.RodJoints.Fixed.size())
                still = true;
            else
                unplaced = true;
        }
        if (still && moving && !unplaced) out.push_back(static_cast<uint32_t>(r));
    }
    return out;
}

/// Per joint, the rods it is rigid on (their indices), from the topology.
std::vector<std::vector<uint32_t>> rodsOfJoints(const TLinkageTopology& T) {
    std::vector<std::vector<uint32_t>> out(T.JointNames.size());
    for (size_t r = 0; r < T.RodJoints.Rods.size(); ++r) {
        const TRodJoints::TRange& rod = T.RodJoints.Rods[r];
        for (uint32_t k = rod.Begin; k < rod.Slide; ++k)
            if (T.RodJoints.Joints[k] < out.size()) out[T.RodJoints.Joints[k]].push_back(static_cast<uint32_t>(r));
    }
    return out;
}

/// True when an RRR dyad's joint is a pin between two links that move one against the other: not the
/// corner of a rigid triangle or a plate (its two centres held together by a rod), and not a point of the
/// frame (both centres still).
bool realDyad(const TKinematicModel& M, const TRRRDyad& S, const std::vector<std::vector<uint32_t>>& RodsOf) {
    if (!M.Moves(S.A) && !M.Moves(S.B)) return false;
    if (S.A >= RodsOf.size() || S.B >= RodsOf.size()) return true;
    for (const uint32_t r : RodsOf[S.A])
        if (std::find(RodsOf[S.B].begin(), RodsOf[S.B].end(), r) != RodsOf[S.B].end()) return false;
    return true;
}

/// The quick-return time ratio of a slider-crank whose slider Joint lies on a still guide and is held by a
/// rod of length L to the pin of a crank of radius R about a still pivot O, offset E from the guide's line:
/// the crank angles between the two limit positions (crank and rod in line, stretched and folded) split the
/// turn into (pi + d) and (pi - d), d = asin(E / (L - R)) - asin(E / (L + R)). Nothing when the crank cannot
/// turn round.
std::optional<extended> sliderTimeRatio(extended L, extended R, extended E) {
    if (!(L - R > std::fabs(E))) return std::nullopt;
    const extended d = std::fabs(std::asin(E / (L - R)) - std::asin(E / (L + R)));
    return (Pi + d) / (Pi - d);
}

}  // namespace

std::vector<TFourBarLoop> FourBarLoops(const TKinematicModel& Model) {
    TLinkageReport report;
    findLoops(Model, report);
    // The move is written out because Loops is a member of the local report, and returning a
    // member would otherwise copy it.
    return std::move(report.Loops);
}

TLinkageTopology::TLinkageTopology(const TLinkage& Linkage) : RodJoints(RodJointsOf(Linkage)) {
    const int n = Linkage.Connections.Count();
    for (int i = 0; i < n; ++i) JointNames.push_back(Linkage.Connections.Strings(i));
    const bool general = Linkage.MotionType == TMotionType::General;
    for (size_t r = 0; r < Linkage.Rods.size(); ++r) {
        const TRod& rod = *Linkage.Rods[r];
        // In a General motion each rod's own drive says whether it is a crank, so there may be
        // several. In the other motion types rod 0 is the one candidate, and it counts when the
        // linkage is crank-driven.
        Rods.push_back({rod.Name, general ? rod.Force->Kind == DriveKind::Crank : r == 0 && CrankDriven(Linkage)});
    }
}

TReportInput::TReportInput(TLinkage& Linkage) : Model(Linkage), Topology(Linkage) {
    if (!Linkage.HasMechanics()) return;
    Forces = std::make_shared<TKinetostatics>(Linkage, Model);
    if (!Forces->Loaded()) Forces.reset();
}

namespace {
// The forces at the sweep's whole degrees.
TForcesReport sweepForces(const TKinematicModel& Model, TKinetostatics& Forces, const TSweepRange& Range,
                          const TSweepControl& Control) {
    TForcesReport out;
    out.NotAvailable = Forces.StructuralReason();
    for (const TForcePin& p : Forces.Pins()) out.Pins.push_back({p.Joint, p.Rod, 0, 0});
    for (const TForceSlider& s : Forces.Sliders()) out.Sliders.push_back({s.Joint, s.Guide, 0, 0});
    if (!out.NotAvailable.empty()) return out;
    extended squares = 0;
    std::vector<extended> angles = SweepAngles(Range, 1, false);
    if (Range.FullTurn && angles.size() > 1) angles.pop_back();  // a whole turn comes back to its first pose
    TPoseForces f;                                               // reused sample after sample
    WalkSweep(
        Model, Range, angles,
        [&](const TSweepSample& S) {
            if (!S.Placed) {
                ++out.Unavailable;
                return;
            }
            Forces.Solve(S.Theta, S.Positions, S.Joints, f);
            if (!f.Available) {
                ++out.Unavailable;
                return;
            }
            const extended at = CrankDegrees(S.Theta);
            if (out.Samples == 0 || std::fabs(f.Torque) > std::fabs(out.PeakTorque)) {
                out.PeakTorque = f.Torque;
                out.PeakTorqueAt = at;
            }
            if (out.Samples == 0 || std::fabs(f.Power) > std::fabs(out.PeakPower)) {
                out.PeakPower = f.Power;
                out.PeakPowerAt = at;
            }
            for (size_t i = 0; i < out.Pins.size(); ++i) {
                const extended m = std::hypot(f.PinForces[i].X, f.PinForces[i].Y);
                if (out.Samples == 0 || m > out.Pins[i].Peak) {
                    out.Pins[i].Peak = m;
                    out.Pins[i].At = at;
                }
            }
            for (size_t i = 0; i < out.Sliders.size(); ++i) {
                const extended n = f.SliderNormals[i];
                if (out.Samples == 0 || std::fabs(n) > std::fabs(out.Sliders[i].Peak)) {
                    out.Sliders[i].Peak = n;
                    out.Sliders[i].At = at;
                }
            }
            if (f.Disagreement > kVirtualWorkTolerance) ++out.Disagreements;
            squares += f.Torque * f.Torque;
            ++out.Samples;
        },
        Control);
    if (out.Samples > 0) out.RmsTorque = std::sqrt(squares / static_cast<extended>(out.Samples));
    return out;
}
}  // namespace

TLinkageReport MakeLinkageReport(const TReportInput& Input, const TSweepControl& Control) {
    const TKinematicModel& model = Input.Model;
    const TLinkageTopology& topology = Input.Topology;
    TLinkageReport report;
    report.JointNames = topology.JointNames;
    for (const auto& r : topology.Rods) report.RodNames.push_back(r.Name);
    const TMobility mobility = GrueblerCount(topology.RodJoints);
    report.DegreesOfFreedom = static_cast<int>(mobility.Freedom);
    report.Links = static_cast<int>(mobility.Links);
    report.Joints = static_cast<int>(mobility.Joints);
    findLoops(model, report);

    // The quantities the sweep looks at: the transmission angle of every dyad whose joint is a pin between
    // two moving links (RRR) or a slider and its rod (RRP), every rocker's angle, every slider's travel.
    std::vector<TQuantity> quantities;
    std::vector<size_t> dyads, sliders;
    const std::vector<std::vector<uint32_t>> rodsOf = rodsOfJoints(topology);
    for (size_t i = 0; i < model.Steps().size(); ++i) {
        if (const auto* s = std::get_if<TRRRDyad>(&model.Steps()[i])) {
            if (!realDyad(model, *s, rodsOf)) continue;
            dyads.push_back(i);
            quantities.push_back({TQuantityKind::Transmission, static_cast<uint32_t>(i)});
        } else if (std::holds_alternative<TRRPDyad>(model.Steps()[i])) {
            sliders.push_back(i);
            dyads.push_back(i);
            quantities.push_back({TQuantityKind::Transmission, static_cast<uint32_t>(i)});
        }
    }
    const std::vector<uint32_t> rockerRods = rockers(model, topology);
    for (const uint32_t r : rockerRods) quantities.push_back({TQuantityKind::RodAngle, r});
    for (const size_t i : sliders) quantities.push_back({TQuantityKind::SliderTravel, static_cast<uint32_t>(i)});

    const TPresentSample present(model);
    for (const size_t i : dyads) {
        TTransmission t;
        t.Joint = std::visit([](const auto& S) { return S.Joint; }, model.Steps()[i]);
        t.Now = QuantityAt(model, {TQuantityKind::Transmission, static_cast<uint32_t>(i)}, present.Sample()).Value;
        report.Transmission.push_back(t);
    }

    TSweepControl rangeControl = Control, extremesControl = Control;
    if (Control.Progress) {
        rangeControl.Progress = [&Control](double F) { Control.Progress(0.3 * F); };
        extremesControl.Progress = [&Control](double F) { Control.Progress(0.3 + 0.7 * F); };
    }
    // A linkage whose four-bar loops all let their cranks turn round is swept as a whole turn straight away:
    // its samples show whether it does turn round, and the range need not be walked first. Only when a
    // sample binds is the range found, and the sweep made, as for a linkage that rocks.
    TSweepRange range;
    std::optional<std::vector<TQuantityExtremes>> turned;
    if (std::all_of(report.Loops.begin(), report.Loops.end(), [](const TFourBarLoop& L) {
            return L.Class == TGrashofClass::CrankRocker || L.Class == TGrashofClass::DoubleCrank;
        }))
        turned = FullTurnExtremes(model, quantities, range, extremesControl);
    if (!turned) range = FindSweepRange(model, 1, rangeControl);
    if (!range.Swept) {
        report.NotSwept = !model.Driven() ? "there is no crank to turn"
                          : !(std::fabs(model.Angle()) <= kMaxKeptAngle)
                              ? "the crank's angle is not a number within a million turns"
                              : "the linkage binds where it stands";
        if (Input.Forces) {
            report.Forces.emplace();
            report.Forces->NotAvailable = "the linkage was not swept";
        }
        return report;
    }
    report.Swept = true;
    report.FullTurn = range.FullTurn;
    report.From = CrankDegrees(range.From);
    report.To = report.From + (range.To - range.From) * kDegrees;
    for (const auto& limit : {range.Lower, range.Upper})
        if (limit) report.Limits.push_back({limit->Joint, CrankDegrees(limit->Angle)});

    const std::vector<TQuantityExtremes> extremes =
        turned ? std::move(*turned)
               : SweepExtremes(model, range, SweepAngles(range, 1, true), quantities, extremesControl);

    size_t q = 0;
    for (TTransmission& t : report.Transmission) {
        const TQuantityExtremes& e = extremes[q++];
        if (!e.Min.Found) continue;
        t.Swept = true;
        t.Min = e.Min.Value;
        t.MinAt = CrankDegrees(e.Min.Theta);
        t.Max = e.Max.Value;
        t.MaxAt = CrankDegrees(e.Max.Theta);
        t.Worst = std::max(std::fabs(t.Min - 90), std::fabs(t.Max - 90));
        t.Warning = t.Min < kTransmissionWarning || t.Max > 180 - kTransmissionWarning;
    }
    std::vector<const TQuantityExtremes*> rockerExtremes(topology.Rods.size(), nullptr);
    for (const uint32_t r : rockerRods) {
        const TQuantityExtremes& e = extremes[q++];
        if (!e.Min.Found || e.Max.Value - e.Min.Value >= kFullTurnDegrees) continue;
        rockerExtremes[r] = &e;
        const extended turns = std::floor(e.Min.Value / 360);
        report.Swings.push_back({r, e.Min.Value - 360 * turns, e.Max.Value - 360 * turns});
    }
    for (const size_t i : sliders) {
        const TQuantityExtremes& e = extremes[q++];
        if (e.Min.Found)
            report.Strokes.push_back({std::get<TRRPDyad>(model.Steps()[i]).Joint, e.Max.Value - e.Min.Value});
    }

    // The time ratio: the crank angles at the rocker's two extremes split the turn into the forward and the
    // return stroke.
    if (range.FullTurn)
        for (size_t l = 0; l < report.Loops.size(); ++l) {
            if (report.Loops[l].Class != TGrashofClass::CrankRocker) continue;
            const uint32_t rod = report.Loops[l].Rods[2];
            if (rod == kNoRod || rod >= rockerExtremes.size() || !rockerExtremes[rod]) continue;
            const TQuantityExtremes& e = *rockerExtremes[rod];
            extended forward = std::fmod(e.Max.Theta - e.Min.Theta, 2 * Pi);
            if (forward < 0) forward += 2 * Pi;
            const extended back = 2 * Pi - forward;
            if (!(std::min(forward, back) > 0)) continue;
            report.TimeRatio = std::max(forward, back) / std::min(forward, back);
            report.TimeRatioLoop = l;
            break;
        }
    // A slider-crank's: its slider on a still guide, its rod to the pin of a crank about a still pivot.
    if (range.FullTurn && !report.TimeRatio)
        for (const size_t i : sliders) {
            const auto& s = std::get<TRRPDyad>(model.Steps()[i]);
            const int crank = crankCarrying(model, s.Centre);
            if (crank < 0 || model.Moves(s.GuideA) || model.Moves(s.GuideB)) continue;
            const auto& P = model.Positions();
            const TFloatPoint pivot = P[model.Cranks()[static_cast<size_t>(crank)].Pivot];
            const TFloatPoint g1 = P[s.GuideA], g2 = P[s.GuideB];
            const extended length = PointDistance(g1, g2);
            if (!(length > 0)) continue;
            const extended offset = ((g2.X - g1.X) * (pivot.Y - g1.Y) - (g2.Y - g1.Y) * (pivot.X - g1.X)) / length;
            const std::optional<extended> ratio = sliderTimeRatio(s.Radius, PointDistance(pivot, P[s.Centre]), offset);
            if (!ratio) continue;
            report.TimeRatio = *ratio;
            report.TimeRatioSlider = s.Joint;
            report.TimeRatioCrank = model.Cranks()[static_cast<size_t>(crank)].Rod;
            break;
        }
    if (Input.Forces) report.Forces = sweepForces(model, *Input.Forces, range, Control);
    return report;
}

std::vector<TReportSection> ReportSections(const TLinkageReport& R, size_t MaxEntries, int Digits) {
    const auto number = [Digits](extended V) { return DisplayText(V, Digits); };
    const auto degrees = [&number](extended V) { return number(V) + kDegreeSign; };
    // Crank angles read in the sweep's frame: through 0 when the crank rocks across it.
    const TDegreeRange sweep = R.Swept && !R.FullTurn ? ReadableDegreeRange(R.From, R.To) : TDegreeRange{R.From, R.To};
    const auto crank = [&](extended V) { return degrees(ShiftedDegrees(V, sweep)); };
    const auto joint = [&](TJointIndex J) { return J < R.JointNames.size() ? Latin1ToUtf8(R.JointNames[J]) : "?"; };
    const auto rod = [&](uint32_t I) { return I < R.RodNames.size() ? Latin1ToUtf8(R.RodNames[I]) : "?"; };
    const auto rods = [&](const TFourBarLoop& L) {
        return rod(L.Rods[0]) + ", " + rod(L.Rods[1]) + ", " + rod(L.Rods[2]);
    };
    std::vector<TReportSection> out;
    // Total: how many entries the part has; only the first MaxEntries are made.
    const auto add = [&out, MaxEntries](const char* Title, std::vector<TReportEntry> Entries, size_t Total) {
        if (Entries.empty()) Entries.push_back({"none", {}});
        if (Total > MaxEntries) Entries.push_back({"... and " + std::to_string(Total - MaxEntries) + " more", {}});
        out.push_back({Title, std::move(Entries)});
    };
    const auto shown = [MaxEntries](size_t Total) { return std::min(Total, MaxEntries); };

    std::vector<TReportEntry> linkage;
    linkage.push_back({"Degrees of freedom: " + std::to_string(R.DegreesOfFreedom) + " (Gruebler: " +
                           std::to_string(R.Links) + " links, " + std::to_string(R.Joints) + " joints)",
                       {}});
    if (!R.Swept)
        linkage.push_back({"Not swept: " + R.NotSwept, {}});
    else if (R.FullTurn)
        linkage.push_back({"Swept: one full turn of the crank from " + degrees(R.From), {}});
    else
        linkage.push_back(
            {"Swept: the crank rocks between its limit positions",
             {"from " + degrees(sweep.From), "to " + degrees(sweep.To), "range " + degrees(R.To - R.From)}});
    add("Linkage", std::move(linkage), 0);

    std::vector<TReportEntry> loops;
    for (size_t i = 0; i < shown(R.Loops.size()); ++i) {
        const TFourBarLoop& l = R.Loops[i];
        loops.push_back({rods(l) + ": " + std::string(GrashofName(l.Class)),
                         {"ground " + number(l.Lengths.Ground), "crank " + number(l.Lengths.Crank),
                          "coupler " + number(l.Lengths.Coupler), "rocker " + number(l.Lengths.Rocker)}});
    }
    add("Four-bar loops", std::move(loops), R.Loops.size());

    std::vector<TReportEntry> transmission;
    for (size_t i = 0; i < shown(R.Transmission.size()); ++i) {
        const TTransmission& t = R.Transmission[i];
        TReportEntry e{joint(t.Joint), {"now " + degrees(t.Now)}};
        if (t.Swept) {
            e.Details.push_back("min " + degrees(t.Min) + " at crank " + crank(t.MinAt));
            e.Details.push_back("max " + degrees(t.Max) + " at crank " + crank(t.MaxAt));
            e.Details.push_back("worst deviation from 90" + std::string(kDegreeSign) + ": " + degrees(t.Worst));
        }
        if (t.Warning)
            e.Details.push_back(std::string("warning: the transmission angle comes within 40") + kDegreeSign + " of 0" +
                                kDegreeSign + " or 180" + kDegreeSign);
        transmission.push_back(std::move(e));
    }
    add("Transmission angles", std::move(transmission), R.Transmission.size());

    std::vector<TReportEntry> limits;
    for (const TLimitReport& l : R.Limits) limits.push_back({joint(l.Joint) + " at crank " + crank(l.Angle), {}});
    add("Limit positions", std::move(limits), 0);

    std::vector<TReportEntry> swings;
    for (size_t i = 0; i < shown(R.Swings.size()); ++i) {
        const TSwing& s = R.Swings[i];
        const TDegreeRange swing = ReadableDegreeRange(s.Min, s.Max);
        swings.push_back(
            {rod(s.Rod),
             {"from " + degrees(swing.From), "to " + degrees(swing.To), "swing " + degrees(s.Max - s.Min)}});
    }
    add("Rocker swings", std::move(swings), R.Swings.size());

    std::vector<TReportEntry> strokes;
    for (size_t i = 0; i < shown(R.Strokes.size()); ++i)
        strokes.push_back({joint(R.Strokes[i].Joint) + ": " + number(R.Strokes[i].Length), {}});
    add("Slider strokes", std::move(strokes), R.Strokes.size());

    std::vector<TReportEntry> ratio;
    if (R.TimeRatio && R.TimeRatioLoop)
        ratio.push_back({number(*R.TimeRatio) + " (crank-rocker " + rods(R.Loops[*R.TimeRatioLoop]) + ")", {}});
    else if (R.TimeRatio && R.TimeRatioSlider && R.TimeRatioCrank)
        ratio.push_back({number(*R.TimeRatio) + " (slider-crank " + rod(*R.TimeRatioCrank) + ", slider " +
                             joint(*R.TimeRatioSlider) + ")",
                         {}});
    add("Time ratio", std::move(ratio), 0);

    if (R.Forces) {
        const TForcesReport& f = *R.Forces;
        std::vector<TReportEntry> forces;
        if (!f.NotAvailable.empty()) {
            forces.push_back({"not available: " + f.NotAvailable, {}});
        } else if (f.Samples == 0) {
            forces.push_back({"not available at any sample of the sweep", {}});
        } else {
            forces.push_back({"Driver torque",
                              {"peak " + number(f.PeakTorque) + " N m at crank " + degrees(f.PeakTorqueAt),
                               "RMS " + number(f.RmsTorque) + " N m"}});
            forces.push_back(
                {"Input power", {"peak " + number(f.PeakPower) + " W at crank " + degrees(f.PeakPowerAt)}});
            if (f.Unavailable > 0)
                forces.push_back({"not available at " + std::to_string(f.Unavailable) + " of " +
                                      std::to_string(f.Unavailable + f.Samples) + " samples (limit positions)",
                                  {}});
            if (f.Disagreements > 0)
                forces.push_back({"warning: the torque disagrees with virtual work at " +
                                      std::to_string(f.Disagreements) + " samples",
                                  {}});
            for (size_t i = 0; i < shown(f.Pins.size()); ++i) {
                const TForcesReport::TPinPeak& p = f.Pins[i];
                forces.push_back({"Pin " + joint(p.Joint) + " on " + rod(p.Rod),
                                  {"peak " + number(p.Peak) + " N at crank " + degrees(p.At)}});
            }
            if (f.Pins.size() > MaxEntries)
                forces.push_back({"... and " + std::to_string(f.Pins.size() - MaxEntries) + " more pins", {}});
            for (size_t i = 0; i < shown(f.Sliders.size()); ++i) {
                const TForcesReport::TSliderPeak& p = f.Sliders[i];
                forces.push_back({"Slider " + joint(p.Joint) + " on " + rod(p.Guide),
                                  {"peak normal force " + number(p.Peak) + " N at crank " + degrees(p.At)}});
            }
            if (f.Sliders.size() > MaxEntries)
                forces.push_back({"... and " + std::to_string(f.Sliders.size() - MaxEntries) + " more sliders", {}});
        }
        out.push_back({"Forces", std::move(forces)});
    }
    return out;
}
