#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"

TEST(TShortName, KeepsTheFirstThreeCharacters) {
    EXPECT_EQ(TShortName("Sw12").str(), "Sw1");
    EXPECT_EQ(TShortName("Sw1").str(), "Sw1");
    EXPECT_EQ(TShortName("").str(), "");
    EXPECT_EQ(TShortName("ab").size(), 2u);
}

// Every byte is the Latin-1 character of its number: ASCII as it is, the rest as two UTF-8 bytes.
TEST(Latin1ToUtf8, EachByteItsCharacter) {
    // For example 0xE9 becomes 0xC0 + (0xE9 >> 6) = 0xC3, then 0x80 + (0xE9 & 0x3F) = 0xA9. The
    // pairs 7F/80 and BF/C0 sit on the edges where the length and then the lead byte change. The
    // NUL case needs an explicit length, or the literal would end at its first byte.
    const struct {
        std::string Latin1, Utf8;
    } cases[] = {
        {"", ""},
        {"A1b", "A1b"},
        {std::string("\0x", 2), std::string("\0x", 2)},
        {"\x7F\x80", "\x7F\xC2\x80"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\xBF\xC0\xFF", "\xC2\xBF\xC3\x80\xC3\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Latin1ToUtf8(c.Latin1), c.Utf8) << c.Utf8;
}

TEST(TConnections, SortedCaseInsensitiveAndRefusesDuplicates) {
    TLinkage lk;
    lk.AddConnection("b", {1, 1}, 1, 0);
    lk.AddConnection("Sw1", {100, 350}, 0, clMaroon);
    lk.AddConnection("A", {2, 2}, 1, 0);
    // "SW1" equals "Sw1" when case is ignored, and "Sw1" sorts third, hence 2. The position, Kind
    // and colour passed here must be dropped, which the lookup below confirms.
    EXPECT_EQ(lk.AddConnection("SW1", {9, 9}, 2, clRed), 2);  // refused: the index of the joint kept
    ASSERT_EQ(lk.Connections.Count(), 3);
    EXPECT_EQ(lk.Connections.Strings(0), "A");
    EXPECT_EQ(lk.Connections.Strings(1), "b");
    EXPECT_EQ(lk.Connections.Strings(2), "Sw1");

    TConnection* c = lk.FindConnection("sw1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name, "Sw1");
    EXPECT_EQ(c->Position, (TFloatPoint{100, 350}));
    EXPECT_EQ(c->Kind, 0);
    // A prefix of a stored name is no match.
    EXPECT_EQ(lk.FindConnection("Sw"), nullptr);
    EXPECT_EQ(lk.FindConnection(""), nullptr);
}

TEST(TConnection, NewJointIsEmpty) {
    TLinkage lk;
    TConnection* c = lk.Connections.Objects(lk.AddConnection("J", {3, 4}, 2, clLime));
    EXPECT_TRUE(c->Trace.empty());
    EXPECT_FALSE(c->TraceClosed);
    EXPECT_EQ(c->Color, clLime);
}

namespace {
// Feeds pixel points to a traced joint through SetPosition.
void feed(TConnection& c, std::initializer_list<TPoint> points) {
    for (TPoint p : points) c.SetPosition({static_cast<extended>(p.X), static_cast<extended>(p.Y)});
}
}  // namespace

TEST(TraceRecording, UntracedJointsRecordNothing) {
    // The position must still follow the samples for these kinds; only the recording is left out.
    for (uint8_t kind : {0, 1, 7}) {
        TConnection c;
        c.Kind = kind;
        feed(c, {{1, 1}, {2, 2}, {3, 3}});
        EXPECT_TRUE(c.Trace.empty()) << int(kind);
        EXPECT_EQ(c.Position, (TFloatPoint{3, 3}));
    }
}

TEST(TraceRecording, ClosesWhenTheFirstTwoSamplesRepeatAfterTen) {
    TConnection c;
    c.Kind = 2;
    // Ten distinct points are the fewest that allow closing, so the repeats that follow are the
    // first ones that can count.
    feed(c, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}});
    ASSERT_EQ(c.Trace.size(), 10u);
    feed(c, {{0, 0}});  // the repeated first point is appended
    EXPECT_EQ(c.Trace.size(), 11u);
    EXPECT_FALSE(c.TraceClosed);
    feed(c, {{1, 0}});  // the repeated second point closes without being appended
    EXPECT_TRUE(c.TraceClosed);
    EXPECT_EQ(c.Trace.size(), 11u);
    EXPECT_EQ(c.LastPixel, (TPoint{1, 0}));
    EXPECT_EQ(c.PrevPixel, (TPoint{0, 0}));
    // LastPixel stays at (1, 0) through this move, as the check after ClearTrace shows: a closed
    // trace no longer follows the joint's pixels.
    c.SetPosition({50.4L, 60.6L});  // moves without recording
    EXPECT_EQ(c.Position, (TFloatPoint{50.4L, 60.6L}));
    EXPECT_EQ(c.Trace.size(), 11u);

    c.ClearTrace();
    EXPECT_TRUE(c.Trace.empty());
    EXPECT_FALSE(c.TraceClosed);
    EXPECT_EQ(c.LastPixel, (TPoint{1, 0}));  // kept by clearing
}

