#include "motion/MotionPlan.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "linkage/model/Linkage.h"

namespace {
/// A name of at most three bytes as 32 bits that order as the joint list orders names: the case-folded
/// bytes from the highest byte down, zero-filled, then the length (a name before any longer one that
/// starts with it).
uint32_t nameKey(std::string_view Name) {
    uint32_t key = static_cast<uint32_t>(Name.size());
    for (size_t i = 0; i < Name.size(); ++i)
        key |= uint32_t{FoldCase(static_cast<unsigned char>(Name[i]))} << (24 - 8 * i);
    return key;
}

}  // namespace

// The names' keys are sorted by radix and merged with the joint list, which is in key order already (names
// longer than three bytes can match no rod's and are passed over).
std::vector<TJointIndex> ResolveRodNames(const TLinkage& Linkage) {
    struct TQuery {
        uint32_t Key;
        uint32_t Name;  ///< the name's place in the rods' names, rod after rod
    };
    std::vector<TQuery> queries;
    for (const auto& rod : Linkage.Rods)
        for (const TShortName& name : rod->Connections)
            queries.push_back({nameKey(name.view()), static_cast<uint32_t>(queries.size())});
    // Least significant byte first; a byte that all keys share needs no pass.
    std::vector<TQuery> sorted(queries.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t count[257] = {};
        for (const TQuery& q : queries) ++count[((q.Key >> shift) & 0xFF) + 1];
        if (std::find(count, count + 257, queries.size()) != count + 257) continue;
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (const TQuery& q : queries) sorted[count[(q.Key >> shift) & 0xFF]++] = q;
        queries.swap(sorted);
    }
    std::vector<TJointIndex> joints(queries.size(), kNoJoint);
    // The joints of short names, in list order, have ascending keys: one walk beside the sorted queries.
    const TConnections& list = Linkage.Connections;
    const int count = list.Count();
    int j = 0;
    for (const TQuery& q : queries) {
        while (j < count && (list.Strings(j).size() > 3 || nameKey(list.Strings(j)) < q.Key)) ++j;
        if (j < count && nameKey(list.Strings(j)) == q.Key) joints[q.Name] = static_cast<TJointIndex>(j);
    }
    return joints;
}

namespace {

/// A rod as the planner sees it: the joints its names resolve to (its entries), each at its signed
/// offset along the line from the first to the last of them. A guide is rigid between its first two
/// joints only; its further joints slide along its line.
struct TRodShape {
    size_t Begin = 0;  ///< range in the entries array
    size_t End = 0;
    size_t RigidEnd = 0;  ///< entries [Begin, RigidEnd) are at fixed offsets
    bool Guide = false;
    bool Crank = false;
};
struct TEntry {
    TJointIndex Joint = 0;
    extended Offset = 0;
};
/// One appearance of a joint on a rod.
struct TUse {
    uint32_t Rod = 0;
    uint32_t Entry = 0;  ///< index into the entries array
};

/// Works out a linkage's plan. The cranks come first, each carrying the joints of its rod; then every
/// other moving joint is placed, in list order and again whenever a rod it is on gets its first or
/// second placed joint, by the first way that fits: rigid on a rod, on a guide (RRP), by two circles
/// (RRR).
class TPlanner {
public:
    explicit TPlanner(const TLinkage& Linkage) : L_(Linkage), N_(static_cast<size_t>(Linkage.Connections.Count())) {}

    TMotionPlan Run() {
        Plan_.ShapeVersion = L_.ShapeVersion();
        Plan_.JointCount = N_;
        Plan_.RodCount = L_.Rods.size();
        resolveRods();
        indexUses();
        IsPlaced_.assign(N_, 0);
        Known_.assign(Shapes_.size(), {});
        for (size_t j = 0; j < N_; ++j)
            if (L_.Connections.Objects(static_cast<int>(j))->Kind == JointKind::Fixed) markPlaced(j);
        placeCranks();
        placeTheRest();
        return std::move(Plan_);
    }

private:
    const TFloatPoint& position(TJointIndex J) const { return L_.Connections.Objects(static_cast<int>(J))->Position; }
    bool placed(TJointIndex J) const { return IsPlaced_[J] != 0; }
    bool rigid(const TUse& U) const { return U.Entry < Shapes_[U.Rod].RigidEnd; }
    TJointIndex jointOf(size_t Entry) const { return Entries_[Entry].Joint; }
    extended offsetOf(size_t Entry) const { return Entries_[Entry].Offset; }

