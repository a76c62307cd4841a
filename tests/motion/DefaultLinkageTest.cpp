/*
 * Pins down the built-in linkage by comparing it with tables written out by hand, joints first and
 * then rods, both by position in their lists. Values are compared exactly, so a change to the
 * built-in geometry has to be made in these tables too. A last test builds into an existing
 * linkage to count its repaint requests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/Motion.h"

TEST(DefaultLinkage, JointsInNameOrder) {
    auto lk = MakeDefaultLinkage();
    struct Joint {
        const char* name;
        TFloatPoint p;
        int kind;
        TColor color;
    };
    const Joint joints[] = {
        {"Sw1", {100, 350}, 0, clMaroon}, {"Sw2", {100, 315}, 2, clLime},    {"Sw3", {250, 300}, 1, clBlue},
        {"Sw4", {250, 350}, 0, clMaroon}, {"Sw5", {250, 200}, 1, clFuchsia},
    };
    ASSERT_EQ(lk->Connections.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TConnection* c = lk->Connections.Objects(i);
        SCOPED_TRACE(joints[i].name);
        EXPECT_EQ(lk->Connections.Strings(i), joints[i].name);
        EXPECT_EQ(c->Name, joints[i].name);
        EXPECT_EQ(c->Position, joints[i].p);
        EXPECT_EQ(c->Kind, joints[i].kind);
        EXPECT_EQ(c->Color, joints[i].color);
        EXPECT_TRUE(c->Trace.empty());
    }
    EXPECT_EQ(lk->Dragged, nullptr);
}

TEST(DefaultLinkage, RodsInOrder) {
    auto lk = MakeDefaultLinkage();
    struct Rod {
        const char* name;
        TColor color;
        TFloatPoint p1, p2;
        extended angle, length;
        std::vector<const char*> names;
        int kind, step;
        extended magnitude;
    };
    // Angles and lengths follow from the end points: R1 runs 150 across and -15 in Y, and 150 *
    // 150 + 15 * 15 = 22725. The L suffixes keep the arithmetic in extended precision, which the
    // exact comparison relies on.
    const Rod rods[] = {
        {"R0", clRed, {100, 350}, {100, 315}, -Pi / 2, 35, {"Sw1", "Sw2"}, 1, 1, 1.0L},
        {"R1",
         clBlue,
         {100, 315},
         {250, 300},
         std::atan2(-15.0L, 150.0L),
         std::sqrt(22725.0L),
         {"Sw2", "Sw3"},
         2,
         0,
         0},
        {"R2", clGreen, {250, 350}, {250, 200}, -Pi / 2, 150, {"Sw4", "Sw3", "Sw5"}, 2, 0, 0},
    };
    ASSERT_EQ(lk->Rods.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TRod& r = *lk->Rods[i];
        SCOPED_TRACE(rods[i].name);
        EXPECT_EQ(r.Name, rods[i].name);
        EXPECT_EQ(r.Color, rods[i].color);
        EXPECT_EQ(r.P1, rods[i].p1);
        EXPECT_EQ(r.P2, rods[i].p2);
        EXPECT_EQ(r.Angle, rods[i].angle);
        EXPECT_EQ(r.Length, rods[i].length);
        ASSERT_EQ(r.Connections.size(), rods[i].names.size());
        for (size_t k = 0; k < r.Connections.size(); ++k) EXPECT_EQ(r.Connections[k].str(), rods[i].names[k]);
        EXPECT_EQ(r.Force->Kind, rods[i].kind);
        EXPECT_EQ(r.Force->StepDegrees, rods[i].step);
        EXPECT_EQ(r.Force->Magnitude, rods[i].magnitude);
        EXPECT_EQ(r.Width, 8);
    }
    // Plain decimals check R1 apart from the formulas in the table.
    EXPECT_NEAR(static_cast<double>(lk->Rods[1]->Angle), -0.0996687, 1e-7);
    EXPECT_NEAR(static_cast<double>(lk->Rods[1]->Length), 150.748134, 1e-6);
}

TEST(DefaultLinkage, AsksForARepaint) {
    TLinkage lk;
    int repaints = 0;
    // Set before the build, so that its request is counted; one is expected for the whole build,
    // not one per joint or rod.
    lk.OnInvalidate = [&] { ++repaints; };
    BuildDefaultLinkage(lk);
    EXPECT_EQ(repaints, 1);
}
