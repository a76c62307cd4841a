#include "dynamics/Kinetostatics.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <type_traits>

#include "linkage/model/Linkage.h"
#include "motion/AssemblyCheck.h"

namespace {
using TMatrix = Eigen::SparseMatrix<extended, Eigen::ColMajor, int>;
using TVector = Eigen::Matrix<extended, Eigen::Dynamic, 1>;

constexpr uint32_t kGround = UINT32_MAX - 1;  // the body of the ground
constexpr uint32_t kNoBody = UINT32_MAX;      // a rod that is no body (fewer than two joints on it)
constexpr int kNone = -1;
constexpr const char* kNotKnown = "a limit position or a bind: the motion's derivatives are not available";
constexpr const char* kSingular = "a singular pose: the constraints' Jacobian is singular";
// Up to this many coordinates Phi_q^T is eliminated as a dense array that skips its zeros: the four-bar stages
// and a small Newton group's linkage, for which a sparse LU's set-up a pose costs more than the arithmetic.
constexpr int kDenseUpTo = 32;

TFloatPoint operator-(TFloatPoint A, TFloatPoint B) { return {A.X - B.X, A.Y - B.Y}; }
TFloatPoint operator+(TFloatPoint A, TFloatPoint B) { return {A.X + B.X, A.Y + B.Y}; }
TFloatPoint operator*(extended K, TFloatPoint A) { return {K * A.X, K * A.Y}; }
/// 0 - A: the opposite force, with no -0 where A has a 0.
TFloatPoint operator-(int Zero, TFloatPoint A) { return {Zero - A.X, Zero - A.Y}; }
extended dot(TFloatPoint A, TFloatPoint B) { return A.X * B.X + A.Y * B.Y; }
extended cross(TFloatPoint A, TFloatPoint B) { return A.X * B.Y - A.Y * B.X; }
/// A turned by +pi/2 in the model's axes: the derivative of a vector turning with its angle.
TFloatPoint perp(TFloatPoint A) { return {-A.Y, A.X}; }
/// |A|: no hypot, whose care against overflow costs more than the rest of a placement, and a linkage's sizes
/// are nowhere near the ends of an extended's range.
extended length(TFloatPoint A) { return std::sqrt(A.X * A.X + A.Y * A.Y); }
/// Every element 0: all bits zero is +0 for an extended.
template <class T>
void zero(std::vector<T>& V) {
    if (!V.empty()) std::memset(static_cast<void*>(V.data()), 0, V.size() * sizeof(T));
}

// Union-find over the rods and the ground (the last element).
struct TUnion {
    std::vector<uint32_t> Parent;
    explicit TUnion(size_t N) : Parent(N) { std::iota(Parent.begin(), Parent.end(), 0u); }
    uint32_t Find(uint32_t X) {
        while (Parent[X] != X) X = Parent[X] = Parent[Parent[X]];
        return X;
    }
    bool Merge(uint32_t A, uint32_t B) {
        A = Find(A), B = Find(B);
        if (A == B) return false;
        if (A < B) std::swap(A, B);  // the smaller index stays the root: the ground, the last, never does
        Parent[A] = B;
        return true;
    }
};
}  // namespace

struct TKinetostatics::TImpl {
    // A rod's part in the problem.
    struct TRodPart {
        uint32_t Body = kNoBody;
        TJointIndex First = kNoJoint, Last = kNoJoint;  // the model's points its angle is measured between
        extended Mass = 0;
        TFloatPoint Local;        // its centre along and across the line from First to Last, model units
        bool HasInertia = false;  // else a slender bar's
        extended Inertia = 0;
        extended Torque = 0;  // the loads' torque on it, N m
        int32_t Crank = -1;   // the crank (of the model) the rod is, or -1
        extended Rate = 0;    // that crank's rate
    };
    struct TBody {
        TJointIndex Reference = kNoJoint;  // the model point its coordinates are taken at
        int Column = 0;                    // x, y, angle
    };
    struct TPin {
        uint32_t Body;
        TJointIndex Joint;
        int Row;
    };
    struct TSlide {
        uint32_t Body;  // the guide's, or kGround
        uint32_t Rod;
        TJointIndex Joint, GuideA, GuideB;
        int Row;
    };
    struct TDriver {
        uint32_t Body;
        extended Rate;
        int Row;
    };
    // How a reported pin's force is read: minus a pin's multipliers, or a slide's along its normal.
    struct TPinRead {
        int Pin = kNone;
        int Slide = kNone;
    };

    // A rod that carries a mass or a torque, with what its load takes worked out once per shape: its length
    // stays what the shape gives it, so that a pose only multiplies and adds. The rod's centre lies at
    // First + A d + B perp(d), d = Last - First, so that its acceleration is First's and Last's weighed, with
    // no turning worked out; the force across the rod at Last that balances the moment about First is
    // K perp(d), K = KA (d x f) - KB (d . f) + KS (d x d'') + KT for a force f at the centre (the inertia
    // torque, -I omega^2 times the angular acceleration (d x d'') / |d|^2, and the loads' torque in KS and KT).
    struct TRodLoad {
        TJointIndex First = 0, Last = 0;
        int SlotFirst = kNone, SlotLast = kNone;  // where its forces at First and Last are collected
        bool Rigid = true;                        // First and Last apart; else its centre lies at (A, B) from First
        bool Ends = true;                         // the model has the points its angle is measured between
        bool Plain = false;                       // its centre on its line, no torque, no weight along x
        extended MassGx = 0, MassGy = 0;          // m g
        // The inertia force at the centre is -(CA a_First + CB a_Last + CP perp(a_Last - a_First)):
        // m omega^2 s times 1 - A, A and B.
        extended CA = 0, CB = 0, CP = 0;
        extended KA = 0, KB = 0, KS = 0, KT = 0;
        // The rest, for the sparse solve and for a rod's turning given.
        extended A = 0, B = 0;
        extended LL = 0;       // |d|^2
        extended MassW2S = 0;  // m omega^2 s
        extended Spin = 0;     // -I omega^2: the inertia torque per unit angular acceleration
        extended SpinL = 0;    // Spin / |d|^2, 0 for a crank (which turns at its constant rate)
        extended Torque = 0;   // the loads' torque on it, N m
        extended Rate = 0;     // its crank's rate
        int32_t Crank = -1;
        uint32_t Rod = 0;
        int Column = 0;                    // its body's first coordinate (the sparse solve)
        TJointIndex Reference = kNoJoint;  // its body's reference point (the sparse solve)
    };
    std::vector<TRodLoad> RodLoads;

    extended Scale = 0.001L;  // metres per model unit
    TFloatPoint Gravity;
    extended Omega = 0;
    std::vector<TRodPart> Rods;
    std::vector<TBody> Bodies;
    std::vector<int> PointColumn;  // by joint, or kNone (grounded, or on no body)
    std::vector<TFloatPoint> PointLoad;
    std::vector<TJointIndex> Loaded;  // the joints with a load and a coordinate
    std::vector<TPin> Pins;
    std::vector<TSlide> Slides;
    std::vector<TDriver> Drivers;
    std::vector<TPinRead> Reads;
    std::vector<int> SliderSlides;  // by reported slider: its slide
    int Coordinates = 0, Constraints = 0;

