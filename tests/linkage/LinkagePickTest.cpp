// What a click takes, in screen pixels at every zoom: a joint within reach first, else the rod whose bar
// lies under the pointer (half its drawn width and a few pixels), the one drawn last where bars cross.
#include <gtest/gtest.h>

#include <limits>

#include "linkage/view/LinkagePick.h"

namespace {
TLinkage& twoBars(TLinkage& L) {
    L.MotionType = TMotionType::General;
    L.AddConnection("A", {100, 100}, JointKind::Fixed, clMaroon);
    L.AddConnection("B", {200, 100}, JointKind::Moving, clBlue);
    L.AddConnection("C", {200, 200}, JointKind::Moving, clBlue);
    L.AddRod("AB", {100, 100}, {200, 100}, {"A", "B"}, clRed, 8);
    // A bent rod of three joints: its second segment runs from B down to C.
    L.AddRod("ABC", {100, 100}, {200, 200}, {"A", "B", "C"}, clGreen, 4);
    return L;
}
}  // namespace

TEST(LinkagePick, RodBarWithinHalfItsWidthAndASlackAtEveryZoom) {
    TLinkage L;
    twoBars(L);
    L.Rods.pop_back();  // the bar A-B alone
    struct Case {
        extended Scale;
        int Reach;  // trunc(8 * Scale / 2) + 3 screen pixels
    };
    for (const Case& c : {Case{1, 7}, Case{2.5L, 13}, Case{0.4L, 4}}) {
        const TViewTransform T{c.Scale, 7, -3};
        const TFloatPoint Mid = T.ToScreen({150, 100}), End = T.ToScreen({200, 100});
        SCOPED_TRACE(static_cast<double>(c.Scale));
        for (int Side : {-1, 1}) {
            EXPECT_EQ(RodAtPixel(L, T, {Mid.X, Mid.Y + Side * c.Reach}), 0);
            EXPECT_EQ(RodAtPixel(L, T, {Mid.X, Mid.Y + Side * (c.Reach + 1)}), -1);
        }
        // Round the ends too.
        EXPECT_EQ(RodAtPixel(L, T, {End.X + c.Reach, End.Y}), 0);
        EXPECT_EQ(RodAtPixel(L, T, {End.X + c.Reach + 1, End.Y}), -1);
        // A joint within reach is taken first, the rod only where none is.
        const TPicked OnJoint = PickAtPixel(L, T, {End.X + kJointReach, End.Y + 1});
        EXPECT_EQ(OnJoint.Joint, L.FindConnection("B"));
        EXPECT_EQ(OnJoint.Rod, -1);
        const TPicked OnBar = PickAtPixel(L, T, {Mid.X, Mid.Y + 1});
        EXPECT_EQ(OnBar.Joint, nullptr);
        EXPECT_EQ(OnBar.Rod, 0);
        EXPECT_TRUE(PickAtPixel(L, T, {Mid.X, Mid.Y + c.Reach + 1}).Empty());
    }
}

TEST(LinkagePick, EverySegmentOfARodAndTheTopmostOfCrossingBars) {
    TLinkage L;
    twoBars(L);
    const TViewTransform T;
    // On A-B both bars lie: the one drawn last wins.
    EXPECT_EQ(RodAtPixel(L, T, {150, 102}), 1);
    // Off the thin bar but on the wide one.
    EXPECT_EQ(RodAtPixel(L, T, {150, 106}), 0);
    // Down the second segment of the bent rod, which the two-joint rod does not reach.
    EXPECT_EQ(RodAtPixel(L, T, {204, 150}), 1);
    EXPECT_EQ(RodAtPixel(L, T, {206, 150}), -1);
    // A name that gives no joint is passed over; a rod that names none is never hit.
    L.Rods[1]->Connections = {"A", "Nix", "C"};
    EXPECT_EQ(RodAtPixel(L, T, {150, 150}), 1);
    L.Rods[1]->Connections = {"Nix"};
    EXPECT_EQ(RodAtPixel(L, T, {150, 102}), 0);
    EXPECT_EQ(RodDistance(L, *L.Rods[1], T, {150, 102}), std::numeric_limits<extended>::infinity());
}

TEST(LinkagePick, APlatesOutlineIsPickedAllRoundAsItIsDrawn) {
    // The bent rod A-B-C of a general linkage is a plate: its outline runs back from C to A.
    TLinkage L;
    twoBars(L);
    const TViewTransform T;
    TLinkagePicker Picker;
    ASSERT_EQ(PlateCorners(L, *L.Rods[1]).size(), 3u);
    EXPECT_EQ(RodDistance(L, *L.Rods[1], T, {150, 150}), 0);
    for (const TFloatPoint P : {TFloatPoint{152, 148}, TFloatPoint{120, 120}}) {
        EXPECT_EQ(RodAtPixel(L, T, P), 1);
        EXPECT_EQ(Picker.RodAt(L, T, P), 1);
    }
    EXPECT_EQ(RodAtPixel(L, T, {156, 144}), -1);  // beyond the thin rod's reach, inside the plate
    const std::vector<TFloatPoint> Points = RodScreenPoints(L, *L.Rods[1], T);
    ASSERT_EQ(Points.size(), 4u);  // the hover outline closes too
    EXPECT_EQ(Points.back().X, Points.front().X);
    EXPECT_EQ(Points.back().Y, Points.front().Y);
    // Under the four-bar stages, and with its corners on one line, it is a bar: no closing segment.
    L.MotionType = TMotionType::FourBarStages;
    EXPECT_TRUE(PlateCorners(L, *L.Rods[1]).empty());
    EXPECT_EQ(RodScreenPoints(L, *L.Rods[1], T).size(), 3u);
    L.MotionType = TMotionType::General;
    L.FindConnection("C")->Position = {300, 100};
    EXPECT_TRUE(PlateCorners(L, *L.Rods[1]).empty());
    EXPECT_EQ(RodScreenPoints(L, *L.Rods[1], T).size(), 3u);
}

TEST(LinkagePick, ThePickerKeepsTheLookupsAndFollowsEveryChangeOfNames) {
    TLinkage L;
    twoBars(L);
    TLinkagePicker Picker;
    const TViewTransform T{2, -30, 10};
    const auto same = [&] {
        for (int x = 150; x < 450; x += 7)
            for (int y = 150; y < 450; y += 7) {
                const TFloatPoint P = MakeFloatPoint(x, y);
                const TPicked A = Picker.PickAt(L, T, P), B = PickAtPixel(L, T, P);
                if (A.Joint != B.Joint || A.Rod != B.Rod) return false;
            }
        return true;
    };
    EXPECT_TRUE(same());
    // The joints move (a step, a drag): the kept joints are where they are now.
    L.FindConnection("C")->Position = {120, 180};
    EXPECT_TRUE(same());
    // Rods and joints come and go, and their names change.
    L.RemoveRod(0);
    EXPECT_TRUE(same());
    L.AddConnection("D", {150, 200}, JointKind::Moving, clBlue);
    L.AddRod("AD", {100, 100}, {150, 200}, {"A", "D"}, clRed, 10);
    EXPECT_TRUE(same());
    L.RemoveConnection("B");
    EXPECT_TRUE(same());
    L.SetRodConnections(0, {"D", "C"});
    EXPECT_TRUE(same());
    // Another linkage, which may have the very same version of names.
    TLinkage Other;
    twoBars(Other);
    EXPECT_EQ(Picker.RodAt(Other, T, T.ToScreen({150, 101})), 1);
}
