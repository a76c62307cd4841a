#include "motion/GeneralMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace {
using TWay = TGeneralAssembly::TWay;
using TPlacement = TGeneralAssembly::TPlacement;

/// A rod as the assembly sees it: the joints its names resolve to, each at its signed offset along the
/// line from the first to the last of them. A guide is rigid between its first two joints only; its
/// further joints slide along its line.
struct TRodShape {
    size_t Begin = 0;  ///< range in the entries array
    size_t End = 0;
    size_t RigidEnd = 0;  ///< entries [Begin, RigidEnd) are at fixed offsets
    bool Guide = false;
    bool Crank = false;
};
struct TEntry {
    int Joint = 0;
    extended Offset = 0;
};
/// One appearance of a joint on a rod.
struct TUse {
    uint32_t Rod = 0;
    uint32_t Entry = 0;  ///< index into the entries array
};

class TAssembler {
public:
    explicit TAssembler(TLinkage& Linkage) : L_(Linkage), N_(Linkage.Connections.Count()) {}

    std::shared_ptr<TGeneralAssembly> Run() {
        Out_ = std::make_shared<TGeneralAssembly>();
        Out_->RodCount = L_.Rods.size();
        Out_->JointCount = static_cast<size_t>(N_);
        // Room for every joint, so that the slots' addresses stay put while the order grows.
        Out_->New.resize(static_cast<size_t>(N_));
        resolveRods();
        indexUses();
        Source_.assign(static_cast<size_t>(N_), nullptr);
        Placed_.assign(Shapes_.size(), {});
        for (int j = 0; j < N_; ++j)
            if (joint(j)->Kind == JointKind::Fixed) markPlaced(j, &joint(j)->Position);
        placeCranks();
        placeTheRest();
        Out_->New.resize(Out_->Placements.size());
        Out_->Moved.assign(Out_->Placements.size(), 0);
        return std::move(Out_);
    }

private:
    TConnection* joint(int J) const { return L_.Connections.Objects(J); }
    bool placed(int J) const { return Source_[J] != nullptr; }

    void resolveRods() {
        Shapes_.resize(L_.Rods.size());
        for (size_t r = 0; r < L_.Rods.size(); ++r) {
            TRod& rod = *L_.Rods[r];
            TRodShape& s = Shapes_[r];
            s.Begin = Entries_.size();
            int index = 0;
            for (const TShortName& name : rod.Connections)
                if (L_.Connections.Find(name.view(), index)) Entries_.push_back({index, 0});
            s.End = Entries_.size();
            s.Guide = rod.Force->Kind == DriveKind::Guide;
            s.Crank = rod.Force->Kind == DriveKind::Crank;
            s.RigidEnd = s.Guide ? std::min(s.End, s.Begin + 2) : s.End;
            if (s.End - s.Begin < 2) {
                s.RigidEnd = s.Begin;
            } else {
                const TFloatPoint first = joint(Entries_[s.Begin].Joint)->Position;
                const TFloatPoint last = joint(Entries_[s.Guide ? s.Begin + 1 : s.End - 1].Joint)->Position;
                const extended length = PointDistance(first, last);
                // Coinciding ends point down the screen, as SegmentAngle has it.
                const extended ux = length > 0 ? (last.X - first.X) / length : 0;
                const extended uy = length > 0 ? (last.Y - first.Y) / length : 1;
                for (size_t e = s.Begin; e < s.End; ++e) {
                    const TFloatPoint p = joint(Entries_[e].Joint)->Position;
                    Entries_[e].Offset = (p.X - first.X) * ux + (p.Y - first.Y) * uy;
                }
            }
            TGeneralAssembly::TRodEnds ends;
            ends.Rod = &rod;
            if (!rod.Connections.empty()) {
                ends.First = L_.FindConnection(rod.Connections.front().view());
                ends.Last = L_.FindConnection(
                    (s.Guide && rod.Connections.size() > 1 ? rod.Connections[1] : rod.Connections.back()).view());
            }
            if (ends.First || ends.Last) Out_->Ends.push_back(ends);
        }
    }

