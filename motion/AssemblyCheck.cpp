#include "motion/AssemblyCheck.h"

#include <algorithm>
#include <utility>

#include "motion/GeneralMotion.h"
#include "motion/MotionPlan.h"

TMobility GrueblerCount(const TLinkage& Linkage) {
    const TConnections& list = Linkage.Connections;
    const size_t n = static_cast<size_t>(list.Count());
    // Per joint: whether it is on the ground, on how many other links it is rigid, along how many guides it
    // slides. Links other than the ground are rods, each counted once for each joint, so only the ground
    // can be met twice.
    std::vector<uint8_t> fixed(n, 0);
    std::vector<int64_t> links(n, 0), slides(n, 0);
    for (size_t j = 0; j < n; ++j) fixed[j] = list.Objects(static_cast<int>(j))->Kind == JointKind::Fixed;
    std::vector<uint8_t> ground = fixed;
    const std::vector<TJointIndex> resolved = ResolveRodNames(Linkage);
    int64_t rodLinks = 0, blocks = 0;
    std::vector<TJointIndex> joints;
    size_t name = 0;
    for (const auto& rod : Linkage.Rods) {
        joints.clear();
        for (size_t k = 0; k < rod->Connections.size(); ++k, ++name) {
            const TJointIndex j = resolved[name];
            if (j != kNoJoint && std::find(joints.begin(), joints.end(), j) == joints.end()) joints.push_back(j);
        }
        if (joints.empty()) continue;
        const bool guide = rod->Force->Kind == DriveKind::Guide;
        const size_t rigidEnd = guide ? std::min<size_t>(joints.size(), 2) : joints.size();
        size_t pivots = 0;
        for (size_t k = 0; k < rigidEnd; ++k) pivots += fixed[joints[k]];
        const bool frame = pivots >= 2;
        if (!frame) ++rodLinks;
        for (size_t k = 0; k < joints.size(); ++k) {
            if (k >= rigidEnd) {
                ++slides[joints[k]];
                ++blocks;
            } else if (frame) {
                ground[joints[k]] = 1;
            } else {
                ++links[joints[k]];
            }
        }
    }
    // Per joint: k links and s slides make k + s - 1 pins (each slide's block is one of the links the pin
    // joins) and s sliders.
    TMobility m;
    m.Links = 1 + rodLinks + blocks;
    for (size_t j = 0; j < n; ++j) {
        const int64_t joined = ground[j] + links[j] + slides[j];
        if (joined > 0) m.Joints += joined - 1 + slides[j];
    }
    m.Freedom = 3 * (m.Links - 1) - 2 * m.Joints;
    return m;
}

bool TAssemblyCheck::IsNeverPlaced(const TConnection* C) const {
    return std::binary_search(Sorted.begin(), Sorted.end(), C);
}

std::string TAssemblyCheck::FreedomText() const {
    return std::to_string(Mobility.Freedom) + (Mobility.Freedom == 1 ? " degree" : " degrees") + " of freedom (" +
           std::to_string(Mobility.Links) + (Mobility.Links == 1 ? " link, " : " links, ") +
           std::to_string(Mobility.Joints) + (Mobility.Joints == 1 ? " pin or slider)" : " pins and sliders)");
}

std::string TAssemblyCheck::AssemblyText() const {
    if (FourBarStages) return "The four-bar stages place the joints of rods 0 to 4 by their own rules";
    if (NeverPlaced.empty()) return "Every moving joint is placed by the motion";
    std::vector<std::string> names;
    for (size_t i = 0; i < NeverPlaced.size() && i < kNeverPlacedNamed; ++i) names.push_back(NeverPlaced[i]->Name);
    const std::string text = NeverPlacedText(names, NeverPlaced.size());
    return HasCrank ? text : "No rod is a crank. " + text;
}

std::string TAssemblyCheck::StatusLine() const { return FreedomText() + ". " + AssemblyText(); }

std::string NeverPlacedText(const std::vector<std::string>& Names, size_t Count) {
    Count = std::max(Count, Names.size());
    if (Count == 0) return {};
    const char* why = "needs two rods to placed joints, or a rod to a placed joint and a guide";
    if (Count == 1) return Names[0] + " is never placed: it " + why;
    // All of them up to kNeverPlacedNamed, else one fewer and the count of the rest.
    const size_t named = Count > kNeverPlacedNamed ? kNeverPlacedNamed - 1 : Count - 1;
    std::string list;
    for (size_t i = 0; i < named; ++i) list += (i > 0 ? ", " : "") + Names[i];
    const std::string last = Count > kNeverPlacedNamed ? std::to_string(Count - named) + " more" : Names[named];
    return list + " and " + last + " are never placed: each " + why;
}

TAssemblyCheck CheckAssembly(TLinkage& Linkage) {
    TAssemblyCheck check;
    check.Mobility = GrueblerCount(Linkage);
    check.HasCrank = HasCrank(Linkage);
    check.FourBarStages = Linkage.MotionType == TMotionType::FourBarStages;
    if (!check.FourBarStages) {
        const TMotionPlan& plan = GeneralPlan(Linkage);
        std::vector<uint8_t> placed(plan.JointCount, 0);
        for (const TPlacement& p : plan.Placements) placed[PlacedJoint(p)] = 1;
        for (size_t j = 0; j < placed.size(); ++j) {
            const TConnection* c = Linkage.Connections.Objects(static_cast<int>(j));
            if (!placed[j] && c->Kind != JointKind::Fixed) check.NeverPlaced.push_back(c);
        }
        check.Sorted = check.NeverPlaced;
        std::sort(check.Sorted.begin(), check.Sorted.end());
    }
    check.ShapeVersion = Linkage.ShapeVersion();
    return check;
}
