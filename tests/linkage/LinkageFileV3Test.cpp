// The V3 file: the V2 records followed by the mechanics. A linkage with none saves as V1 or V2, byte for
// byte as before; one with any saves every field laid out as documented and reads back to the same
// linkage; a value that cannot be refuses the file and leaves the linkage as it was.
#include <gtest/gtest.h>

#include <limits>

#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"
#include "motion/Motion.h"
#include "tests/linkage/FileBytes.h"
#include "tests/linkage/FileTestSupport.h"

namespace {
/// The default linkage with every kind of mechanical value set.
std::unique_ptr<TLinkage> withMechanics() {
    auto L = MakeDefaultLinkage();
    L->Mechanics = {TLengthUnit::Inch, 0.5L, {0.25L, 9.81L}, -120, {}};
    L->Mechanics.Loads.push_back({TLoadKind::Force, "Sw3", {1.5L, -2}, 0});
    L->Mechanics.Loads.push_back({TLoadKind::Torque, "R2", {}, 0.1L});
    TRod& coupler = *L->Rods[1];
    coupler.Mechanics.Mass = 3;
    coupler.Mechanics.SetCentre({200, 300.5L}, coupler.P1, coupler.P2);
    L->Rods[2]->Mechanics.Mass = 1.25L;
    L->Rods[2]->Mechanics.HasInertia = true;
    L->Rods[2]->Mechanics.Inertia = 0.0625L;
    return L;
}
}  // namespace

TEST(LinkageFileV3, MechanicsLaidOutAfterTheSetting) {
    FileScratch scratch;
    auto plain = MakeDefaultLinkage();
    plain->SaveToFile(scratch.Path("v1.stm"));
    const std::string v1 = FileText(scratch.Path("v1.stm"));
    auto L = withMechanics();
    L->SaveToFile(scratch.Path("v3.stm"));
    FileBytes tail;
    tail.Int(0).Int(0);  // the four-bar stages, stretching
    tail.Int(3).Ext(0.5L).Ext(0.25L).Ext(9.81L).Ext(-120).Int(static_cast<int32_t>(L->Rods.size()));
    tail.Byte(0).Ext(0);
    tail.Byte(1).Ext(3).Ext(200).Ext(300.5L);
    tail.Byte(2).Ext(1.25L).Ext(0.0625L);
    for (size_t r = 3; r < L->Rods.size(); ++r) tail.Byte(0).Ext(0);
    tail.Int(2).Byte(0).Str("Sw3").Ext(1.5L).Ext(-2).Byte(1).Str("R2").Ext(0.1L);
    EXPECT_EQ(FileText(scratch.Path("v3.stm")), std::string("\x02\0\0\0V3", 6) + v1.substr(6) + tail.Text());

    // It reads back to the same values and saves the same bytes again.
    auto loaded = MakeDefaultLinkage();
    ASSERT_TRUE(loaded->LoadFromFile(scratch.Path("v3.stm")));
    EXPECT_EQ(loaded->Mechanics.LengthUnit, TLengthUnit::Inch);
    EXPECT_EQ(loaded->Mechanics.Gravity, (TFloatPoint{0.25L, 9.81L}));
    EXPECT_EQ(loaded->Mechanics.Loads, L->Mechanics.Loads);
    EXPECT_EQ(loaded->Rods[1]->Mechanics.CentreAt(loaded->Rods[1]->P1, loaded->Rods[1]->P2),
              (TFloatPoint{200, 300.5L}));
    EXPECT_FALSE(loaded->Rods[1]->Mechanics.HasInertia);
    EXPECT_EQ(loaded->Rods[2]->Mechanics.Inertia, 0.0625L);
    loaded->SaveToFile(scratch.Path("again.stm"));
    EXPECT_EQ(FileText(scratch.Path("again.stm")), FileText(scratch.Path("v3.stm")));

    // Every value back at its default: V1 again, byte for byte.
    loaded->Mechanics = {};
    for (auto& rod : loaded->Rods) rod->Mechanics = {};
    loaded->SaveToFile(scratch.Path("back.stm"));
    EXPECT_EQ(FileText(scratch.Path("back.stm")), v1);
}

