// A trace that never comes back to its start the same way closes at kMaxTracePoints; one that does
// closes by its return, as before.
#include <gtest/gtest.h>

#include "motion/Motion.h"

TEST(TraceBound, ClosesAtTheBoundWithoutTheClosingSample) {
    TConnection c;
    c.Kind = 2;
    for (int i = 0; i < 5000; ++i) c.SetPosition({static_cast<extended>(i), 0});
    EXPECT_TRUE(c.TraceClosed);
    ASSERT_EQ(c.Trace.size(), kMaxTracePoints);
    EXPECT_EQ(c.Trace.back(), (TPoint{static_cast<int>(kMaxTracePoints) - 1, 0}));
    // The closing sample is the last one recorded in LastPixel; what follows moves the joint only.
    EXPECT_EQ(c.LastPixel, (TPoint{static_cast<int>(kMaxTracePoints), 0}));
    EXPECT_EQ(c.Position.X, 4999);
    c.ClearTrace();
    c.SetPosition({1, 1});
    EXPECT_EQ(c.Trace.size(), 1u);
}

TEST(TraceBound, DirectionFlippedHalfWayRound) {
    auto L = MakeDefaultLinkage();
    TConnection* sw2 = L->FindConnection("Sw2");
    TConnection* sw5 = L->FindConnection("Sw5");
    sw5->Kind = 2;
    for (int i = 0; i < 180; ++i) StepMotion(*L, +1);
    for (int i = 0; i < 10000; ++i) StepMotion(*L, -1);
    // The rocker's tip never passes its first two samples in their order again: the bound closes it.
    EXPECT_TRUE(sw5->TraceClosed);
    EXPECT_EQ(sw5->Trace.size(), kMaxTracePoints);
    // The crank pin's first two samples are one pixel, (101, 315), which it meets again going back:
    // its own rule closes it, as it always did.
    EXPECT_TRUE(sw2->TraceClosed);
    EXPECT_EQ(sw2->Trace.size(), 358u);
}

// The rocker's pivot dragged while the linkage runs: every drag move starts the traces at rod ends
// afresh, so the coupler's joint records the new path from the last move on and closes by its rule.
TEST(TraceBound, RockerPivotDraggedWhileRunning) {
    auto L = MakeDefaultLinkage();
    TConnection* sw3 = L->FindConnection("Sw3");
    sw3->Kind = 2;
    for (int i = 0; i < 100; ++i) StepMotion(*L, +1);
    L->LinkageMouseDown({true, false}, 250, 350);
    ASSERT_EQ(L->Dragged, L->FindConnection("Sw4"));
    for (int x = 251; x <= 262; ++x) {
        L->LinkageMouseMove({true, false}, x, 351);
        for (int i = 0; i < 5; ++i) StepMotion(*L, +1);
    }
    L->LinkageMouseUp({true, false}, 262, 351);
    for (int i = 0; i < 10000; ++i) StepMotion(*L, +1);
    EXPECT_TRUE(sw3->TraceClosed);
    EXPECT_LE(sw3->Trace.size(), 361u);
}

// The paths that come round close as they always did, forwards and backwards.
TEST(TraceBound, ReturningPathsCloseAsBefore) {
    for (int direction : {+1, -1}) {
        auto L = MakeDefaultLinkage();
        const TConnection* sw2 = L->FindConnection("Sw2");
        for (int i = 0; i < 361; ++i) StepMotion(*L, direction);
        EXPECT_FALSE(sw2->TraceClosed);
        StepMotion(*L, direction);
        EXPECT_TRUE(sw2->TraceClosed);
        EXPECT_EQ(sw2->Trace.size(), 361u);
    }
}