    void resolveRods() {
        const std::vector<TJointIndex> resolved = ResolveRodNames(L_);
        Shapes_.resize(L_.Rods.size());
        size_t name = 0;
        for (size_t r = 0; r < L_.Rods.size(); ++r) {
            const TRod& rod = *L_.Rods[r];
            const TJointIndex* names = resolved.data() + name;
            name += rod.Connections.size();
            TRodShape& s = Shapes_[r];
            s.Begin = Entries_.size();
            for (size_t i = 0; i < rod.Connections.size(); ++i)
                if (names[i] != kNoJoint) Entries_.push_back({names[i], 0});
            s.End = Entries_.size();
            s.Guide = rod.Force->Kind == DriveKind::Guide;
            s.Crank = rod.Force->Kind == DriveKind::Crank;
            s.RigidEnd = s.Guide ? std::min(s.End, s.Begin + 2) : s.End;
            if (s.End - s.Begin < 2)
                s.RigidEnd = s.Begin;
            else
                measureOffsets(s);
            noteEnds(r, rod.Connections.size(), names, s.Guide);
        }
    }

    // Each joint's offset along the line from the rod's first joint to its last (a guide's: its second).
    void measureOffsets(const TRodShape& S) {
        const TFloatPoint first = position(jointOf(S.Begin));
        const TFloatPoint last = position(jointOf(S.Guide ? S.Begin + 1 : S.End - 1));
        const extended length = PointDistance(first, last);
        // Coinciding ends point down the screen, as SegmentAngle has it.
        const extended ux = length > 0 ? (last.X - first.X) / length : 0;
        const extended uy = length > 0 ? (last.Y - first.Y) / length : 1;
        for (size_t e = S.Begin; e < S.End; ++e) {
            const TFloatPoint p = position(jointOf(e));
            Entries_[e].Offset = (p.X - first.X) * ux + (p.Y - first.Y) * uy;
        }
    }

    // The rod's drawn ends follow the joints its first and last names (a guide's: its second) resolve to.
    void noteEnds(size_t R, size_t Count, const TJointIndex* Names, bool Guide) {
        if (Count == 0) return;
        TRodEnds ends;
        ends.Rod = static_cast<uint32_t>(R);
        ends.First = Names[0];
        ends.Last = Names[Guide && Count > 1 ? 1 : Count - 1];
        if (ends.First != kNoJoint || ends.Last != kNoJoint) Plan_.Ends.push_back(ends);
    }

    // Every joint's appearances on rods, in Rods order (compressed rows).
    void indexUses() {
        UseBegin_.assign(N_ + 1, 0);
        for (const TEntry& e : Entries_) ++UseBegin_[e.Joint + 1];
        for (size_t j = 0; j < N_; ++j) UseBegin_[j + 1] += UseBegin_[j];
        Uses_.resize(Entries_.size());
        std::vector<size_t> fill(UseBegin_.begin(), UseBegin_.end() - 1);
        for (size_t r = 0; r < Shapes_.size(); ++r)
            for (size_t e = Shapes_[r].Begin; e < Shapes_[r].End; ++e)
                Uses_[fill[Entries_[e].Joint]++] = {static_cast<uint32_t>(r), static_cast<uint32_t>(e)};
    }

    // J's position is known from now on: each rod it is rigid on notes J among its first two placed joints.
    void markPlaced(TJointIndex J) {
        IsPlaced_[J] = 1;
        for (size_t u = UseBegin_[J]; u < UseBegin_[J + 1]; ++u) {
            const TUse& use = Uses_[u];
            if (!rigid(use)) continue;
            TKnown& known = Known_[use.Rod];
            if (known.Count < 2) known.Entries[known.Count++] = use.Entry;
        }
    }

    // After J was placed: the joints of every rod that J gave its first or second placed joint may now be
    // placed from it, so they go (back) into the queue.
    void queueRodsOf(TJointIndex J) {
        for (size_t u = UseBegin_[J]; u < UseBegin_[J + 1]; ++u) {
            const TUse& use = Uses_[u];
            if (!rigid(use)) continue;
            const TKnown& known = Known_[use.Rod];
            if (known.Entries[0] != use.Entry && (known.Count < 2 || known.Entries[1] != use.Entry)) continue;
            const TRodShape& s = Shapes_[use.Rod];
            for (size_t e = s.Begin; e < s.End; ++e)
                if (!placed(jointOf(e))) Queue_.push_back(jointOf(e));
        }
    }