TEST(TraceRecording, NoClosingBelowTenPoints) {
    TConnection c;
    c.Kind = 2;
    // The first two points come round again as samples four and five, but only four points are
    // recorded by then.
    feed(c, {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}, {1, 0}});
    EXPECT_FALSE(c.TraceClosed);
    EXPECT_EQ(c.Trace.size(), 6u);  // repeats and standing still are appended
    // With nine points the tenth sample is still appended even when it repeats the second.
    TConnection d;
    d.Kind = 2;
    // The length is tested before the new sample is added: nine points are held when (1, 0)
    // arrives, so it is appended as the tenth instead of closing the trace.
    feed(d, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {0, 0}, {1, 0}});
    EXPECT_FALSE(d.TraceClosed);
    EXPECT_EQ(d.Trace.size(), 10u);
}

TEST(TConnections, OrderAndLookupAgreeWithCompareText) {
    // Names that share long prefixes, differ only past 8 bytes, hold Latin-1 letters or a NUL byte.
    const std::vector<std::string> names = {
        "abcdefgh",
        "abcdefghi",
        "ABCDEFGHJ",
        "abcdefg",
        std::string("abcdefg\0", 8),
        "abcdefgh\x01",
        "Sw1",
        "Sw10",
        "sw2",
        "\xC9t\xE9",
        "\xE9tz",
        "Z",
        "_",
        "",
        "a",
        "longer than eight bytes",
        "longer than eight bytez",
    };
    TLinkage lk;
    // Steps of 7 through 17 names share no factor with 17, so each name is added once, in the
    // scrambled order 0, 7, 14, 4 and so on. Sorting thus can't lean on the order of the list
    // above.
    for (size_t i = 0; i < names.size(); ++i) lk.AddConnection(names[(i * 7) % names.size()], {}, 1, 0);
    // A full count means no two names were taken for duplicates, not even "abcdefg" with and
    // without its trailing NUL.
    ASSERT_EQ(lk.Connections.Count(), static_cast<int>(names.size()));
    for (int i = 1; i < lk.Connections.Count(); ++i)
        EXPECT_LT(CompareText(lk.Connections.Strings(i - 1), lk.Connections.Strings(i)), 0) << i;
    for (const std::string& n : names) {
        std::string upper = n;
        // Only ASCII letters are raised here; Latin-1 letters get their own check below.
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        const TConnection* c = lk.FindConnection(upper);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_EQ(CompareText(c->Name, n), 0) << n;
    }
    ASSERT_NE(lk.FindConnection("\xE9T\xC9"), nullptr);  // Latin-1 letters fold too
    EXPECT_EQ(lk.FindConnection("\xE9T\xC9")->Name, "\xC9t\xE9");
    // Near misses: this one differs from a stored name only in its ninth byte, the next one in its
    // eighth.
    EXPECT_EQ(lk.FindConnection("abcdefgh\x02"), nullptr);
    EXPECT_EQ(lk.FindConnection("abcdefgi"), nullptr);
}