    // The general motion's own order of placement, solved backwards (see solvePlan).
    bool Planned = false;
    std::optional<TKinematicModel> Model;
    // By slot, a pin's or a slide's, the force on its body from its joint, N: the reported pins' first, in
    // the order they are reported, so that the pins' forces are copied out whole.
    std::vector<TFloatPoint> Acc;
    std::vector<int> AccOf;                                      // by pin, then by slide: its slot
    std::vector<std::vector<std::pair<uint32_t, int>>> SlotsAt;  // by point: (body, its slot)
    std::vector<extended> CrankTorque;                           // by crank of the model
    std::vector<int> StepSlide;                                  // by step: an RRP dyad's slide, or -1
    std::vector<extended> StepLimit;    // by step: an RRR dyad's 1e-30 |p|^2 |q|^2, its rods' lengths the shape's
    std::vector<TJointIndex> Watched;   // the joints whose motion no rod's load asks to be known
    std::vector<extended> SlideNormal;  // by slide: the guide's force on the joint along the guide's normal, N
    // Where in Acc a rod's force on point P (any point of the model) is collected, or -1.
    int slotOf(uint32_t Rod, TJointIndex P) const {
        if (P >= SlotsAt.size() || Rod >= Rods.size()) return kNone;
        for (const auto& [body, slot] : SlotsAt[P])
            if (body == Rods[Rod].Body) return slot;
        return kNone;
    }
    // The slots of each step's forces in the order solvePlan makes them (see termsOf), and of each rod's
    // load at its first and last point: worked out once, so that a solve looks nothing up. Each is twice the
    // slot, plus 1 where something was collected there before in a solve's order: a slot's first force is
    // stored, not added to the 0 it holds, which spares reading it (an extended costs more to load and store
    // than to add).
    std::vector<std::array<int, 6>> StepSlots;
    const int* Slot = nullptr;  // the next step's slots, while solvePlan walks
    // A force (Wx, Wy) that a rod puts on a point, collected at Slot (-1: nowhere) as the point's force on the
    // rod's body. In x and y, and the sums in place, so that no vector is made in memory on the way; 0 - W,
    // never -0.
    void note(int Slot, extended Wx, extended Wy) {
        if (Slot == kNone) return;
        TFloatPoint& a = Acc[static_cast<size_t>(Slot >> 1)];
        if (Slot & 1) {
            a.X -= Wx;
            a.Y -= Wy;
        } else {
            a.X = 0 - Wx;
            a.Y = 0 - Wy;
        }
    }
    void note(int Slot, TFloatPoint W) { note(Slot, W.X, W.Y); }
    // By step: the slots of its joint that hold a force when its placement is reached (GatherBegin[i] to
    // GatherEnd[i] in Gather), and whether a load acts on it. What was handed to a joint is what its
    // bodies' rods put on it so far, gathered when its placement is reached: every force passed on to a joint
    // is one of a rod's.
    std::vector<int> GatherBegin, GatherEnd, Gather;
    std::vector<uint8_t> StepLoaded;
    TFloatPoint gather(size_t I, TJointIndex X) const {
        extended x = 0, y = 0;
        if (StepLoaded[I]) x = PointLoad[X].X, y = PointLoad[X].Y;
        for (int k = GatherBegin[I]; k < GatherEnd[I]; ++k) {
            const TFloatPoint& a = Acc[static_cast<size_t>(Gather[static_cast<size_t>(k)])];
            x -= a.X;
            y -= a.Y;
        }
        return {x, y};
    }
    void collectInOrder();
    // Every joint with a coordinate must be known: those a rod's load reads are tested there.
    void watch() {
        std::vector<uint8_t> read(PointColumn.size());
        bool all = false;
        for (const TRodLoad& load : RodLoads) {
            if (!load.Ends || !load.Rigid) all = true;  // it stops first: every joint is tested before
            if (load.Ends && load.First < read.size()) read[load.First] = 1;
            if (load.Ends && load.Last < read.size()) read[load.Last] = 1;
        }
        for (size_t j = 0; j < PointColumn.size(); ++j)
            if (PointColumn[j] != kNone && (all || !read[j])) Watched.push_back(static_cast<TJointIndex>(j));
    }
    /// The rods and points of step I's forces, in the order solvePlan makes them.
    std::vector<std::pair<uint32_t, TJointIndex>> termsOf(size_t I) const;
    bool solvePlan(std::span<const TFloatPoint> P);
    void makeRodLoads(std::span<const TFloatPoint> Shape);
    template <bool Planned>
    const char* rodLoads(std::span<const TFloatPoint> Positions, std::span<const TJointMotion> Motions, extended& Work,
                         extended& Size);
    const char* pointLoad(const TRodLoad& Rod, std::span<const TFloatPoint> Positions,
                          std::span<const TJointMotion> Motions, extended& Work, extended& Size);
    bool Solved = false;  // the last Solve gave forces

    TMatrix K;               // Phi_q^T: a row per coordinate, a column per constraint
    std::vector<int> Slots;  // where each entry, in the order fill makes them, lies in K's values
    Eigen::SparseLU<TMatrix, Eigen::COLAMDOrdering<int>> Lu;
    bool Analysed = false;
    TVector Rhs, Lambda, Residual;
    // A small problem's Phi_q^T, row by row, eliminated in place (see denseSolve).
    bool Dense = false;
    std::vector<extended> D;
    std::vector<int> Nonzero;  // a pivot row's columns that are not 0, right of the pivot
    bool denseSolve(std::span<const TFloatPoint> P);
    std::vector<TFloatPoint> Slopes;  // per slide: the guide's unit normal at the pose

    // Every entry of K at the pose, in one fixed order: Put(row, column, value).
    template <class F>
    void fill(std::span<const TFloatPoint> P, F&& Put) {
        for (const TPin& pin : Pins) {
            const TBody& b = Bodies[pin.Body];
            const TFloatPoint r = Scale * (P[pin.Joint] - P[b.Reference]);
            Put(b.Column, pin.Row, 1);
            Put(b.Column + 1, pin.Row + 1, 1);
            Put(b.Column + 2, pin.Row, -r.Y);
            Put(b.Column + 2, pin.Row + 1, r.X);
            if (const int c = PointColumn[pin.Joint]; c != kNone) {
                Put(c, pin.Row, -1);
                Put(c + 1, pin.Row + 1, -1);
            }
        }
        for (size_t i = 0; i < Slides.size(); ++i) {
            const TSlide& s = Slides[i];
            const TFloatPoint d = P[s.GuideB] - P[s.GuideA];
            const extended l = length(d);
            const TFloatPoint u = l > 0 ? (1 / l) * d : TFloatPoint{1, 0};
            const TFloatPoint n = perp(u);
            Slopes[i] = n;
            if (const int c = PointColumn[s.Joint]; c != kNone) {
                Put(c, s.Row, n.X);
                Put(c + 1, s.Row, n.Y);
            }
            if (s.Body != kGround) {
                const TBody& b = Bodies[s.Body];
                Put(b.Column, s.Row, -n.X);
                Put(b.Column + 1, s.Row, -n.Y);
                Put(b.Column + 2, s.Row, -dot(u, Scale * (P[s.Joint] - P[b.Reference])));
            }
        }
        for (const TDriver& d : Drivers) Put(Bodies[d.Body].Column + 2, d.Row, 1);
    }
};