    void add(const TPlacement& P) {
        Plan_.Placements.push_back(P);
        markPlaced(PlacedJoint(P));
    }

    // Cranks turn about a placed first joint: a fixed one, or one an earlier crank carries.
    void placeCranks() {
        std::vector<bool> turning(Shapes_.size(), false);
        for (bool progress = true; progress;) {
            progress = false;
            for (size_t r = 0; r < Shapes_.size(); ++r) {
                const TRodShape& s = Shapes_[r];
                if (!s.Crank || turning[r] || s.RigidEnd - s.Begin < 2 || !placed(jointOf(s.Begin))) continue;
                turning[r] = true;
                progress = true;
                addCrank(r, s);
            }
        }
    }

    void addCrank(size_t R, const TRodShape& S) {
        TCrankDrive crank;
        crank.Rod = static_cast<uint32_t>(R);
        crank.Pivot = jointOf(S.Begin);
        crank.StepDegrees = L_.Rods[R]->Force->StepDegrees;
        const int32_t firstStep = Plan_.Cranks.empty() ? crank.StepDegrees : Plan_.Cranks.front().StepDegrees;
        crank.Rate = firstStep != 0 ? static_cast<extended>(crank.StepDegrees) / firstStep : 0;
        Plan_.Cranks.push_back(crank);
        const auto index = static_cast<uint32_t>(Plan_.Cranks.size() - 1);
        for (size_t e = S.Begin + 1; e < S.End; ++e)
            if (!placed(jointOf(e))) add(TCrankPoint{jointOf(e), index, offsetOf(e) - offsetOf(S.Begin)});
    }

    // The entry of the rod's first placed joint, or SIZE_MAX.
    size_t firstPlaced(uint32_t Rod) const { return Known_[Rod].Count > 0 ? Known_[Rod].Entries[0] : SIZE_MAX; }

    // (a) on a rod whose first two placed joints lie at different offsets, measured from the one named
    // first on the rod, towards the other.
    bool placeRigid(TJointIndex X) {
        for (size_t u = UseBegin_[X]; u < UseBegin_[X + 1]; ++u) {
            const TUse& use = Uses_[u];
            const TKnown& known = Known_[use.Rod];
            if (!rigid(use) || known.Count < 2) continue;
            const size_t a = std::min(known.Entries[0], known.Entries[1]);
            const size_t b = std::max(known.Entries[0], known.Entries[1]);
            const extended span = offsetOf(b) - offsetOf(a);
            if (span == 0) continue;
            add(TRigidPoint{X, jointOf(a), jointOf(b), (offsetOf(use.Entry) - offsetOf(a)) * (span > 0 ? 1 : -1)});
            return true;
        }
        return false;
    }

    // (b) sliding on a guide whose line is placed, held by another rod to a placed joint.
    bool placeOnGuide(TJointIndex X) {
        for (size_t u = UseBegin_[X]; u < UseBegin_[X + 1]; ++u) {
            const TUse& use = Uses_[u];
            const TRodShape& g = Shapes_[use.Rod];
            if (!g.Guide || rigid(use) || g.RigidEnd - g.Begin < 2) continue;
            const TJointIndex g1 = jointOf(g.Begin), g2 = jointOf(g.Begin + 1);
            if (g1 == X || g2 == X || !placed(g1) || !placed(g2)) continue;
            for (size_t v = UseBegin_[X]; v < UseBegin_[X + 1]; ++v) {
                const TUse& other = Uses_[v];
                if (other.Rod == use.Rod || !rigid(other)) continue;
                const size_t a = firstPlaced(other.Rod);
                if (a == SIZE_MAX) continue;
                add(TRRPDyad{X, g1, g2, jointOf(a), std::fabs(offsetOf(other.Entry) - offsetOf(a))});
                return true;
            }
        }
        return false;
    }

    // (c) held by two different rods to two different placed joints.
    bool placeByCircles(TJointIndex X) {
        for (size_t u = UseBegin_[X]; u < UseBegin_[X + 1]; ++u) {
            const TUse& first = Uses_[u];
            if (!rigid(first)) continue;
            const size_t a = firstPlaced(first.Rod);
            if (a == SIZE_MAX) continue;
            for (size_t v = u + 1; v < UseBegin_[X + 1]; ++v) {
                const TUse& second = Uses_[v];
                if (second.Rod == first.Rod || !rigid(second)) continue;
                const size_t b = firstPlaced(second.Rod);
                if (b == SIZE_MAX || jointOf(b) == jointOf(a)) continue;
                add(TRRRDyad{X, jointOf(a), jointOf(b), std::fabs(offsetOf(first.Entry) - offsetOf(a)),
                             std::fabs(offsetOf(second.Entry) - offsetOf(b))});
                return true;
            }
        }
        return false;
    }

