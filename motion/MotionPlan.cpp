#include "motion/MotionPlan.h"

#include <algorithm>
#include <cmath>
#include <set>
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
/// A joint's place on its rod: Offset along the line from the rod's first joint to its last, Across that
/// line (0 for a joint on it, as every joint of a straight rod is).
struct TEntry {
    TJointIndex Joint = 0;
    extended Offset = 0;
    extended Across = 0;
};

/// A joint this close to its rod's line, relative to the rod's length and coordinates, is on it: what
/// rounding leaves of a joint placed on the line is far less.
constexpr extended kOnLine = 1e-12L;

extended farthestOf(const TFloatPoint& P) { return std::max(std::fabs(P.X), std::fabs(P.Y)); }

/// Most joints a Newton group holds, and most candidate groups looked at from one joint; and, for the
/// whole plan, most looked at per joint beyond a first allowance, so that planning a linkage whose joints
/// nothing places stays linear in its size however they are joined.
constexpr size_t kMaxGroupJoints = 8;
constexpr size_t kGroupSearchBudget = 1024;
constexpr size_t kPlanSearchPerJoint = 64;
constexpr size_t kPlanSearchAllowance = 1 << 16;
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
        Consumed_.assign(Shapes_.size(), 0);
        placeCranks();
        placeTheRest();
        addChecks();
        return std::move(Plan_);
    }