// The multipliers of the placements' own constraints, solved in reverse order of placement: each placement
// holds its joint with two equations (a crank point's or a rigid point's coordinates, an RRR dyad's two
// distances, an RRP dyad's line and distance), whose Jacobian is block triangular in that order with 2 x 2
// blocks on its diagonal. Every rod's gravity, inertia and torque are handed to the two points its angle is
// measured between (forces statically equivalent on the rigid rod), the loads to their joints; then, from
// the last placement back, the forces at a placement's joint are balanced by its constraints (a 2 x 2 solve)
// and what those constraints exert on the points the joint was placed from is passed on to them. Each
// constraint is a rod's, and the forces a rod's constraints and its own load exert on a joint are the
// rod's force on that joint: the forces of rigid bodies in equilibrium, the unique ones when the linkage is
// statically determinate. A crank point's imbalance about its pivot is its crank's torque. False at a
// singular pose. Acc holds on entry the rods' loads at their points; what was handed to a joint is gathered
// from its bodies' slots (and its load) when its placement is reached.
std::vector<std::pair<uint32_t, TJointIndex>> TKinetostatics::TImpl::termsOf(size_t I) const {
    const std::array<uint32_t, 2> rods = Model->StepRods(I);
    const uint32_t a = rods[0], b = rods[1];
    return std::visit(
        [&](const auto& Way) -> std::vector<std::pair<uint32_t, TJointIndex>> {
            using T = std::decay_t<decltype(Way)>;
            const TJointIndex x = Way.Joint;
            if constexpr (std::is_same_v<T, TCrankPoint>) {
                return {{a, x}, {a, Model->Cranks()[Way.Crank].Pivot}};
            } else if constexpr (std::is_same_v<T, TRigidPoint>) {
                return {{a, x}, {a, Way.A}, {a, Way.A}, {a, Way.B}};
            } else if constexpr (std::is_same_v<T, TRockerTip>) {
                return {{a, x}, {a, Way.Middle}, {a, Way.Pivot}, {a, Way.Middle}};
            } else if constexpr (std::is_same_v<T, TRRRDyad>) {
                return {{a, x}, {a, Way.A}, {b, x}, {b, Way.B}};
            } else if constexpr (std::is_same_v<T, TRRPDyad>) {
                return {{a, x}, {a, Way.GuideB}, {a, Way.GuideA}, {b, x}, {b, Way.Centre}};
            } else {
                return {};  // a Newton group's joint: such a linkage takes the sparse solve
            }
        },
        Model->Steps()[I]);
}

bool TKinetostatics::TImpl::solvePlan(std::span<const TFloatPoint> P) {
    // The balances need directions and ratios of lengths only, which model units give as well as metres:
    // only a crank's torque takes its arm in metres.
    const extended s = Scale;
    // The unit vector along D and 1 / |D|; false for D of no length.
    auto unit = [](TFloatPoint D, TFloatPoint& U, extended& Inverse) {
        const extended l = length(D);
        if (!(l > 0)) return false;
        Inverse = 1 / l;
        U = Inverse * D;
        return true;
    };
    // Balances R = a1 E1 + a2 E2; false when E1 and E2 lie too near one line.
    auto split = [](TFloatPoint R, TFloatPoint E1, TFloatPoint E2, extended& A1, extended& A2) {
        const extended det = cross(E1, E2);
        if (!(std::fabs(det) > 1e-15L)) return false;
        const extended inverse = 1 / det;
        A1 = cross(R, E2) * inverse;
        A2 = cross(E1, R) * inverse;
        return true;
    };
    std::fill(CrankTorque.begin(), CrankTorque.end(), 0);
    const auto& steps = Model->Steps();
    for (size_t i = steps.size(); i-- > 0;) {
        Slot = StepSlots[i].data();
        const TFloatPoint held = gather(i, PlacedJoint(steps[i]));
        bool ok = true;
        // A point rigid with the line From -> To, at Off along it from Base and Across it (a plate's corner
        // off the line; Plate false: on the line, Across 0): X - Base - Off u - Across perp(u) = 0, u = u(From,
        // To). The force at X goes to Base, and its moment about Base, Off (n . mu) - Across (u . mu), to a
        // pair of forces across the line at From and To.
        auto rigid = [&](TJointIndex X, TJointIndex Base, TJointIndex From, TJointIndex To, bool Plate) {
            TFloatPoint u;
            extended inverse = 0;
            if (!unit(P[To] - P[From], u, inverse)) return false;
            const TFloatPoint r = P[X] - P[Base];
            const extended off = dot(r, u);
            const TFloatPoint mu = held, n = perp(u);
            const extended moment = Plate ? off * dot(n, mu) - dot(r, n) * dot(u, mu) : off * dot(n, mu);
            const TFloatPoint kn = (moment * inverse) * n;
            note(*Slot++, 0 - mu);
            note(*Slot++, mu);
            note(*Slot++, 0 - kn);
            note(*Slot++, kn);
            return true;
        };
        std::visit(
            [&](const auto& Way) {
                using T = std::decay_t<decltype(Way)>;
                const TJointIndex x = Way.Joint;
                if constexpr (std::is_same_v<T, TCrankPoint>) {
                    const TCrankDrive& crank = Model->Cranks()[Way.Crank];
                    const TFloatPoint mu = held;
                    note(*Slot++, 0 - mu);
                    note(*Slot++, mu);
                    CrankTorque[Way.Crank] -= s * cross(P[x] - P[crank.Pivot], mu);
                } else if constexpr (std::is_same_v<T, TRigidPoint>) {
                    ok = rigid(x, Way.A, Way.A, Way.B, Way.Across != 0);
                } else if constexpr (std::is_same_v<T, TRockerTip>) {
                    ok = rigid(x, Way.Middle, Way.Pivot, Way.Middle, false);
                } else if constexpr (std::is_same_v<T, TRRRDyad>) {
                    // Along the rods themselves, p = X - A and q = X - B, with no lengths to divide by: the
                    // same forces, and the same test of the rods' sine against 1e-15, their lengths the shape's.
                    const TFloatPoint p = P[x] - P[Way.A], q = P[x] - P[Way.B];
                    const extended det = cross(p, q);
                    ok = det * det > StepLimit[i];
                    if (!ok) return;
                    const extended inverse = 1 / det;
                    const extended m1 = cross(held, q) * inverse, m2 = cross(p, held) * inverse;
                    note(*Slot++, (0 - m1) * p);
                    note(*Slot++, m1 * p);
                    note(*Slot++, (0 - m2) * q);
                    note(*Slot++, m2 * q);
                } else if constexpr (std::is_same_v<T, TRRPDyad>) {
                    TFloatPoint u, e2;
                    extended m1 = 0, m2 = 0, inverse = 0, i2 = 0;
                    ok = unit(P[Way.GuideB] - P[Way.GuideA], u, inverse) && unit(P[x] - P[Way.Centre], e2, i2);
                    const TFloatPoint n = perp(u);
                    ok = ok && split(held, n, e2, m1, m2);
                    if (!ok) return;
                    const extended along = dot(u, P[x] - P[Way.GuideA]) * inverse;
                    if (const int k = StepSlide[i]; k != kNone) SlideNormal[static_cast<size_t>(k)] = 0 - m1;
                    note(*Slot++, (0 - m1) * n);
                    note(*Slot++, (m1 * along) * n);
                    note(*Slot++, (m1 * (1 - along)) * n);
                    note(*Slot++, (0 - m2) * e2);
                    note(*Slot++, m2 * e2);
                } else {
                    ok = false;  // a Newton group's joint: never here, such a linkage takes the sparse solve
                }
            },
            steps[i]);
        if (!ok) return false;
    }
    return true;
}

