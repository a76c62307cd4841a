// The general motion's plan lives as long as the linkage's shape: every way the shape can change makes
// the next step plan afresh, so that it moves the linkage as a fresh copy of it would be moved. Under
// ASan a step on a plan of joints or rods released would be caught.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "linkage/editing/LinkageUndo.h"
#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"
#include "tests/linkage/FileTestSupport.h"

namespace {
TStepResult step(TLinkage& L, int Direction = 1) {
    TStepOptions o;
    o.Direction = Direction;
    return StepLinkage(L, o);
}

/// The joints' places and the rods' ends and angles as bytes (traces are not stored in a file).
std::string placesOf(const TLinkage& L) {
    std::string s;
    auto real = [&](extended v) { s.append(reinterpret_cast<const char*>(&v), 10); };
    for (int i = 0; i < L.Connections.Count(); ++i) {
        s += L.Connections.Strings(i) + ":";
        real(L.Connections.Objects(i)->Position.X), real(L.Connections.Objects(i)->Position.Y);
    }
    for (const auto& r : L.Rods) real(r->P1.X), real(r->P1.Y), real(r->P2.X), real(r->P2.Y), real(r->Angle);
    return s;
}

/// Drags the joint named Name by (Dx, Dy) pixels and lets it go, the edit recorded in Edit when given.
void drag(TLinkage& L, const char* Name, int Dx, int Dy, TLinkageEdit* Edit = nullptr) {
    const TFloatPoint p = L.FindConnection(Name)->Position;
    const int x = static_cast<int>(std::lrint(p.X)), y = static_cast<int>(std::lrint(p.Y));
    L.Edit = Edit;
    L.LinkageMouseDown({true, false}, x, y);
    L.LinkageMouseMove({true, false}, x + Dx, y + Dy);
    L.LinkageMouseUp({true, false}, x + Dx, y + Dy);
    L.Edit = nullptr;
    if (Edit) Edit->Finish(L);
}

std::unique_ptr<TLinkage> generalWiper() {
    auto L = MakeDefaultLinkage();
    L->MotionType = TMotionType::General;
    return L;
}

struct Change {
    const char* Name;
    std::function<void(TLinkage&, const FileScratch&)> Apply;
};
}  // namespace