TEST(LinkageFileV3, CentreMovesWithTheRod) {
    // A centre given off the crank's line turns with it: a quarter turn of the crank later it is saved a
    // quarter turn further about the crank's pivot.
    FileScratch scratch;
    auto L = MakeDefaultLinkage();
    TRod& crank = *L->Rods[0];
    const TFloatPoint pivot = crank.P1;
    crank.Mechanics.SetCentre({pivot.X + 10, pivot.Y - 5}, crank.P1, crank.P2);
    crank.Mechanics.Mass = 1;
    for (int i = 0; i < 90; ++i) StepMotion(*L, 1);
    const TFloatPoint c = crank.Mechanics.CentreAt(crank.P1, crank.P2);
    // Angles grow clockwise on the screen: (10, -5) turned by +90 degrees is (5, 10).
    EXPECT_NEAR(c.X - pivot.X, 5, 1e-12);
    EXPECT_NEAR(c.Y - pivot.Y, 10, 1e-12);
}

TEST(LinkageFileV3, BadValuesRefuseTheFile) {
    const FileBytes head =
        FileBytes().Header("V3").Int(1).Joint("A", 1, 1).Int(1).Rod("R0", {"A", "B"}, 1).Int(1).Int(0);
    const extended nan = std::numeric_limits<extended>::quiet_NaN();
    struct Case {
        const char* Name;
        FileBytes Tail;
        const char* Message;
    };
    const Case cases[] = {
        {"unknown unit", FileBytes().Int(4).Ext(1).Ext(0).Ext(0).Ext(0).Int(1).Byte(0).Ext(0).Int(0),
         "Unknown length unit 4 in file"},
        {"model unit 0", FileBytes().Int(0).Ext(0).Ext(0).Ext(0).Ext(0).Int(1).Byte(0).Ext(0).Int(0),
         "Bad model unit in file"},
        {"gravity NaN", FileBytes().Int(0).Ext(1).Ext(nan).Ext(0).Ext(0).Int(1).Byte(0).Ext(0).Int(0),
         "Bad gravity in file"},
        {"mass below 0", FileBytes().Int(0).Ext(1).Ext(0).Ext(0).Ext(0).Int(1).Byte(0).Ext(-1).Int(0),
         "Bad mass of rod \"R0\" in file"},
        {"inertia below 0", FileBytes().Int(0).Ext(1).Ext(0).Ext(0).Ext(0).Int(1).Byte(2).Ext(1).Ext(-2).Int(0),
         "Bad inertia of rod \"R0\" in file"},
        {"another rod count", FileBytes().Int(0).Ext(1).Ext(0).Ext(0).Ext(0).Int(2), "Range check error"},
        {"unknown load", FileBytes().Int(0).Ext(1).Ext(0).Ext(0).Ext(0).Int(1).Byte(0).Ext(0).Int(1).Byte(7),
         "Unknown load kind 7 in file"},
        {"cut short", FileBytes().Int(0).Ext(1).Ext(0), "Stream read error"},
    };
    FileScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FileBytes file = head;
        for (unsigned char b : c.Tail.Bytes()) file.Byte(b);
        ASSERT_TRUE(file.WriteTo(scratch.Path("bad.stm")));
        auto L = withMechanics();
        L->SaveToFile(scratch.Path("before.stm"));
        EXPECT_NE(ThrownBy([&] { L->LoadFromFile(scratch.Path("bad.stm")); }).find(c.Message), std::string::npos)
            << ThrownBy([&] { L->LoadFromFile(scratch.Path("bad.stm")); });
        L->SaveToFile(scratch.Path("after.stm"));
        EXPECT_EQ(FileText(scratch.Path("after.stm")), FileText(scratch.Path("before.stm")));
    }
}

TEST(LinkageFileV3, CentreOfARodWhoseEndsAreNoNumbersSavesAgain) {
    // A file may give a rod ends that are not numbers (the motion can carry them off to infinity too): the
    // centre given stays a point, and the saved file loads again.
    FileScratch scratch;
    auto L = MakeDefaultLinkage();
    TRod& rod = *L->Rods[1];
    rod.Mechanics.SetCentre({5, 6}, rod.P1, rod.P2);
    for (const extended bad : {std::numeric_limits<extended>::quiet_NaN(), std::numeric_limits<extended>::infinity()}) {
        rod.P1 = {bad, 0};
        L->SaveToFile(scratch.Path("odd.stm"));
        auto again = MakeDefaultLinkage();
        ASSERT_TRUE(again->LoadFromFile(scratch.Path("odd.stm")));
        again->SaveToFile(scratch.Path("again.stm"));
        EXPECT_EQ(FileText(scratch.Path("again.stm")), FileText(scratch.Path("odd.stm")));
    }
}