// Walks the slots in a solve's order, the rods' loads and then the placements backwards: which slots a
// placement's joint gathers, and whether a force collected at a slot is its first.
void TKinetostatics::TImpl::collectInOrder() {
    std::vector<uint8_t> held(Acc.size());
    const auto mark = [&](int& Slot) {
        if (Slot == kNone) return;
        const auto k = static_cast<size_t>(Slot);
        Slot = 2 * Slot + held[k];
        held[k] = 1;
    };
    for (TRodLoad& load : RodLoads) {
        mark(load.SlotFirst);
        mark(load.SlotLast);
    }
    const auto& steps = Model->Steps();
    GatherBegin.assign(steps.size(), 0);
    GatherEnd.assign(steps.size(), 0);
    for (size_t i = steps.size(); i-- > 0;) {
        const TJointIndex x = PlacedJoint(steps[i]);
        GatherBegin[i] = static_cast<int>(Gather.size());
        if (x < SlotsAt.size())
            for (const auto& [body, slot] : SlotsAt[x])
                if (held[static_cast<size_t>(slot)]) Gather.push_back(slot);
        GatherEnd[i] = static_cast<int>(Gather.size());
        for (int& slot : StepSlots[i]) mark(slot);
    }
}

void TKinetostatics::TImpl::makeRodLoads(std::span<const TFloatPoint> Shape) {
    const extended s = Scale, w2 = Omega * Omega;
    RodLoads.reserve(Rods.size());
    for (size_t r = 0; r < Rods.size(); ++r) {
        const TRodPart& part = Rods[r];
        if (part.Body >= Bodies.size() || (part.Mass == 0 && part.Torque == 0)) continue;
        TRodLoad load;
        load.Rod = static_cast<uint32_t>(r);
        load.Ends = part.First != kNoJoint && part.Last != kNoJoint;
        if (load.Ends) {
            load.First = part.First;
            load.Last = part.Last;
        }
        load.Crank = part.Crank;
        load.Rate = part.Rate;
        const TFloatPoint d = load.Ends ? Shape[part.Last] - Shape[part.First] : TFloatPoint{};
        const extended ll = dot(d, d), l = std::sqrt(ll);
        load.Rigid = l > 0;
        const extended lx = part.Local.X, ly = part.Local.Y;
        const extended ls = l * s;
        const extended inertia = part.HasInertia ? part.Inertia : part.Mass * ls * ls * (1 / 12.0L);
        load.Spin = -inertia * w2;
        load.MassGx = part.Mass * Gravity.X;
        load.MassGy = part.Mass * Gravity.Y;
        load.MassW2S = part.Mass * (w2 * s);
        load.Torque = part.Torque;
        if (load.Rigid) {
            const extended inverse = 1 / l, cube = inverse / ll, kc = 1 / (s * ll);
            load.LL = ll;
            load.A = lx * inverse;
            load.B = ly * inverse;
            load.KA = lx * cube;
            load.KB = ly * cube;
            // A crank turns at its constant rate: no angular acceleration.
            load.SpinL = part.Crank >= 0 ? 0 : load.Spin / ll;
            load.KS = kc * load.SpinL;
            load.KT = kc * load.Torque;
            load.CA = load.MassW2S * (1 - load.A);
            load.CB = load.MassW2S * load.A;
            load.CP = load.MassW2S * load.B;
            load.Plain = load.B == 0 && load.Torque == 0 && load.MassGx == 0;
        } else {
            load.A = lx;
            load.B = ly;
        }
        if (Planned && load.Ends) {
            load.SlotFirst = slotOf(load.Rod, load.First);
            load.SlotLast = slotOf(load.Rod, load.Last);
        }
        load.Column = Bodies[part.Body].Column;
        load.Reference = Bodies[part.Body].Reference;
        RodLoads.push_back(load);
    }
}

// Each rod's gravity, inertia and torque, handed to the problem: to its body's coordinates, or to the two
// points its angle is measured between, as forces statically equivalent on the rigid rod; and their virtual
// work per radian of the crank added to Work (their sizes to Size), as the power of those two forces: on a
// rigid rod it is the power of the force at the centre and of the torques. The centre's acceleration is
// its two points' weighed, and the angular acceleration d x d'' / |d|^2 (d . d' is 0 on a rigid rod): no
// angle, no root and no division a pose. Written out in x and y, each number worked out where it is last
// needed: the long doubles stay on the FPU's eight registers rather than in temporaries, which cost far more
// to store and load than to multiply. Made once for each way (the multipliers solved along the placements or
// at once; the rods' turning given or worked out here), so that the loop tests neither. Returns why the pose
// has no forces, or null.
template <bool Planned>
const char* TKinetostatics::TImpl::rodLoads(std::span<const TFloatPoint> Positions,
                                            std::span<const TJointMotion> Motions, extended& Work, extended& Size) {
    const extended s = Scale;
    // The rods' power less s, and its terms' sizes: s, and the extendeds it would keep, stay out of the loop.
    extended power = 0, powerSize = 0;
    // One rod's, with no load across it, no torque and no weight across the screen when Plain (the terms that
    // are 0 left out, and their factors not loaded).
    const auto load = [&]<bool Plain>(const TRodLoad& rod, const TJointMotion& am, const TJointMotion& bm) {
        const TFloatPoint &pa = Positions[rod.First], &pb = Positions[rod.Last];
        const extended dx = pb.X - pa.X, dy = pb.Y - pa.Y;
        const extended qx = bm.Acceleration.X - am.Acceleration.X, qy = bm.Acceleration.Y - am.Acceleration.Y;
        // The applied force less the inertia force at the centre, N; K with the inertia torque's part from
        // d x d''.
        extended fx = 0, fy = 0, k = 0;
        if constexpr (Plain) {
            fx = -(rod.CA * am.Acceleration.X + rod.CB * bm.Acceleration.X);
            fy = rod.MassGy - (rod.CA * am.Acceleration.Y + rod.CB * bm.Acceleration.Y);
            k = rod.KA * (dx * fy - dy * fx) + rod.KS * (dx * qy - dy * qx);
        } else {
            fx = rod.MassGx - (rod.CA * am.Acceleration.X + rod.CB * bm.Acceleration.X - rod.CP * qy);
            fy = rod.MassGy - (rod.CA * am.Acceleration.Y + rod.CB * bm.Acceleration.Y + rod.CP * qx);
            k = rod.KA * (dx * fy - dy * fx) - rod.KB * (dx * fx + dy * fy) + rod.KS * (dx * qy - dy * qx) + rod.KT;
        }
        // The power of f at First and of K perp(d) at Last, whose velocity is First's and d' more.
        const extended vx = bm.Velocity.X - am.Velocity.X, vy = bm.Velocity.Y - am.Velocity.Y;
        const extended fa = fx * am.Velocity.X + fy * am.Velocity.Y, fk = k * (dx * vy - dy * vx);
        power += fa + fk;
        powerSize += std::fabs(fa) + std::fabs(fk);
        if constexpr (Planned) {
            const extended lastX = k * -dy, lastY = k * dx;
            note(rod.SlotFirst, fx - lastX, fy - lastY);
            note(rod.SlotLast, lastX, lastY);
        } else {
            // About the body's reference: f at First, and K perp(d) at Last, whose moment about First is K |d|^2.
            const TFloatPoint& ref = Positions[rod.Reference];
            const extended armX = pa.X - ref.X, armY = pa.Y - ref.Y;
            Rhs[rod.Column] += fx;
            Rhs[rod.Column + 1] += fy;
            Rhs[rod.Column + 2] += s * ((armX * fy - armY * fx) + k * rod.LL);
        }
    };
    for (const TRodLoad& rod : RodLoads) {
        if (!rod.Ends) return kNotKnown;
        const TJointMotion &am = Motions[rod.First], &bm = Motions[rod.Last];
        if (!am.Known || !bm.Known) return kNotKnown;
        if (!rod.Rigid) {
            if (Planned) return kSingular;
            if (const char* stop = pointLoad(rod, Positions, Motions, Work, Size)) return stop;
        } else if (rod.Plain) {
            load.template operator()<true>(rod, am, bm);
        } else {
            load.template operator()<false>(rod, am, bm);
        }
    }
    Work -= s * power;
    Size += s * powerSize;
    return nullptr;
}

