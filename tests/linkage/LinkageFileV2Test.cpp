// The V2 file: the V1 records followed by the motion setting. V1 stays what a four-bar linkage with
// stretching saves, byte for byte; a V2 setting the program does not know refuses the file.
#include <gtest/gtest.h>

#include <functional>

#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"
#include "motion/Motion.h"
#include "tests/linkage/FileBytes.h"
#include "tests/linkage/FileTestSupport.h"

namespace {
std::string int32Bytes(int32_t V) {
    const auto u = static_cast<uint32_t>(V);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

struct Setting {
    TMotionType Motion;
    TBindPolicy OnBind;
};
const Setting kV2Settings[] = {
    {TMotionType::FourBarStages, TBindPolicy::Halt}, {TMotionType::FourBarStages, TBindPolicy::Reverse},
    {TMotionType::General, TBindPolicy::Stretch},    {TMotionType::General, TBindPolicy::Halt},
    {TMotionType::General, TBindPolicy::Reverse},
};
}  // namespace

// Every setting but the default is saved as V2: the V1 file with header "V2" and the two values after the
// rods; it loads back to the same linkage and setting, and saves again to the same bytes.
TEST(LinkageFileV2, EverySettingRoundTrips) {
    FileScratch scratch;
    auto original = MakeDefaultLinkage();
    for (int i = 0; i < 50; ++i) StepMotion(*original, 1);
    original->SaveToFile(scratch.Path("v1.stm"));
    const std::string v1 = FileText(scratch.Path("v1.stm"));
    ASSERT_EQ(v1.substr(0, 6), std::string("\x02\0\0\0V1", 6));

    for (const Setting& s : kV2Settings) {
        SCOPED_TRACE(static_cast<int>(s.Motion) * 10 + static_cast<int>(s.OnBind));
        original->MotionType = s.Motion;
        original->BindPolicy = s.OnBind;
        original->SaveToFile(scratch.Path("v2.stm"));
        const std::string v2 = FileText(scratch.Path("v2.stm"));
        EXPECT_EQ(v2, std::string("\x02\0\0\0V2", 6) + v1.substr(6) + int32Bytes(static_cast<int32_t>(s.Motion)) +
                          int32Bytes(static_cast<int32_t>(s.OnBind)));

        auto loaded = MakeDefaultLinkage();
        ASSERT_TRUE(loaded->LoadFromFile(scratch.Path("v2.stm")));
        EXPECT_EQ(loaded->MotionType, s.Motion);
        EXPECT_EQ(loaded->BindPolicy, s.OnBind);
        loaded->SaveToFile(scratch.Path("again.stm"));
        EXPECT_EQ(FileText(scratch.Path("again.stm")), v2);

        // Back to the default setting, the same linkage saves as V1 again, byte for byte.
        loaded->MotionType = TMotionType::FourBarStages;
        loaded->BindPolicy = TBindPolicy::Stretch;
        loaded->SaveToFile(scratch.Path("back.stm"));
        EXPECT_EQ(FileText(scratch.Path("back.stm")), v1);
    }
}

// A V1 file sets the default setting, whatever the linkage had; trailing bytes of either version are ignored.
TEST(LinkageFileV2, LoadingSetsTheFilesSetting) {
    struct Case {
        const char* What;
        FileBytes File;
        Setting Expected;
    };
    const Case cases[] = {
        {"V1",
         FileBytes().Header("V1").Int(1).Joint("A", 1, 2).Int(0),
         {TMotionType::FourBarStages, TBindPolicy::Stretch}},
        {"V1 with 8 trailing bytes",
         FileBytes().Header("V1").Int(0).Int(0).Int(1).Int(2),
         {TMotionType::FourBarStages, TBindPolicy::Stretch}},
        {"V2 general, halt",
         FileBytes().Header("V2").Int(0).Int(0).Int(1).Int(1),
         {TMotionType::General, TBindPolicy::Halt}},
        {"V2 with trailing bytes",
         FileBytes().Header("V2").Int(0).Int(0).Int(0).Int(2).Raw({9, 9, 9}),
         {TMotionType::FourBarStages, TBindPolicy::Reverse}},
    };
    FileScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.File.WriteTo(scratch.Path("c.stm")));
        TLinkage linkage;
        linkage.MotionType = TMotionType::General;
        linkage.BindPolicy = TBindPolicy::Halt;
        if (c.Expected.Motion == TMotionType::General) linkage.BindPolicy = TBindPolicy::Reverse;
        ASSERT_TRUE(linkage.LoadFromFile(scratch.Path("c.stm")));
        EXPECT_EQ(linkage.MotionType, c.Expected.Motion);
        EXPECT_EQ(linkage.BindPolicy, c.Expected.OnBind);
    }
}