TEST(PlanLifetime, EveryChangeOfShapePlansAfresh) {
    const Change changes[] = {
        {"load",
         [](TLinkage& L, const FileScratch& F) {
             MakeJansenLeg()->SaveToFile(F.Path("jansen.stm"));
             ASSERT_TRUE(L.LoadFromFile(F.Path("jansen.stm")));
         }},
        {"content swapped in and back, as undo and redo of a load do",
         [](TLinkage& L, const FileScratch&) {
             TLinkageContent other = TakeContent(*MakeKlannLeg());
             SwapContent(L, other);
             for (int i = 0; i < 5; ++i) step(L);
             SwapContent(L, other);
         }},
        {"rebuilt in place",
         [](TLinkage& L, const FileScratch&) {
             TLinkageContent old = TakeContent(L);
             BuildDefaultLinkage(L);
             L.SetMotionType(TMotionType::General);
         }},
        {"drag end", [](TLinkage& L, const FileScratch&) { drag(L, "Sw3", -10, 4); }},
        {"drag undone and redone",
         [](TLinkage& L, const FileScratch&) {
             TLinkageEdit edit;
             drag(L, "Sw4", 12, 0, &edit);
             for (int i = 0; i < 5; ++i) step(L);
             edit.Undo(L);
             for (int i = 0; i < 5; ++i) step(L);
             edit.Redo(L);
         }},
        {"motion type switched there and back",
         [](TLinkage& L, const FileScratch&) {
             L.SetMotionType(TMotionType::FourBarStages);
             for (int i = 0; i < 20; ++i) step(L);  // the stages round the rocker's remainder to the pixel
             L.SetMotionType(TMotionType::General);
         }},
        {"joint and rod added",
         [](TLinkage& L, const FileScratch&) {
             // A second rocker from a new pivot holds the wiper's tip: Sw5 is now placed by two circles.
             const TFloatPoint tip = L.FindConnection("Sw5")->Position;
             L.AddConnection("Sw6", {tip.X + 60, tip.Y}, JointKind::Fixed, clRed);
             L.AddRod("R3", {tip.X + 60, tip.Y}, tip, {"Sw6", "Sw5"}, clRed);
         }},
        {"rod removed", [](TLinkage& L, const FileScratch&) { L.RemoveRod(1); }},
        {"joint removed", [](TLinkage& L, const FileScratch&) { ASSERT_TRUE(L.RemoveConnection("Sw3")); }},
        {"joint fixed", [](TLinkage& L, const FileScratch&) { L.SetJointKind(*L.FindConnection("Sw3"), 0); }},
        {"drive changed", [](TLinkage& L, const FileScratch&) { L.SetDrive(0, DriveKind::Crank, 5); }},
        {"rod joined otherwise",
         [](TLinkage& L, const FileScratch&) {
             L.SetRodConnections(2, {"Sw4", "Sw5"});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.Name);
        FileScratch scratch;
        auto L = generalWiper();
        for (int i = 0; i < 30; ++i) ASSERT_EQ(step(*L).Outcome, TStepResult::TOutcome::Moved);
        const uint64_t planned = GeneralPlan(*L).ShapeVersion;
        c.Apply(*L, scratch);
        EXPECT_NE(L->ShapeVersion(), planned);
        // A fresh copy of the linkage as the change left it, which has never been planned.
        L->SaveToFile(scratch.Path("copy.stm"));
        TLinkage copy;
        ASSERT_TRUE(copy.LoadFromFile(scratch.Path("copy.stm")));
        ASSERT_EQ(placesOf(*L), placesOf(copy));
        for (int i = 0; i < 40; ++i) {
            const TStepResult a = step(*L), b = step(copy);
            ASSERT_EQ(a.Outcome, b.Outcome) << "step " << i;
            ASSERT_EQ(placesOf(*L), placesOf(copy)) << "step " << i;
        }
        EXPECT_EQ(GeneralPlan(*L).ShapeVersion, L->ShapeVersion());
    }
}

// A plan is kept while the shape stays; the motion's own moves, traces and a change of bind policy
// keep the shape.
TEST(PlanLifetime, KeptWhileTheShapeStays) {
    auto L = generalWiper();
    step(*L);
    const TGeneralMotion* motion = KeptGeneralMotion(*L);
    const uint64_t version = L->ShapeVersion();
    L->BindPolicy = TBindPolicy::Reverse;
    for (int i = 0; i < 100; ++i) step(*L, i % 2 ? 1 : -1);
    EXPECT_EQ(KeptGeneralMotion(*L), motion);
    EXPECT_EQ(L->ShapeVersion(), version);
    // A drag that has not ended yet keeps it too; its end does not.
    const TFloatPoint p = L->FindConnection("Sw4")->Position;
    L->LinkageMouseDown({true, false}, static_cast<int>(p.X), static_cast<int>(p.Y));
    L->LinkageMouseMove({true, false}, static_cast<int>(p.X) + 3, static_cast<int>(p.Y));
    step(*L);
    EXPECT_EQ(KeptGeneralMotion(*L), motion);
    L->LinkageMouseUp({true, false}, 0, 0);
    EXPECT_EQ(KeptGeneralMotion(*L), nullptr);
    EXPECT_NE(L->ShapeVersion(), version);
}

// A step starts from the joints where the last step left them, except while a drag is in progress: then it
// starts from the joints as they stand, the dragged one where the pointer put it, as a step refused by Halt
// leaves them.
TEST(PlanLifetime, AStepDuringADragStartsFromTheJointsAsTheyStand) {
    auto L = generalWiper();
    step(*L);
    const TFloatPoint p = L->FindConnection("Sw4")->Position;
    L->LinkageMouseDown({true, false}, static_cast<int>(p.X), static_cast<int>(p.Y));
    L->LinkageMouseMove({true, false}, static_cast<int>(p.X) + 3, static_cast<int>(p.Y));
    const TFloatPoint pivot = L->FindConnection("Sw4")->Position;
    ASSERT_EQ(pivot.X, p.X + 3);
    step(*L);
    // The rocker's joints follow the moved pivot, their distances from it as planned (50 and 150).
    const auto from = [&](const char* Name) {
        const TFloatPoint q = L->FindConnection(Name)->Position;
        return std::hypot(static_cast<double>(q.X - pivot.X), static_cast<double>(q.Y - pivot.Y));
    };
    EXPECT_NEAR(from("Sw3"), 50, 1e-9);
    EXPECT_NEAR(from("Sw5"), 150, 1e-9);
    EXPECT_EQ(L->Rods[2]->P1.X, pivot.X);
    L->LinkageMouseUp({true, false}, 0, 0);
}

// Shape versions are never shared: not between linkages, not between two shapes of one.
TEST(PlanLifetime, NoTwoShapesShareAVersion) {
    TLinkage a, b;
    EXPECT_NE(a.ShapeVersion(), b.ShapeVersion());
    const uint64_t first = a.ShapeVersion();
    a.AddConnection("J", {0, 0}, JointKind::Fixed, clRed);
    EXPECT_NE(a.ShapeVersion(), first);
    EXPECT_NE(a.ShapeVersion(), b.ShapeVersion());
    // A name already present adds nothing and keeps the shape.
    const uint64_t second = a.ShapeVersion();
    a.AddConnection("j", {1, 1}, JointKind::Fixed, clRed);
    EXPECT_EQ(a.ShapeVersion(), second);
}

// Joints or rods replaced behind the core's back, so that no version changed, still cannot make a step
// read what was released: the plan checks the counts and the joint list's generation too.
TEST(PlanLifetime, ReplacedBehindTheCoresBackStaysSafe) {
    auto L = generalWiper();
    step(*L);
    const uint64_t version = L->ShapeVersion();
    TLinkageContent other = TakeContent(*generalWiper());
    L->Connections = std::move(other.Connections);
    step(*L);
    L->Rods.push_back(std::make_unique<TRod>());
    step(*L);
    L->Rods.pop_back();
    step(*L);
    EXPECT_EQ(L->ShapeVersion(), version);
    EXPECT_EQ(GeneralPlan(*L).JointCount, 5u);
}