// A rod whose two points coincide (the sparse solve only): a crank, its centre at (A, B) from First.
const char* TKinetostatics::TImpl::pointLoad(const TRodLoad& Rod, std::span<const TFloatPoint> Positions,
                                             std::span<const TJointMotion> Motions, extended& Work, extended& Size) {
    // Its points coincide: they do not say how it turns, unless it is a crank.
    if (Rod.Crank < 0) return kNotKnown;
    const extended s = Scale, wv = Rod.Rate, wa = 0;
    const TJointMotion& am = Motions[Rod.First];
    const extended rx = Rod.A, ry = Rod.B, torque = Rod.Torque;
    const extended spin = Rod.Spin * wa, moment = spin + torque, ww = wv * wv;
    const extended fx = Rod.MassGx - Rod.MassW2S * (am.Acceleration.X - wa * ry - ww * rx);
    const extended fy = Rod.MassGy - Rod.MassW2S * (am.Acceleration.Y + wa * rx - ww * ry);
    const extended fw = s * (fx * (am.Velocity.X - wv * ry) + fy * (am.Velocity.Y + wv * rx)), mw = moment * wv;
    Work -= fw + mw;
    Size += std::fabs(fw) + std::fabs(mw);
    const TFloatPoint &pa = Positions[Rod.First], &ref = Positions[Rod.Reference];
    const extended armX = s * ((pa.X + rx) - ref.X), armY = s * ((pa.Y + ry) - ref.Y);
    Rhs[Rod.Column] += fx;
    Rhs[Rod.Column + 1] += fy;
    Rhs[Rod.Column + 2] += (armX * fy - armY * fx) + moment;
    return nullptr;
}

TKinetostatics::~TKinetostatics() = default;

