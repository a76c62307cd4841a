#include "motion/AssemblyCheck.h"

#include <algorithm>
#include <utility>

#include "motion/GeneralMotion.h"
#include "motion/MotionPlan.h"

TRodJoints RodJointsOf(const TLinkage& Linkage) {
    TRodJoints out;
    const TConnections& list = Linkage.Connections;
    const size_t n = static_cast<size_t>(list.Count());
    out.Fixed.resize(n);
    for (size_t j = 0; j < n; ++j) out.Fixed[j] = list.Objects(static_cast<int>(j))->Kind == JointKind::Fixed;
    const std::vector<TJointIndex> resolved = ResolveRodNames(Linkage);
    out.Joints.reserve(resolved.size());
    const bool general = Linkage.MotionType == TMotionType::General;
    // seen[j] is 1 + the last rod that took joint j.
    std::vector<uint32_t> seen(n, 0);
    out.Rods.resize(Linkage.Rods.size());
    size_t name = 0;
    for (size_t r = 0; r < Linkage.Rods.size(); ++r) {
        const TRod& rod = *Linkage.Rods[r];
        const bool guide = general && rod.Force->Kind == DriveKind::Guide;
        const auto mark = static_cast<uint32_t>(r + 1);
        TRodJoints::TRange& range = out.Rods[r];
        range.Begin = static_cast<uint32_t>(out.Joints.size());
        range.Slide = UINT32_MAX;
        // A guide is rigid between its first two resolved names, as the motion's plan has it.
        size_t entries = 0;
        for (size_t k = 0; k < rod.Connections.size(); ++k, ++name) {
            const TJointIndex j = resolved[name];
            if (j == kNoJoint) continue;
            if (guide && entries++ == 2) range.Slide = static_cast<uint32_t>(out.Joints.size());
            if (seen[j] == mark) continue;
            seen[j] = mark;
            out.Joints.push_back(j);
        }
        range.End = static_cast<uint32_t>(out.Joints.size());
        if (range.Slide == UINT32_MAX) range.Slide = range.End;
    }
    return out;
}

namespace {

/// The rigid bodies of a count: body 0 is the ground, body 1 + r rod r; merged by union-find, the ground
/// staying the root of whatever joins it.
class TBodies {
public:
    explicit TBodies(const TRodJoints& R) : R_(R) {
        const size_t bodies = R.Rods.size() + 1, n = R.Fixed.size();
        Parent_.resize(bodies);
        for (size_t b = 0; b < bodies; ++b) Parent_[b] = static_cast<uint32_t>(b);
        Next_ = Parent_;
        Size_.assign(bodies, 0);
        for (size_t r = 0; r < R.Rods.size(); ++r) Size_[r + 1] = R.Rods[r].Slide - R.Rods[r].Begin;
        OnGround_ = R.Fixed;
        for (const uint8_t f : R.Fixed) Size_[0] += f;
        Stamp_.assign(bodies, 0);
        Witness_.resize(bodies);
        // The bodies at each joint: the ground at a fixed one, every rod rigid on it.
        AtBegin_.assign(n + 1, 0);
        for (size_t j = 0; j < n; ++j) AtBegin_[j + 1] = R.Fixed[j];
        for (const auto& rod : R.Rods)
            for (uint32_t k = rod.Begin; k < rod.Slide; ++k) ++AtBegin_[R.Joints[k] + 1];
        for (size_t j = 0; j < n; ++j) AtBegin_[j + 1] += AtBegin_[j];
        At_.resize(AtBegin_[n]);
        std::vector<uint32_t> fill(AtBegin_.begin(), AtBegin_.end() - 1);
        for (size_t j = 0; j < n; ++j)
            if (R.Fixed[j]) At_[fill[j]++] = 0;
        for (size_t r = 0; r < R.Rods.size(); ++r)
            for (uint32_t k = R.Rods[r].Begin; k < R.Rods[r].Slide; ++k)
                At_[fill[R.Joints[k]]++] = static_cast<uint32_t>(r + 1);
    }

    uint32_t root(uint32_t B) {
        while (Parent_[B] != B) B = Parent_[B] = Parent_[Parent_[B]];
        return B;
    }

    /// Merges bodies until no two share two joints.
    void merge() {
        std::vector<uint32_t> look, next;
        // A rod on fewer than two joints shares two with nothing.
        for (uint32_t b = 1; b < Parent_.size(); ++b)
            if (R_.Rods[b - 1].Slide - R_.Rods[b - 1].Begin >= 2) look.push_back(b);
        while (!look.empty()) {
            next.clear();
            // A body merged since it was listed is looked at in the next round, as its root.
            for (const uint32_t b : look)
                if (root(b) == b && lookAt(b)) next.push_back(b);
            Merged_ = Merged_ || !next.empty();
            look.clear();
            for (const uint32_t b : next) look.push_back(root(b));
            std::sort(look.begin(), look.end());
            look.erase(std::unique(look.begin(), look.end()), look.end());
        }
    }