// A V2 file with a value the program does not know, or one that ends before its values, is refused and
// leaves the linkage exactly as it was: joints, rods, drag and setting.
TEST(LinkageFileV2, RefusedFilesLeaveTheLinkageAsItWas) {
    FileScratch scratch;
    const std::string path = scratch.Path("bad.stm");
    const std::string shown = TFileStream::FullPath(path);
    struct Case {
        const char* What;
        FileBytes File;
        std::string Error;
    };
    const FileBytes records = FileBytes().Header("V2").Int(1).Joint("A", 1, 1).Int(1).Rod("R0", {"A"});
    const Case cases[] = {
        {"motion type 2", FileBytes(records).Int(2).Int(0), "Unknown motion type 2 in file \"" + shown + "\""},
        {"motion type -1", FileBytes(records).Int(-1).Int(0), "Unknown motion type -1 in file \"" + shown + "\""},
        {"bind policy 3", FileBytes(records).Int(1).Int(3), "Unknown bind policy 3 in file \"" + shown + "\""},
        {"bind policy 256", FileBytes(records).Int(0).Int(256), "Unknown bind policy 256 in file \"" + shown + "\""},
        {"both unknown: the motion type is named", FileBytes(records).Int(7).Int(7),
         "Unknown motion type 7 in file \"" + shown + "\""},
        {"no values", FileBytes(records), "Stream read error"},
        {"one value", FileBytes(records).Int(1), "Stream read error"},
        {"half a value", FileBytes(records).Int(1).Raw({2, 0}), "Stream read error"},
        {"unknown value but cut short", FileBytes(records).Int(9), "Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.File.WriteTo(path));
        auto linkage = MakeDefaultLinkage();
        linkage->MotionType = TMotionType::General;
        linkage->BindPolicy = TBindPolicy::Reverse;
        TConnection* dragged = linkage->Connections.Objects(1);
        linkage->Dragged = dragged;
        linkage->DragEnds = {{0, 2}};
        const TRod* firstRod = linkage->Rods[0].get();
        const std::string before = FileSnapshot(*linkage);
        EXPECT_EQ(ThrownBy([&] { linkage->LoadFromFile(path); }), c.Error);
        EXPECT_EQ(FileSnapshot(*linkage), before);
        EXPECT_EQ(linkage->MotionType, TMotionType::General);
        EXPECT_EQ(linkage->BindPolicy, TBindPolicy::Reverse);
        EXPECT_EQ(linkage->Dragged, dragged);
        EXPECT_EQ(linkage->Rods[0].get(), firstRod);
        EXPECT_EQ(linkage->DragEnds.size(), 1u);
    }
}

// Cut anywhere, a V2 file is a read error that changes nothing, up to its last byte.
TEST(LinkageFileV2, EveryTruncationIsAReadError) {
    FileScratch scratch;
    auto source = MakeDefaultLinkage();
    source->MotionType = TMotionType::General;
    source->BindPolicy = TBindPolicy::Halt;
    source->SaveToFile(scratch.Path("v2.stm"));
    const std::string full = FileText(scratch.Path("v2.stm"));
    ASSERT_EQ(full.size(), 555u + 8);
    auto linkage = MakeDefaultLinkage();
    for (int i = 0; i < 30; ++i) StepMotion(*linkage, 1);
    const std::string before = FileSnapshot(*linkage);
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        PutFile(scratch.Path("cut.stm"), full.substr(0, n));
        ASSERT_EQ(ThrownBy([&] { linkage->LoadFromFile(scratch.Path("cut.stm")); }), "Stream read error");
        ASSERT_EQ(FileSnapshot(*linkage), before);
        ASSERT_EQ(linkage->MotionType, TMotionType::FourBarStages);
    }
}