TKinetostatics::TKinetostatics(const TLinkage& Linkage, const TKinematicModel& Model, const TForceSettings& Settings)
    : Impl_(std::make_unique<TImpl>()), Mechanics_(Linkage.Mechanics) {
    TImpl& m = *Impl_;
    if (Settings.Rpm) Mechanics_.Rpm = *Settings.Rpm;
    if (Settings.Gravity) Mechanics_.Gravity = *Settings.Gravity;
    m.Scale = Mechanics_.MetresPerModelUnit();
    m.Gravity = Mechanics_.Gravity;
    const TRodJoints joints = RodJointsOf(Linkage);
    const size_t rodCount = joints.Rods.size();
    const size_t jointCount = joints.Fixed.size();
    int stepSign = 1;
    if (!Model.Cranks().empty() && Linkage.Rods[Model.Cranks().front().Rod]->Force->StepDegrees < 0) stepSign = -1;
    Omega_ = m.Omega = stepSign * Mechanics_.Rpm * 2 * Pi / 60;

    // The bodies: rods sharing two joints merged, and with them the ground, which holds every fixed joint.
    const auto ground = static_cast<uint32_t>(rodCount);
    TUnion bodies(rodCount + 1);
    auto rigid = [&](size_t R) {
        const TRodJoints::TRange& r = joints.Rods[R];
        return std::span<const TJointIndex>(joints.Joints.data() + r.Begin, r.Slide - r.Begin);
    };
    std::vector<uint8_t> isBody(rodCount);
    for (size_t r = 0; r < rodCount; ++r) isBody[r] = rigid(r).size() >= 2;
    for (bool merged = true; merged;) {
        merged = false;
        // The roots at each joint, each once; the ground at every fixed joint.
        std::vector<std::vector<uint32_t>> at(jointCount);
        for (size_t j = 0; j < jointCount; ++j)
            if (joints.Fixed[j]) at[j].push_back(bodies.Find(ground));
        for (size_t r = 0; r < rodCount; ++r) {
            if (!isBody[r]) continue;
            const uint32_t root = bodies.Find(static_cast<uint32_t>(r));
            for (const TJointIndex j : rigid(r))
                if (std::find(at[j].begin(), at[j].end(), root) == at[j].end()) at[j].push_back(root);
        }
        // Two roots met at two joints are one body.
        std::vector<std::vector<TJointIndex>> jointsOf(rodCount + 1);
        for (size_t j = 0; j < jointCount; ++j)
            for (const uint32_t root : at[j]) jointsOf[root].push_back(static_cast<TJointIndex>(j));
        std::vector<uint32_t> metAt(rodCount + 1, kNoJoint);
        for (uint32_t b = 0; b <= rodCount; ++b) {
            if (jointsOf[b].size() < 2) continue;
            std::vector<uint32_t> met;
            for (const TJointIndex j : jointsOf[b])
                for (const uint32_t c : at[j]) {
                    if (c == b) continue;
                    if (metAt[c] != kNoJoint && metAt[c] != j) {
                        merged |= bodies.Merge(b, c);
                    } else if (metAt[c] == kNoJoint) {
                        metAt[c] = j;
                        met.push_back(c);
                    }
                }
            for (const uint32_t c : met) metAt[c] = kNoJoint;
        }
    }
    const uint32_t groundRoot = bodies.Find(ground);
    std::vector<uint32_t> bodyOfRoot(rodCount + 1, kNoBody);
    m.Rods.resize(rodCount);
    for (size_t r = 0; r < rodCount; ++r) {
        TImpl::TRodPart& part = m.Rods[r];
        if (isBody[r]) {
            const uint32_t root = bodies.Find(static_cast<uint32_t>(r));
            if (root == groundRoot) {
                part.Body = kGround;
            } else {
                if (bodyOfRoot[root] == kNoBody) {
                    bodyOfRoot[root] = static_cast<uint32_t>(m.Bodies.size());
                    m.Bodies.push_back({});
                }
                part.Body = bodyOfRoot[root];
            }
        }
        if (r < Model.RodCount()) {
            part.First = Model.RodEnds()[r].First;
            part.Last = Model.RodEnds()[r].Last;
            part.Crank = Model.RodEnds()[r].Crank;
            if (part.Crank >= 0) part.Rate = Model.Cranks()[static_cast<size_t>(part.Crank)].Rate;
        }
        const TRod& rod = *Linkage.Rods[r];
        part.Mass = rod.Mechanics.Mass;
        part.Local = rod.Mechanics.LocalCentre(rod.P1, rod.P2);
        part.HasInertia = rod.Mechanics.HasInertia;
        part.Inertia = rod.Mechanics.Inertia;
        if (part.Body < m.Bodies.size() && m.Bodies[part.Body].Reference == kNoJoint)
            m.Bodies[part.Body].Reference = part.First != kNoJoint ? part.First : rigid(r).front();
    }

    // The ground's joints do not move: fixed ones, and those on a body of the ground.
    std::vector<uint8_t> grounded(joints.Fixed.begin(), joints.Fixed.end());
    for (size_t r = 0; r < rodCount; ++r)
        if (m.Rods[r].Body == kGround)
            for (const TJointIndex j : rigid(r)) grounded[j] = 1;

    // Coordinates: each body's reference point and angle, then each moving joint on a body or a guide.
    int column = 0;
    for (TImpl::TBody& b : m.Bodies) {
        b.Column = column;
        column += 3;
    }
    m.PointColumn.assign(jointCount, kNone);
    std::vector<uint8_t> onLink(jointCount);
    for (size_t r = 0; r < rodCount; ++r) {
        const TRodJoints::TRange& range = joints.Rods[r];
        if (m.Rods[r].Body == kNoBody) continue;
        for (uint32_t i = range.Begin; i < range.End; ++i) onLink[joints.Joints[i]] = 1;
    }
    for (size_t j = 0; j < jointCount; ++j)
        if (onLink[j] && !grounded[j]) {
            m.PointColumn[j] = column;
            column += 2;
        }
    m.Coordinates = column;

    // Constraints: pins, slides, drivers.
    int row = 0;
    std::vector<std::vector<std::pair<uint32_t, int>>> pinsAt(jointCount);  // (body, pin index)
    for (size_t r = 0; r < rodCount; ++r) {
        const uint32_t b = m.Rods[r].Body;
        if (b >= m.Bodies.size()) continue;
        for (const TJointIndex j : rigid(r)) {
            auto& list = pinsAt[j];
            if (std::any_of(list.begin(), list.end(), [&](const auto& P) { return P.first == b; })) continue;
            list.emplace_back(b, static_cast<int>(m.Pins.size()));
            m.Pins.push_back({b, j, row});
            row += 2;
        }
    }
    std::vector<std::vector<std::pair<uint32_t, int>>> slidesAt(jointCount);  // (rod, slide index)
    for (size_t r = 0; r < rodCount; ++r) {
        const TRodJoints::TRange& range = joints.Rods[r];
        if (m.Rods[r].Body == kNoBody || range.End == range.Slide) continue;
        const TJointIndex a = joints.Joints[range.Begin], b = joints.Joints[range.Begin + 1];
        for (uint32_t i = range.Slide; i < range.End; ++i) {
            const TJointIndex j = joints.Joints[i];
            if (grounded[j] && m.Rods[r].Body == kGround) continue;  // nothing moves: no constraint
            slidesAt[j].emplace_back(static_cast<uint32_t>(r), static_cast<int>(m.Slides.size()));
            m.Slides.push_back({m.Rods[r].Body, static_cast<uint32_t>(r), j, a, b, row});
            row += 1;
        }
    }
    for (const TCrankDrive& crank : Model.Cranks()) {
        const uint32_t b = crank.Rod < rodCount ? m.Rods[crank.Rod].Body : kNoBody;
        if (b >= m.Bodies.size()) continue;
        m.Drivers.push_back({b, crank.Rate, row});
        row += 1;
    }
    m.Constraints = row;
    m.Slopes.resize(m.Slides.size());

    // The loads.
    m.PointLoad.assign(jointCount, {});
    for (const TLoad& load : Mechanics_.Loads) {
        if (load.Kind == TLoadKind::Force) {
            int at = 0;
            if (!Linkage.Connections.Find(load.Target, at)) continue;
            m.PointLoad[static_cast<size_t>(at)] = m.PointLoad[static_cast<size_t>(at)] + load.Force;
            if (load.Force.X != 0 || load.Force.Y != 0) Loaded_ = true;
        } else {
            for (size_t r = 0; r < rodCount; ++r)
                if (CompareText(Linkage.Rods[r]->Name, load.Target) == 0) {
                    m.Rods[r].Torque += load.Torque;
                    if (load.Torque != 0) Loaded_ = true;
                    break;
                }
        }
    }
    for (const TImpl::TRodPart& part : m.Rods)
        if (part.Mass > 0 && part.Body < m.Bodies.size()) Loaded_ = true;
    for (size_t j = 0; j < jointCount; ++j)
        if (m.PointColumn[j] != kNone && (m.PointLoad[j].X != 0 || m.PointLoad[j].Y != 0))
            m.Loaded.push_back(static_cast<TJointIndex>(j));

    // The joints reported, each with its first rod that is no part of the ground.
    std::vector<std::vector<uint32_t>> rodsAt(jointCount);
    for (size_t r = 0; r < rodCount; ++r) {
        const TRodJoints::TRange& range = joints.Rods[r];
        for (uint32_t i = range.Begin; i < range.End; ++i) rodsAt[joints.Joints[i]].push_back(static_cast<uint32_t>(r));
    }
    for (size_t j = 0; j < jointCount; ++j) {
        const size_t links = pinsAt[j].size() + slidesAt[j].size() + (grounded[j] ? 1 : 0);
        if (links < 2) continue;
        for (const uint32_t r : rodsAt[j]) {
            const uint32_t b = m.Rods[r].Body;
            if (b >= m.Bodies.size()) continue;
            TImpl::TPinRead read;
            for (const auto& [body, pin] : pinsAt[j])
                if (body == b && std::find(rigid(r).begin(), rigid(r).end(), j) != rigid(r).end()) read.Pin = pin;
            if (read.Pin == kNone)
                for (const auto& [rod, slide] : slidesAt[j])
                    if (rod == r) read.Slide = slide;
            if (read.Pin == kNone && read.Slide == kNone) continue;
            Pins_.push_back({static_cast<TJointIndex>(j), r});
            m.Reads.push_back(read);
            break;
        }
    }

    // The sliders reported: every slide, by joint, then by guide in rod order (the order the slides were made).
    for (size_t k = 0; k < m.Slides.size(); ++k) m.SliderSlides.push_back(static_cast<int>(k));
    std::stable_sort(m.SliderSlides.begin(), m.SliderSlides.end(), [&](int A, int B) {
        return m.Slides[static_cast<size_t>(A)].Joint < m.Slides[static_cast<size_t>(B)].Joint;
    });
    for (const int k : m.SliderSlides)
        Sliders_.push_back({m.Slides[static_cast<size_t>(k)].Joint, m.Slides[static_cast<size_t>(k)].Rod});

    const bool driven = Model.Driven() && !Model.Cranks().empty() && Model.Cranks().front().Rod < rodCount &&
                        m.Rods[Model.Cranks().front().Rod].Body < m.Bodies.size();
    if (!driven) {
        Reason_ = "no crank drives the linkage";
    } else if (m.Constraints > m.Coordinates) {
        Reason_ = "the supports are redundant: " + std::to_string(m.Constraints - m.Coordinates) + " constraint" +
                  (m.Constraints - m.Coordinates == 1 ? "" : "s") +
                  " more than the linkage's coordinates, so the forces are not unique";
    } else if (m.Constraints < m.Coordinates) {
        Reason_ = "the linkage can move without its cranks (" + std::to_string(m.Coordinates - m.Constraints) +
                  " coordinates more than constraints), so the forces are not determined";
    }
    if (!Reason_.empty()) return;

    // The general motion is solved along its placements, unless a Newton group places joints together; the
    // four-bar stages, whose model holds points of its own beside the joints, and the groups by the sparse
    // solve.
    const bool grouped = std::any_of(Model.Steps().begin(), Model.Steps().end(),
                                     [](const TKinematicStep& S) { return std::holds_alternative<TGroupJoint>(S); });
    if (Model.MotionType() == TMotionType::General && !Settings.Sparse && !grouped) {
        m.Planned = true;
        m.Model.emplace(Model);
        const size_t slots = m.Pins.size() + m.Slides.size();
        m.Acc.resize(slots);
        m.AccOf.assign(slots, kNone);
        int next = 0;
        for (const TImpl::TPinRead& read : m.Reads)
            m.AccOf[read.Pin != kNone ? static_cast<size_t>(read.Pin)
                                      : m.Pins.size() + static_cast<size_t>(read.Slide)] = next++;
        for (int& slot : m.AccOf)
            if (slot == kNone) slot = next++;
        m.SlotsAt.resize(jointCount);
        for (size_t i = 0; i < m.Pins.size(); ++i) m.SlotsAt[m.Pins[i].Joint].emplace_back(m.Pins[i].Body, m.AccOf[i]);
        for (size_t k = 0; k < m.Slides.size(); ++k)
            if (m.Slides[k].Body != kGround)
                m.SlotsAt[m.Slides[k].Joint].emplace_back(m.Slides[k].Body, m.AccOf[m.Pins.size() + k]);
        m.CrankTorque.resize(Model.Cranks().size());
        m.StepSlots.assign(Model.Steps().size(), {kNone, kNone, kNone, kNone, kNone, kNone});
        for (size_t i = 0; i < Model.Steps().size(); ++i) {
            const auto terms = m.termsOf(i);
            for (size_t k = 0; k < terms.size(); ++k) m.StepSlots[i][k] = m.slotOf(terms[k].first, terms[k].second);
        }
        m.StepLoaded.assign(Model.Steps().size(), 0);
        for (size_t i = 0; i < Model.Steps().size(); ++i) {
            const TJointIndex x = PlacedJoint(Model.Steps()[i]);
            if (x < jointCount) m.StepLoaded[i] = m.PointLoad[x].X != 0 || m.PointLoad[x].Y != 0;
        }
        m.StepSlide.assign(Model.Steps().size(), kNone);
        for (size_t i = 0; i < Model.Steps().size(); ++i)
            if (const auto* dyad = std::get_if<TRRPDyad>(&Model.Steps()[i]))
                for (size_t k = 0; k < m.Slides.size(); ++k)
                    if (m.Slides[k].Joint == dyad->Joint && m.Slides[k].Rod == Model.StepRods(i)[0])
                        m.StepSlide[i] = static_cast<int>(k);
        m.SlideNormal.resize(m.Slides.size());
        m.StepLimit.assign(Model.Steps().size(), 0);
        for (size_t i = 0; i < Model.Steps().size(); ++i)
            if (const auto* dyad = std::get_if<TRRRDyad>(&Model.Steps()[i])) {
                const TFloatPoint p = Model.Positions()[dyad->Joint] - Model.Positions()[dyad->A],
                                  q = Model.Positions()[dyad->Joint] - Model.Positions()[dyad->B];
                m.StepLimit[i] = 1e-30L * dot(p, p) * dot(q, q);
            }
        m.makeRodLoads(Model.Positions());
        m.collectInOrder();
        m.watch();
        return;
    }
    m.makeRodLoads(Model.Positions());
    m.watch();
    m.Rhs.resize(m.Coordinates);
    m.Lambda.resize(m.Coordinates);
    if (!Settings.Sparse && m.Coordinates <= kDenseUpTo) {
        m.Dense = true;
        m.D.resize(static_cast<size_t>(m.Coordinates) * static_cast<size_t>(m.Coordinates));
        m.Nonzero.reserve(static_cast<size_t>(m.Coordinates));
        return;
    }

    // The pattern, once: every entry fill makes, at the model's own positions.
    std::vector<Eigen::Triplet<extended, int>> entries;
    m.fill(Model.Positions(), [&](int R, int C, extended V) { entries.emplace_back(R, C, V); });
    m.K.resize(m.Coordinates, m.Constraints);
    m.K.setFromTriplets(entries.begin(), entries.end());
    m.K.makeCompressed();
    m.Slots.reserve(entries.size());
    for (const auto& e : entries) m.Slots.push_back(static_cast<int>(&m.K.coeffRef(e.row(), e.col()) - m.K.valuePtr()));
    m.Lu.analyzePattern(m.K);
    m.Analysed = true;
}