    // Every joint's appearances on rods, in Rods order (compressed rows).
    void indexUses() {
        UseBegin_.assign(static_cast<size_t>(N_) + 1, 0);
        for (const TEntry& e : Entries_) ++UseBegin_[static_cast<size_t>(e.Joint) + 1];
        for (int j = 0; j < N_; ++j) UseBegin_[j + 1] += UseBegin_[j];
        Uses_.resize(Entries_.size());
        std::vector<size_t> fill(UseBegin_.begin(), UseBegin_.end() - 1);
        for (size_t r = 0; r < Shapes_.size(); ++r)
            for (size_t e = Shapes_[r].Begin; e < Shapes_[r].End; ++e)
                Uses_[fill[Entries_[e].Joint]++] = {static_cast<uint32_t>(r), static_cast<uint32_t>(e)};
    }

    // J's position is known from now on, at Source. A rod that thereby gets its first or second placed
    // joint may let its other joints be placed: they go (back) into the queue.
    void markPlaced(int J, const TFloatPoint* Source) {
        Source_[J] = Source;
        for (size_t u = UseBegin_[J]; u < UseBegin_[J + 1]; ++u) {
            const TUse& use = Uses_[u];
            if (!rigid(use)) continue;
            TPlaced& known = Placed_[use.Rod];
            if (known.Count == 2) continue;
            known.Entries[known.Count++] = use.Entry;
            if (!Queueing_) continue;
            const TRodShape& s = Shapes_[use.Rod];
            for (size_t e = s.Begin; e < s.End; ++e)
                if (!placed(Entries_[e].Joint)) Queue_.push_back(Entries_[e].Joint);
        }
    }

    void addPlacement(int J, const TPlacement& P) {
        const size_t slot = Out_->Placements.size();
        Out_->Placements.push_back(P);
        Out_->Placements.back().Joint = joint(J);
        markPlaced(J, &Out_->New[slot]);
    }

    // Cranks turn about a placed first joint: a fixed one, or one an earlier crank carries.
    void placeCranks() {
        std::vector<bool> turning(Shapes_.size(), false);
        for (bool progress = true; progress;) {
            progress = false;
            for (size_t r = 0; r < Shapes_.size(); ++r) {
                const TRodShape& s = Shapes_[r];
                if (!s.Crank || turning[r] || s.RigidEnd - s.Begin < 2 || !placed(Entries_[s.Begin].Joint)) continue;
                turning[r] = true;
                progress = true;
                TGeneralAssembly::TCrank crank;
                crank.Rod = L_.Rods[r].get();
                crank.Pivot = Source_[Entries_[s.Begin].Joint];
                Out_->Cranks.push_back(crank);
                for (size_t e = s.Begin + 1; e < s.End; ++e) {
                    const int j = Entries_[e].Joint;
                    if (placed(j)) continue;
                    TPlacement p;
                    p.Way = TWay::Crank;
                    p.Crank = static_cast<uint32_t>(Out_->Cranks.size() - 1);
                    p.A = crank.Pivot;
                    p.Distance = Entries_[e].Offset - Entries_[s.Begin].Offset;
                    addPlacement(j, p);
                }
            }
        }
    }

    bool rigid(const TUse& U) const { return U.Entry < Shapes_[U.Rod].RigidEnd; }

    // The entry of the rod's first placed joint (X itself is not placed), or SIZE_MAX.
    size_t firstPlaced(uint32_t Rod) const { return Placed_[Rod].Count > 0 ? Placed_[Rod].Entries[0] : SIZE_MAX; }