    // Every moving joint, in list order, then each again whenever a rod it is on gets its first or
    // second placed joint: each rod queues its joints at most twice.
    void placeTheRest() {
        for (size_t j = 0; j < N_; ++j)
            if (!placed(j)) Queue_.push_back(static_cast<TJointIndex>(j));
        while (QueueHead_ < Queue_.size()) {
            const TJointIndex x = Queue_[QueueHead_++];
            if (placed(x)) continue;
            if (placeRigid(x) || placeOnGuide(x) || placeByCircles(x)) queueRodsOf(x);
        }
    }

    const TLinkage& L_;
    const size_t N_;
    TMotionPlan Plan_;
    std::vector<TRodShape> Shapes_;
    std::vector<TEntry> Entries_;
    std::vector<size_t> UseBegin_;
    std::vector<TUse> Uses_;
    std::vector<uint8_t> IsPlaced_;
    /// Per rod: the entries of its first two placed joints on its rigid part.
    struct TKnown {
        uint8_t Count = 0;
        uint32_t Entries[2] = {};
    };
    std::vector<TKnown> Known_;
    std::vector<TJointIndex> Queue_;  ///< taken from the front, at QueueHead_
    size_t QueueHead_ = 0;
};

extended squared(extended V) { return V * V; }

/// The half chord of a crossing whose squared half chord works out as H2, for circles whose radii add up
/// to Size (for a line, of the circle's radius) about centres whose coordinates reach Far: false when
/// they do not meet, 0 for a touch. Far is asked for only near a touch, which is rare.
template <class TFar>
bool halfChord(extended H2, extended Size, TFar Far, extended& H) {
    // The slack comes up to this only with Far some 3e11 times Size, which is no linkage's.
    if (H2 > 1e-6L * Size * Size) {
        H = std::sqrt(H2);
        return true;
    }
    const extended slack = kTouchTolerance * Size * (Size + Far());
    if (!(H2 >= -slack)) return false;
    H = H2 > slack ? std::sqrt(H2) : 0;
    return true;
}

extended farthest(const TFloatPoint& P) { return std::max(std::fabs(P.X), std::fabs(P.Y)); }

/// The crossings of the circles about A (radius Ra) and B (radius Rb), in IntersectCircles' order
/// (seen from A, towards B turned anticlockwise on the screen first), without its trigonometry.
/// Circles that touch, within the slack, meet at the touching point (P == Q); concentric ones never.
bool crossCircles(const TFloatPoint& A, extended Ra, const TFloatPoint& B, extended Rb, TFloatPoint& P, TFloatPoint& Q,
                  bool Touch) {
    const extended dx = B.X - A.X, dy = B.Y - A.Y;
    const extended d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0)) return false;
    const extended m = (d * d - Rb * Rb + Ra * Ra) / (2 * d);
    extended h = 0;
    if (!Touch && !halfChord(
                      Ra * Ra - m * m, Ra + Rb, [&] { return std::max(farthest(A), farthest(B)); }, h))
        return false;
    const extended ex = dx / d, ey = dy / d;
    const extended cx = A.X + m * ex, cy = A.Y + m * ey;
    P = {cx + h * ey, cy - h * ex};
    Q = {cx - h * ey, cy + h * ex};
    return true;
}

/// The crossings of the line through G1 and G2 with the circle about C (radius R), the first one
/// nearer G1's side along the line. A line that touches the circle, within the slack, meets it at
/// the foot of the perpendicular from C (P == Q); G1 on G2 gives no line.
bool crossLine(const TFloatPoint& G1, const TFloatPoint& G2, const TFloatPoint& C, extended R, TFloatPoint& P,
               TFloatPoint& Q, bool Touch) {
    const extended dx = G2.X - G1.X, dy = G2.Y - G1.Y;
    const extended length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) return false;
    const extended ux = dx / length, uy = dy / length;
    const extended t = (C.X - G1.X) * ux + (C.Y - G1.Y) * uy;
    const extended fx = G1.X + t * ux, fy = G1.Y + t * uy;
    const extended h2 = R * R - (squared(C.X - fx) + squared(C.Y - fy));
    extended h = 0;
    if (!Touch && !halfChord(
                      h2, R,
                      [&] {
                          return std::max({farthest(G1), farthest(G2), farthest(C)});
                      },
                      h))
        return false;
    P = {fx - h * ux, fy - h * uy};
    Q = {fx + h * ux, fy + h * uy};
    return true;
}

/// Of two candidates, the one nearer Old; a tie takes the first.
TFloatPoint nearer(const TFloatPoint& P, const TFloatPoint& Q, const TFloatPoint& Old) {
    const extended dp = squared(P.X - Old.X) + squared(P.Y - Old.Y);
    const extended dq = squared(Q.X - Old.X) + squared(Q.Y - Old.Y);
    return dq < dp ? Q : P;
}

/// Places one joint into Positions; false, and nothing written, when it binds.
class TPlace {
public:
    TPlace(const std::vector<TCrankDrive>& Cranks, std::span<const extended> Angles, std::span<TFloatPoint> Positions)
        : Cranks_(Cranks), Angles_(Angles), At_(Positions) {}

    bool operator()(const TCrankPoint& P) {
        // A crank's points follow one another: its cosine and sine are worked out once for them all.
        if (P.Crank != Crank_) {
            Crank_ = P.Crank;
            Cos_ = std::cos(Angles_[P.Crank]);
            Sin_ = std::sin(Angles_[P.Crank]);
        }
        const TFloatPoint& pivot = At_[Cranks_[P.Crank].Pivot];
        At_[P.Joint] = {pivot.X + P.Radius * Cos_, pivot.Y + P.Radius * Sin_};
        return true;
    }
    bool operator()(const TRigidPoint& P) {
        const TFloatPoint &a = At_[P.A], &b = At_[P.B];
        const extended dx = b.X - a.X, dy = b.Y - a.Y;
        const extended d = std::sqrt(dx * dx + dy * dy);
        // Coinciding joints point down the screen, as SegmentAngle has it.
        At_[P.Joint] =
            d > 0 ? TFloatPoint{a.X + P.Offset * dx / d, a.Y + P.Offset * dy / d} : TFloatPoint{a.X, a.Y + P.Offset};
        return true;
    }
    bool operator()(const TRRPDyad& P) {
        TFloatPoint a, b;
        if (!crossLine(At_[P.GuideA], At_[P.GuideB], At_[P.Centre], P.Radius, a, b, Touch)) return false;
        At_[P.Joint] = nearer(a, b, At_[P.Joint]);
        return true;
    }
    bool operator()(const TRRRDyad& P) {
        TFloatPoint a, b;
        if (!crossCircles(At_[P.A], P.RadiusA, At_[P.B], P.RadiusB, a, b, Touch)) return false;
        At_[P.Joint] = nearer(a, b, At_[P.Joint]);
        return true;
    }

    /// The next dyad meets at its touching point.
    bool Touch = false;

private:
    const std::vector<TCrankDrive>& Cranks_;
    std::span<const extended> Angles_;
    std::span<TFloatPoint> At_;
    uint32_t Crank_ = UINT32_MAX;
    extended Cos_ = 0, Sin_ = 0;
};
}  // namespace

TMotionPlan MakeMotionPlan(const TLinkage& Linkage) { return TPlanner(Linkage).Run(); }

void ReadPositions(const TLinkage& Linkage, std::vector<TFloatPoint>& Positions) {
    const int n = Linkage.Connections.Count();
    Positions.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) Positions[static_cast<size_t>(j)] = Linkage.Connections.Objects(j)->Position;
}

size_t EvaluatePlan(const TMotionPlan& Plan, std::span<const extended> CrankAngles, std::span<TFloatPoint> Positions,
                    std::span<uint8_t> Placed, size_t TouchAt) {
    TPlace place(Plan.Cranks, CrankAngles, Positions);
    size_t bound = kNoBind;
    const size_t n = Plan.Placements.size();
    for (size_t i = 0; i < n; ++i) {
        place.Touch = i == TouchAt;
        const bool ok = std::visit(place, Plan.Placements[i]);
        if (!Placed.empty()) Placed[i] = ok ? 1 : 0;
        if (!ok && bound == kNoBind) bound = i;
    }
    return bound;
}
