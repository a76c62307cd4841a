/*
 * Tests the saved form of a linkage from both sides: the bytes a save produces and what a load
 * makes of stored bytes, good or damaged. Tests on loading mostly build a file in a scratch
 * folder, load it and compare the linkage with the expected values or with a snapshot taken
 * before. Tests on saving prepare the target first (a plain file, link, pipe, device, socket or
 * folder), then look at the bytes, the error text and the names left in the folder. Some change
 * settings of the whole process, such as the current folder or a resource limit, and put them back
 * before checking results.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>

#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"
#include "motion/Motion.h"
#include "tests/linkage/FileBytes.h"
#include "tests/linkage/FileTestSupport.h"

namespace {
// Stops at the end of Bytes, so a range that runs past a short file gives a shorter text and the
// comparison fails instead of reading out of bounds.
std::string hexAt(const std::string& Bytes, size_t Offset, size_t Count) {
    std::string s;
    // Two hex digits, a space and the terminator fill the four characters exactly. The byte must
    // be cast to unsigned char for this to hold, since a negative char would print as more than
    // two digits.
    char buf[4];
    for (size_t i = Offset; i < Offset + Count && i < Bytes.size(); ++i)
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(Bytes[i])), s += buf;
    // Drops the space after the last byte. An empty range has none, and pop_back on an empty
    // string is undefined.
    if (!s.empty()) s.pop_back();
    return s;
}

// Goes through a real save and read, unlike defaultFileBytes, which puts the records together in
// memory without the code that replaces files.
std::string defaultFile(const FileScratch& Scratch) {
    const std::string path = Scratch.Path("default.stm");
    MakeDefaultLinkage()->SaveToFile(path);
    return FileText(path);
}

// The bytes of the default linkage's file, made in memory.
std::string defaultFileBytes() {
    TMemoryStream s;
    // The order is the file's own: header string, joints, rod count, rods. No joint count is
    // written here because Connections.save has to supply it for the result to match a saved file.
    WriteString(s, "V1");
    const auto linkage = MakeDefaultLinkage();
    linkage->Connections.save(s);
    s.WriteInt32(static_cast<int32_t>(linkage->Rods.size()));
    for (const auto& rod : linkage->Rods) rod->WriteToStream(s);
    return {s.Bytes().begin(), s.Bytes().end()};
}
}  // namespace

// Offsets are fixed numbers on purpose: a field that grows, shrinks or moves shifts what follows
// and breaks the checks after it, even where a save and a load would still agree with each other.
TEST(LinkageFile, DefaultLinkageIsBitExact) {
    FileScratch scratch;
    const std::string f = defaultFile(scratch);
    ASSERT_EQ(f.size(), 555u);
    // A string is a four-byte length, low byte first, then its characters: length 2, then 56 31
    // for "V1".
    EXPECT_EQ(hexAt(f, 0, 6), "02 00 00 00 56 31");
    EXPECT_EQ(hexAt(f, 6, 4), "05 00 00 00");
    // The first joint "Sw1": name, (100, 350), zero filler, kind 0, maroon.
    EXPECT_EQ(hexAt(f, 10, 36),
              "03 00 00 00 53 77 31 "
              "00 00 00 00 00 00 00 C8 05 40 00 00 00 00 00 00 00 AF 07 40 00 00 00 00 "
              "00 80 00 00 00");
    // Five joints of 36 bytes follow the count at 6, so the rods begin at 10 + 5 * 36 = 190.
    EXPECT_EQ(hexAt(f, 190, 4), "03 00 00 00");  // three rods
    // R0 starts at 194: name (6), P1 and P2 (48), then its angle and length.
    EXPECT_EQ(hexAt(f, 194, 6), "02 00 00 00 52 30");
    // 248 is 194 + 6 + 2 * 24, since a point takes its two ten-byte numbers and four filler bytes
    // here too.
    EXPECT_EQ(hexAt(f, 248, 10), "35 C2 68 21 A2 DA 0F C9 FF BF");
    // Exponent 4004 hex gives 32 and 8C/80 hex is 1.09375, so the length is 35.
    EXPECT_EQ(hexAt(f, 258, 10), "00 00 00 00 00 00 00 8C 04 40");
    // Colour, two names, drive kind 1, step 1, magnitude 1.0, width 8.
    EXPECT_EQ(hexAt(f, 268, 44),
              "FF 00 00 00 02 00 00 00 03 00 00 00 53 77 31 03 00 00 00 53 77 32 "
              "01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 80 FF 3F 08 00 00 00");
    // R1 starts at 194 + 118; its length sqrt(22725).
    EXPECT_EQ(hexAt(f, 312, 6), "02 00 00 00 52 31");
    // 376 is 312 + 6 for the name + 48 for the ends + 10 for the angle.
    EXPECT_EQ(hexAt(f, 376, 10), "5F 89 BA 07 BB 85 BF 96 06 40");
    // The 125 bytes are seven more than R1 takes, the size of a third three-character name, and
    // 430 + 125 = 555 closes the file.
    EXPECT_EQ(hexAt(f, 430, 6), "02 00 00 00 52 32");  // R2 at 312 + 118, 125 bytes to the end
}

TEST(LinkageFile, RoundTripKeepsEveryFieldAndEmptiesTraces) {
    FileScratch scratch;
    auto original = MakeDefaultLinkage();
    for (int i = 0; i < 400; ++i) StepMotion(*original, 1);  // traces recorded and closed
    // Values unlike the defaults show that these fields come from the file. The negative step
    // checks the sign, and -0.1L has no exact binary form, so a detour through double would change
    // its last bits and fail the exact comparison below.
    original->Rods[1]->Force->StepDegrees = -7;
    original->Rods[2]->Force->Magnitude = -0.1L;
    original->SaveToFile(scratch.Path("a.stm"));

    TLinkage loaded;
    ASSERT_TRUE(loaded.LoadFromFile(scratch.Path("a.stm")));
    // Must stop the test when the counts differ, because the loop below reads both lists by the
    // same index.
    ASSERT_EQ(loaded.Connections.Count(), original->Connections.Count());
    for (int i = 0; i < loaded.Connections.Count(); ++i) {
        const TConnection& a = *original->Connections.Objects(i);
        const TConnection& b = *loaded.Connections.Objects(i);
        SCOPED_TRACE(a.Name);
        // The list's own key and the joint's name are checked apart, since the list is searched by
        // the key.
        EXPECT_EQ(loaded.Connections.Strings(i), a.Name);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.Position, a.Position);
        EXPECT_EQ(b.Kind, a.Kind);
        EXPECT_EQ(b.Color, a.Color);
        // Traces are not in the file, so the loaded joints start with none although the original
        // has recorded 400 steps.
        EXPECT_TRUE(b.Trace.empty());
        EXPECT_FALSE(b.TraceClosed);
    }
    ASSERT_EQ(loaded.Rods.size(), original->Rods.size());
    for (size_t i = 0; i < loaded.Rods.size(); ++i) {
        const TRod& a = *original->Rods[i];
        const TRod& b = *loaded.Rods[i];
        SCOPED_TRACE(a.Name);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.P1, a.P1);
        EXPECT_EQ(b.P2, a.P2);
        EXPECT_EQ(b.Angle, a.Angle);
        EXPECT_EQ(b.Length, a.Length);
        EXPECT_EQ(b.Color, a.Color);
        EXPECT_EQ(b.Connections, a.Connections);
        EXPECT_EQ(b.Force->Kind, a.Force->Kind);
        EXPECT_EQ(b.Force->StepDegrees, a.Force->StepDegrees);
        EXPECT_EQ(b.Force->Magnitude, a.Force->Magnitude);
        EXPECT_EQ(b.Width, a.Width);
    }
    // A second save compares whole files, which also catches a stored value that the field checks
    // above leave out.
    loaded.SaveToFile(scratch.Path("b.stm"));
    EXPECT_EQ(FileText(scratch.Path("b.stm")), FileText(scratch.Path("a.stm")));
}

// Crafted files that load, each with what must hold afterwards.
TEST(LinkageFile, CraftedFilesLoadAsStored) {
    // Check gets the linkage after the load. An ASSERT inside it leaves just the lambda, so the
    // remaining cases still run.
    struct Case {
        const char* What;
        FileBytes File;
        std::function<void(const TLinkage&)> Check;
    };
    const Case cases[] = {
        {"names longer than 3 characters: the list keeps them whole, rods keep 3",
         FileBytes().Header().Int(2).Joint("Sw1", 1, 1).Joint("Sw12", 2, 2).Int(1).Rod("R0", {"Sw12", "Abcdef"}),
         [](const TLinkage& L) {
             ASSERT_EQ(L.Connections.Count(), 2);
             EXPECT_EQ(L.Connections.Strings(1), "Sw12");
             // A joint name in a rod is cut to three characters on loading: "Sw12" becomes "Sw1"
             // and "Abcdef" becomes "Abc".
             EXPECT_EQ(L.Rods[0]->Connections, (std::vector<TShortName>{"Sw1", "Abc"}));
             // The cut name now finds the joint "Sw1" at (1, 1), not "Sw12" at (2, 2), which the
             // file named.
             EXPECT_EQ(L.FindConnection(L.Rods[0]->Connections[0].view())->Position, (TFloatPoint{1, 1}));
         }},
        {"names equal but for letter case: the first stays",
         FileBytes()
             .Header()
             .Int(4)
             .Joint("sW1", 1, 1)
             .Joint("Sw1", 2, 2)
             .Joint("\xE9", 3, 3)
             .Joint("\xC9", 4, 4)
             .Int(0),
         [](const TLinkage& L) {
             // Four joints are stored and two remain. The bytes E9 and C9 are one Latin-1 letter
             // in its two cases, so the fourth joint is dropped as a repeat of the third.
             ASSERT_EQ(L.Connections.Count(), 2);
             EXPECT_EQ(L.Connections.Strings(0), "sW1");
             EXPECT_EQ(L.Connections.Strings(1), "\xE9");
             EXPECT_EQ(L.FindConnection("SW1")->Position, (TFloatPoint{1, 1}));
             // Lookup folds letter case as the list does: asking for C9 finds the joint stored as
             // E9, at (3, 3).
             EXPECT_EQ(L.FindConnection("\xC9")->Position, (TFloatPoint{3, 3}));
         }},
        {"joints out of order enter sorted; kind 7 is kept",
         FileBytes().Header().Int(4).Joint("d", 1, 1).Joint("B", 2, 2, 7).Joint("c", 3, 3).Joint("a", 4, 4).Int(0),
         [](const TLinkage& L) {
             ASSERT_EQ(L.Connections.Count(), 4);
             // Letter case does not count in the order either. By plain byte value "B" would come
             // before "a".
             EXPECT_EQ(L.Connections.Strings(0) + L.Connections.Strings(1) + L.Connections.Strings(2) +
                           L.Connections.Strings(3),
                       "aBcd");
             EXPECT_EQ(L.FindConnection("b")->Kind, 7);
         }},
        {"drive kind 257 is 1; angle and length as stored; bytes after the last rod ignored",
         FileBytes().Header().Int(0).Int(1).Rod("R0", {}, 257, 0.25L, 42, -3, 2.5L, 5).Raw({1, 2, 3, 4, 5, 6, 7}),
         [](const TLinkage& L) {
             ASSERT_EQ(L.Rods.size(), 1u);
             const TRod& r = *L.Rods[0];
             // 257 is 101 hex, and its low byte is 1: the file has four bytes for the kind, but
             // the value that arrives is the low one.
             EXPECT_EQ(r.Force->Kind, 1);
             EXPECT_EQ(r.Angle, 0.25L);  // the ends (1, 2) and (3, 4) would give other values
             EXPECT_EQ(r.Length, 42);
             EXPECT_EQ(r.Force->StepDegrees, -3);
             EXPECT_EQ(r.Force->Magnitude, 2.5L);
             EXPECT_EQ(r.Width, 5);
             EXPECT_EQ(r.P2, (TFloatPoint{3, 4}));
         }},
        {"a joint count of -1 is no joints; a negative string length is an empty name",
         FileBytes()
             .Header()
             .Int(-1)
             .Int(1)
             .Str("")
             .Point(0, 0)
             .Point(0, 0)
             .Ext(0)
             .Ext(0)
             .Int(0)
             .Int(1)
             .Int(-5)
             .Int(2)
             .Int(0)
             .Ext(0)
             .Int(8),
         [](const TLinkage& L) {
             // A joint count below zero reads as an empty list, whereas a rod count or name count
             // below zero is refused, as RefusedFilesLeaveTheLinkageAsItWas shows.
             EXPECT_EQ(L.Connections.Count(), 0);
             ASSERT_EQ(L.Rods.size(), 1u);
             // After the length -5 no characters are taken, so the next four bytes are read as the
             // drive kind 2, then step 0, magnitude 0 and width 8. Skipping or taking bytes there
             // would shift those fields and run past the end.
             EXPECT_EQ(L.Rods[0]->Connections, (std::vector<TShortName>{""}));
         }},
    };
    FileScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.File.WriteTo(scratch.Path("c.stm")));
        // Loads into a linkage that already has five joints and three rods, so anything left over
        // from it would show in the counts.
        auto linkage = MakeDefaultLinkage();
        ASSERT_TRUE(linkage->LoadFromFile(scratch.Path("c.stm")));
        c.Check(*linkage);
    }
}

// A load followed by a save need not give back the same file: "b", "A" goes in and "A", "b" comes
// out, each joint with its own position.
TEST(LinkageFile, SavingWritesJointsSorted) {
    FileScratch scratch;
    ASSERT_TRUE(FileBytes().Header().Int(2).Joint("b", 1, 1).Joint("A", 2, 2).Int(0).WriteTo(scratch.Path("in.stm")));
    TLinkage linkage;
    ASSERT_TRUE(linkage.LoadFromFile(scratch.Path("in.stm")));
    linkage.SaveToFile(scratch.Path("out.stm"));
    EXPECT_EQ(FileText(scratch.Path("out.stm")),
              FileBytes().Header().Int(2).Joint("A", 2, 2).Joint("b", 1, 1).Int(0).Text());
}

// Files that do not load leave the linkage exactly as it was: same objects, same values, the drag kept.
TEST(LinkageFile, RefusedFilesLeaveTheLinkageAsItWas) {
    // A file is refused in two ways: a complete header string other than the known ones gives
    // false, while damage met during reading throws.
    struct Case {
        const char* What;
        FileBytes File;
        const char* Error;  // nullptr: not a linkage file, LoadFromFile returns false
    };
    // 0x7FFFFFFF is the largest count or length the field can hold. It must end as a read error
    // when the bytes run out, so a loader that asked for that much memory up front could fail with
    // a different message.
    const Case cases[] = {
        {"lower-case header", FileBytes().Header("v1").Int(0).Int(0), nullptr},
        {"empty header", FileBytes().Header("").Int(0).Int(0), nullptr},
        {"longer header", FileBytes().Header("V1 ").Int(0).Int(0), nullptr},
        {"another version", FileBytes().Header("V4").Int(0).Int(0), nullptr},
        {"rod count -1", FileBytes().Header().Int(1).Joint("A", 1, 1).Int(-1), "Range check error"},
        {"joint-name count -1",
         FileBytes().Header().Int(0).Int(1).Str("R").Point(0, 0).Point(0, 0).Ext(0).Ext(0).Int(0).Int(-1),
         "Range check error"},
        {"string length beyond the file", FileBytes().Header().Int(1).Int(0x7FFFFFFF).Raw({'S', 'w'}),
         "Stream read error"},
        {"header length beyond the file", FileBytes().Int(1000).Raw({'V', '1'}), "Stream read error"},
        {"joint count beyond the file", FileBytes().Header().Int(0x7FFFFFFF).Joint("A", 1, 1), "Stream read error"},
        {"rod count beyond the file", FileBytes().Header().Int(0).Int(0x7FFFFFFF), "Stream read error"},
        {"name count beyond the file",
         FileBytes().Header().Int(0).Int(1).Str("R").Point(0, 0).Point(0, 0).Ext(0).Ext(0).Int(0).Int(0x7FFFFFFF),
         "Stream read error"},
        {"empty file", FileBytes(), "Stream read error"},
    };
    FileScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.File.WriteTo(scratch.Path("bad.stm")));
        auto linkage = MakeDefaultLinkage();
        // The addresses of a joint and a rod are kept because equal values alone would not tell
        // the old objects from new ones with the same contents.
        TConnection* dragged = linkage->Connections.Objects(1);
        linkage->Dragged = dragged;
        // A drag in progress refers to joints and rods of the present linkage, so it stays valid
        // after a refused load just because those objects are kept.
        linkage->DragEnds = {{0, 2}, {1, 1}};
        const TRod* firstRod = linkage->Rods[0].get();
        const std::string before = FileSnapshot(*linkage);
        if (c.Error) {
            EXPECT_EQ(ThrownBy([&] { linkage->LoadFromFile(scratch.Path("bad.stm")); }), c.Error);
        } else {
            EXPECT_FALSE(linkage->LoadFromFile(scratch.Path("bad.stm")));
        }
        EXPECT_EQ(FileSnapshot(*linkage), before);
        EXPECT_EQ(linkage->Dragged, dragged);
        EXPECT_EQ(linkage->Connections.Objects(1), dragged);
        EXPECT_EQ(linkage->Rods[0].get(), firstRod);
        EXPECT_EQ(linkage->DragEnds.size(), 2u);
    }
}

// Starts at zero bytes and stops one short of the full 555, which would load. A cut inside the
// header, such as 5 bytes with "V" alone, is a read error too and not the false of a foreign
// header.
TEST(LinkageFile, EveryTruncationIsAReadErrorAndChangesNothing) {
    FileScratch scratch;
    const std::string full = defaultFile(scratch);
    auto linkage = MakeDefaultLinkage();
    // Moves the linkage away from the state in the file, so that a load that stored part of the
    // data before failing would change the snapshot.
    for (int i = 0; i < 30; ++i) StepMotion(*linkage, 1);
    const std::string before = FileSnapshot(*linkage);
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        PutFile(scratch.Path("cut.stm"), full.substr(0, n));
        // ASSERT ends the test at the first length that fails, instead of reporting hundreds of
        // lengths with the same cause.
        ASSERT_EQ(ThrownBy([&] { linkage->LoadFromFile(scratch.Path("cut.stm")); }), "Stream read error");
        ASSERT_EQ(FileSnapshot(*linkage), before);
    }
}

TEST(LinkageFile, LoadReplacesJointsAndRodsAndEndsTheDrag) {
    FileScratch scratch;
    ASSERT_TRUE(FileBytes().Header().Int(1).Joint("Q", 5, 6).Int(0).WriteTo(scratch.Path("q.stm")));
    auto linkage = MakeDefaultLinkage();
    // The dragged joint belongs to the linkage being replaced, so the pointer must be cleared by
    // the load or it would outlive its object.
    linkage->Dragged = linkage->Connections.Objects(0);
    linkage->DragEnds = {{0, 1}};
    int repaints = 0;
    linkage->OnInvalidate = [&] { ++repaints; };
    ASSERT_TRUE(linkage->LoadFromFile(scratch.Path("q.stm")));
    EXPECT_EQ(linkage->Dragged, nullptr);
    EXPECT_TRUE(linkage->DragEnds.empty());
    EXPECT_TRUE(linkage->Rods.empty());
    ASSERT_EQ(linkage->Connections.Count(), 1);
    EXPECT_EQ(linkage->FindConnection("q")->Position, (TFloatPoint{5, 6}));
    // One repaint for the whole load, not one for each thing removed or added.
    EXPECT_EQ(repaints, 1);
}

TEST(LinkageFile, OpenErrorsNameTheFullPath) {
    FileScratch scratch;
    const std::string missing = scratch.Path("missing.stm");
    TLinkage linkage;
    EXPECT_EQ(ThrownBy([&] { linkage.LoadFromFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    // A folder can be opened for reading on Linux and fails only at the first read, yet the
    // expected text reports it as an error of opening.
    EXPECT_EQ(ThrownBy([&] { linkage.LoadFromFile(scratch.Dir().string()); }),
              "Cannot open file \"" + scratch.Dir().string() + "\". Is a directory");

    // The current folder belongs to the whole process. It is put back before the check, and
    // ThrownBy turns the exception into text, so the line that restores it is reached.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Dir());
    // There is no folder "sub", so the path must be shortened as text, dropping "sub/..", and not
    // by asking the file system.
    const std::string relative = ThrownBy([&] { linkage.LoadFromFile("./sub/../missing.stm"); });
    std::filesystem::current_path(cwd);
    EXPECT_EQ(relative, "Cannot open file \"" + missing + "\". No such file or directory");
}

// A pipe nobody writes to, or a device: refused at once, rather than waiting in the open or the reads.
TEST(LinkageFile, LoadRefusesWhatIsNotARegularFile) {
    FileScratch scratch;
    const std::string fifo = scratch.Path("x.stm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto linkage = MakeDefaultLinkage();
    linkage->SaveToFile(scratch.Path("before.stm"));
    const std::string before = FileText(scratch.Path("before.stm"));
    // Opening a pipe for reading normally waits until some process opens it for writing. None does
    // here, so a plain open would hang the test run.
    EXPECT_EQ(ThrownBy([&] { linkage->LoadFromFile(fifo); }),
              "Cannot open file \"" + fifo + "\". Is a pipe, not a regular file");
    EXPECT_EQ(ThrownBy([&] { linkage->LoadFromFile("/dev/zero"); }),
              "Cannot open file \"/dev/zero\". Is a device, not a regular file");
    // Saving before and after and comparing the bytes shows that the two refused loads changed
    // nothing that is stored.
    linkage->SaveToFile(scratch.Path("after.stm"));
    EXPECT_EQ(FileText(scratch.Path("after.stm")), before);
}

// A rod's angle past a million turns reads as the same direction within one turn, exactly; nearer ones, and
// angles that are no number, read as stored.
TEST(LinkageFile, FarOutAnglesReadWithinOneTurn) {
    FileScratch scratch;
    const extended nan = std::numeric_limits<extended>::quiet_NaN(), inf = std::numeric_limits<extended>::infinity();
    // Pairs of the stored angle and the one read back. The limit itself is kept and the next
    // number above it is reduced. 7 stays 7 although it is more than one turn, and infinity stays
    // because fmod of it would be no number. fmod is exact and keeps the sign, so -1e20 reads as a
    // negative angle.
    const std::pair<extended, extended> cases[] = {
        {0, 0},
        {-0.0L, -0.0L},
        {7, 7},
        {kMaxKeptAngle, kMaxKeptAngle},
        {-kMaxKeptAngle, -kMaxKeptAngle},
        {std::nextafter(kMaxKeptAngle, inf), std::fmod(std::nextafter(kMaxKeptAngle, inf), 2 * Pi)},
        {1e17L, std::fmod(1e17L, 2 * Pi)},
        {1e20L, std::fmod(1e20L, 2 * Pi)},
        {-1e20L, std::fmod(-1e20L, 2 * Pi)},
        {std::numeric_limits<extended>::max(), std::fmod(std::numeric_limits<extended>::max(), 2 * Pi)},
        {inf, inf},
    };
    for (const auto& [stored, read] : cases) {
        SCOPED_TRACE(static_cast<double>(stored));
        auto linkage = MakeDefaultLinkage();
        linkage->Rods[0]->Angle = stored;
        linkage->SaveToFile(scratch.Path("a.stm"));
        TLinkage back;
        ASSERT_TRUE(back.LoadFromFile(scratch.Path("a.stm")));
        EXPECT_EQ(back.Rods[0]->Angle, read);
        // Zero and negative zero compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back.Rods[0]->Angle), std::signbit(read));
    }
    // NaN is not equal to itself and cannot go through the EXPECT_EQ of the table.
    auto linkage = MakeDefaultLinkage();
    linkage->Rods[0]->Angle = nan;
    linkage->SaveToFile(scratch.Path("a.stm"));
    TLinkage back;
    ASSERT_TRUE(back.LoadFromFile(scratch.Path("a.stm")));
    EXPECT_TRUE(std::isnan(back.Rods[0]->Angle));
}

TEST(LinkageFile, SaveReplacesTheFileAndKeepsItsPermissions) {
    FileScratch scratch;
    const std::string path = scratch.Path("a.stm");
    // Longer than the 555 bytes to be saved: writing over it without cutting it would leave a tail
    // and a size of 2000.
    PutFile(path, std::string(2000, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    MakeDefaultLinkage()->SaveToFile(path);
    EXPECT_EQ(FileText(path).size(), 555u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type, which st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"a.stm"});  // no temporary left

    // Saved through a symbolic link: the link stays, the file it names changes.
    std::filesystem::create_directory(scratch.Path("real"));
    PutFile(scratch.Path("real/b.stm"), "old");
    // A relative target counts from the link's own folder, not from the current one.
    std::filesystem::create_symlink("real/b.stm", scratch.Path("link.stm"));
    MakeDefaultLinkage()->SaveToFile(scratch.Path("link.stm"));
    // Renaming a new file onto the link's name would have replaced the link and left "real/b.stm"
    // as it was, so the save has to find the target first.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.Path("link.stm")));
    EXPECT_EQ(FileText(scratch.Path("real/b.stm")).size(), 555u);
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"a.stm", "link.stm", "real"}));
}

TEST(LinkageFile, FailedSavesLeaveTheOldFileAndNoTemporary) {
    FileScratch scratch;
    const std::string old(2000, 'o');
    auto linkage = MakeDefaultLinkage();

    // No such folder.
    const std::string nowhere = scratch.Path("none/a.stm");
    EXPECT_EQ(ThrownBy([&] { linkage->SaveToFile(nowhere); }),
              "Cannot create file \"" + nowhere + "\". No such file or directory");

    // The target is a folder: the temporary is written, the rename fails and the temporary goes.
    std::filesystem::create_directory(scratch.Path("folder.stm"));
    EXPECT_EQ(ThrownBy([&] { linkage->SaveToFile(scratch.Path("folder.stm")); }),
              "Cannot create file \"" + scratch.Path("folder.stm") + "\". Is a directory");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"folder.stm"});

    // The file system refuses the bytes (here: a file size limit below the file's size).
    const std::string path = scratch.Path("a.stm");
    PutFile(path, old);
    // The limit holds for the whole process, so it is put back right after the save, before
    // anything else is written or checked.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit sends SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with "File too large" instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers just the soft limit. An ordinary user may raise that again up to the hard limit, but
    // could not restore a lowered hard limit. 100 is below the 555 bytes of the file.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string writeError = ThrownBy([&] { linkage->SaveToFile(path); });
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(writeError, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(FileText(path), old);
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"a.stm", "folder.stm"}));
}

namespace {
// Runs Check as an ordinary user: permissions do not hold back root (CI runs as root), so there it runs
// in a child process that has become nobody, after Folder was handed to nobody.
void asOrdinaryUser(const std::filesystem::path& Folder, const std::function<void()>& Check) {
    if (geteuid() != 0) {
        Check();
        return;
    }
    constexpr uid_t kNobody = 65534;
    // Nobody must own the folder, because the check changes the folder's permissions and only the
    // owner or root may do that.
    ASSERT_EQ(::chown(Folder.c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the process is no longer root it may not change its group.
        // Code 2 keeps this failure apart from a failed check, which gives 1.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        // Failures are recorded in the child's memory, which the parent does not see, so they
        // travel as the exit code. The child leaves by _exit, which skips destructors: otherwise
        // it would go on with the remaining tests and clean up the scratch folder the parent still
        // uses.
        Check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so WEXITSTATUS would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed as an ordinary user (its output is above)";
}
}  // namespace

TEST(LinkageFile, ReadOnlyFoldersAndFiles) {
    FileScratch scratch;
    const std::string path = scratch.Path("a.stm");
    asOrdinaryUser(scratch.Dir(), [&] {
        // A writable file in a folder that takes no new file is overwritten in place.
        PutFile(path, std::string(2000, 'o'));
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        // Without write permission on the folder no file can be created or renamed in it, but an
        // existing file can still be opened for writing. The order matters: "a.stm" had to be made
        // before this.
        ASSERT_EQ(::chmod(scratch.Dir().c_str(), 0555), 0);
        MakeDefaultLinkage()->SaveToFile(path);
        EXPECT_EQ(FileText(path), defaultFileBytes());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // 0604 is an unusual mode, so finding it again means it was kept and not set by default.
        EXPECT_EQ(st.st_mode & 0777, 0604u);

        // Nothing new can be made there.
        const std::string fresh = scratch.Path("b.stm");
        EXPECT_EQ(ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(fresh); }),
                  "Cannot create file \"" + fresh + "\". Permission denied");
        EXPECT_EQ(scratch.Names(), std::vector<std::string>{"a.stm"});

        // A read-only file is not replaced, in a read-only folder or a writable one.
        for (const mode_t folderMode : {0555, 0755}) {
            // On the first pass the folder is still 0555 from above. This works because the file
            // exists and its owner may write it.
            PutFile(path, "old");
            ASSERT_EQ(::chmod(scratch.Dir().c_str(), 0755), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            ASSERT_EQ(::chmod(scratch.Dir().c_str(), folderMode), 0);
            // In the 0755 folder a rename over the file would succeed, since that asks for
            // permission on the folder and not on the file. The save must therefore look at the
            // file's own permission to refuse.
            EXPECT_EQ(ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(path); }),
                      "Cannot create file \"" + path + "\". Permission denied");
            EXPECT_EQ(FileText(path), "old");
            EXPECT_EQ(scratch.Names(), std::vector<std::string>{"a.stm"});
            // Opens the folder and the file again, so that the next pass can rewrite the file and
            // the scratch folder can be emptied at the end.
            ASSERT_EQ(::chmod(scratch.Dir().c_str(), 0755), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        }
    });
}

TEST(LinkageFile, HardLinkedTargetKeepsItsLinks) {
    FileScratch scratch;
    const std::string path = scratch.Path("a.stm");
    PutFile(path, "old");
    std::filesystem::create_hard_link(path, scratch.Path("other.stm"));
    MakeDefaultLinkage()->SaveToFile(path);
    // A rename would give "a.stm" a new file of its own and leave the old contents under
    // "other.stm". A count of 2 and the new bytes under the other name show that the file was
    // written in place.
    EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
    EXPECT_TRUE(std::filesystem::equivalent(path, scratch.Path("other.stm")));
    EXPECT_EQ(FileText(scratch.Path("other.stm")), defaultFileBytes());
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"a.stm", "other.stm"}));
}

TEST(LinkageFile, APipeIsWrittenAndStaysAPipe) {
    FileScratch scratch;
    const std::string fifo = scratch.Path("fifo.stm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    // Nobody reads: refused at once, rather than waiting for ever.
    EXPECT_EQ(ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(fifo); }),
              "Cannot create file \"" + fifo + "\". No process is reading the pipe");
    EXPECT_EQ(NodeKind(fifo), "fifo");

    // A reader at the other end gets the file.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // With O_NONBLOCK the reading end opens at once although nobody is writing yet, which lets one
    // thread hold both ends.
    ASSERT_GE(reader, 0);
    // Nobody drains the pipe during the save. That works because 555 bytes fit in the pipe's
    // buffer; a file larger than the buffer would leave the save waiting.
    MakeDefaultLinkage()->SaveToFile(fifo);
    EXPECT_EQ(DrainPipe(reader), defaultFileBytes());
    EXPECT_EQ(NodeKind(fifo), "fifo");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"fifo.stm"});  // no temporary either

    // The reader goes while the bytes come: a write error, and the program lives on (no SIGPIPE).
    {
        // The file is opened while there is still a reader, and the reader closes before the
        // write, so the error comes from writing and not from opening. The block ends the file's
        // life before the node is checked again.
        TReplacingFile file(fifo);
        ::close(reader);
        EXPECT_EQ(ThrownBy([&] { file.Write("V1", 2); }), "Cannot write file \"" + fifo + "\". Broken pipe");
    }
    EXPECT_EQ(NodeKind(fifo), "fifo");
}

TEST(LinkageFile, ADeviceIsWrittenInPlaceAndItsErrorReported) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may make device nodes";
    FileScratch scratch;
    struct Case {
        const char* Name;
        unsigned Minor;       // of major 1: 3 takes every byte and drops it, 7 is full
        const char* Message;  // what the save throws
    };
    const Case cases[] = {{"null", 3, "(nothing thrown)"}, {"full", 7, "No space left on device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string node = scratch.Path(c.Name);
        // The major and minor numbers choose the driver and the name has no part in it, so nodes
        // in the scratch folder act like the system's own and can be tested without touching
        // those.
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.Minor)), 0) << std::strerror(errno);
        const int probe = ::open(node.c_str(), O_WRONLY);
        // A file system mounted without devices lets the node be made but not opened, which says
        // nothing about the save, so the test is skipped.
        if (probe < 0) GTEST_SKIP() << "the scratch folder's file system opens no devices: " << std::strerror(errno);
        ::close(probe);
        const std::string thrown = ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(node); });
        EXPECT_EQ(thrown, c.Minor == 3 ? c.Message : "Cannot write file \"" + node + "\". " + c.Message);
        // A save by rename would have put a regular file in the place of the device.
        EXPECT_EQ(NodeKind(node), "char");
    }
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"full", "null"}));
}

TEST(LinkageFile, ASocketOrAFolderIsRefusedAndStays) {
    FileScratch scratch;
    const std::string socketPath = scratch.Path("s.stm");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The size must be strictly less than it, because the copy
    // below includes the terminator.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's node in the folder. The node stays after the descriptor
    // is closed, which is why it can still be checked then.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(socketPath); }),
              "Cannot create file \"" + socketPath + "\". Is a socket");
    ::close(sock);
    EXPECT_EQ(NodeKind(socketPath), "socket");

    // A link to a folder is the folder.
    std::filesystem::create_directory(scratch.Path("folder"));
    std::filesystem::create_symlink("folder", scratch.Path("to-folder.stm"));
    EXPECT_EQ(ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(scratch.Path("to-folder.stm")); }),
              "Cannot create file \"" + scratch.Path("to-folder.stm") + "\". Is a directory");
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"folder", "s.stm", "to-folder.stm"}));
}

TEST(LinkageFile, ALinkToNothingYetMakesTheFileWhereItPoints) {
    struct Case {
        const char* What;
        // In a chain, {"c.stm", "b.stm"} and {"a.stm", "c.stm"} make a link to a link, so saving
        // to "a.stm" must create "b.stm". A link may be made before what it names exists.
        std::vector<std::pair<const char*, const char*>> Links;  // name, what it names, made in this order
        const char* Saved;                                       // the link saved to
        const char* Made;                                        // the file made; nullptr: the save fails
        const char* Reason;                                      // ... with this reason
    };
    // A target that starts with "@" is absolute: the mark gives way to the scratch folder's path,
    // which is not known until the test runs. "../b.stm" in "sub" counts from "sub" and so names
    // "b.stm" at the top.
    const Case cases[] = {
        {"beside", {{"a.stm", "b.stm"}}, "a.stm", "b.stm", nullptr},
        {"relative to the link's folder", {{"sub/a.stm", "../b.stm"}}, "sub/a.stm", "b.stm", nullptr},
        {"absolute", {{"a.stm", "@/sub/b.stm"}}, "a.stm", "sub/b.stm", nullptr},
        {"through a chain", {{"c.stm", "b.stm"}, {"a.stm", "c.stm"}}, "a.stm", "b.stm", nullptr},
        {"into no folder", {{"a.stm", "none/b.stm"}}, "a.stm", nullptr, "No such file or directory"},
        {"round in a loop",
         {{"a.stm", "b.stm"}, {"b.stm", "a.stm"}},
         "a.stm",
         nullptr,
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh folder for each case, since several cases use the same link names.
        FileScratch scratch;
        std::filesystem::create_directory(scratch.Path("sub"));
        for (const auto& [name, to] : c.Links) {
            const std::string target = to[0] == '@' ? scratch.Dir().string() + (to + 1) : std::string(to);
            std::filesystem::create_symlink(target, scratch.Path(name));
        }
        const std::string saved = scratch.Path(c.Saved);
        const std::string thrown = ThrownBy([&] { MakeDefaultLinkage()->SaveToFile(saved); });
        // Checked whether the save works or not: a link replaced by a regular file would be an
        // error in both outcomes.
        for (const auto& link : c.Links) EXPECT_EQ(NodeKind(scratch.Path(link.first)), "link") << link.first;
        if (c.Made) {
            EXPECT_EQ(thrown, "(nothing thrown)");
            EXPECT_EQ(NodeKind(scratch.Path(c.Made)), "file");
            // Reads through the link, so it also shows that the link now leads to the new file.
            EXPECT_EQ(FileText(saved), defaultFileBytes());
        } else {
            EXPECT_EQ(thrown, "Cannot create file \"" + saved + "\". " + c.Reason);
        }
        // No temporary anywhere: the one regular file is the one made.
        size_t files = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(scratch.Dir()))
            files += NodeKind(e.path().string()) == "file";
        // Adding a bool counts the matches. The search goes into "sub" as well, because a
        // temporary could have been left beside the target and not beside the link.
        EXPECT_EQ(files, c.Made ? 1u : 0u);
    }
}

TEST(LinkageFile, ReplacedFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    FileScratch scratch;
    const std::string path = scratch.Path("a.stm");
    PutFile(path, "old");
    constexpr uid_t kNobody = 65534;
    // The test runs as root, and a file newly made by root would belong to root, so finding nobody
    // afterwards means the owner and group were carried over.
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    MakeDefaultLinkage()->SaveToFile(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(FileText(path), defaultFileBytes());
}

TEST(LinkageFile, StringsOnAMemoryStream) {
    struct Case {
        const char* What;
        FileBytes Bytes;
        // When this is nullptr the number in Left is not checked; what remains after a failed read
        // is left open.
        const char* Text;  // nullptr: a read error
        size_t Left;       // bytes left after the read
    };
    const Case cases[] = {
        {"text", FileBytes().Str("abc").Raw({9}), "abc", 1},
        {"length 0", FileBytes().Int(0).Raw({'x'}), "", 1},
        {"negative length reads nothing more", FileBytes().Int(-3).Raw({'x', 'y', 'z'}), "", 3},
        {"length one past the end", FileBytes().Int(4).Raw({'a', 'b', 'c'}), nullptr, 0},
        {"short length field", FileBytes().Raw({1, 0}), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s(c.Bytes.Bytes());
        if (c.Text) {
            EXPECT_EQ(ReadString(s), c.Text);
            // What is left shows how far the read went: with length -3 the three bytes after the
            // length field stay unread.
            EXPECT_EQ(s.Remaining(), c.Left);
        } else {
            EXPECT_EQ(ThrownBy([&] { ReadString(s); }), "Stream read error");
        }
    }
}

// The load sorts all joints at once; it must give the list that adding them one by one gives: the same
// order, and of names equal but for letter case the first to arrive. Names here share long prefixes, differ
// past the 8th byte, carry NUL and Latin-1 letters, and repeat in other letter cases.
TEST(LinkageFile, ManyJointsLoadAsIfAddedOneByOne) {
    // A fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The explicit length 2 keeps the NUL in the string; built from the bare literal it would end
    // after "n".
    const std::string stems[] = {"", "a", "A\xC9", "longname", "LONGNAME_", "longname_x", std::string("n\0", 2)};
    std::vector<std::string> names;
    // Repeats are certain: apart from letter case a tail has 1 + 5 + 25 + 125 = 156 forms, which
    // with 7 stems makes at most 1092 names for 3000 draws.
    for (int i = 0; i < 3000; ++i) {
        std::string name = stems[random() % std::size(stems)];
        const int tail = static_cast<int>(random() % 4);
        // The literal has eight characters before its own terminator, the NUL among them, and
        // indexing it directly reaches the "z" behind that NUL.
        for (int k = 0; k < tail; ++k) name += "aAbB\xE9\xC9\0z"[random() % 8];
        names.push_back(name);
    }
    FileBytes file;
    file.Header().Int(static_cast<int32_t>(names.size()));
    TLinkage expected;
    for (size_t i = 0; i < names.size(); ++i) {
        // The x coordinate is the order of arrival. Among names equal but for letter case it tells
        // which one was kept, and the comparison of positions at the end relies on that.
        file.Joint(names[i], static_cast<extended>(i), 0);
        expected.AddConnection(names[i], {static_cast<extended>(i), 0}, 1, 0);
    }
    file.Int(0);
    FileScratch scratch;
    ASSERT_TRUE(file.WriteTo(scratch.Path("many.stm")));
    TLinkage loaded;
    ASSERT_TRUE(loaded.LoadFromFile(scratch.Path("many.stm")));
    // Compared with the list built one by one and not with the 3000 in the file, because the
    // repeats are dropped from both.
    ASSERT_EQ(loaded.Connections.Count(), expected.Connections.Count());
    for (int i = 0; i < loaded.Connections.Count(); ++i) {
        ASSERT_EQ(loaded.Connections.Strings(i), expected.Connections.Strings(i)) << i;
        ASSERT_EQ(loaded.Connections.Objects(i)->Position, expected.Connections.Objects(i)->Position) << i;
    }
}