    // Places X the first way it can be, or leaves it for later.
    bool tryPlace(int X) {
        const size_t begin = UseBegin_[X], end = UseBegin_[X + 1];
        // (a) on a rod whose first two placed joints lie at different offsets.
        for (size_t u = begin; u < end; ++u) {
            const TUse& use = Uses_[u];
            if (!rigid(use) || Placed_[use.Rod].Count < 2) continue;
            // Measured from the one named first on the rod, towards the other.
            const size_t a = std::min(Placed_[use.Rod].Entries[0], Placed_[use.Rod].Entries[1]);
            const size_t b = std::max(Placed_[use.Rod].Entries[0], Placed_[use.Rod].Entries[1]);
            const extended span = Entries_[b].Offset - Entries_[a].Offset;
            if (span == 0) continue;
            TPlacement p;
            p.Way = TWay::Offset;
            p.A = Source_[Entries_[a].Joint];
            p.B = Source_[Entries_[b].Joint];
            p.Distance = (Entries_[use.Entry].Offset - Entries_[a].Offset) * (span > 0 ? 1 : -1);
            addPlacement(X, p);
            return true;
        }
        // (b) sliding on a guide whose line is placed, held by a rod to a placed joint.
        for (size_t u = begin; u < end; ++u) {
            const TUse& use = Uses_[u];
            const TRodShape& g = Shapes_[use.Rod];
            if (!g.Guide || rigid(use) || g.RigidEnd - g.Begin < 2) continue;
            const int g1 = Entries_[g.Begin].Joint, g2 = Entries_[g.Begin + 1].Joint;
            if (g1 == X || g2 == X || !placed(g1) || !placed(g2)) continue;
            for (size_t v = begin; v < end; ++v) {
                const TUse& other = Uses_[v];
                if (other.Rod == use.Rod || !rigid(other)) continue;
                const size_t a = firstPlaced(other.Rod);
                if (a == SIZE_MAX) continue;
                TPlacement p;
                p.Way = TWay::Guide;
                p.A = Source_[g1];
                p.B = Source_[g2];
                p.C = Source_[Entries_[a].Joint];
                p.Radius = std::fabs(Entries_[other.Entry].Offset - Entries_[a].Offset);
                addPlacement(X, p);
                return true;
            }
        }
        // (c) held by two different rods to two different placed joints.
        for (size_t u = begin; u < end; ++u) {
            const TUse& first = Uses_[u];
            if (!rigid(first)) continue;
            const size_t a = firstPlaced(first.Rod);
            if (a == SIZE_MAX) continue;
            for (size_t v = u + 1; v < end; ++v) {
                const TUse& second = Uses_[v];
                if (second.Rod == first.Rod || !rigid(second)) continue;
                const size_t b = firstPlaced(second.Rod);
                if (b == SIZE_MAX || Entries_[b].Joint == Entries_[a].Joint) continue;
                TPlacement p;
                p.Way = TWay::Circles;
                p.A = Source_[Entries_[a].Joint];
                p.B = Source_[Entries_[b].Joint];
                p.Radius = std::fabs(Entries_[first.Entry].Offset - Entries_[a].Offset);
                p.Distance = std::fabs(Entries_[second.Entry].Offset - Entries_[b].Offset);
                addPlacement(X, p);
                return true;
            }
        }
        return false;
    }

    // Every moving joint, in list order, then each again whenever a rod it is on gets its first or
    // second placed joint (markPlaced): each rod queues its joints at most twice.
    void placeTheRest() {
        Queueing_ = true;
        for (int j = 0; j < N_; ++j)
            if (!placed(j)) Queue_.push_back(j);
        while (!Queue_.empty()) {
            const int x = Queue_.front();
            Queue_.pop_front();
            if (!placed(x)) tryPlace(x);
        }
    }