// Solves Phi_q^T lambda = Rhs into Lambda by Gaussian elimination with partial pivoting on the dense rows,
// each pivot row's zeros skipped (a row of Phi_q^T holds a few entries, and little fills in). False when a
// column has no pivot: an exactly singular pose.
bool TKinetostatics::TImpl::denseSolve(std::span<const TFloatPoint> P) {
    const auto n = static_cast<size_t>(Coordinates);
    zero(D);
    fill(P, [&](int R, int C, extended V) { D[static_cast<size_t>(R) * n + static_cast<size_t>(C)] = V; });
    Lambda = Rhs;
    extended* a = D.data();
    extended* b = Lambda.data();
    for (size_t k = 0; k < n; ++k) {
        size_t pivot = k;
        extended largest = std::fabs(a[k * n + k]);
        for (size_t i = k + 1; i < n; ++i)
            if (const extended v = std::fabs(a[i * n + k]); v > largest) largest = v, pivot = i;
        if (!(largest > 0)) return false;
        if (pivot != k) {
            std::swap_ranges(a + k * n + k, a + k * n + n, a + pivot * n + k);
            std::swap(b[k], b[pivot]);
        }
        const extended* row = a + k * n;
        Nonzero.clear();
        for (size_t j = k + 1; j < n; ++j)
            if (row[j] != 0) Nonzero.push_back(static_cast<int>(j));
        const extended inverse = 1 / row[k];
        for (size_t i = k + 1; i < n; ++i) {
            extended* target = a + i * n;
            if (target[k] == 0) continue;
            const extended f = target[k] * inverse;
            for (const int j : Nonzero) target[j] -= f * row[j];
            b[i] -= f * b[k];
        }
    }
    for (size_t k = n; k-- > 0;) {
        const extended* row = a + k * n;
        extended sum = b[k];
        for (size_t j = k + 1; j < n; ++j)
            if (row[j] != 0) sum -= row[j] * b[j];
        b[k] = sum / row[k];
    }
    return true;
}

TPoseForces TKinetostatics::Solve(extended Theta, std::span<const TFloatPoint> Positions,
                                  std::span<const TJointMotion> Motions) {
    TPoseForces out;
    Solve(Theta, Positions, Motions, out);
    return out;
}

