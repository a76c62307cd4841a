/*
 * Turns a four-bar design into positions in two ways: in closed form at a given crank angle, and
 * by building a general linkage and stepping it. The closed form supplies the joint positions from
 * which the linkage is built, so a design that doesn't close at its start angle yields neither
 * linkage nor path. The trace then steps that linkage, files each state under its whole-degree
 * crank angle, and accepts the path only if repeated angles find the coupler point in the same
 * place.
 */
#include "synthesis/FourBarDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "motion/Motion.h"

TFourBarLengths LengthsOf(const TFourBarDesign& D) {
    return {PointDistance(D.CrankPivot, D.RockerPivot), D.Crank, D.Coupler, D.Rocker};
}

// The branch is reduced to a sign, with 0 counting as +1.
TFourBarShapeOf<extended> ShapeOf(const TFourBarDesign& D) {
    return {D.CrankPivot.X, D.CrankPivot.Y, D.RockerPivot.X, D.RockerPivot.Y, D.Crank,
            D.Coupler,      D.Rocker,       D.Along,         D.Across,        D.Branch >= 0 ? 1 : -1};
}

// Lengths count by size, whatever their sign: 4, 1, -3, 2 gives 4 / 1 = 4.
extended LinkRatio(const TFourBarLengths& L) {
    const extended g = std::fabs(L.Ground), a = std::fabs(L.Crank), b = std::fabs(L.Coupler), c = std::fabs(L.Rocker);
    const extended shortest = std::min({g, a, b, c}), longest = std::max({g, a, b, c});
    return shortest > 0 ? longest / shortest : std::numeric_limits<extended>::infinity();
}

std::optional<TFourBarPose> PoseAt(const TFourBarDesign& D, extended CrankAngle) {
    const TFourBarShapeOf<extended> shape = ShapeOf(D);
    const TFourBarPlace<extended> p = FourBarPose<extended>(shape, std::cos(CrankAngle), std::sin(CrankAngle));
    // The pose is computed first because Closes needs its D2; the point of an open loop is finite
    // but meaningless, so it is dropped here.
    if (!Closes(shape, p)) return std::nullopt;
    return TFourBarPose{{p.Ax, p.Ay}, {p.Bx, p.By}, {p.Px, p.Py}};
}

std::unique_ptr<TLinkage> BuildFourBarLinkage(const TFourBarDesign& D) {
    const std::optional<TFourBarPose> pose = PoseAt(D, DegreesToRadians(D.StartDegrees));
    if (!pose) return nullptr;
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    L->BindPolicy = TBindPolicy::Reverse;
    L->AddConnection(kCrankPivotName, D.CrankPivot, JointKind::Fixed, clMaroon);
    L->AddConnection(kRockerPivotName, D.RockerPivot, JointKind::Fixed, clMaroon);
    L->AddConnection(kCrankPinName, pose->CrankPin, JointKind::Moving, clLime);
    // Without a coupler point (function generation) the rocker's angle is what counts: its pin is traced.
    if (D.HasCouplerPoint) {
        L->AddConnection(kRockerPinName, pose->RockerPin, JointKind::Moving, clTeal);
        L->AddConnection(kCouplerPointName, pose->CouplerPoint, JointKind::Traced, clPurple);
    } else {
        L->AddConnection(kRockerPinName, pose->RockerPin, JointKind::Traced, clPurple);
    }

    // The crank must stay the first rod added: TraceCouplerPoint reads the crank angle from
    // Rods.front().
    L->AddRod("Crank", D.CrankPivot, pose->CrankPin, {kCrankPivotName, kCrankPinName}, clRed, 8,
              CrankDrive(D.Direction < 0 ? -1 : 1));
    const bool triangle = D.HasCouplerPoint && D.Across != 0;
    if (D.HasCouplerPoint && D.Across == 0) {
        // The point on the coupler's line: one rod through the three joints, in their order along it,
        // so that the bar is drawn over all three.
        std::array<std::pair<extended, const char*>, 3> along{
            {{0, kCrankPinName}, {D.Coupler, kRockerPinName}, {D.Along, kCouplerPointName}}};
        // With Coupler 3, Along 5 gives A, B, P and Along -1 gives P, A, B, so the bar is drawn
        // from P to B. The sort is stable, so a point exactly on a pin comes after that pin.
        std::stable_sort(along.begin(), along.end(), [](const auto& X, const auto& Y) { return X.first < Y.first; });
        const TFloatPoint first = L->FindConnection(along.front().second)->Position;
        const TFloatPoint last = L->FindConnection(along.back().second)->Position;
        L->AddRod("Coupler", first, last, {along[0].second, along[1].second, along[2].second}, clBlue);
    } else {
        L->AddRod("Coupler", pose->CrankPin, pose->RockerPin, {kCrankPinName, kRockerPinName}, clBlue);
    }
    L->AddRod("Rocker", D.RockerPivot, pose->RockerPin, {kRockerPivotName, kRockerPinName}, clGreen);
    if (triangle) {
        L->AddRod("CouplerA", pose->CrankPin, pose->CouplerPoint, {kCrankPinName, kCouplerPointName}, clBlue);
        L->AddRod("CouplerB", pose->RockerPin, pose->CouplerPoint, {kRockerPinName, kCouplerPointName}, clBlue);
    }
    return L;
}