private:
    const TFloatPoint& position(TJointIndex J) const { return L_.Connections.Objects(static_cast<int>(J))->Position; }
    bool placed(TJointIndex J) const { return IsPlaced_[J] != 0; }
    bool rigid(const TUse& U) const { return U.Entry < Shapes_[U.Rod].RigidEnd; }
    TJointIndex jointOf(size_t Entry) const { return Entries_[Entry].Joint; }
    extended offsetOf(size_t Entry) const { return Entries_[Entry].Offset; }
    extended acrossOf(size_t Entry) const { return Entries_[Entry].Across; }
    /// The distance the rod holds between two of its entries.
    extended spanOf(size_t E1, size_t E2) const {
        const extended along = offsetOf(E2) - offsetOf(E1), across = acrossOf(E2) - acrossOf(E1);
        return across == 0 ? std::fabs(along) : std::hypot(along, across);
    }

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
        const extended onLine = kOnLine * (length + std::max(farthestOf(first), farthestOf(last)));
        for (size_t e = S.Begin; e < S.End; ++e) {
            const TFloatPoint p = position(jointOf(e));
            Entries_[e].Offset = (p.X - first.X) * ux + (p.Y - first.Y) * uy;
            // Off the line, a rod is a plate and its joint keeps its place across it too; a guide's further
            // joints slide along its line wherever they stand.
            const extended across = (p.Y - first.Y) * ux - (p.X - first.X) * uy;
            if (length > 0 && e < S.RigidEnd && std::fabs(across) > onLine) Entries_[e].Across = across;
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
        if (Searching_) seedAround(PlacedJoint(P));
    }

    /// Rows of Rod's constraints a placement has used.
    void consume(size_t Rod, int Rows) { Consumed_[Rod] += Rows; }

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
            if (!placed(jointOf(e))) {
                consume(R, e == S.Begin + 1 ? 1 : 2);
                add(TCrankPoint{jointOf(e), index, offsetOf(e) - offsetOf(S.Begin), acrossOf(e) - acrossOf(S.Begin)});
            }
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
            if (acrossOf(a) == 0 && acrossOf(b) == 0 && acrossOf(use.Entry) == 0) {
                if (span == 0) continue;
                consume(use.Rod, 2);
                add(TRigidPoint{X, jointOf(a), jointOf(b), (offsetOf(use.Entry) - offsetOf(a)) * (span > 0 ? 1 : -1)});
                return true;
            }
            // On a plate: the joint's place in the frame of a towards b.
            const extended ds = span, dt = acrossOf(b) - acrossOf(a);
            const extended length = std::hypot(ds, dt);
            if (!(length > 0)) continue;
            const extended es = offsetOf(use.Entry) - offsetOf(a), et = acrossOf(use.Entry) - acrossOf(a);
            consume(use.Rod, 2);
            add(TRigidPoint{X, jointOf(a), jointOf(b), (es * ds + et * dt) / length, (et * ds - es * dt) / length});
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
                consume(use.Rod, 1);
                consume(other.Rod, 1);
                add(TRRPDyad{X, g1, g2, jointOf(a), spanOf(a, other.Entry)});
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
                consume(first.Rod, 1);
                consume(second.Rod, 1);
                add(TRRRDyad{X, jointOf(a), jointOf(b), spanOf(a, first.Entry), spanOf(b, second.Entry)});
                return true;
            }
        }
        return false;
    }

    // Every moving joint, in list order, then each again whenever a rod it is on gets its first or
    // second placed joint: each rod queues its joints at most twice. When no dyad places anything more,
    // the smallest group of joints left that their rods hold is solved as one, and the dyads go on from it.
    void placeTheRest() {
        for (size_t j = 0; j < N_; ++j)
            if (!placed(j)) Queue_.push_back(static_cast<TJointIndex>(j));
        for (;;) {
            while (QueueHead_ < Queue_.size()) {
                const TJointIndex x = Queue_[QueueHead_++];
                if (placed(x)) continue;
                if (placeRigid(x) || placeOnGuide(x) || placeByCircles(x)) queueRodsOf(x);
            }
            if (!Searching_) {
                Searching_ = true;
                for (size_t j = 0; j < N_; ++j)
                    if (!placed(j)) Seeds_.push_back(static_cast<TJointIndex>(j));
            }
            if (!placeGroup()) break;
        }
    }

    // ---- Newton groups ----

    /// The unplaced joints that share a rod with J become seeds of the group search again.
    void seedAround(TJointIndex J) {
        for (size_t u = UseBegin_[J]; u < UseBegin_[J + 1]; ++u) {
            const TRodShape& s = Shapes_[Uses_[u].Rod];
            for (size_t e = s.Begin; e < s.End; ++e)
                if (!placed(jointOf(e))) Seeds_.push_back(jointOf(e));
        }
    }

    /// True when one of X's rods holds a placed joint: a group through X can be held to something.
    bool anchored(TJointIndex X) const {
        for (size_t u = UseBegin_[X]; u < UseBegin_[X + 1]; ++u) {
            const TRodShape& s = Shapes_[Uses_[u].Rod];
            for (size_t e = s.Begin; e < s.RigidEnd; ++e)
                if (placed(jointOf(e))) return true;
        }
        return false;
    }

    bool inGroup(TJointIndex J) const { return std::find(Group_.begin(), Group_.end(), J) != Group_.end(); }
    bool known(TJointIndex J) const { return placed(J) || inGroup(J); }

    /// The equations Rod's constraints give between the joints known (placed or in Group_): its rigid
    /// joints in the frame of its first two (at different places), a guide's further joints on its line.
    /// With All, every one of them (the checks); else those that hold a joint of the group.
    void rodEquations(uint32_t Rod, bool All, std::vector<TGroupEquation>& Out) const {
        const TRodShape& s = Shapes_[Rod];
        using TKind = TGroupEquation::TKind;
        size_t members[kMaxGroupJoints * 4];
        size_t count = 0;
        std::vector<size_t> many;
        const auto take = [&](size_t E) {
            if (count < std::size(members))
                members[count++] = E;
            else
                many.push_back(E);
        };
        for (size_t e = s.Begin; e < s.RigidEnd; ++e) {
            const TJointIndex j = jointOf(e);
            if (!known(j)) continue;
            bool seen = false;
            for (size_t i = 0; i < count && !seen; ++i) seen = jointOf(members[i]) == j;
            for (size_t i = 0; i < many.size() && !seen; ++i) seen = jointOf(many[i]) == j;
            if (!seen) take(e);
        }
        const auto member = [&](size_t I) { return I < count ? members[I] : many[I - count]; };
        const size_t total = count + many.size();
        if (total < 2) return;
        const size_t f0 = member(0);
        size_t f1 = SIZE_MAX;
        for (size_t i = 1; i < total && f1 == SIZE_MAX; ++i)
            if (spanOf(f0, member(i)) > 0) f1 = member(i);
        if (f1 == SIZE_MAX) return;
        const TJointIndex j0 = jointOf(f0), j1 = jointOf(f1);
        const extended length = spanOf(f0, f1);
        const bool frameInGroup = inGroup(j0) || inGroup(j1);
        if (All || frameInGroup) {
            TGroupEquation e;
            e.Kind = TKind::Distance;
            e.P[0] = j1;
            e.P[1] = j0;
            e.P[2] = j0;
            e.A = length;
            e.Rod = Rod;
            Out.push_back(e);
        }
        const extended ds = offsetOf(f1) - offsetOf(f0), dt = acrossOf(f1) - acrossOf(f0);
        for (size_t i = 0; i < total; ++i) {
            const size_t m = member(i);
            if (m == f0 || m == f1 || !(All || frameInGroup || inGroup(jointOf(m)))) continue;
            const extended es = offsetOf(m) - offsetOf(f0), et = acrossOf(m) - acrossOf(f0);
            TGroupEquation e;
            e.Kind = TKind::Frame;
            e.P[0] = jointOf(m);
            e.P[1] = j0;
            e.P[2] = j1;
            e.A = (es * ds + et * dt) / (length * length);
            e.B = (et * ds - es * dt) / (length * length);
            e.Rod = Rod;
            Out.push_back(e);
        }
        if (!s.Guide || s.RigidEnd - s.Begin < 2 || f0 != s.Begin || f1 != s.Begin + 1) return;
        for (size_t e = s.RigidEnd; e < s.End; ++e) {
            const TJointIndex x = jointOf(e);
            if (!known(x) || x == j0 || x == j1 || !(All || frameInGroup || inGroup(x))) continue;
            TGroupEquation line;
            line.Kind = TKind::Line;
            line.P[0] = x;
            line.P[1] = j0;
            line.P[2] = j1;
            line.A = length;
            line.Rod = Rod;
            Out.push_back(line);
        }
    }

    /// The rods that hold a joint of Group_, each once.
    void groupRods(std::vector<uint32_t>& Rods) const {
        Rods.clear();
        for (const TJointIndex j : Group_)
            for (size_t u = UseBegin_[j]; u < UseBegin_[j + 1]; ++u)
                if (std::find(Rods.begin(), Rods.end(), Uses_[u].Rod) == Rods.end()) Rods.push_back(Uses_[u].Rod);
    }

    /// Rows the rods give Group_.
    size_t groupRows() {
        groupRods(RodScratch_);
        EquationScratch_.clear();
        for (const uint32_t r : RodScratch_) rodEquations(r, false, EquationScratch_);
        size_t rows = 0;
        for (const TGroupEquation& e : EquationScratch_) rows += static_cast<size_t>(EquationRows(e.Kind));
        return rows;
    }

    /// Makes Group_ a Newton group when its equations (EquationScratch_, as groupRows left them) have
    /// as many independent rows as unknowns at the joints' present positions; the rows left over are
    /// redundant and checked at each step.
    bool tryGroup() {
        TNewtonGroup g;
        g.Joints = Group_;
        g.Points = Group_;
        const auto local = [&](TJointIndex J) {
            const auto at = std::find(g.Points.begin(), g.Points.end(), J);
            if (at != g.Points.end()) return static_cast<TJointIndex>(at - g.Points.begin());
            g.Points.push_back(J);
            return static_cast<TJointIndex>(g.Points.size() - 1);
        };
        std::vector<TGroupEquation> equations = EquationScratch_;
        for (TGroupEquation& e : equations) {
            const int used = e.Kind == TGroupEquation::TKind::Distance ? 2 : 3;
            for (int k = 0; k < used; ++k) {
                e.P[k] = local(e.P[k]);
                e.Column[k] = e.P[k] < g.Joints.size() ? static_cast<int32_t>(2 * e.P[k]) : -1;
            }
            if (used == 2) e.P[2] = e.P[1];
        }
        std::vector<TFloatPoint> points;
        for (const TJointIndex j : g.Points) points.push_back(position(j));
        std::vector<uint8_t> keep;
        if (!PickIndependentRows(equations, 2 * g.Joints.size(), points, keep)) return false;
        for (size_t i = 0; i < equations.size(); ++i) {
            if (!keep[i]) continue;
            g.Equations.push_back(equations[i]);
            consume(equations[i].Rod, EquationRows(equations[i].Kind));
            g.Size = std::max(g.Size, equations[i].A);
        }
        for (const TFloatPoint& p : points) g.Far = std::max(g.Far, farthestOf(p));
        const auto index = static_cast<uint32_t>(Plan_.Groups.size());
        Plan_.Groups.push_back(std::move(g));
        const std::vector<TJointIndex> members = Group_;
        Group_.clear();
        for (size_t m = 0; m < members.size(); ++m) add(TGroupJoint{members[m], index, static_cast<uint32_t>(m)});
        for (const TJointIndex j : members) queueRodsOf(j);
        return true;
    }

    /// From the seeds, the smallest group of unplaced joints that their rods hold, solved as one; false
    /// when no seed has one. Groups grow from a seed joint by joints sharing a rod with one of them, all
    /// groups of k joints before any of k + 1.
    size_t searchLimit() const { return kPlanSearchAllowance + kPlanSearchPerJoint * N_; }

    bool placeGroup() {
        while (SeedHead_ < Seeds_.size() && Looked_ <= searchLimit()) {
            const TJointIndex seed = Seeds_[SeedHead_++];
            if (placed(seed) || !anchored(seed)) continue;
            std::vector<std::vector<TJointIndex>> level{{seed}};
            size_t looked = 0;
            for (size_t k = 2; k <= kMaxGroupJoints && !level.empty() && looked < kGroupSearchBudget; ++k) {
                std::vector<std::vector<TJointIndex>> next;
                std::set<std::vector<TJointIndex>> seen;
                for (const auto& set : level) {
                    for (const TJointIndex m : set)
                        for (size_t u = UseBegin_[m]; u < UseBegin_[m + 1]; ++u) {
                            const TRodShape& s = Shapes_[Uses_[u].Rod];
                            for (size_t e = s.Begin; e < s.End; ++e) {
                                const TJointIndex y = jointOf(e);
                                if (placed(y) || std::find(set.begin(), set.end(), y) != set.end()) continue;
                                std::vector<TJointIndex> grown = set;
                                grown.insert(std::upper_bound(grown.begin(), grown.end(), y), y);
                                if (!seen.insert(grown).second) continue;
                                if (++looked > kGroupSearchBudget || ++Looked_ > searchLimit()) break;
                                Group_ = grown;
                                if (groupRows() >= 2 * k && tryGroup()) return true;
                                next.push_back(std::move(grown));
                            }
                        }
                }
                Group_.clear();
                level = std::move(next);
            }
            Group_.clear();
        }
        return false;
    }

    // ---- checks ----

    /// The rows of constraints a rod holds: 2 m - 3 for its m rigid joints (at least two), one more for
    /// each joint sliding on a guide.
    size_t rowsNeeded(const TRodShape& S) const {
        std::vector<TJointIndex> joints;
        for (size_t e = S.Begin; e < S.RigidEnd; ++e)
            if (std::find(joints.begin(), joints.end(), jointOf(e)) == joints.end()) joints.push_back(jointOf(e));
        if (joints.size() < 2) return 0;
        size_t rows = 2 * joints.size() - 3;
        if (S.Guide && S.RigidEnd - S.Begin == 2) rows += S.End - S.RigidEnd;
        return rows;
    }

    // Every rod of moving and placed joints whose constraints the placements did not all use is checked
    // at each step, whole.
    void addChecks() {
        for (size_t r = 0; r < Shapes_.size(); ++r) {
            const TRodShape& s = Shapes_[r];
            bool moving = false, all = true;
            extended size = 0, far = 0;
            for (size_t e = s.Begin; e < s.End; ++e) {
                const TJointIndex j = jointOf(e);
                all = all && placed(j);
                moving = moving || L_.Connections.Objects(static_cast<int>(j))->Kind != JointKind::Fixed;
                size = std::max(size, spanOf(s.Begin, e));
                far = std::max(far, farthestOf(position(j)));
            }
            if (!moving || !all || static_cast<size_t>(Consumed_[r]) >= rowsNeeded(s)) continue;
            std::vector<TGroupEquation> equations;
            rodEquations(static_cast<uint32_t>(r), true, equations);
            for (const TGroupEquation& e : equations) Plan_.Checks.push_back({e, e.P[0], 1e-9L * (size + far)});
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
    std::vector<int> Consumed_;  ///< per rod: rows of its constraints the placements used
    bool Searching_ = false;     ///< the dyads are done once: groups are looked for
    std::vector<TJointIndex> Seeds_;
    size_t SeedHead_ = 0;
    size_t Looked_ = 0;               ///< candidate groups looked at in all
    std::vector<TJointIndex> Group_;  ///< the group being looked at, sorted
    std::vector<uint32_t> RodScratch_;
    std::vector<TGroupEquation> EquationScratch_;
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

/// Of two candidates, the one nearer the place predicted from the joint's last two, Before and Old, when
/// the prediction tells them clearly apart (the nearer at most half as far from it as the other), else
/// the one nearer Old.
TFloatPoint predicted(const TFloatPoint& P, const TFloatPoint& Q, const TFloatPoint& Old, const TFloatPoint& Before) {
    const TFloatPoint guess{Old.X + (Old.X - Before.X), Old.Y + (Old.Y - Before.Y)};
    const extended dp = squared(P.X - guess.X) + squared(P.Y - guess.Y);
    const extended dq = squared(Q.X - guess.X) + squared(Q.Y - guess.Y);
    if (4 * dq < dp) return Q;
    if (4 * dp < dq) return P;
    return nearer(P, Q, Old);
}

/// Places one joint into Positions; false, and nothing written, when it binds.
class TPlace {
public:
    TPlace(const TMotionPlan& Plan, std::span<const extended> Angles, std::span<TFloatPoint> Positions,
           std::span<const TFloatPoint> Previous)
        : Cranks_(Plan.Cranks), Groups_(Plan.Groups), Angles_(Angles), At_(Positions), Before_(Previous) {}

    bool operator()(const TCrankPoint& P) {
        // A crank's points follow one another: its cosine and sine are worked out once for them all.
        if (P.Crank != Crank_) {
            Crank_ = P.Crank;
            Cos_ = std::cos(Angles_[P.Crank]);
            Sin_ = std::sin(Angles_[P.Crank]);
        }
        const TFloatPoint pivot = At_[Cranks_[P.Crank].Pivot];
        const extended r = P.MeasureFrom == kNoJoint ? P.Radius : PointDistance(pivot, At_[P.MeasureFrom]);
        if (P.Across == 0)
            At_[P.Joint] = {pivot.X + r * Cos_, pivot.Y + r * Sin_};
        else
            At_[P.Joint] = {pivot.X + r * Cos_ - P.Across * Sin_, pivot.Y + r * Sin_ + P.Across * Cos_};
        return true;
    }
    bool operator()(const TRigidPoint& P) {
        const TFloatPoint &a = At_[P.A], &b = At_[P.B];
        const extended dx = b.X - a.X, dy = b.Y - a.Y;
        const extended d = std::sqrt(dx * dx + dy * dy);
        if (P.Across != 0) {
            const extended ux = d > 0 ? dx / d : 0, uy = d > 0 ? dy / d : 1;
            At_[P.Joint] = {a.X + P.Offset * ux - P.Across * uy, a.Y + P.Offset * uy + P.Across * ux};
            return true;
        }
        // Coinciding joints point down the screen, as SegmentAngle has it.
        At_[P.Joint] =
            d > 0 ? TFloatPoint{a.X + P.Offset * dx / d, a.Y + P.Offset * dy / d} : TFloatPoint{a.X, a.Y + P.Offset};
        return true;
    }
    bool operator()(const TRRPDyad& P) {
        TFloatPoint a, b;
        if (!crossLine(At_[P.GuideA], At_[P.GuideB], At_[P.Centre], P.Radius, a, b, Touch)) return false;
        At_[P.Joint] = choose(a, b, P.Joint);
        return true;
    }
    bool operator()(const TRRRDyad& P) {
        if (P.StagesCrossing) return stagesCrossing(P);
        TFloatPoint a, b;
        if (!crossCircles(At_[P.A], P.RadiusA, At_[P.B], P.RadiusB, a, b, Touch)) return false;
        At_[P.Joint] = choose(a, b, P.Joint);
        return true;
    }
    bool operator()(const TRockerTip& P) {
        const TFloatPoint pivot = At_[P.Pivot], middle = At_[P.Middle];
        TFloatSegment s = MakeFloatSegment(pivot, middle);
        ExtendSegment(s, Round(P.Length - PointDistance(pivot, middle)));
        At_[P.Joint] = s.P2;
        return true;
    }
    bool operator()(const TGroupJoint& P) {
        // The group's first joint solves it whole; the others follow from that.
        if (P.Member == 0) GroupSolved_ = SolveGroup(Groups_[P.Group], At_, Before_);
        return GroupSolved_;
    }

    /// The next dyad meets at its touching point.
    bool Touch = false;

private:
    bool stagesCrossing(const TRRRDyad& P) {
        const TFloatPoint a = At_[P.A], b = At_[P.B];
        if (Touch) {
            // In line with both centres, RadiusA from A, on the side the circles touch.
            const extended dx = b.X - a.X, dy = b.Y - a.Y, d = std::sqrt(dx * dx + dy * dy);
            if (!(d > 0)) return false;
            const extended m = (d * d - P.RadiusB * P.RadiusB + P.RadiusA * P.RadiusA) / (2 * d);
            At_[P.Joint] = {a.X + m * dx / d, a.Y + m * dy / d};
            return true;
        }
        const extended radiusB = P.MeasureB ? PointDistance(b, At_[P.Joint]) : P.RadiusB;
        TFloatPoint first, second;
        if (!IntersectCircles(MakeFloatCircle(a.X, a.Y, P.RadiusA), MakeFloatCircle(b.X, b.Y, radiusB), first, second))
            return false;
        At_[P.Joint] = first;
        return true;
    }

    TFloatPoint choose(const TFloatPoint& P, const TFloatPoint& Q, TJointIndex J) const {
        return Before_.empty() ? nearer(P, Q, At_[J]) : predicted(P, Q, At_[J], Before_[J]);
    }

    const std::vector<TCrankDrive>& Cranks_;
    const std::vector<TNewtonGroup>& Groups_;
    std::span<const extended> Angles_;
    std::span<TFloatPoint> At_;
    std::span<const TFloatPoint> Before_;
    uint32_t Crank_ = UINT32_MAX;
    extended Cos_ = 0, Sin_ = 0;
    bool GroupSolved_ = false;
};
}  // namespace

TMotionPlan MakeMotionPlan(const TLinkage& Linkage) { return TPlanner(Linkage).Run(); }

void ReadPositions(const TLinkage& Linkage, std::vector<TFloatPoint>& Positions) {
    const int n = Linkage.Connections.Count();
    Positions.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) Positions[static_cast<size_t>(j)] = Linkage.Connections.Objects(j)->Position;
}

