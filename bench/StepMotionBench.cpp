// The motion step on the default linkage, against a bare closed-form placement of the same joints.
#include <benchmark/benchmark.h>

#include <cmath>

#include "motion/Motion.h"

namespace {
// The same three joints placed with the same long double maths and no model: the floor for StepMotion.
void BM_ClosedFormBaseline(benchmark::State& state) {
    const TFloatPoint pivot{100, 350}, rockerPivot{250, 350};
    const extended crank = 35, coupler = std::sqrt(22725.0L), rockerToMiddle = 50, rocker = 150;
    extended angle = -Pi / 2;
    TFloatPoint middle{250, 300};
    for (auto _ : state) {
        angle += Pi / 180;
        if (angle > 2 * Pi) angle -= 2 * Pi;
        const TFloatPoint pin{pivot.X + crank * std::cos(angle), pivot.Y + crank * std::sin(angle)};
        TFloatPoint a, b;
        if (IntersectCircles({pin.X, pin.Y, coupler}, {rockerPivot.X, rockerPivot.Y, rockerToMiddle}, a, b)) middle = a;
        const extended dir = std::atan2(middle.Y - rockerPivot.Y, middle.X - rockerPivot.X);
        const TFloatPoint tip{rockerPivot.X + rocker * std::cos(dir), rockerPivot.Y + rocker * std::sin(dir)};
        benchmark::DoNotOptimize(pin);
        benchmark::DoNotOptimize(tip);
    }
}
BENCHMARK(BM_ClosedFormBaseline);

void BM_StepMotion(benchmark::State& state) {
    auto lk = MakeDefaultLinkage();
    lk->FindConnection("Sw2")->Kind = JointKind::Moving;
    for (auto _ : state) StepMotion(*lk, +1);
    benchmark::DoNotOptimize(lk->FindConnection("Sw5")->Position);
}
BENCHMARK(BM_StepMotion);

// Every joint the step moves is traced, and a closed trace is reopened at once so that every step records.
void BM_StepMotionAllTraced(benchmark::State& state) {
    auto lk = MakeDefaultLinkage();
    TConnection* moving[] = {lk->FindConnection("Sw2"), lk->FindConnection("Sw3"), lk->FindConnection("Sw5")};
    for (TConnection* c : moving) c->Kind = JointKind::Traced;
    for (auto _ : state) {
        StepMotion(*lk, +1);
        if (moving[0]->TraceClosed)
            for (TConnection* c : moving) c->ClearTrace();
    }
    benchmark::DoNotOptimize(moving[2]->Position);
}
BENCHMARK(BM_StepMotionAllTraced);
}  // namespace
