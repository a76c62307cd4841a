// Fingerprints of the motion, bit for bit: every sample linkage stepped a long way under every bind policy in
// both directions, and its kinematic model placed and differentiated across a sweep and reported. The values
// below were taken from the motion as it stands; a change of any bit of any position, rod end, angle, trace,
// derivative or report figure shows here as a different fingerprint. A change meant to move the motion must
// say why it moves, and give the new fingerprints.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/LinkageReport.h"
#include "analysis/Sweep.h"
#include "motion/Kinematics.h"
#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"

namespace {
/// FNV-1a over the significant bytes of what it is fed.
class THash {
public:
    void Bytes(const void* P, size_t N) {
        const auto* b = static_cast<const unsigned char*>(P);
        for (size_t i = 0; i < N; ++i) H_ = (H_ ^ b[i]) * 0x100000001b3ULL;
    }
    // The x87 format's padding bytes carry no value.
    void Real(extended V) { Bytes(&V, LDBL_MANT_DIG == 64 ? 10 : sizeof V); }
    void Point(TFloatPoint P) { Real(P.X), Real(P.Y); }
    void Int(int64_t V) { Bytes(&V, sizeof V); }
    void Text(const std::string& S) { Int(static_cast<int64_t>(S.size())), Bytes(S.data(), S.size()); }
    uint64_t Value() const { return H_; }

private:
    uint64_t H_ = 0xcbf29ce484222325ULL;
};

struct TSample {
    const char* Name;
    std::function<std::unique_ptr<TLinkage>()> Make;
};

// The wiper with rod ends stored off their joints (a file may hold them so), a closing chain that places the
// coupler's joint a second time, every moving joint traced.
std::unique_ptr<TLinkage> makeOffEnds() {
    auto L = MakeDefaultLinkage();
    L->Rods[0]->P2 = {103, 313};
    L->Rods[1]->P1 = {98, 316};
    L->Rods[2]->P1 = {251.5L, 350.5L};
    L->AddConnection("Sw6", {300, 250}, JointKind::Traced, clBlue);
    L->AddConnection("Sw7", {330, 300}, JointKind::Fixed, clRed);
    L->AddRod("R3", {250, 200}, {300, 250}, {"Sw5", "Sw6"}, clBlue).Length = 80;
    L->AddRod("R4", {330, 300}, {250, 300}, {"Sw7", "Sw3"}, clBlue);
    for (const char* name : {"Sw3", "Sw5"}) L->FindConnection(name)->Kind = JointKind::Traced;
    return L;
}

// The stages' arrangements they cannot move: a rocker of two names, a rod 3 of three; and too few rods.
std::unique_ptr<TLinkage> makeOddNames() {
    auto L = MakeDefaultLinkage();
    L->SetRodConnections(2, {"Sw4", "Sw3"});
    L->AddConnection("Sw6", {300, 250}, JointKind::Traced, clBlue);
    L->AddRod("R3", {250, 200}, {300, 250}, {"Sw5", "Sw3", "Sw6"}, clBlue);
    return L;
}

std::unique_ptr<TLinkage> makeFirstRods(size_t Count) {
    auto L = makeOffEnds();
    while (L->Rods.size() > Count) L->RemoveRod(L->Rods.size() - 1);
    return L;
}

const TSample kSamples[] = {
    {"Wiper", MakeDefaultLinkage},
    {"OffEnds", makeOffEnds},
    {"OddNames", makeOddNames},
    {"OneRod", [] { return makeFirstRods(1); }},
    {"TwoRods", [] { return makeFirstRods(2); }},
    {"FourRods", [] { return makeFirstRods(4); }},
    {"CrankRocker", MakeCrankRocker},
    {"ClosingChain", MakeClosingChain},
    {"DeadPoint", MakeDeadPoint},
    {"Rocking", MakeRocking},
    {"Jansen", MakeJansenLeg},
    {"Klann", MakeKlannLeg},
    {"ChebyshevLambda", MakeChebyshevLambda},
    {"Peaucellier", MakePeaucellier},
    {"WattLinkage", MakeWattLinkage},
    {"Hoekens", MakeHoekens},
    {"SixBar", MakeSixBar},
    {"CrankSlider", MakeCrankSlider},
};

/// Every step's outcome, direction, bind, messages, rods' ends and angles and joints' positions and last
/// pixels; then every trace once at the end (they only grow, close or start again).
uint64_t runFingerprint(TLinkage& L, TBindPolicy Policy, int Direction, int Steps) {
    L.BindPolicy = Policy;
    THash h;
    TStepOptions options;
    options.Direction = Direction;
    options.ShowMessage = [&h](const std::string& M) { h.Text(M); };
    for (int i = 0; i < Steps; ++i) {
        const TStepResult r = StepLinkage(L, options);
        h.Int(static_cast<int>(r.Outcome));
        h.Int(r.Direction);
        h.Text(r.BindJoint);
        h.Real(r.BindAngle);
        if (r.Outcome == TStepResult::TOutcome::Reversed) options.Direction = r.Direction;
        for (const auto& rod : L.Rods) h.Point(rod->P1), h.Point(rod->P2), h.Real(rod->Angle);
        for (int j = 0; j < L.Connections.Count(); ++j) {
            const TConnection& c = *L.Connections.Objects(j);
            h.Point(c.Position);
            h.Int(c.LastPixel.X), h.Int(c.LastPixel.Y), h.Int(c.PrevPixel.X), h.Int(c.PrevPixel.Y);
        }
    }
    for (int j = 0; j < L.Connections.Count(); ++j) {
        const TConnection& c = *L.Connections.Objects(j);
        h.Int(c.TraceClosed);
        for (const TPoint& p : c.Trace) h.Int(p.X), h.Int(p.Y);
    }
    return h.Value();
}

/// The model placed at angles across two turns each way from where it stands, each from the last, and
/// differentiated there; then one sweep's range, the curves of every joint's x and speed and every rod's
/// angular velocity, and the report's text.
uint64_t modelFingerprint(TLinkage& L) {
    THash h;
    const TKinematicModel model(L);
    std::vector<TJointMotion> joints(model.PointCount());
    std::vector<TRodMotion> rods(model.RodCount());
    for (const int direction : {+1, -1}) {
        std::vector<TFloatPoint> positions = model.Positions();
        for (int k = 0; k <= 1000; ++k) {
            const extended theta = model.Angle() + direction * DegreesToRadians(0.73L * k);
            h.Int(static_cast<int64_t>(model.Place(theta, positions)));
            model.Differentiate(positions, joints);
            model.RodMotions(theta, positions, joints, rods);
            for (size_t i = 0; i < positions.size(); ++i) {
                h.Point(positions[i]);
                h.Int(joints[i].Known);
                h.Point(joints[i].Velocity);
                h.Point(joints[i].Acceleration);
            }
            for (const TRodMotion& r : rods) {
                h.Int(r.Known);
                h.Real(r.Angle), h.Real(r.AngularVelocity), h.Real(r.AngularAcceleration);
            }
        }
    }
    std::vector<TQuantity> quantities;
    for (uint32_t j = 0; j < model.JointCount(); ++j) {
        quantities.push_back({TQuantityKind::JointX, j});
        quantities.push_back({TQuantityKind::JointSpeed, j});
    }
    for (uint32_t r = 0; r < model.RodCount(); ++r) quantities.push_back({TQuantityKind::RodAngularVelocity, r});
    const TSweepCurves curves = SweepCurves(model, quantities);
    h.Int(curves.Range.Swept), h.Real(curves.Range.From), h.Real(curves.Range.To);
    for (const extended x : curves.X) h.Real(x);
    for (const auto& values : curves.Values)
        for (const auto& v : values) v ? h.Real(*v) : h.Int(-1);
    for (const TReportSection& s : ReportSections(MakeLinkageReport(TReportInput(L)))) {
        h.Text(s.Title);
        for (const TReportEntry& e : s.Entries) {
            h.Text(e.Text);
            for (const std::string& d : e.Details) h.Text(d);
        }
    }
    return h.Value();
}

struct TExpected {
    const char* Sample;
    TMotionType Type;
    uint64_t Motion;  ///< runFingerprint over every policy and both directions, chained
    uint64_t Model;   ///< modelFingerprint, from where the sample stands and after 97 steps forwards
};

// Each sample under its own motion type and under the other (the four-bar stages on a general linkage read
// whatever its first five rods are).
const TExpected kExpected[] = {
    {"Wiper", TMotionType::FourBarStages, 0x5b33d43642c7e99cULL, 0x09577b750cd5b26fULL},
    {"Wiper", TMotionType::General, 0xff20ae439513eff6ULL, 0xb267799a8a97a142ULL},
    {"OffEnds", TMotionType::FourBarStages, 0xf53d4078cb2876b5ULL, 0x0e7cde9d7b3848daULL},
    {"OffEnds", TMotionType::General, 0x05d395c8c40428f2ULL, 0xfa1938672caca8c9ULL},
    {"OddNames", TMotionType::FourBarStages, 0xa8214480959adafbULL, 0xfb246288e5224fa0ULL},
    {"OddNames", TMotionType::General, 0x71580bb2be25d053ULL, 0xef59d94ee8655461ULL},
    {"OneRod", TMotionType::FourBarStages, 0x648824edc3c4adcdULL, 0x10d88f9d190b89b8ULL},
    {"OneRod", TMotionType::General, 0xcab338c533ecfa26ULL, 0x681a386f98ec2624ULL},
    {"TwoRods", TMotionType::FourBarStages, 0xf9d00cc2354d34caULL, 0x351d92247f5ee783ULL},
    {"TwoRods", TMotionType::General, 0xf6624b1f8902b5b9ULL, 0x7e830f55c7d63812ULL},
    {"FourRods", TMotionType::FourBarStages, 0x273e07c99e3f201dULL, 0x3754cd8574a5a2cdULL},
    {"FourRods", TMotionType::General, 0xb8dce82ae8c2ad03ULL, 0x66094def8115b503ULL},
    {"CrankRocker", TMotionType::FourBarStages, 0x2ca227ff9abeb69fULL, 0xd2044d9b745f1386ULL},
    {"CrankRocker", TMotionType::General, 0xab6aebf0f1105d21ULL, 0x25440a58e1d79253ULL},
    {"ClosingChain", TMotionType::FourBarStages, 0xfc9811b7f4d6f740ULL, 0xd6e359415ad49374ULL},
    {"ClosingChain", TMotionType::General, 0xe7ec1dd272b1aeabULL, 0xa4f218f2ab238a48ULL},
    {"DeadPoint", TMotionType::FourBarStages, 0xb39fa95110c45ba7ULL, 0x4e6a857879c70c91ULL},
    {"DeadPoint", TMotionType::General, 0x71c625edf915434cULL, 0xa31d59f794124f53ULL},
    {"Rocking", TMotionType::FourBarStages, 0xf0e2c1eaf16f5ab8ULL, 0xf8a88e8766190c22ULL},
    {"Rocking", TMotionType::General, 0x0c010035bd120440ULL, 0xb3b1f8bec1dd74ecULL},
    {"Jansen", TMotionType::FourBarStages, 0x1bc514964fceee36ULL, 0x037586b4db755051ULL},
    {"Jansen", TMotionType::General, 0xd21494719b40e227ULL, 0x765f017219eee5b1ULL},
    {"Klann", TMotionType::FourBarStages, 0x08833212dd0fd026ULL, 0x9b22f4116ffae475ULL},
    {"Klann", TMotionType::General, 0xcc3a0e2b8ce73773ULL, 0x393f6b6576b68fdbULL},
    {"ChebyshevLambda", TMotionType::FourBarStages, 0xce5640c4663df08dULL, 0xd09a6843e9c28fa9ULL},
    {"ChebyshevLambda", TMotionType::General, 0xec42306c4c5b84d4ULL, 0xf076cdde261dd836ULL},
    {"Peaucellier", TMotionType::FourBarStages, 0x5e80ef92e6080009ULL, 0x25b98ebf3afa6d73ULL},
    {"Peaucellier", TMotionType::General, 0x4937260e2060110cULL, 0xf557f39001dbca03ULL},
    {"WattLinkage", TMotionType::FourBarStages, 0x986a660420130f4bULL, 0x5b173b509da01ebbULL},
    {"WattLinkage", TMotionType::General, 0x7eca692addfc828eULL, 0xa695e3d5da62f530ULL},
    {"Hoekens", TMotionType::FourBarStages, 0x857dbba9c360df85ULL, 0x3e3c6c4fb1817368ULL},
    {"Hoekens", TMotionType::General, 0xb9a747e0b1d6ffccULL, 0xa70cc62bd28cedd2ULL},
    {"SixBar", TMotionType::FourBarStages, 0x85fc8e2e691a4b6cULL, 0x04e26448c17f4865ULL},
    {"SixBar", TMotionType::General, 0x399fc8c65242c2c1ULL, 0x5cf4c7079211d5d7ULL},
    {"CrankSlider", TMotionType::FourBarStages, 0xc48f9e9191182f1cULL, 0x1fb0124124263f1eULL},
    {"CrankSlider", TMotionType::General, 0xea29603b24381145ULL, 0x44c6a7f06fab6e5bULL},
};

uint64_t motionOf(const TSample& S, TMotionType Type) {
    THash h;
    for (const TBindPolicy policy : {TBindPolicy::Stretch, TBindPolicy::Halt, TBindPolicy::Reverse})
        for (const int direction : {+1, -1}) {
            auto L = S.Make();
            L->SetMotionType(Type);
            h.Int(static_cast<int64_t>(runFingerprint(*L, policy, direction, 1500)));
        }
    return h.Value();
}

uint64_t modelOf(const TSample& S, TMotionType Type) {
    THash h;
    auto L = S.Make();
    L->SetMotionType(Type);
    h.Int(static_cast<int64_t>(modelFingerprint(*L)));
    for (int i = 0; i < 97; ++i) StepLinkage(*L, {});
    h.Int(static_cast<int64_t>(modelFingerprint(*L)));
    return h.Value();
}
}  // namespace

TEST(MotionFingerprint, EverySampleBitForBit) {
    const bool print = std::getenv("MORVANE_PRINT_FINGERPRINTS") != nullptr;
    size_t row = 0;
    for (const TSample& s : kSamples)
        for (const TMotionType type : {TMotionType::FourBarStages, TMotionType::General}) {
            SCOPED_TRACE(std::string(s.Name) + (type == TMotionType::General ? " general" : " four-bar stages"));
            const uint64_t motion = motionOf(s, type), model = modelOf(s, type);
            if (print) {
                std::printf("    {\"%s\", TMotionType::%s, 0x%016llxULL, 0x%016llxULL},\n", s.Name,
                            type == TMotionType::General ? "General" : "FourBarStages",
                            static_cast<unsigned long long>(motion), static_cast<unsigned long long>(model));
                continue;
            }
            ASSERT_LT(row, std::size(kExpected));
            const TExpected& e = kExpected[row++];
            ASSERT_EQ(std::string(e.Sample), s.Name);
            ASSERT_EQ(e.Type, type);
            EXPECT_EQ(motion, e.Motion);
            EXPECT_EQ(model, e.Model);
        }
}
