// The linkage editor on a large linkage: the ladder of rhombus cells of 10^3 to 10^5 joints. For each kind
// of edit, BM_Edit times the edit with its undo record and then the re-assembly (the general motion's plan
// made afresh, as the next step or the status line's check makes it); BM_EditUndo times taking the edit
// back, again with the re-assembly. Between two timed edits the edit is taken back, untimed, so every
// iteration starts from the same linkage. BM_EditAlone leaves the re-assembly out, to show what the edit
// itself costs; BM_JointListInsert is the memmove of one joint put into the sorted joint list and taken out
// at its front; BM_CheckAssembly the status line's check, BM_GrueblerCountStar its count on a star of rods;
// BM_EditorIndex the index of names made afresh (the first edit after a load).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "app/LinkageCells.h"
#include "bench/Ladder.h"
#include "linkage/editing/LinkageEditor.h"
#include "motion/AssemblyCheck.h"
#include "motion/GeneralMotion.h"

namespace {
// The ladder's joints: G(i) = LadderName(2 i) fixed, M(i) = LadderName(2 i + 1) moving; rods: the crank,
// its coupler, then for each cell its rung and its rail.
struct TEdit {
    const char* Name;
    std::function<TEditResult(TLinkageEditor&, TLinkage&)> Do;
};

const TEdit kEdits[] = {
    {"AddJoint",
     [](TLinkageEditor& E, TLinkage&) {
         return E.AddJoint(false, {12.5L, -30});
     }},
    {"AddRod",
     [](TLinkageEditor& E, TLinkage& L) {
         const int cells = (L.Connections.Count() - 4) / 2;
         return E.AddRod(LadderName(1), LadderName(2 * (cells / 2) + 1));
     }},
    {"AddRodToNewJoint",
     [](TLinkageEditor& E, TLinkage&) {
         return E.AddRodToNewJoint(LadderName(3), {25, -30});
     }},
    {"DeleteJoint",
     [](TLinkageEditor& E, TLinkage& L) {
         const int cells = (L.Connections.Count() - 4) / 2;
         return E.DeleteJoint(LadderName(2 * (cells / 2) + 1));  // its rung and two rails go
     }},
    {"DeleteRod", [](TLinkageEditor& E, TLinkage& L) { return E.DeleteRod(L.Rods.size() / 2); }},
    {"RenameJoint",
     [](TLinkageEditor& E, TLinkage& L) {
         const int cells = (L.Connections.Count() - 4) / 2;
         return E.RenameJoint(LadderName(2 * (cells / 2) + 1), "J1");  // moves to the list's end
     }},
    {"MoveJoint",
     [](TLinkageEditor& E, TLinkage& L) {
         const int cells = (L.Connections.Count() - 4) / 2;
         return SetJointCell(E, LadderName(2 * (cells / 2)), TJointColumn::X, "1e3");
     }},
    {"SetRodLength",
     [](TLinkageEditor& E, TLinkage& L) { return SetRodCell(E, L.Rods.size() / 2, TRodColumn::Length, "10.5"); }},
    {"SetRodKind", [](TLinkageEditor& E, TLinkage& L) { return E.SetRodKind(L.Rods.size() / 2, TRodKind::Guide); }},
    {"SetRodColor", [](TLinkageEditor& E, TLinkage& L) { return E.SetRodColor(L.Rods.size() / 2, clBlack); }},
};

void BM_Edit(benchmark::State& state, const TEdit& Edit, bool Undo, bool Assemble) {
    auto L = LadderOfJoints(static_cast<int>(state.range(0)));
    TLinkageEditor E(*L);
    GeneralPlan(*L);
    size_t bytes = 0;
    for (auto _ : state) {
        if (Undo) state.PauseTiming();
        TEditResult r = Edit.Do(E, *L);
        if (!r.Record) {
            state.SkipWithError(r.Refusal.c_str());
            break;
        }
        if (Assemble || Undo) GeneralPlan(*L);
        // Untimed: whatever of the edit and its undo the benchmark does not time.
        if (Undo) {
            state.ResumeTiming();
            E.Undo(*r.Record);
            if (Assemble) GeneralPlan(*L);
            state.PauseTiming();
        } else {
            state.PauseTiming();
            E.Undo(*r.Record);
            GeneralPlan(*L);
        }
        bytes = r.Record->MemoryBytes();
        r.Record.reset();
        state.ResumeTiming();
    }
    state.counters["joints"] = L->Connections.Count();
    state.counters["record_bytes"] = static_cast<double>(bytes);
}

// Every iteration does untimed work worth many edits (the plan made again, the edit taken back), so each
// size runs a fixed number of iterations rather than for a fixed time.
void registerEdits() {
    for (const TEdit& e : kEdits)
        for (const auto& [kind, undo, assemble] :
             {std::tuple{"BM_Edit/", false, true}, std::tuple{"BM_EditUndo/", true, true},
              std::tuple{"BM_EditAlone/", false, false}})
            for (const auto& [joints, iterations] : {std::pair{1000, 400}, std::pair{10000, 60}, std::pair{100000, 12}})
                benchmark::RegisterBenchmark(
                    (std::string(kind) + e.Name).c_str(),
                    [&e, undo = undo, assemble = assemble](benchmark::State& s) { BM_Edit(s, e, undo, assemble); })
                    ->Arg(joints)
                    ->Iterations(iterations)
                    ->Unit(benchmark::kMillisecond);
}
const int registered = (registerEdits(), 0);

void BM_JointListInsert(benchmark::State& state) {
    auto L = LadderOfJoints(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Under a name before every ladder name: the whole list moves up one place and back.
        L->Connections.AddObject(" ", std::make_unique<TConnection>());
        benchmark::DoNotOptimize(L->Connections.Take(0));
    }
    state.counters["joints"] = L->Connections.Count();
}
BENCHMARK(BM_JointListInsert)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The status line's check once the plan is made (the step after an edit, or the check itself, made it):
// Gruebler's count and the walk for joints never placed.
void BM_CheckAssembly(benchmark::State& state) {
    auto L = LadderOfJoints(static_cast<int>(state.range(0)));
    GeneralPlan(*L);
    for (auto _ : state) benchmark::DoNotOptimize(CheckAssembly(*L).Mobility.Freedom);
    state.counters["joints"] = L->Connections.Count();
}
BENCHMARK(BM_CheckAssembly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Gruebler's count alone on a star: N rods from one fixed hub to N joints of their own (the hub is met by
// every rod, so a count that looked at every rod's neighbours there would take N^2).
void BM_GrueblerCountStar(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    TRodJoints R;
    R.Fixed.assign(n + 1, 0);
    R.Fixed[0] = 1;
    for (uint32_t i = 0; i < n; ++i) {
        R.Rods.push_back({2 * i, 2 * i + 2, 2 * i + 2});
        R.Joints.insert(R.Joints.end(), {0, i + 1});
    }
    for (auto _ : state) benchmark::DoNotOptimize(GrueblerCount(R).Freedom);
    state.counters["rods"] = n;
}
BENCHMARK(BM_GrueblerCountStar)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EditorIndex(benchmark::State& state) {
    auto L = LadderOfJoints(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TLinkageEditor E(*L);
        benchmark::DoNotOptimize(E.FreeJointName());
    }
    state.counters["joints"] = L->Connections.Count();
}
BENCHMARK(BM_EditorIndex)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace
