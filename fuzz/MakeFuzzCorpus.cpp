// Writes the fuzzer's seed corpus into the folder given: files our saver writes (the default linkage, at
// rest and after motion) and crafted files for the loader's edge cases. Usage: MakeFuzzCorpus FOLDER
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "motion/Motion.h"
#include "tests/linkage/FileBytes.h"

// The folder must be given as the only argument. Exit status 2 means wrong usage, 1 that a file
// written through put failed, 0 that none of those did.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeFuzzCorpus FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // WriteTo stands before "&& ok" on purpose: the other way round, one failed file would
    // short-circuit the rest and leave them unwritten.
    const auto put = [&](const char* Name, const FileBytes& F) { ok = F.WriteTo(dir + "/" + Name) && ok; };

    auto linkage = MakeDefaultLinkage();
    linkage->SaveToFile(dir + "/default.stm");
    // The same linkage is carried on from here, so both V2 files below hold the pose after 100
    // steps and differ from each other only in their motion setting.
    for (int i = 0; i < 100; ++i) StepMotion(*linkage, 1);
    linkage->SaveToFile(dir + "/default-100-steps.stm");
    linkage->MotionType = TMotionType::General;
    linkage->BindPolicy = TBindPolicy::Halt;
    linkage->SaveToFile(dir + "/v2-general-halt.stm");
    linkage->MotionType = TMotionType::FourBarStages;
    linkage->BindPolicy = TBindPolicy::Reverse;
    linkage->SaveToFile(dir + "/v2-fourbar-reverse.stm");

    // The joints come as c, a, B, but the loaded list must be sorted without regard to case: a, B,
    // c. Four stray bytes follow the last rod.
    put("unsorted-kind7-trailing.stm", FileBytes()
                                           .Header()
                                           .Int(3)
                                           .Joint("c", 1, 1, 7)
                                           .Joint("a", 2, 2, 0)
                                           .Joint("B", 3, 3, 2)
                                           .Int(1)
                                           .Rod("R0", {"a", "B", "c"}, 1, 0.5L, 10, 1, 1)
                                           .Raw({0xDE, 0xAD, 0xBE, 0xEF}));
    // Sw1 and sW1 differ only in case, so a loaded list can keep just one of them, although the
    // count says 4. In Latin-1 the last joint's name and the rod's spelling of it also differ only
    // in case, but outside ASCII.
    put("case-duplicates-long-names.stm", FileBytes()
                                              .Header()
                                              .Int(4)
                                              .Joint("Sw1", 1, 1)
                                              .Joint("sW1", 2, 2)
                                              .Joint("Sw12", 3, 3)
                                              .Joint("\xC9t\xE9", 4, 4)
                                              .Int(2)
                                              .Rod("R0", {"Sw12", "\xE9T\xC9"}, 257)
                                              .Rod("", {}, -1));
    put("joint-count-minus-one.stm", FileBytes().Header().Int(-1).Int(0));
    put("rod-count-minus-one.stm", FileBytes().Header().Int(0).Int(-1));
    // The rod is spelled out field by field so that its last field, the count of joint names, can
    // be -1.
    put("name-count-minus-one.stm",
        FileBytes().Header().Int(0).Int(1).Str("R0").Point(0, 0).Point(0, 0).Ext(0).Ext(0).Int(0).Int(-1));
    // The length claims 2147483647 bytes and one follows, which catches a reader that allocates by
    // the claim before reading.
    put("huge-string-length.stm", FileBytes().Header().Int(1).Int(0x7FFFFFFF).Raw({'x'}));
    // The base stops after the rods, where a V2 file's setting begins, so each file below appends
    // its own ending to a copy. Its rod names a joint B that the file does not hold.
    const FileBytes v2 = FileBytes().Header("V2").Int(1).Joint("A", 1, 1).Int(1).Rod("R0", {"A", "B"}, 1);
    put("v2-unknown-motion-type.stm", FileBytes(v2).Int(2).Int(0));
    // The motion type comes first and the bind policy second. Policies run from 0 to 2, so 3 is
    // the first value past the end, and the motion type before it is valid.
    put("v2-unknown-bind-policy.stm", FileBytes(v2).Int(1).Int(3));
    put("v2-no-setting.stm", FileBytes(v2));
    put("v2-trailing.stm", FileBytes(v2).Int(1).Int(2).Raw({1, 2, 3}));
    // V3: the V2 setting, then the mechanics (unit, model unit, gravity, rpm, the rods' masses, the loads).
    const FileBytes v3 =
        FileBytes(FileBytes().Header("V3").Int(1).Joint("A", 1, 1).Int(1).Rod("R0", {"A", "B"}, 1)).Int(1).Int(0);
    // The mechanics repeat the rod count, here 1 to match the single rod. The byte before a rod's
    // reals varies with how many follow: four after 3 here, one after 0 in the files below. A
    // load's kind also shapes it: kind 0 names joint A and has two reals, kind 1 names rod R0 and
    // has one.
    put("v3-mechanics.stm", FileBytes(v3)
                                .Int(2)
                                .Ext(0.5L)
                                .Ext(0)
                                .Ext(9.81L)
                                .Ext(60)
                                .Int(1)
                                .Byte(3)
                                .Ext(2)
                                .Ext(1)
                                .Ext(2)
                                .Ext(0.25L)
                                .Int(2)
                                .Byte(0)
                                .Str("A")
                                .Ext(1)
                                .Ext(-1)
                                .Byte(1)
                                .Str("R0")
                                .Ext(3));
    put("v3-negative-mass.stm", FileBytes(v3).Int(0).Ext(1).Ext(0).Ext(0).Ext(0).Int(1).Byte(0).Ext(-1).Int(0));
    put("v3-unknown-unit.stm", FileBytes(v3).Int(9).Ext(1).Ext(0).Ext(0).Ext(0).Int(1).Byte(0).Ext(0).Int(0));
    // The mechanics claim two rods where the file has one, and the file ends right there, before
    // any mass.
    put("v3-rod-count-differs.stm", FileBytes(v3).Int(0).Ext(1).Ext(0).Ext(0).Ext(0).Int(2));
    put("lower-case-header.stm", FileBytes().Header("v1").Int(0).Int(0));
    // Joints are written field by field here because exact bit patterns matter: passing a NaN or
    // an unnormal through a floating-point value could change its bytes. The last Int is the rod
    // count.
    put("odd-reals.stm", FileBytes()
                             .Header()
                             .Int(2)
                             .Str("N")
                             .Raw({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF})  // NaN
                             .Raw({1, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00})  // smallest denormal
                             .Raw({0, 0, 0, 0})
                             .Byte(1)
                             .Int(0)
                             .Str("U")
                             .Raw({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F})  // an unnormal
                             .Ext(-std::numeric_limits<extended>::infinity())
                             .Raw({0, 0, 0, 0})
                             .Byte(2)
                             .Int(-1)
                             .Int(0));
    if (!ok) {
        std::fprintf(stderr, "MakeFuzzCorpus: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