    TLinkage& L_;
    const int N_;
    std::shared_ptr<TGeneralAssembly> Out_;
    std::vector<TRodShape> Shapes_;
    std::vector<TEntry> Entries_;
    std::vector<size_t> UseBegin_;
    std::vector<TUse> Uses_;
    std::vector<const TFloatPoint*> Source_;  ///< where a placed joint's position is read during a step
    /// Per rod: the entries of its first two placed joints on its rigid part.
    struct TPlaced {
        uint8_t Count = 0;
        size_t Entries[2] = {};
    };
    std::vector<TPlaced> Placed_;
    std::deque<int> Queue_;
    bool Queueing_ = false;
};

extended squared(extended V) { return V * V; }

/// The crossings of the circles about A (radius Ra) and B (radius Rb), in IntersectCircles' order and
/// under its conditions, without its trigonometry.
bool crossCircles(TFloatPoint A, extended Ra, TFloatPoint B, extended Rb, TFloatPoint& P, TFloatPoint& Q) {
    const extended dx = B.X - A.X, dy = B.Y - A.Y;
    const extended d = std::sqrt(dx * dx + dy * dy);
    if (!(d < Ra + Rb) || d + std::min(Ra, Rb) <= std::max(Ra, Rb)) return false;
    const extended m = (d * d - Rb * Rb + Ra * Ra) / (2 * d);
    const extended h = std::sqrt(std::max(Ra * Ra - m * m, 0.0L));
    const extended ex = dx / d, ey = dy / d;
    const extended cx = A.X + m * ex, cy = A.Y + m * ey;
    P = {cx + h * ey, cy - h * ex};
    Q = {cx - h * ey, cy + h * ex};
    return true;
}

/// The crossings of the line through G1 and G2 with the circle about C (radius R), the first one
/// nearer G1's side along the line.
bool crossLine(TFloatPoint G1, TFloatPoint G2, TFloatPoint C, extended R, TFloatPoint& P, TFloatPoint& Q) {
    const extended dx = G2.X - G1.X, dy = G2.Y - G1.Y;
    const extended length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) return false;
    const extended ux = dx / length, uy = dy / length;
    const extended t = (C.X - G1.X) * ux + (C.Y - G1.Y) * uy;
    const extended fx = G1.X + t * ux, fy = G1.Y + t * uy;
    const extended h2 = R * R - (squared(C.X - fx) + squared(C.Y - fy));
    if (!(h2 > 0)) return false;
    const extended h = std::sqrt(h2);
    P = {fx - h * ux, fy - h * uy};
    Q = {fx + h * ux, fy + h * uy};
    return true;
}

/// Of two candidates, the one nearer Old; a tie takes the first.
TFloatPoint nearer(TFloatPoint P, TFloatPoint Q, TFloatPoint Old) {
    const extended dp = squared(P.X - Old.X) + squared(P.Y - Old.Y);
    const extended dq = squared(Q.X - Old.X) + squared(Q.Y - Old.Y);
    return dq < dp ? Q : P;
}

constexpr size_t NoBind = SIZE_MAX;