// The core's edits of the shape: each gives a new shape version; removals end a drag in progress.
TEST(LinkageEdits, RemovalsEndADragAndEveryEditRenewsTheShape) {
    TLinkage lk;
    lk.AddConnection("A", {0, 0}, JointKind::Fixed, clRed);
    lk.AddConnection("b", {10, 0}, JointKind::Moving, clRed);
    lk.AddConnection("C", {20, 0}, JointKind::Moving, clRed);
    lk.AddRod("R0", {0, 0}, {10, 0}, {"A", "b"}, clRed);
    lk.AddRod("R1", {10, 0}, {20, 0}, {"b", "C"}, clRed);
    uint64_t version = lk.ShapeVersion();
    const auto renewed = [&] {
        // Moves the baseline along as it compares, so a call covers just the edits since the
        // previous call. Leaving one out would let the next check pass on an older edit.
        const bool changed = lk.ShapeVersion() != version;
        version = lk.ShapeVersion();
        return changed;
    };
    const auto dragging = [&] {
        // Sets the drag state by hand: C is the last name of rod 1, so its entry is rod 1, end 2.
        // It must be set again after a removal has ended the drag.
        lk.Dragged = lk.FindConnection("C");
        lk.DragEnds = {{1, 2}};
    };

    dragging();
    // A removal that finds no joint is no edit: the version and the drag both stay.
    EXPECT_FALSE(lk.RemoveConnection("D"));
    EXPECT_FALSE(renewed());
    EXPECT_EQ(lk.Dragged, lk.FindConnection("C"));
    EXPECT_TRUE(lk.RemoveConnection("B"));  // letter case ignored
    EXPECT_TRUE(renewed());
    // The drag ends although the joint removed is not the one being dragged.
    EXPECT_EQ(lk.Dragged, nullptr);
    EXPECT_TRUE(lk.DragEnds.empty());
    ASSERT_EQ(lk.Connections.Count(), 2);
    EXPECT_EQ(lk.Connections.Strings(1), "C");
    EXPECT_EQ(lk.Rods[1]->Connections[0].str(), "b");  // the rods keep the name

    dragging();
    // R1 moves down from index 1 to 0, so a drag entry still naming rod 1 would point past the end
    // of Rods.
    lk.RemoveRod(0);
    EXPECT_TRUE(renewed());
    EXPECT_EQ(lk.Dragged, nullptr);
    ASSERT_EQ(lk.Rods.size(), 1u);
    EXPECT_EQ(lk.Rods[0]->Name, "R1");

    lk.SetJointKind(*lk.FindConnection("C"), JointKind::Fixed);
    EXPECT_TRUE(renewed());
    EXPECT_EQ(lk.FindConnection("C")->Kind, JointKind::Fixed);
    lk.SetDrive(0, DriveKind::Crank, 3);
    EXPECT_TRUE(renewed());
    EXPECT_EQ(lk.Rods[0]->Force->Kind, DriveKind::Crank);
    EXPECT_EQ(lk.Rods[0]->Force->StepDegrees, 3);
    // Replaces the whole list, and with it the name "b" that no longer had a joint.
    lk.SetRodConnections(0, {"A", "C"});
    EXPECT_TRUE(renewed());
    EXPECT_EQ(lk.Rods[0]->Connections.size(), 2u);
    lk.SetMotionType(TMotionType::General);
    EXPECT_TRUE(renewed());
    EXPECT_EQ(lk.MotionType, TMotionType::General);
    // Setting the value already held still counts as an edit and renews the version.
    lk.SetMotionType(TMotionType::General);
    EXPECT_TRUE(renewed());
}

// A cache says what it depends on and the linkage's stamp tells it whether it still holds: a move keeps
// the names, a rename keeps nothing, and a change behind the mutators' backs (a rod pushed straight into
// the list, the joint list exchanged) is caught by the counts and the list's generation.
TEST(LinkageStamp, CachesHoldUntilWhatTheyDependOnChanges) {
    struct Case {
        const char* What;
        std::function<void(TLinkage&)> Change;
        bool ShapeHolds, NamesHold;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TLinkage&) {}, true, true},
        {"a motion step's move",
         [](TLinkage& L) {
             L.FindConnection("b")->SetPosition({11, 1});
         },
         true, true},
        {"a drag's end", [](TLinkage& L) { L.ShapeChangedKeepingNames(); }, false, true},
        {"a joint's kind", [](TLinkage& L) { L.SetJointKind(*L.FindConnection("b"), JointKind::Traced); }, false, true},
        {"a rename", [](TLinkage& L) { L.RenameConnection("b", "B2"); }, false, false},
        {"a rod added",
         [](TLinkage& L) {
             L.AddRod("R2", {0, 0}, {20, 0}, {"A", "C"}, clRed);
         },
         false, false},
        {"a rod pushed straight in", [](TLinkage& L) { L.Rods.push_back(std::make_unique<TRod>()); }, false, false},
        {"the joints exchanged",
         [](TLinkage& L) {
             TConnections joints = std::move(L.Connections);
             L.Connections = std::move(joints);
         },
         false, false},
    };
    for (const Case& c : cases) {
        TLinkage lk;
        lk.AddConnection("A", {0, 0}, JointKind::Fixed, clRed);
        lk.AddConnection("b", {10, 0}, JointKind::Moving, clRed);
        lk.AddConnection("C", {20, 0}, JointKind::Moving, clRed);
        lk.AddRod("R0", {0, 0}, {10, 0}, {"A", "b"}, clRed, 8, CrankDrive());
        TCached<int> shape(TDependsOn::Shape);
        TFreshness names(TDependsOn::Names);
        EXPECT_FALSE(shape.Fresh(lk));
        EXPECT_FALSE(names.Fresh(lk));
        int made = 0;
        EXPECT_EQ(shape.Get(lk, [&] { return ++made; }), 1);
        EXPECT_EQ(shape.Get(lk, [&] { return ++made; }), 1);
        names.Made(lk);
        c.Change(lk);
        EXPECT_EQ(shape.Fresh(lk), c.ShapeHolds) << c.What;
        EXPECT_EQ(names.Fresh(lk), c.NamesHold) << c.What;
        EXPECT_EQ(shape.Get(lk, [&] { return ++made; }), c.ShapeHolds ? 1 : 2) << c.What;
    }
    // No stamp of one linkage passes for another's, even one built the same way.
    TLinkage a, b;
    TFreshness of(TDependsOn::Names);
    of.Made(a);
    EXPECT_TRUE(of.Fresh(a));
    EXPECT_FALSE(of.Fresh(b));
}

