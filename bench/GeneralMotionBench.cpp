// The general motion: a step of Jansen's leg, and a step and the assembly of a long ladder of rhombus
// cells, each placed by the crossing of two circles, per placed joint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/Ladder.h"
#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"

namespace {
void BM_GeneralStepJansen(benchmark::State& state) {
    auto L = MakeJansenLeg();
    L->FindConnection("G")->Kind = JointKind::Moving;
    const TStepOptions options;
    for (auto _ : state) StepGeneral(*L, options);
    state.counters["placed"] = static_cast<double>(GeneralPlan(*L).Placements.size());
    benchmark::DoNotOptimize(L->FindConnection("G")->Position);
}
BENCHMARK(BM_GeneralStepJansen);

void perJoint(benchmark::State& state, double Placed) {
    state.counters["placed"] = Placed;
    state.counters["per_joint"] =
        benchmark::Counter(Placed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor for a general step of the ladder: the same joints placed with the same long double maths, in
// the same order, over one contiguous array of positions, written by hand with no plan to walk and no
// linkage to read or write.
void BM_ClosedFormLadder(benchmark::State& state) {
    auto L = Ladder(static_cast<int>(state.range(0)));
    const TMotionPlan plan = MakeMotionPlan(*L);
    struct TCircles {
        TJointIndex Joint, A, B;
        extended Ra, Rb;
    };
    std::vector<TCircles> dyads;
    for (const TPlacement& p : plan.Placements)
        if (const auto* d = std::get_if<TRRRDyad>(&p)) dyads.push_back({d->Joint, d->A, d->B, d->RadiusA, d->RadiusB});
    const auto& pin = std::get<TCrankPoint>(plan.Placements.front());
    const TJointIndex pivot = plan.Cranks.front().Pivot;
    std::vector<TFloatPoint> at;
    ReadPositions(*L, at);
    extended angle = L->Rods[plan.Cranks.front().Rod]->Angle;
    for (auto _ : state) {
        angle = GeneralCrankAngle(angle, 1, 1);
        at[pin.Joint] = {at[pivot].X + pin.Radius * std::cos(angle), at[pivot].Y + pin.Radius * std::sin(angle)};
        for (const TCircles& c : dyads) {
            const TFloatPoint a = at[c.A], b = at[c.B];
            const extended dx = b.X - a.X, dy = b.Y - a.Y, d = std::sqrt(dx * dx + dy * dy);
            const extended m = (d * d - c.Rb * c.Rb + c.Ra * c.Ra) / (2 * d), h = std::sqrt(c.Ra * c.Ra - m * m);
            const extended ex = dx / d, ey = dy / d, cx = a.X + m * ex, cy = a.Y + m * ey;
            const TFloatPoint p{cx + h * ey, cy - h * ex}, q{cx - h * ey, cy + h * ex}, old = at[c.Joint];
            const auto far = [&](TFloatPoint X) {
                return (X.X - old.X) * (X.X - old.X) + (X.Y - old.Y) * (X.Y - old.Y);
            };
            at[c.Joint] = far(q) < far(p) ? q : p;
        }
        benchmark::DoNotOptimize(at.data());
    }
    perJoint(state, static_cast<double>(plan.Placements.size()));
}
BENCHMARK(BM_ClosedFormLadder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Time per placed joint is the per_joint counter.
void BM_GeneralStepLadder(benchmark::State& state) {
    auto L = Ladder(static_cast<int>(state.range(0)));
    const TStepOptions options;
    StepGeneral(*L, options);  // the plan is made by the first step
    for (auto _ : state) {
        const TStepResult r = StepGeneral(*L, options);
        if (r.Outcome != TStepResult::TOutcome::Moved) state.SkipWithError("the ladder bound");
    }
    perJoint(state, static_cast<double>(GeneralPlan(*L).Placements.size()));
}
BENCHMARK(BM_GeneralStepLadder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_GeneralAssembleLadder(benchmark::State& state) {
    auto L = Ladder(static_cast<int>(state.range(0)));
    size_t placed = 0;
    for (auto _ : state) placed = MakeMotionPlan(*L).Placements.size();
    const int joints = L->Connections.Count();
    state.counters["joints"] = joints;
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["per_joint"] =
        benchmark::Counter(joints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 10^3 to 10^6 joints.
BENCHMARK(BM_GeneralAssembleLadder)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
}  // namespace