    /// The distinct bodies at joint J.
    size_t bodiesAt(TJointIndex J) {
        if (!Merged_) return AtBegin_[J + 1] - AtBegin_[J];
        ++Look_;
        size_t count = 0;
        for (uint32_t i = AtBegin_[J]; i < AtBegin_[J + 1]; ++i) {
            const uint32_t b = root(At_[i]);
            if (Stamp_[b] != Look_) {
                Stamp_[b] = Look_;
                ++count;
            }
        }
        return count;
    }

private:
    /// Looks at body B (a root) and merges with it every body that shares two of its joints; true when it
    /// merged one.
    bool lookAt(uint32_t B) {
        ++Look_;
        // B's joints, each once: a rod's are (RodJointsOf saw to it); a body of several rods, or the ground
        // with every fixed joint, gathers them.
        const TJointIndex* begin;
        const TJointIndex* end;
        if (B > 0 && Next_[B] == B) {
            const TRodJoints::TRange& rod = R_.Rods[B - 1];
            begin = R_.Joints.data() + rod.Begin;
            end = R_.Joints.data() + rod.Slide;
        } else {
            JointStamp_.resize(R_.Fixed.size(), 0);
            Joints_.clear();
            const auto take = [this](TJointIndex J) {
                if (JointStamp_[J] != Look_) {
                    JointStamp_[J] = Look_;
                    Joints_.push_back(J);
                }
            };
            if (B == 0)
                for (size_t j = 0; j < R_.Fixed.size(); ++j)
                    if (R_.Fixed[j]) take(static_cast<TJointIndex>(j));
            uint32_t m = B;
            do {
                if (m > 0) {
                    const TRodJoints::TRange& rod = R_.Rods[m - 1];
                    for (uint32_t k = rod.Begin; k < rod.Slide; ++k) take(R_.Joints[k]);
                }
                m = Next_[m];
            } while (m != B);
            begin = Joints_.data();
            end = begin + Joints_.size();
        }
        // Every other body at them, with the joint it was first met at: met again at another, it shares two.
        // The joint on the most bodies (a hub of many rods) is left to the end: whether a body met at the
        // others is at it too is asked of that body, unless that costs more than the hub's own list.
        const TJointIndex* hub = nullptr;
        for (const TJointIndex* j = begin; j != end; ++j)
            if (!hub || degree(*j) > degree(*hub)) hub = j;
        bool merged = false;
        uint32_t self = B;
        Met_.clear();
        const auto meet = [&](TJointIndex J) {
            for (uint32_t i = AtBegin_[J]; i < AtBegin_[J + 1]; ++i) {
                const uint32_t c = root(At_[i]);
                if (c == self) continue;
                if (Stamp_[c] != Look_) {
                    Stamp_[c] = Look_;
                    Witness_[c] = J;
                    Met_.push_back(c);
                } else if (Witness_[c] != J) {
                    self = unite(self, c);
                    merged = true;
                }
            }
        };
        for (const TJointIndex* j = begin; j != end; ++j)
            if (j != hub) meet(*j);
        if (!hub) return merged;
        size_t cost = 0;
        for (const uint32_t c : Met_)
            if (root(c) != self) cost += c == 0 ? 1 : Size_[c];
        if (cost >= degree(*hub)) {
            meet(*hub);
        } else {
            for (const uint32_t c : Met_)
                if (root(c) != self && holds(c, *hub)) {
                    self = unite(self, c);
                    merged = true;
                }
        }
        return merged;
    }

    size_t degree(TJointIndex J) const { return AtBegin_[J + 1] - AtBegin_[J]; }

    /// Whether body C (a root) is at joint J.
    bool holds(uint32_t C, TJointIndex J) const {
        if (C == 0) return OnGround_[J] != 0;
        uint32_t m = C;
        do {
            const TRodJoints::TRange& rod = R_.Rods[m - 1];
            if (std::find(R_.Joints.begin() + rod.Begin, R_.Joints.begin() + rod.Slide, J) !=
                R_.Joints.begin() + rod.Slide)
                return true;
            m = Next_[m];
        } while (m != C);
        return false;
    }

    /// Merges two roots; returns the root of the two.
    uint32_t unite(uint32_t A, uint32_t B) {
        if (B == 0 || (A != 0 && Size_[A] < Size_[B])) std::swap(A, B);
        if (A == 0) {
            // The joints of a body that joins the ground are on the ground.
            uint32_t m = B;
            do {
                const TRodJoints::TRange& rod = R_.Rods[m - 1];
                for (uint32_t k = rod.Begin; k < rod.Slide; ++k) OnGround_[R_.Joints[k]] = 1;
                m = Next_[m];
            } while (m != B);
        }
        Parent_[B] = A;
        Size_[A] += Size_[B];
        std::swap(Next_[A], Next_[B]);  // joins the two rings of members
        return A;
    }