size_t EvaluatePlan(const TMotionPlan& Plan, std::span<const extended> CrankAngles, std::span<TFloatPoint> Positions,
                    std::span<uint8_t> Placed, size_t TouchAt, std::span<const TFloatPoint> Previous,
                    std::span<TFloatPoint> Outputs) {
    TPlace place(Plan, CrankAngles, Positions, Previous);
    size_t bound = kNoBind;
    const size_t n = Plan.Placements.size();
    for (size_t i = 0; i < n; ++i) {
        place.Touch = i == TouchAt;
        const TPlacement& p = Plan.Placements[i];
        const bool ok = std::visit(place, p);
        if (!Placed.empty()) Placed[i] = ok ? 1 : 0;
        if (!Outputs.empty()) Outputs[i] = Positions[PlacedJoint(p)];
        if (!ok && bound == kNoBind) bound = i;
    }
    return bound;
}

size_t FirstBrokenCheck(const TMotionPlan& Plan, std::span<const TFloatPoint> Positions) {
    for (size_t i = 0; i < Plan.Checks.size(); ++i)
        if (!(EquationResidual(Plan.Checks[i].Equation, Positions) <= Plan.Checks[i].Tolerance)) return i;
    return kNoBind;
}

std::vector<TJointIndex> NeverPlacedJoints(const TMotionPlan& Plan, const TLinkage& Linkage) {
    const size_t n = std::min(Plan.JointCount, static_cast<size_t>(Linkage.Connections.Count()));
    std::vector<uint8_t> placed(n, 0);
    for (const TPlacement& p : Plan.Placements)
        if (PlacedJoint(p) < n) placed[PlacedJoint(p)] = 1;
    std::vector<TJointIndex> out;
    for (size_t j = 0; j < n; ++j)
        if (!placed[j] && Linkage.Connections.Objects(static_cast<int>(j))->Kind != JointKind::Fixed)
            out.push_back(static_cast<TJointIndex>(j));
    return out;
}

struct TPlanPlacer::TState {
    TPlace Place;
};

TPlanPlacer::TPlanPlacer(const TMotionPlan& Plan, std::span<const extended> CrankAngles,
                         std::span<TFloatPoint> Positions, std::span<const TFloatPoint> Previous)
    : Plan_(Plan), S_(std::make_unique<TState>(TState{TPlace(Plan, CrankAngles, Positions, Previous)})) {}

TPlanPlacer::~TPlanPlacer() = default;

bool TPlanPlacer::Place(size_t I, bool Touch) {
    S_->Place.Touch = Touch;
    return std::visit(S_->Place, Plan_.Placements[I]);
}
