#include "motion/AssemblyCheck.h"

#include <algorithm>
#include <utility>

#include "motion/GeneralMotion.h"

TMobility GrueblerCount(const TLinkage& Linkage) {
    const TConnections& list = Linkage.Connections;
    // (joint, link) pairs: the links each joint is rigid on (link 0 the ground), and those it slides on.
    std::vector<std::pair<int, int64_t>> rigid, slides;
    for (int j = 0; j < list.Count(); ++j)
        if (list.Objects(j)->Kind == JointKind::Fixed) rigid.emplace_back(j, 0);
    int64_t rodLinks = 0;
    std::vector<int> joints;
    for (const auto& rod : Linkage.Rods) {
        joints.clear();
        for (const TShortName& name : rod->Connections) {
            int index;
            if (list.Find(name.view(), index) && std::find(joints.begin(), joints.end(), index) == joints.end())
                joints.push_back(index);
        }
        if (joints.empty()) continue;
        const bool guide = rod->Force->Kind == DriveKind::Guide;
        const size_t rigidEnd = guide ? std::min<size_t>(joints.size(), 2) : joints.size();
        size_t fixed = 0;
        for (size_t k = 0; k < rigidEnd; ++k)
            if (list.Objects(joints[k])->Kind == JointKind::Fixed) ++fixed;
        const int64_t link = fixed >= 2 ? 0 : ++rodLinks;
        for (size_t k = 0; k < joints.size(); ++k) (k < rigidEnd ? rigid : slides).emplace_back(joints[k], link);
    }
    for (auto* pairs : {&rigid, &slides}) {
        std::sort(pairs->begin(), pairs->end());
        pairs->erase(std::unique(pairs->begin(), pairs->end()), pairs->end());
    }
    // Per joint: k links and s slides make k + s - 1 pins (each slide's block is one of the links the
    // pin joins) and s sliders, and bring s blocks.
    std::vector<int64_t> links(static_cast<size_t>(list.Count()), 0), slid(static_cast<size_t>(list.Count()), 0);
    for (const auto& p : rigid) ++links[static_cast<size_t>(p.first)];
    for (const auto& p : slides) ++slid[static_cast<size_t>(p.first)];
    TMobility m;
    m.Links = 1 + rodLinks + static_cast<int64_t>(slides.size());
    for (size_t j = 0; j < links.size(); ++j) {
        const int64_t joined = links[j] + slid[j];
        if (joined > 0) m.Joints += joined - 1 + slid[j];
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