    const TRodJoints& R_;
    std::vector<uint32_t> Parent_, Next_;
    std::vector<uint32_t> Size_;  ///< per root: its rods' joints (the ground's: its fixed joints and its rods')
    std::vector<uint32_t> AtBegin_, At_;
    std::vector<uint64_t> Stamp_, JointStamp_;
    std::vector<TJointIndex> Witness_, Joints_;
    std::vector<uint32_t> Met_;      ///< the bodies a look met, in the order met
    std::vector<uint8_t> OnGround_;  ///< per joint: on the ground
    uint64_t Look_ = 0;
    bool Merged_ = false;  ///< whether merge() merged any bodies
};

}  // namespace

TMobility GrueblerCount(const TRodJoints& Rods) {
    TBodies bodies(Rods);
    bodies.merge();
    // Links: the ground, every other body of rods that name a joint, a block for every slide.
    const size_t n = Rods.Fixed.size();
    std::vector<int64_t> slides(n, 0);
    std::vector<uint8_t> counted(Rods.Rods.size() + 1, 0);
    TMobility m;
    m.Links = 1;
    for (size_t r = 0; r < Rods.Rods.size(); ++r) {
        const TRodJoints::TRange& rod = Rods.Rods[r];
        for (uint32_t k = rod.Slide; k < rod.End; ++k) ++slides[Rods.Joints[k]];
        m.Links += rod.End - rod.Slide;
        if (rod.Begin == rod.End) continue;
        const uint32_t b = bodies.root(static_cast<uint32_t>(r + 1));
        if (b != 0 && !counted[b]) {
            counted[b] = 1;
            ++m.Links;
        }
    }
    // Per joint: k bodies and s slides make k + s - 1 pins (each slide's block is one of the links the pin
    // joins) and s sliders.
    for (size_t j = 0; j < n; ++j) {
        const int64_t joined = static_cast<int64_t>(bodies.bodiesAt(static_cast<TJointIndex>(j))) + slides[j];
        if (joined > 0) m.Joints += joined - 1 + slides[j];
    }
    m.Freedom = 3 * (m.Links - 1) - 2 * m.Joints;
    return m;
}

TMobility GrueblerCount(const TLinkage& Linkage) { return GrueblerCount(RodJointsOf(Linkage)); }

bool TAssemblyCheck::IsNeverPlaced(const TConnection* C) const {
    return std::binary_search(Sorted.begin(), Sorted.end(), C);
}

std::string TAssemblyCheck::FreedomText() const {
    // Links beside the ground that cannot move: a structure, or one with rods to spare.
    if (Mobility.Links > 1 && Mobility.Freedom == 0) return "0 degrees of freedom: a structure, it cannot move";
    if (Mobility.Links > 1 && Mobility.Freedom < 0)
        return std::to_string(Mobility.Freedom) + " degrees of freedom: over-constrained by " +
               std::to_string(-Mobility.Freedom);
    return std::to_string(Mobility.Freedom) + (Mobility.Freedom == 1 ? " degree" : " degrees") + " of freedom (" +
           std::to_string(Mobility.Links) + (Mobility.Links == 1 ? " link, " : " links, ") +
           std::to_string(Mobility.Joints) + (Mobility.Joints == 1 ? " pin or slider)" : " pins and sliders)");
}

std::string TAssemblyCheck::AssemblyText() const {
    if (FourBarStages) {
        // The stages move rods 0 to 4 at most; a linkage with fewer is named by the rods it has.
        const std::string rods = StageRods == 1   ? "rod 0"
                                 : StageRods == 0 ? "rods 0 to 4"
                                                  : "rods 0 to " + std::to_string(StageRods - 1);
        return "The four-bar stages place the joints of " + rods + " by their own rules";
    }
    if (NeverPlaced.empty()) return "Every moving joint is placed by the motion";
    std::vector<std::string> names;
    for (size_t i = 0; i < NeverPlaced.size() && i < kNeverPlacedNamed; ++i) names.push_back(NeverPlaced[i]->Name);
    const std::string text = NeverPlacedText(names, NeverPlaced.size());
    return HasCrank ? text : "No rod is a crank. " + text;
}

std::string TAssemblyCheck::StatusLine() const { return FreedomText() + ". " + AssemblyText(); }

std::string TAssemblyCheck::RunNotice() const {
    if (RunRefused()) return kNoCrankText;
    if (FourBarStages || NeverPlaced.empty()) return {};
    std::vector<std::string> names;
    for (size_t i = 0; i < NeverPlaced.size() && i < kNeverPlacedNamed; ++i) names.push_back(NeverPlaced[i]->Name);
    return NeverPlacedText(names, NeverPlaced.size());
}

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
    check.StageRods = std::min<size_t>(Linkage.Rods.size(), 5);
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