// A rod's id names it wherever it moves in the list, also after it was taken out and put back (an undo),
// and tells when it has gone, even when a new rod takes its place.
TEST(LinkageRodIds, AnIdFollowsItsRodAndTellsWhenItIsGone) {
    TLinkage lk;
    lk.AddConnection("A", {0, 0}, JointKind::Fixed, clRed);
    lk.AddConnection("B", {10, 0}, JointKind::Moving, clRed);
    for (const char* name : {"R0", "R1", "R2"}) lk.AddRod(name, {0, 0}, {10, 0}, {"A", "B"}, clRed);
    const TRodId r0 = lk.RodId(0), r1 = lk.RodId(1), r2 = lk.RodId(2);
    EXPECT_NE(r0, r1);
    EXPECT_EQ(lk.FindRod(r1), lk.Rods[1].get());

    std::unique_ptr<TRod> taken = lk.TakeRod(0);
    EXPECT_EQ(lk.RodIndex(r0), -1);
    EXPECT_EQ(lk.FindRod(r0), nullptr);
    EXPECT_EQ(lk.RodIndex(r1), 0);
    EXPECT_EQ(lk.RodIndex(r2), 1);
    lk.InsertRod(0, std::move(taken));
    EXPECT_EQ(lk.RodIndex(r0), 0);
    EXPECT_EQ(lk.RodIndex(r2), 2);

    lk.RemoveRod(1);
    lk.AddRod("R1", {0, 0}, {10, 0}, {"A", "B"}, clRed);
    lk.InsertRod(1, lk.TakeRod(2));  // a new rod where R1 was
    EXPECT_EQ(lk.Rods[1]->Name, "R1");
    EXPECT_EQ(lk.RodIndex(r1), -1);
    EXPECT_EQ(lk.RodIndex(TRodId{}), -1);
}

// What the layers above keep with a linkage is found by its type, one value of each, and goes at a change
// of shape (not at a motion's move).
TEST(LinkageKeptValues, OneValueOfEachTypeUntilTheShapeChanges) {
    TLinkage lk;
    lk.AddConnection("A", {0, 0}, JointKind::Fixed, clRed);
    EXPECT_EQ(lk.Kept.Find<int>(), nullptr);
    lk.Kept.Keep(std::make_shared<int>(7));
    lk.Kept.Keep(std::make_shared<std::string>("plan"));
    ASSERT_NE(lk.Kept.Find<int>(), nullptr);
    EXPECT_EQ(*lk.Kept.Find<int>(), 7);
    EXPECT_EQ(*lk.Kept.Find<std::string>(), "plan");
    lk.Kept.Keep(std::make_shared<int>(8));  // in place of the one kept
    EXPECT_EQ(*lk.Kept.Find<int>(), 8);
    lk.FindConnection("A")->SetPosition({1, 1});
    EXPECT_NE(lk.Kept.Find<int>(), nullptr);
    lk.ShapeChangedKeepingNames();
    EXPECT_EQ(lk.Kept.Find<int>(), nullptr);
    EXPECT_EQ(lk.Kept.Find<std::string>(), nullptr);
}