// Works out every placement of a step in Direction into A.New; touches nothing in the linkage. Stops at
// the first bind unless binds stretch; gives the placement that bound, or NoBind.
size_t computeStep(TGeneralAssembly& A, int Direction, bool Stretch) {
    for (TGeneralAssembly::TCrank& c : A.Cranks) {
        c.Angle = c.Rod->Angle + DegreesToRadians(static_cast<extended>(Direction) * c.Rod->Force->StepDegrees);
        if (c.Angle > 2 * Pi) c.Angle -= 2 * Pi;
        c.Cos = std::cos(c.Angle);
        c.Sin = std::sin(c.Angle);
    }
    const size_t n = A.Placements.size();
    TFloatPoint* out = A.New.data();
    uint8_t* moved = A.Moved.data();
    for (size_t i = 0; i < n; ++i) {
        const TPlacement& p = A.Placements[i];
        bool ok = true;
        switch (p.Way) {
            case TWay::Crank: {
                const TGeneralAssembly::TCrank& c = A.Cranks[p.Crank];
                out[i] = {p.A->X + p.Distance * c.Cos, p.A->Y + p.Distance * c.Sin};
                break;
            }
            case TWay::Offset: {
                const extended dx = p.B->X - p.A->X, dy = p.B->Y - p.A->Y;
                const extended d = std::sqrt(dx * dx + dy * dy);
                // Coinciding joints point down the screen, as SegmentAngle has it.
                out[i] = d > 0 ? TFloatPoint{p.A->X + p.Distance * dx / d, p.A->Y + p.Distance * dy / d}
                               : TFloatPoint{p.A->X, p.A->Y + p.Distance};
                break;
            }
            case TWay::Guide: {
                TFloatPoint a, b;
                ok = crossLine(*p.A, *p.B, *p.C, p.Radius, a, b);
                if (ok) out[i] = nearer(a, b, p.Joint->Position);
                break;
            }
            case TWay::Circles: {
                TFloatPoint a, b;
                ok = crossCircles(*p.A, p.Radius, *p.B, p.Distance, a, b);
                if (ok) out[i] = nearer(a, b, p.Joint->Position);
                break;
            }
        }
        moved[i] = ok ? 1 : 0;
        if (!ok) {
            if (!Stretch) return i;
            out[i] = p.Joint->Position;  // the joint stays; what is placed from it uses where it is
        }
    }
    return NoBind;
}

void commitStep(TGeneralAssembly& A) {
    const size_t n = A.Placements.size();
    for (size_t i = 0; i < n; ++i)
        if (A.Moved[i]) A.Placements[i].Joint->SetPosition(A.New[i]);
    for (const TGeneralAssembly::TCrank& c : A.Cranks) c.Rod->Angle = c.Angle;
    for (const TGeneralAssembly::TRodEnds& e : A.Ends) {
        if (e.First) e.Rod->P1 = e.First->Position;
        if (e.Last) e.Rod->P2 = e.Last->Position;
    }
}

void noteBind(TStepResult& Result, const TGeneralAssembly& A, size_t Bound) {
    Result.BindJoint = A.Placements[Bound].Joint->Name;
    Result.BindAngle = A.Cranks.empty() ? 0 : A.Cranks.front().Angle;
}
}  // namespace

bool HasCrank(const TLinkage& Linkage) {
    for (const auto& rod : Linkage.Rods)
        if (rod->Force->Kind == DriveKind::Crank) return true;
    return false;
}

void AssembleGeneral(TLinkage& Linkage) { Linkage.GeneralAssembly = TAssembler(Linkage).Run(); }

TStepResult StepGeneral(TLinkage& Linkage, const TStepOptions& Options) {
    TStepResult result;
    result.Direction = Options.Direction;
    if (!HasCrank(Linkage)) return result;
    if (!Linkage.GeneralAssembly || Linkage.GeneralAssembly->RodCount != Linkage.Rods.size() ||
        Linkage.GeneralAssembly->JointCount != static_cast<size_t>(Linkage.Connections.Count()))
        AssembleGeneral(Linkage);
    TGeneralAssembly& a = *Linkage.GeneralAssembly;
    const bool stretch = Linkage.BindPolicy == TBindPolicy::Stretch;
    const size_t bound = computeStep(a, Options.Direction, stretch);
    if (bound == NoBind) {
        commitStep(a);
        result.Outcome = TStepResult::TOutcome::Moved;
        return result;
    }
    noteBind(result, a, bound);
    if (Linkage.BindPolicy == TBindPolicy::Halt) {
        result.Outcome = TStepResult::TOutcome::Halted;
        return result;
    }
    if (computeStep(a, -Options.Direction, false) != NoBind) {
        result.Outcome = TStepResult::TOutcome::Locked;
        return result;
    }
    commitStep(a);
    result.Outcome = TStepResult::TOutcome::Reversed;
    result.Direction = -Options.Direction;
    return result;
}