namespace {

// Rounds rather than truncates, so that 359.9999 becomes 360 and then 0, not 359.
int degreeIndex(extended Angle) {
    const long index = std::lrint(CrankDegrees(Angle));
    return static_cast<int>(index % 360);
}

}  // namespace

// The design needs its coupler point, since each visit reads joint P, which the linkage has only
// with HasCouplerPoint. Consistent is false from the outset and set only at the end, so every
// early return reports failure.
TTracedPath TraceCouplerPoint(const TFourBarDesign& D) {
    TTracedPath path;
    path.Consistent = false;
    std::unique_ptr<TLinkage> L = BuildFourBarLinkage(D);
    if (!L) return path;
    const TConnection* p = L->FindConnection(kCouplerPointName);
    const TConnection* a = L->FindConnection(kCrankPinName);
    const TConnection* b = L->FindConnection(kRockerPinName);
    const TRod& crank = *L->Rods.front();

    // Every state by its whole-degree crank angle; a second visit must find the joints where the first
    // left them (the motion's rounding aside).
    struct TState {
        TFloatPoint P, A, B;
    };
    std::array<std::optional<TState>, 360> at{};
    // Scales with the longest moving link but never falls below 1e-9: lengths 2, 5 and 4 allow
    // 5e-9.
    const extended tolerance = 1e-9L * std::max({D.Crank, D.Coupler, D.Rocker, 1.0L});
    bool consistent = true;
    std::vector<int> order;
    auto visit = [&] {
        const int k = degreeIndex(crank.Angle);
        const TState now{p->Position, a->Position, b->Position};
        if (at[k]) {
            consistent = consistent && PointDistance(at[k]->P, now.P) <= tolerance;
        } else {
            at[k] = now;
            order.push_back(k);
        }
    };
    // The start is recorded before any step, so order.front() is the start angle and a full turn
    // has something to be compared with.
    visit();
    TStepOptions options;
    int reversals = 0;
    bool closed = false;
    // A rocking crank goes from the start to one end and then across to the other, which retraces
    // the first stretch and so checks it. Each leg is shorter than a turn, so 720 steps are
    // enough.
    for (int step = 1; step <= 720 && consistent; ++step) {
        const TStepResult r = StepLinkage(*L, options);
        if (r.Outcome != TStepResult::TOutcome::Moved && r.Outcome != TStepResult::TOutcome::Reversed) {
            consistent = false;
            break;
        }
        if (r.Outcome == TStepResult::TOutcome::Reversed) ++reversals;
        // Hands the direction on, so that after a reversal the crank keeps going the new way.
        options.Direction = r.Direction;
        visit();
        // The visit just made has compared this 360th step with the start; a mismatch is caught
        // after the loop.
        if (reversals == 0 && step == 360) {
            closed = true;
            break;
        }
        if (reversals == 2) break;
    }
    if (!consistent || (!closed && reversals < 2)) return path;

    if (!closed) {
        // The swing runs over consecutive crank angles: from the start down to one end, then up.
        const int start = order.front();
        // If the swing covers 350 to 30 degrees and starts at 10, low walks back through 0 to 350,
        // and the points then run 350 to 359 and 0 to 30. Stopping at start ends the walk even if
        // all 360 angles were visited.
        int low = start;
        while (at[(low + 359) % 360] && (low + 359) % 360 != start) low = (low + 359) % 360;
        order.clear();
        // The test for an empty order lets the first pass through, where k equals low; later the
        // same equality ends a full circle.
        for (int k = low; at[k] && (order.empty() || k != low); k = (k + 1) % 360) order.push_back(k);
    }
    // The four lists are filled together, so one index means the same crank angle in each.
    for (const int k : order) {
        path.Points.push_back(at[k]->P);
        path.CrankPins.push_back(at[k]->A);
        path.RockerPins.push_back(at[k]->B);
        path.Degrees.push_back(k);
    }
    path.Closed = closed;
    path.Consistent = true;
    return path;
}