void TKinetostatics::Solve(extended Theta, std::span<const TFloatPoint> Positions,
                           std::span<const TJointMotion> Motions, TPoseForces& Out) {
    (void)Theta;
    TImpl& m = *Impl_;
    TPoseForces& out = Out;
    out.Available = false;
    out.Torque = out.Power = out.VirtualWorkTorque = out.Disagreement = 0;
    m.Solved = false;
    // No numbers, only the reason.
    auto fail = [&out](const char* Reason) {
        out.Reason = Reason;
        out.PinForces.clear();
        out.SliderNormals.clear();
    };
    if (!Reason_.empty()) {
        fail(Reason_.c_str());
        return;
    }
    out.Reason.clear();
    const extended s = m.Scale;

    // Q - M q'': gravity and the loads less the inertia forces, at each body's reference point; and the
    // virtual work of the same forces per radian of the crank.
    for (const TJointIndex j : m.Watched)
        if (!Motions[j].Known) {
            fail(kNotKnown);
            return;
        }
    if (m.Planned) {
        // Acc needs no clearing: a slot's first force a solve collects is stored, and a slot no force is
        // collected at holds the 0 it was made with.
        zero(m.SlideNormal);
    } else {
        m.Rhs.setZero();
    }
    extended work = 0, size = 0;
    const char* stop = m.Planned ? m.rodLoads<true>(Positions, Motions, work, size)
                                 : m.rodLoads<false>(Positions, Motions, work, size);
    if (stop) {
        fail(stop);
        return;
    }
    for (const TJointIndex j : m.Loaded) {
        const int c = m.PointColumn[j];
        const TFloatPoint f = m.PointLoad[j];
        if (!m.Planned) {
            m.Rhs[c] += f.X;
            m.Rhs[c + 1] += f.Y;
        }
        const extended fw = s * dot(f, Motions[j].Velocity);
        work -= fw;
        size += std::fabs(fw);
    }
    if (m.Planned) {
        if (!m.solvePlan(Positions)) {
            fail(kSingular);
            return;
        }
        out.Available = true;
        out.Torque = m.CrankTorque[0] + 0;
        out.Power = out.Torque * m.Omega + 0;
        extended drive = 0, driveSize = 0;
        for (size_t k = 0; k < m.CrankTorque.size(); ++k) {
            drive += m.CrankTorque[k] * m.Model->Cranks()[k].Rate;
            driveSize += std::fabs(m.CrankTorque[k] * m.Model->Cranks()[k].Rate);
        }
        out.VirtualWorkTorque = work;
        const extended scale = std::max(size, driveSize);
        out.Disagreement = scale > 0 ? std::fabs(drive - work) / scale : 0;
        out.PinForces.assign(m.Acc.begin(), m.Acc.begin() + static_cast<std::ptrdiff_t>(m.Reads.size()));
        out.SliderNormals.resize(m.SliderSlides.size());
        for (size_t i = 0; i < m.SliderSlides.size(); ++i)
            out.SliderNormals[i] = m.SlideNormal[static_cast<size_t>(m.SliderSlides[i])] + 0;
        m.Solved = true;
        return;
    }
    // Phi_q^T at the pose, factorised and solved.
    extended residual = 0;
    if (m.Dense) {
        if (!m.denseSolve(Positions)) {
            fail(kSingular);
            return;
        }
        // K lambda - Rhs, K's entries made once more rather than kept.
        TVector& r = m.Residual;
        r = -m.Rhs;
        m.fill(Positions, [&](int R, int C, extended V) { r[R] += V * m.Lambda[C]; });
        residual = r.cwiseAbs().maxCoeff();
    } else {
        extended* values = m.K.valuePtr();
        size_t slot = 0;
        m.fill(Positions, [&](int, int, extended V) { values[m.Slots[slot++]] = V; });
        m.Lu.factorize(m.K);
        if (m.Lu.info() != Eigen::Success) {
            fail(kSingular);
            return;
        }
        m.Lambda = m.Lu.solve(m.Rhs);
        residual = (m.K * m.Lambda - m.Rhs).cwiseAbs().maxCoeff();
        if (m.Lu.info() != Eigen::Success) {
            fail(kSingular);
            return;
        }
    }
    const extended big = m.Lambda.cwiseAbs().maxCoeff();
    const extended rhs = m.Rhs.cwiseAbs().maxCoeff();
    if (!std::isfinite(big) || !std::isfinite(residual) || residual > 1e-9L * (rhs + big)) {
        fail(kSingular);
        return;
    }

    out.Available = true;
    m.Solved = true;
    const TImpl::TDriver& first = m.Drivers.front();
    // 0 - x rather than -x: a multiplier of 0 gives a force of 0, not -0.
    out.Torque = 0 - m.Lambda[first.Row];
    out.Power = out.Torque * m.Omega + 0;
    extended drive = 0, driveSize = 0;
    for (const TImpl::TDriver& d : m.Drivers) {
        drive += -m.Lambda[d.Row] * d.Rate;
        driveSize += std::fabs(m.Lambda[d.Row] * d.Rate);
    }
    out.VirtualWorkTorque = work;
    const extended scale = std::max(size, driveSize);
    out.Disagreement = scale > 0 ? std::fabs(drive - work) / scale : 0;
    out.PinForces.resize(m.Reads.size());
    for (size_t i = 0; i < m.Reads.size(); ++i) {
        const TImpl::TPinRead& read = m.Reads[i];
        if (read.Pin != kNone) {
            const int row = m.Pins[static_cast<size_t>(read.Pin)].Row;
            out.PinForces[i] = {0 - m.Lambda[row], 0 - m.Lambda[row + 1]};
        } else {
            const auto k = static_cast<size_t>(read.Slide);
            const TFloatPoint f = m.Lambda[m.Slides[k].Row] * m.Slopes[k];
            out.PinForces[i] = {f.X + 0, f.Y + 0};
        }
    }
    // The guide's force on the slider is minus its multiplier along the normal.
    out.SliderNormals.resize(m.SliderSlides.size());
    for (size_t i = 0; i < m.SliderSlides.size(); ++i)
        out.SliderNormals[i] = 0 - m.Lambda[m.Slides[static_cast<size_t>(m.SliderSlides[i])].Row];
}

std::vector<TBodyForce> TKinetostatics::BodyForces() const {
    const TImpl& m = *Impl_;
    std::vector<TBodyForce> out;
    if (!m.Solved) return out;
    for (size_t i = 0; i < m.Pins.size(); ++i) {
        const TImpl::TPin& pin = m.Pins[i];
        out.push_back({pin.Body, pin.Joint,
                       m.Planned ? m.Acc[static_cast<size_t>(m.AccOf[i])]
                                 : TFloatPoint{0 - m.Lambda[pin.Row], 0 - m.Lambda[pin.Row + 1]}});
    }
    for (size_t k = 0; k < m.Slides.size(); ++k)
        if (m.Slides[k].Body != kGround)
            out.push_back({m.Slides[k].Body, m.Slides[k].Joint,
                           m.Planned ? m.Acc[static_cast<size_t>(m.AccOf[m.Pins.size() + k])]
                                     : m.Lambda[m.Slides[k].Row] * m.Slopes[k]});
    return out;
}

uint32_t TKinetostatics::BodyOf(uint32_t R) const {
    const TImpl& m = *Impl_;
    if (R >= m.Rods.size() || m.Rods[R].Body >= m.Bodies.size()) return UINT32_MAX;
    return m.Rods[R].Body;
}

TPoseForces LinkageForces(TLinkage& Linkage, const TForceSettings& Settings) {
    const TKinematicModel model(Linkage);
    TKinetostatics forces(Linkage, model, Settings);
    std::vector<TJointMotion> motions(model.PointCount());
    model.Differentiate(model.Positions(), motions);
    return forces.Solve(model.Angle(), model.Positions(), motions);
}
