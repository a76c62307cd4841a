// The linkage editor: every kind of edit undone and redone restores the linkage field for field and the
// file it saves byte for byte; refused values change nothing; the names new joints and rods get; the
// drag of a general linkage; a long random history undone all the way back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/LinkageCells.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/ExactNumber.h"
#include "motion/GeneralMotion.h"
#include "motion/Motion.h"
#include "samples/GeneralSamples.h"
#include "tests/linkage/LinkageSnapshot.h"

namespace {
// The same state is handed to the press, the moves and the release, so the tests below drag with
// one unchanged set of buttons and keys.
constexpr TShiftState kLeft{true, false};

/// Jansen's leg after a turn and a bit, so that its traced foot has a closed path to lose and get back.
std::unique_ptr<TLinkage> jansen() {
    // The check inside is an EXPECT because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one. Rod 0 is the crank and steps 1 degree, so 370
    // steps go 10 degrees past a full turn, which is what closes the path of G.
    auto L = MakeJansenLeg();
    for (int i = 0; i < 370; ++i) StepLinkage(*L, {});
    EXPECT_TRUE(L->FindConnection("G")->TraceClosed);
    return L;
}

/// The built-in linkage (four-bar stages) after some steps: Sw2 traced.
std::unique_ptr<TLinkage> wiper() {
    // Starts the cases that need the four-bar stages. Its motion type is still FourBarStages after
    // the steps, which the switching tests below rely on.
    auto L = MakeDefaultLinkage();
    for (int i = 0; i < 30; ++i) StepMotion(*L, 1);
    return L;
}

/// Drags the joint Name by (Dx, Dy) model units as the view does, recording the edit.
std::unique_ptr<TLinkageEdit> drag(TLinkage& L, std::string_view Name, extended Dx, extended Dy) {
    // Name must be the name of a joint, since the result of the lookup is used unchecked. The
    // position is copied before the press because the moves change the joint's own. The pointer
    // goes half way first and then all the way: for (15, -10) it visits (+7.5, -5) and then (+15,
    // -10), so an edit has to cover several moves and not just one.
    auto edit = std::make_unique<TLinkageEdit>();
    const TFloatPoint p = L.FindConnection(Name)->Position;
    L.Edit = edit.get();
    L.LinkageMouseDown(kLeft, p, 5);
    L.LinkageMouseMove(kLeft, {p.X + Dx / 2, p.Y + Dy / 2});
    L.LinkageMouseMove(kLeft, {p.X + Dx, p.Y + Dy});
    L.LinkageMouseUp(kLeft, {p.X + Dx, p.Y + Dy});
    // The linkage holds only a plain pointer to the record, so it is cleared before the record is
    // finished and its ownership passes to the caller. Left set, it would dangle once the caller
    // drops the edit.
    L.Edit = nullptr;
    edit->Finish(L);
    return edit;
}

/// The plan the linkage keeps for the general motion, where a step would use it, is the plan of the
/// linkage as it now stands: no edit leaves a stale one behind.
void expectPlanCurrent(TLinkage& L) {
    // Works by comparing results and not the plans' contents: both plans are run from the same
    // joint positions to the same crank angles, and each joint must land in the same place. The
    // ASSERTs leave this helper only; the calling test carries on after a failure.
    const TGeneralMotion* kept = KeptGeneralMotion(L);
    if (!kept || !kept->Made.Fresh(L)) return;  // the next step plans afresh
    const TMotionPlan fresh = MakeMotionPlan(L);
    // The counts come first because the angles below are made one per crank of the fresh plan and
    // then given to the kept plan as well.
    ASSERT_EQ(kept->Plan.Cranks.size(), fresh.Cranks.size());
    ASSERT_EQ(kept->Plan.Placements.size(), fresh.Placements.size());
    std::vector<extended> angles;
    // Each crank is set 0.1 beyond where it stands, so that the joints have to be placed anew. At
    // the present angles a stale plan could agree with the fresh one merely because nothing moves.
    for (const TCrankDrive& c : fresh.Cranks) angles.push_back(L.Rods[c.Rod]->Angle + 0.1L);
    std::vector<TFloatPoint> a, b;
    ReadPositions(L, a);
    ReadPositions(L, b);
    EvaluatePlan(kept->Plan, angles, a);
    EvaluatePlan(fresh, angles, b);
    // The same up to rounding: a plan kept from before the motion's steps measured the rods at other places.
    for (size_t j = 0; j < a.size(); ++j)
        ASSERT_LT(PointDistance(a[j], b[j]), 1e-9L) << L.Connections.Strings(static_cast<int>(j));
}

/// An edit as the history keeps it: a way to take it back and to put it back.
struct Done {
    // Both closures keep a reference to the editor, so they may be called only while that editor
    // lives. They share one record, and are called in turn, Undo first, because the edit has
    // already been made when a Done is returned.
    std::function<void()> Undo, Redo;
};
using Doer = std::function<Done(TLinkageEditor&, TLinkage&)>;

// Turns a plain editor call into a Doer. The call must be accepted and leave a record; a refusal
// or an edit without a record fails the case here, before any undo is tried.
Doer edit(std::function<TEditResult(TLinkageEditor&)> F) {
    return [F](TLinkageEditor& E, TLinkage&) {
        TEditResult r = F(E);
        EXPECT_EQ(r.Refusal, "");
        EXPECT_TRUE(r.Record);
        // The record moves into a shared pointer because std::function needs a callable that can
        // be copied, and because the undo and the redo closure must work on the same record.
        std::shared_ptr<TEditRecord> record = std::move(r.Record);
        // EXPECT does not stop the function, so a missing record gets two closures that do
        // nothing, and the failure is reported without dereferencing null.
        if (!record) return Done{[] {}, [] {}};
        return Done{[&E, record] { E.Undo(*record); }, [&E, record] { E.Redo(*record); }};
    };
}

/// A drag handed to the editor at its release, as the window does: a record of the editor's, which closing
/// the window asks about for a general linkage only.
Doer dragging(std::string Name, extended Dx, extended Dy) {
    // Everything is captured by value, since the Doer runs long after the arguments of this
    // function are gone. The drag is complete, with its record finished, before the editor sees
    // it; the editor only wraps what already happened.
    return [=](TLinkageEditor& E, TLinkage& L) {
        TEditResult r = E.RecordGesture(drag(L, Name, Dx, Dy));
        EXPECT_TRUE(r.Record);
        if (!r.Record) return Done{[] {}, [] {}};
        EXPECT_EQ(r.Record->Text(), "Drag");
        EXPECT_EQ(r.Record->AsksToSave(), L.MotionType == TMotionType::General);
        std::shared_ptr<TEditRecord> record = std::move(r.Record);
        return Done{[&E, record] { E.Undo(*record); }, [&E, record] { E.Redo(*record); }};
    };
}

// One row of the table below. A row that gives no Start works on Jansen's leg; rows about the
// stages name wiper, and one row prepares its own linkage.
struct EditCase {
    const char* Name;
    Doer Do;
    std::function<std::unique_ptr<TLinkage>()> Start = jansen;
};
}  // namespace

// Each row gets a linkage of its own and is checked twice over: by the snapshot of its fields and
// by the bytes it saves. A row must change the snapshot, or its undo would prove nothing.
TEST(LinkageEditor, EveryKindOfEditUndoesAndRedoesExactly) {
    // Jansen's rods: m j k b c d e f g h i (0 to 10); its joints O Z (fixed) M B C D F G (G traced).
    const EditCase cases[] = {
        {"add fixed joint", edit([](TLinkageEditor& E) {
             return E.AddJoint(true, {10.5L, 20});
         })},
        {"add moving joint", edit([](TLinkageEditor& E) {
             // 0.1 has no finite binary form, so redoing this edit gives the same saved bytes only
             // if the coordinate is kept as it was and not rounded on the way.
             return E.AddJoint(false, {0.1L, -3});
         })},
        {"add rod", edit([](TLinkageEditor& E) { return E.AddRod("O", "g"); })},
        {"add a point on a rod", edit([](TLinkageEditor& E) {
             return E.AddPointOnRod(1, {20, 30});
         })},
        {"add rod to a new joint", edit([](TLinkageEditor& E) {
             return E.AddRodToNewJoint("G", {300, 400});
         })},
        {"delete joint: its rods go", edit([](TLinkageEditor& E) { return E.DeleteJoint("C"); })},
        {"delete joint: a rod of three keeps two", edit([](TLinkageEditor& E) { return E.DeleteJoint("Sw5"); }), wiper},
        {"delete the joint in the middle of a rod", edit([](TLinkageEditor& E) { return E.DeleteJoint("Sw3"); }),
         wiper},
        {"delete rod", edit([](TLinkageEditor& E) { return E.DeleteRod(3); })},
        {"delete a selection of joints and rods", edit([](TLinkageEditor& E) {
             // The selection repeats itself on purpose: "o" and "O" are one joint, as letter case
             // is ignored, and rod 0 is listed twice. Rods 0, 5 and 10 are m, d and i. Deleting
             // must cope with the repeats, and with rods that also go because their joint does, in
             // a single record.
             return E.Delete({"C", "o", "O"}, {0, 5, 0, 10});
         })},
        {"delete the first rod of the stages", edit([](TLinkageEditor& E) { return E.DeleteRod(0); }), wiper},
        {"make a crank", edit([](TLinkageEditor& E) { return E.SetRodKind(1, TRodKind::Crank); })},
        {"make a guide", edit([](TLinkageEditor& E) { return E.SetRodKind(2, TRodKind::Guide); }), wiper},
        {"make a crank plain", edit([](TLinkageEditor& E) { return E.SetRodKind(0, TRodKind::Plain); })},
        {"turn about the other end", edit([](TLinkageEditor& E) { return E.TurnRod(0); })},
        {"rod properties", edit([](TLinkageEditor& E) {
             return E.SetRodProperties(0, {"Drive", clGreen, 5, 3});
         })},
        {"rename joint", edit([](TLinkageEditor& E) { return E.RenameJoint("B", "Q"); })},
        {"rename joint: letter case only", edit([](TLinkageEditor& E) { return E.RenameJoint("g", "g"); })},
        {"joint name cell", edit([](TLinkageEditor& E) { return SetJointCell(E, "M", TJointColumn::Name, "A1"); })},
        {"joint x cell", edit([](TLinkageEditor& E) { return SetJointCell(E, "B", TJointColumn::X, " 12.5 "); })},
        {"joint y cell: a fixed joint",
         edit([](TLinkageEditor& E) { return SetJointCell(E, "Z", TJointColumn::Y, "-1e-3"); })},
        {"joint fixed cell",
         edit([](TLinkageEditor& E) { return SetJointCell(E, "M", TJointColumn::Fixed, "fixed"); })},
        {"joint moving cell",
         edit([](TLinkageEditor& E) { return SetJointCell(E, "O", TJointColumn::Fixed, "Moving"); })},
        {"joint traced cell", edit([](TLinkageEditor& E) { return SetJointCell(E, "G", TJointColumn::Traced, "no"); })},
        {"joint colour cell",
         edit([](TLinkageEditor& E) { return SetJointCell(E, "B", TJointColumn::Color, "#00ff80"); })},
        {"rod name cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 1, TRodColumn::Name, "Jay"); })},
        {"rod joints cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 1, TRodColumn::Joints, "m, b,d"); })},
        {"rod kind cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 1, TRodColumn::Kind, "guide"); })},
        {"rod step cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 0, TRodColumn::Step, "-2"); })},
        {"rod length cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 1, TRodColumn::Length, "50.25"); })},
        {"crank length cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 0, TRodColumn::Length, "1e1"); })},
        {"length of a rod whose last joint is fixed: its first moves",
         edit([](TLinkageEditor& E) { return SetRodCell(E, 3, TRodColumn::Length, "33"); }),
         [] {
             auto L = jansen();
             // The editor here is a temporary and the record it returns is dropped, so the turn
             // belongs to the starting state and is not undone by the case. Afterwards the last
             // joint of rod 3 is the fixed Z, which leaves B as the one that can move.
             TLinkageEditor(*L).TurnRod(3);  // b from B to Z
             return L;
         }},
        {"rod colour cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 2, TRodColumn::Color, "#123456"); })},
        {"rod width cell", edit([](TLinkageEditor& E) { return SetRodCell(E, 2, TRodColumn::Width, "12"); })},
        {"motion type", edit([](TLinkageEditor& E) { return E.SetMotionType(TMotionType::FourBarStages); })},
        {"bind policy", edit([](TLinkageEditor& E) { return E.SetBindPolicy(TBindPolicy::Halt); })},
        {"moves of one joint merged",
         [](TLinkageEditor& E, TLinkage& L) {
             // The three moves run in the order written, since each initialiser of a declaration
             // is complete before the next begins. The first two are of one joint and merge; the
             // third is of another joint and must be turned down.
             TEditResult a = E.MoveJoint("D", {1, 2}), b = E.MoveJoint("D", {3, 4}), c = E.MoveJoint("F", {5, 6});
             EXPECT_TRUE(a.Record->MergeWith(*b.Record));
             EXPECT_FALSE(a.Record->MergeWith(*c.Record));
             // The move of F is taken back first because it is the latest edit and its record is
             // not part of what this row returns. The merged record then has to carry D from where
             // it stood before the first move straight to (3, 4), skipping (1, 2).
             E.Undo(*c.Record);
             std::shared_ptr<TEditRecord> record = std::move(a.Record);
             EXPECT_EQ(L.FindConnection("D")->Position, (TFloatPoint{3, 4}));
             return Done{[&E, record] { E.Undo(*record); }, [&E, record] { E.Redo(*record); }};
         }},
        {"drag in a general linkage", dragging("C", 15, -10)},
        {"drag of a fixed joint in a general linkage", dragging("Z", -7, 3)},
        {"drag in the four-bar stages", dragging("Sw3", 10, 4), wiper},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto L = c.Start();
        TLinkageEditor editor(*L);
        const std::string before = LinkageSnapshot(*L), beforeBytes = SavedBytes(*L);
        // Makes the linkage keep a plan before the edit. Without a kept plan the check after the
        // edit would return at once and could not notice a stale one. The same is done ahead of
        // each undo and redo below.
        GeneralPlan(*L);
        Done done = c.Do(editor, *L);
        const std::string after = LinkageSnapshot(*L), afterBytes = SavedBytes(*L);
        ASSERT_NE(after, before);
        expectPlanCurrent(*L);
        // The second round shows that a record can be used again: undoing and redoing once must
        // leave it fit to do so once more with the same result.
        for (int round = 0; round < 2; ++round) {
            GeneralPlan(*L);
            done.Undo();
            EXPECT_EQ(LinkageSnapshot(*L), before);
            EXPECT_EQ(SavedBytes(*L), beforeBytes);
            expectPlanCurrent(*L);
            GeneralPlan(*L);
            done.Redo();
            EXPECT_EQ(LinkageSnapshot(*L), after);
            EXPECT_EQ(SavedBytes(*L), afterBytes);
            expectPlanCurrent(*L);
        }
    }
}

// What some edits do besides: names, colours, followers, traces.
TEST(LinkageEditor, EditsDoWhatTheySay) {
    // All steps work on one linkage in sequence, so later expectations build on earlier edits: rod
    // 1 is a turned crank by the time joint M is renamed, and the joint is called Mp from then on.
    auto L = jansen();
    TLinkageEditor E(*L);
    // A new rod: the first free number, its palette colour, plain, its ends on its joints.
    TEditResult r = E.AddRod("O", "G");
    // Jansen's rods have single letters for names, so R1 is free for the first new rod and R2 for
    // the second, each with the next colour of the palette.
    EXPECT_EQ(r.Rod, "R1");
    const TRod& rod = *L->Rods.back();
    EXPECT_EQ(rod.Color, kRodPalette[0]);
    EXPECT_EQ(rod.Width, 8);
    EXPECT_EQ(rod.Force->Kind, DriveKind::None);
    // The ends and the length are compared exactly, with no tolerance: the rod must hold the
    // joint's position itself and the distance worked out from its own two ends.
    EXPECT_EQ(rod.P2, L->FindConnection("G")->Position);
    EXPECT_EQ(rod.Length, PointDistance(rod.P1, rod.P2));
    EXPECT_TRUE(L->FindConnection("G")->Trace.empty()) << "a new rod changes the paths";
    EXPECT_FALSE(L->FindConnection("G")->TraceClosed);
    EXPECT_EQ(E.AddRod("O", "M").Rod, "R2");
    EXPECT_EQ(L->Rods.back()->Color, kRodPalette[1]);
    // A crank turns a degree a step, magnitude 1.
    ASSERT_TRUE(E.SetRodKind(1, TRodKind::Crank).Record);
    EXPECT_EQ(L->Rods[1]->Force->StepDegrees, 1);
    EXPECT_EQ(L->Rods[1]->Force->Magnitude, 1);
    // Turning about the other end reverses the joints; the ends follow.
    ASSERT_TRUE(E.TurnRod(1).Record);
    // Rod 1 ran from M to B. The order of its names decides which end is first, so reversing them
    // also swaps P1 and P2, and the angle has to be measured again from the new first end.
    EXPECT_EQ(RodCellText(*L->Rods[1], TRodColumn::Joints), "B, M");
    EXPECT_EQ(L->Rods[1]->P1, L->FindConnection("B")->Position);
    EXPECT_EQ(L->Rods[1]->Angle, SegmentAngle(L->Rods[1]->P1, L->Rods[1]->P2));
    // A rename reaches every rod that names the joint, whatever the letter case it names it in.
    L->Rods[2]->Connections[0] = "m";
    // Rod 2 was given the name "m" directly, without the editor, just above. The rename must still
    // find it there as well as in rods 0 and 1, where the joint is spelled "M".
    ASSERT_TRUE(E.RenameJoint("M", "Mp").Record);
    for (size_t i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_NE(RodCellText(*L->Rods[i], TRodColumn::Joints).find("Mp"), std::string::npos);
    }
    // A length moves the last joint along the rod, the length away; the rod shows what was typed.
    for (const char* length : {"40.1", "33.3", "41.7", "0.001", "123.456"}) {
        // Most of these decimals have no exact binary form, and a position worked out from them is
        // rounded. The cell must nevertheless give back "40.1" as it was typed, while the measured
        // distance between the joints needs to agree only within 1e-12. Each length starts from
        // where the previous one left B.
        SCOPED_TRACE(length);
        ASSERT_TRUE(SetRodCell(E, 3, TRodColumn::Length, length).Record);  // b: Z to B
        EXPECT_EQ(RodCellText(*L->Rods[3], TRodColumn::Length), length);
        EXPECT_NEAR(PointDistance(L->FindConnection("Z")->Position, L->FindConnection("B")->Position),
                    std::strtold(length, nullptr), 1e-12L);
    }
    // ... and every rod on the joint follows it.
    EXPECT_EQ(L->Rods[6]->P1, L->FindConnection("B")->Position);  // e: B to D
    // The cells show exactly what is there.
    EXPECT_EQ(JointCellText(*L->FindConnection("O"), TJointColumn::Fixed), "fixed");
    EXPECT_EQ(JointCellText(*L->FindConnection("G"), TJointColumn::Traced), "yes");
    EXPECT_EQ(JointCellText(*L->FindConnection("G"), TJointColumn::Color), "#FF00FF");
    // The text of the cell is read back and must yield the very same number, so showing a
    // coordinate and typing it in again unchanged does not move the joint.
    extended x = 0;
    ASSERT_EQ(ReadNumber(JointCellText(*L->FindConnection("G"), TJointColumn::X), x), TNumberText::Read);
    EXPECT_EQ(x, L->FindConnection("G")->Position.X);
    // A plain rod has no step and shows an empty cell, not a zero; the crank, rod 0, shows its 1
    // degree.
    EXPECT_EQ(RodCellText(*L->Rods[4], TRodColumn::Step), "");
    EXPECT_EQ(RodCellText(*L->Rods[0], TRodColumn::Step), "1");
}

// A four-bar-stages linkage's first structural edit takes it over to the general motion, in the same
// record; other edits leave it with its stages.
TEST(LinkageEditor, StructuralEditsOfTheStagesSwitchToGeneral) {
    // Switches tells whether the edit is a structural one. It is compared with the flag on the
    // result, with the flag on the record and with the motion type the linkage ends up with.
    struct Case {
        const char* Name;
        std::function<TEditResult(TLinkageEditor&)> Do;
        bool Switches;
    };
    const Case cases[] = {
        {"add joint",
         [](TLinkageEditor& E) {
             return E.AddJoint(true, {1, 1});
         },
         true},
        {"add rod", [](TLinkageEditor& E) { return E.AddRod("Sw1", "Sw5"); }, true},
        {"add rod to a new joint",
         [](TLinkageEditor& E) {
             return E.AddRodToNewJoint("Sw1", {1, 1});
         },
         true},
        {"add a point on a rod",
         [](TLinkageEditor& E) {
             return E.AddPointOnRod(1, {150, 300});
         },
         true},
        {"delete joint", [](TLinkageEditor& E) { return E.DeleteJoint("Sw5"); }, true},
        {"delete rod", [](TLinkageEditor& E) { return E.DeleteRod(1); }, true},
        {"retype rod", [](TLinkageEditor& E) { return E.SetRodKind(1, TRodKind::Guide); }, true},
        {"rename joint", [](TLinkageEditor& E) { return E.RenameJoint("Sw5", "Tip"); }, false},
        {"move joint", [](TLinkageEditor& E) { return SetJointCell(E, "Sw4", TJointColumn::X, "251"); }, false},
        {"rod length", [](TLinkageEditor& E) { return E.SetRodLength(0, 30); }, false},
        {"rod colour", [](TLinkageEditor& E) { return E.SetRodColor(0, clBlack); }, false},
        {"turn about the other end", [](TLinkageEditor& E) { return E.TurnRod(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto L = wiper();
        TLinkageEditor E(*L);
        TEditResult r = c.Do(E);
        ASSERT_TRUE(r.Record);
        EXPECT_EQ(r.SwitchedToGeneral, c.Switches);
        EXPECT_EQ(r.Record->SwitchedToGeneral(), c.Switches);
        EXPECT_EQ(L->MotionType, c.Switches ? TMotionType::General : TMotionType::FourBarStages);
        // One undo has to restore the motion type and the bind policy along with the edit itself,
        // because the switch has no record of its own that could be taken back separately.
        E.Undo(*r.Record);
        EXPECT_EQ(L->MotionType, TMotionType::FourBarStages);
        EXPECT_EQ(L->BindPolicy, TBindPolicy::Stretch);
    }
}

// All rows run on one linkage through one editor, so a row that needs some preparation must put
// everything back before it returns. The loop compares the snapshot and the saved bytes around
// each row and would otherwise blame the refusal for what the preparation left.
TEST(LinkageEditor, RefusedValuesChangeNothing) {
    struct Case {
        const char* Why;  ///< a part of the reason given
        // The linkage is passed beside the editor for the rows that take snapshots, count rods or
        // change the linkage directly.
        std::function<TEditResult(TLinkageEditor&, TLinkage&)> Do;
    };
    using E = TLinkageEditor;
    using Lk = TLinkage;
    const Case cases[] = {
        {"No joint is named \"Q\"", [](E& e, Lk&) { return e.AddRod("O", "Q"); }},
        {"two different joints", [](E& e, Lk&) { return e.AddRod("O", "o"); }},
        {"No joint is named \"Q\"",
         [](E& e, Lk&) {
             return e.AddRodToNewJoint("Q", {1, 1});
         }},
        {"finite",
         [](E& e, Lk&) {
             return e.AddRodToNewJoint("O", {INFINITY, 1});
         }},
        {"finite",
         [](E& e, Lk&) {
             return e.AddJoint(true, {1, NAN});
         }},
        {"No joint is named \"Q\"", [](E& e, Lk&) { return e.DeleteJoint("Q"); }},
        {"There is no rod 11", [](E& e, Lk&) { return e.DeleteRod(11); }},
        {"\"c\" is already the name of a joint", [](E& e, Lk&) { return e.RenameJoint("B", "c"); }},
        {"too long: a rod can name joints of at most 3 characters",
         [](E& e, Lk&) { return e.RenameJoint("B", "Bolt"); }},
        {"needs a name", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Name, ""); }},
        {"comma", [](E& e, Lk&) { return e.RenameJoint("B", "B,1"); }},
        {"space", [](E& e, Lk&) { return e.RenameJoint("B", "B "); }},
        {"control", [](E& e, Lk&) { return e.RenameJoint("B", "B\n"); }},
        {"\"abc\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::X, "abc"); }},
        {"is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::X, ""); }},
        {"\"inf\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::X, "inf"); }},
        {"\"nan\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Y, "nan"); }},
        {"\"1,5\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Y, "1,5"); }},
        {"\"0x10\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Y, "0x10"); }},
        {"\"+-1\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Y, "+-1"); }},
        {"\"1 2\" is not a number", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Y, "1 2"); }},
        {"\"1e5000\" is out of range", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::X, "1e5000"); }},
        {"\"1e-5000\" is out of range", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::X, "1e-5000"); }},
        {"\"fixed\" or \"moving\"", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Fixed, "loose"); }},
        {"\"yes\" or \"no\"", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Traced, "1"); }},
        {"A fixed joint is not traced", [](E& e, Lk&) { return SetJointCell(e, "O", TJointColumn::Traced, "yes"); }},
        {"#RRGGBB", [](E& e, Lk&) { return SetJointCell(e, "B", TJointColumn::Color, "red"); }},
        {"#000000 to #FFFFFF", [](E& e, Lk&) { return e.SetJointColor("B", 0x1000000); }},
        {"No joint is named \"Q\"", [](E& e, Lk&) { return SetJointCell(e, "Q", TJointColumn::X, "1"); }},
        {"\"M\" is already the name of a rod", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Name, "M"); }},
        {"A rod needs a name", [](E& e, Lk&) { return e.RenameRod(1, ""); }},
        {"at least two joints", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Joints, "M"); }},
        {"at least two joints", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Joints, " "); }},
        {"No joint is named \"Q\"", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Joints, "M, Q"); }},
        {"missing", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Joints, "M,,B"); }},
        {"missing", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Joints, "M, B,"); }},
        {"\"M\" is named twice", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Joints, "M, B, m"); }},
        {"\"plain\", \"crank\" or \"guide\"", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Kind, "slider"); }},
        {"Only a crank has a step", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Step, "1"); }},
        {"not a whole number", [](E& e, Lk&) { return SetRodCell(e, 0, TRodColumn::Step, "1.5"); }},
        {"-360 to 360", [](E& e, Lk&) { return SetRodCell(e, 0, TRodColumn::Step, "361"); }},
        {"more than 0", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Length, "0"); }},
        {"more than 0", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Length, "-3"); }},
        {"is not a number", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Length, "long"); }},
        {"has no length",
         [](E& e, Lk& l) {
             // Rod 1 is first given three joints, and a rod of three has no single length to set.
             // The snapshot is compared here, between the preparation and its undo, because the
             // loop outside sees the linkage only after both and cannot tell whether the refused
             // call changed the three-jointed rod.
             TEditResult made = e.SetRodJoints(1, "M, B, D");
             const std::string before = LinkageSnapshot(l);
             TEditResult r = SetRodCell(e, 1, TRodColumn::Length, "3");
             EXPECT_EQ(LinkageSnapshot(l), before);
             e.Undo(*made.Record);
             return r;
         }},
        {"Both ends of \"R1\" are fixed",
         [](E& e, Lk& l) {
             // O and Z are both fixed, so neither end of a rod between them may move to meet a new
             // length. The new rod is the last in the list, hence the index of size minus one, and
             // it is undone so that later rows find the linkage as it was.
             TEditResult made = e.AddRod("O", "Z");
             const std::string before = LinkageSnapshot(l);
             TEditResult r = e.SetRodLength(l.Rods.size() - 1, 3);
             EXPECT_EQ(LinkageSnapshot(l), before);
             e.Undo(*made.Record);
             return r;
         }},
        {"1 to 100", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Width, "0"); }},
        {"1 to 100", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Width, "101"); }},
        {"not a whole number", [](E& e, Lk&) { return SetRodCell(e, 1, TRodColumn::Width, "8.5"); }},
        {"There is no rod 99", [](E& e, Lk&) { return SetRodCell(e, 99, TRodColumn::Name, "x"); }},
        {"1 to 100",
         [](E& e, Lk&) {
             return e.SetRodProperties(0, {"m", clRed, 0, 1});
         }},
        {"\"J\" is already the name of a rod",
         [](E& e, Lk&) {
             // Rod 1 is called "j". Rod names are compared without regard to letter case, so "J"
             // counts as taken by it.
             return e.SetRodProperties(0, {"J", clRed, 8, 1});
         }},
        {"No such motion type", [](E& e, Lk&) { return e.SetMotionType(static_cast<TMotionType>(7)); }},
        {"too long: a rod can name joints",
         [](E& e, Lk& l) {
             // A loaded file may hold joints whose names no rod can give.
             l.AddConnection("Base", {0, 0}, JointKind::Fixed, clRed);
             // "Base" has four characters, one more than a rod can name, and is added straight to
             // the linkage because the editor would not accept it. It is removed again below for
             // the sake of the comparison in the loop.
             const std::string before = LinkageSnapshot(l);
             TEditResult r = e.AddRod("Base", "O");
             EXPECT_EQ(LinkageSnapshot(l), before);
             EXPECT_TRUE(l.RemoveConnection("Base"));
             return r;
         }},
        {"Let go of the joint being dragged first",
         [](E& e, Lk& l) {
             // The press without a release leaves the joint held, and an edit is refused for as
             // long as that lasts. Releasing at the joint's own position ends the drag without
             // moving anything.
             l.LinkageMouseDown(kLeft, l.FindConnection("B")->Position, 5);
             TEditResult r = e.AddJoint(true, {1, 1});
             l.LinkageMouseUp(kLeft, l.FindConnection("B")->Position);
             return r;
         }},
    };
    auto L = jansen();
    TLinkageEditor editor(*L);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const std::string before = LinkageSnapshot(*L), bytes = SavedBytes(*L);
        TEditResult r = c.Do(editor, *L);
        EXPECT_TRUE(r.Refused());
        EXPECT_FALSE(r.Record);
        // Only a part of the reason is looked for, so the wording around it may change. The reason
        // must also fit on one line, which the next check makes sure of.
        EXPECT_NE(r.Refusal.find(c.Why), std::string::npos) << r.Refusal;
        EXPECT_EQ(r.Refusal.find('\n'), std::string::npos);
        EXPECT_EQ(LinkageSnapshot(*L), before);
        EXPECT_EQ(SavedBytes(*L), bytes);
    }
}

// New joints take the first free name of J1..J99, K1..Z99, A1..I99, letter case ignored; new rods the
// first free R<n>.
TEST(LinkageEditor, NewNamesAreTheFirstFree) {
    TLinkage L;
    TLinkageEditor E(L);
    EXPECT_EQ(E.FreeJointName(), "J1");
    EXPECT_EQ(E.FreeRodName(), "R1");
    // Taken now are J1, through "j1", and J3. "J01" is a different name and blocks nothing. The
    // first free name is therefore J2, and once that is used the search passes J3 and gives J4.
    L.AddConnection("j1", {0, 0}, JointKind::Fixed, clRed);  // behind the editor's back: it notices
    L.AddConnection("J3", {0, 0}, JointKind::Fixed, clRed);
    L.AddConnection("J01", {0, 0}, JointKind::Fixed, clRed);  // not J1
    EXPECT_EQ(E.AddJoint(false, {1, 1}).Joint, "J2");
    EXPECT_EQ(E.AddJoint(false, {1, 1}).Joint, "J4");
    EXPECT_EQ(E.AddRod("J1", "J2").Rod, "R1");
    TEditResult second = E.AddRod("J2", "J3");
    EXPECT_EQ(second.Rod, "R2");
    // The rod R1 becomes "r3", which frees R1 although R2 is still in use: the smallest free
    // number is taken, not the one after the highest.
    ASSERT_TRUE(E.RenameRod(0, "r3").Record);
    EXPECT_EQ(E.FreeRodName(), "R1");
    // Both rods end on J2, and a rod left with a single joint goes with the one deleted, so their
    // names are free again too.
    ASSERT_TRUE(E.DeleteJoint("J2").Record);  // both rods go
    EXPECT_EQ(E.FreeJointName(), "J2");
    EXPECT_EQ(E.FreeRodName(), "R1");
    // After J99: K1, and on to I99.
    for (int i = 1; i <= 99; ++i) L.AddConnection("J" + std::to_string(i), {0, 0}, JointKind::Fixed, clRed);
    EXPECT_EQ(E.AddJoint(true, {0, 0}).Joint, "K1");
    for (char letter : std::string("KLMNOPQRSTUVWXYZABCDEFGH"))
        for (int i = 1; i <= 99; ++i) L.AddConnection(letter + std::to_string(i), {0, 0}, JointKind::Fixed, clRed);
    for (int i = 1; i < 99; ++i) L.AddConnection("I" + std::to_string(i), {0, 0}, JointKind::Fixed, clRed);
    TEditResult last = E.AddJoint(true, {0, 0});
    EXPECT_EQ(last.Joint, "I99");
    const std::string before = LinkageSnapshot(L);
    // With all names taken a joint can no longer be added, and the attempt must change nothing.
    // Undoing the joint that took I99 then makes that name available again.
    TEditResult none = E.AddJoint(true, {0, 0});
    EXPECT_NE(none.Refusal.find("is taken"), std::string::npos);
    EXPECT_EQ(LinkageSnapshot(L), before);
    E.Undo(*last.Record);
    EXPECT_EQ(E.FreeJointName(), "I99");
}

// A drag in a general linkage: the dragged joint alone goes to the pointer, the rods on it stretch to it;
// at the release they take their new lengths, every path starts again, and the motion goes on from the
// joints as they are, as a fresh copy of the linkage saved then would move.
TEST(LinkageEditor, DragInAGeneralLinkageMovesOnlyTheJoint) {
    // The test looks at the linkage at three moments: while the joint is held, after the release,
    // and during the steps that follow.
    auto L = jansen();
    std::vector<TFloatPoint> places;
    for (int i = 0; i < L->Connections.Count(); ++i) places.push_back(L->Connections.Objects(i)->Position);
    const TFloatPoint c = L->FindConnection("C")->Position;
    TLinkageEdit record;
    // The record lives on the stack and the linkage only points to it, so the pointer is cleared
    // after the release, before the record goes out of scope.
    L->Edit = &record;
    L->LinkageMouseDown(kLeft, c, 5);
    L->LinkageMouseMove(kLeft, {c.X + 20, c.Y - 5});
    for (int i = 0; i < L->Connections.Count(); ++i) {
        const TConnection* j = L->Connections.Objects(i);
        // The other joints are compared exactly: a general linkage does not solve for its joints
        // during a drag, so not even a rounding difference may show. The paths are already empty
        // at this point, before the button is released.
        if (j->Name != "C") {
            EXPECT_EQ(j->Position, places[static_cast<size_t>(i)]) << j->Name;
        }
        EXPECT_TRUE(j->Trace.empty());
    }
    EXPECT_EQ(L->FindConnection("C")->Position, (TFloatPoint{c.X + 20, c.Y - 5}));
    EXPECT_EQ(L->Rods[2]->P2, L->FindConnection("C")->Position);  // k: M to C
    L->LinkageMouseUp(kLeft, {c.X + 20, c.Y - 5});
    L->Edit = nullptr;
    record.Finish(*L);
    // k, c, g and i are the four rods that end on C. While the joint is held they merely stretch;
    // from the release on, their lengths and angles must be those measured between the new ends.
    for (const auto& rod : L->Rods)
        if (rod->Name == "k" || rod->Name == "c" || rod->Name == "g" || rod->Name == "i") {
            EXPECT_EQ(rod->Length, PointDistance(rod->P1, rod->P2)) << rod->Name;
            EXPECT_EQ(rod->Angle, SegmentAngle(rod->P1, rod->P2)) << rod->Name;
        }
    FileScratch scratch;
    L->SaveToFile(scratch.Path("copy.stm"));
    TLinkage copy;
    ASSERT_TRUE(copy.LoadFromFile(scratch.Path("copy.stm")));
    // Measured after the release and before the first step: the new length of k, which the 90
    // steps must then keep within 1e-9.
    const extended ck = PointDistance(L->FindConnection("M")->Position, L->FindConnection("C")->Position);
    for (int i = 0; i < 90; ++i) {
        StepLinkage(*L, {});
        StepLinkage(copy, {});
        // Comparing after each step, and not only at the end, names the first step at which the
        // linkage and its reloaded copy part. A difference would mean that the drag left something
        // behind that the file does not hold.
        ASSERT_EQ(SavedBytes(*L), SavedBytes(copy)) << "step " << i;
    }
    EXPECT_NEAR(PointDistance(L->FindConnection("M")->Position, L->FindConnection("C")->Position), ck, 1e-9L);
    // A press and release that do not move change nothing.
    const std::string moved = LinkageSnapshot(*L);
    // The shape version must stay as it is too, so a mere click does not pass for a change of
    // shape.
    const uint64_t version = L->ShapeVersion();
    L->LinkageMouseDown(kLeft, L->FindConnection("B")->Position, 5);
    L->LinkageMouseUp(kLeft, L->FindConnection("B")->Position);
    EXPECT_EQ(LinkageSnapshot(*L), moved);
    EXPECT_EQ(L->ShapeVersion(), version);
}

namespace {
/// The history of the window in miniature: editor records (drags among them), undone and redone in order.
class History {
public:
    using Entry = std::shared_ptr<TEditRecord>;
    // Keeps a reference to the editor, which has to outlive the history.
    explicit History(TLinkageEditor& E) : E_(E) {}
    // Takes an edit that has already been made. The undone entries are dropped because they lead
    // on from a state the new edit has replaced; redoing one now would apply it to a linkage it
    // was not recorded on.
    void push(Entry E) {
        Done_.push_back(std::move(E));
        Undone_.clear();
    }
    // The record is applied while it is still in its list and then moved to the other one. False
    // means that nothing was left to undo, which is what ends the loop at the foot of the random
    // test.
    bool undo() {
        if (Done_.empty()) return false;
        apply(Done_.back(), true);
        Undone_.push_back(std::move(Done_.back()));
        Done_.pop_back();
        return true;
    }
    bool redo() {
        if (Undone_.empty()) return false;
        apply(Undone_.back(), false);
        Done_.push_back(std::move(Undone_.back()));
        Undone_.pop_back();
        return true;
    }

private:
    void apply(Entry& E, bool Back) { Back ? E_.Undo(*E) : E_.Redo(*E); }
    TLinkageEditor& E_;
    // Done_ leads from the starting linkage to the present one, oldest entry first. Undone_ has
    // the entry undone last at its back. Working from the backs keeps both in the order in which
    // records must be undone or redone.
    std::vector<Entry> Done_, Undone_;
};
}  // namespace

// 10^4 random edits, refused ones among them, with undos and redos in between; then undone all the way
// back to the starting linkage, byte for byte, and redone all the way forward again. Along the way the
// editor's index of names must agree with one made afresh.
TEST(LinkageEditor, RandomHistoryUndoesBackToTheStart) {
    auto L = jansen();
    TLinkageEditor E(*L);
    History history(E);
    const std::string start = LinkageSnapshot(*L), startBytes = SavedBytes(*L);
    // The seed is fixed, so a failing run can be repeated with the same edits.
    std::mt19937 random(20240517);
    // Gives 0 to N - 1; N must be above 0. The plain remainder is used on the generator's own
    // output, whose sequence the C++ standard fixes, unlike that of its distributions.
    auto pick = [&](int N) { return static_cast<int>(random() % static_cast<unsigned>(N)); };
    auto joint = [&]() -> std::string {
        // About one time in twenty the name is "Q". No joint here can come to be called that,
        // neither by the names in the list below nor by the free names, which end in a number, so
        // it provokes the refusal for an unknown joint.
        if (L->Connections.Count() == 0 || pick(20) == 0) return "Q";
        return L->Connections.Strings(pick(L->Connections.Count()));
    };
    auto rod = [&]() -> size_t {
        // The range reaches one past the last rod: with 11 rods the index is 0 to 11, and 11 must
        // be refused. With no rods left, 0 is just such an index.
        return L->Rods.empty() ? 0 : static_cast<size_t>(pick(static_cast<int>(L->Rods.size()) + 1));
    };
    auto number = [&]() -> std::string {
        static const char* texts[] = {"abc", "", "1e5000", "-0", "0.1"};
        // One time in ten the text is a special one: three are refused by a number cell, while
        // "-0" and "0.1" are numbers. The other texts are eighths from -100 to 399.875, which
        // binary holds exactly; 850, for example, gives 850 / 8 - 100 = 6.25.
        if (pick(10) == 0) return texts[pick(5)];
        return ExactText(static_cast<extended>(pick(4000)) / 8 - 100);
    };
    // A mixture of good and bad names: some clash with others by letter case alone, "x," has a
    // comma, and "Long" is longer than the three characters a joint may have.
    static const char* names[] = {"A", "b", "J1", "j2", "K7", "Zz", "x,", "Long", "R1", "r2", "Tip"};
    int refused = 0, done = 0;
    for (int i = 0; i < 10000; ++i) {
        // 0 and 1 undo and redo, 2 drags, and 3 to 24 each have a case below. 25 and 26 reach the
        // default, as does 2 when the linkage is not a general one or has no joints.
        const int op = pick(27);
        if (op == 0 || op == 1) {
            op == 0 ? history.undo() : history.redo();
            expectPlanCurrent(*L);
            continue;
        }
        if (op == 2 && L->MotionType == TMotionType::General && L->Connections.Count() > 0) {
            const std::string name = L->Connections.Strings(pick(L->Connections.Count()));
            TEditResult r = E.RecordGesture(
                drag(*L, name, static_cast<extended>(pick(21) - 10), static_cast<extended>(pick(21) - 10)));
            // A drag may come back without a record, for instance when both random distances are
            // 0; then nothing is added to the history.
            if (r.Record) history.push(std::move(r.Record));
            expectPlanCurrent(*L);
            continue;
        }
        TEditResult r;
        // The thirds give y values that mostly have no exact binary form, so that undo is also
        // tested on coordinates which rounding would spoil.
        const TFloatPoint at{static_cast<extended>(pick(400)), static_cast<extended>(pick(400)) / 3};
        switch (op) {
            case 3:
                r = E.AddJoint(pick(2) == 0, at);
                break;
            case 4:
                r = E.AddRod(joint(), joint());
                break;
            case 5:
                r = E.AddRodToNewJoint(joint(), at);
                break;
            case 6:
                r = E.DeleteJoint(joint());
                break;
            case 7:
                r = E.DeleteRod(rod());
                break;
            case 8:
                r = E.SetRodKind(rod(), static_cast<TRodKind>(pick(3)));
                break;
            case 9:
                r = E.TurnRod(rod());
                break;
            case 10:
                r = E.RenameJoint(joint(), names[pick(11)]);
                break;
            case 11:
                r = E.RenameRod(rod(), names[pick(11)]);
                break;
            case 12:
                r = SetJointCell(E, joint(), TJointColumn::X, number());
                break;
            case 13:
                r = SetJointCell(E, joint(), TJointColumn::Y, number());
                break;
            case 14:
                r = SetJointCell(E, joint(), TJointColumn::Fixed, pick(2) ? "fixed" : "moving");
                break;
            case 15:
                r = SetJointCell(E, joint(), TJointColumn::Traced, pick(2) ? "yes" : "no");
                break;
            case 16:
                r = E.SetJointColor(joint(), static_cast<TColor>(random() & 0xFFFFFF));
                break;
            case 17:
                // Two or three joints are listed, and they may be the same or unknown, so this
                // yields both accepted lists and refusals for a joint named twice or missing.
                r = SetRodCell(E, rod(), TRodColumn::Joints,
                               joint() + ", " + joint() + (pick(2) ? ", " + joint() : ""));
                break;
            case 18:
                r = SetRodCell(E, rod(), TRodColumn::Step, std::to_string(pick(9) - 4));
                break;
            case 19:
                r = SetRodCell(E, rod(), TRodColumn::Length, number());
                break;
            case 20:
                r = SetRodCell(E, rod(), TRodColumn::Width, std::to_string(pick(20)));
                break;
            case 21:
                r = E.SetRodColor(rod(), static_cast<TColor>(random() & 0xFFFFFF));
                break;
            case 22:
                r = E.SetMotionType(static_cast<TMotionType>(pick(2)));
                break;
            case 23:
                r = E.SetBindPolicy(static_cast<TBindPolicy>(pick(3)));
                break;
            case 24:
                r = E.MoveJoint(joint(), at);
                break;
            default:
                r = E.SetRodProperties(rod(), {names[pick(11)], clTeal, 1 + pick(20), pick(5)});
                break;
        }
        if (r.Refused()) ++refused;
        expectPlanCurrent(*L);
        // A plan is made only now and then, so the edits meet linkages with a kept plan as well as
        // ones without.
        if (pick(8) == 0) GeneralPlan(*L);
        if (r.Record) {
            ++done;
            // An edit can be accepted and yet leave no record; it then counts neither as done nor
            // as refused and does not enter the history.
            history.push(std::shared_ptr<TEditRecord>(std::move(r.Record)));
        }
        if (i % 1000 == 999) {
            // A new editor has to read the names from the linkage itself. If the long-lived one
            // missed an edit, an undo or a redo, the two would offer different free names.
            TLinkageEditor fresh(*L);
            ASSERT_EQ(E.FreeJointName(), fresh.FreeJointName()) << "edit " << i;
            ASSERT_EQ(E.FreeRodName(), fresh.FreeRodName()) << "edit " << i;
        }
    }
    // Guards the test against becoming empty: if nearly everything were refused, or nothing at
    // all, the checks around it would pass without proving much.
    EXPECT_GT(done, 3000);
    EXPECT_GT(refused, 300);
    const std::string end = LinkageSnapshot(*L), endBytes = SavedBytes(*L);
    // The body is empty because undo does the work and returns false once no entry is left.
    // However often edits were undone and replaced on the way, the entries still lead back to the
    // linkage the test began with.
    while (history.undo()) {
    }
    EXPECT_EQ(LinkageSnapshot(*L), start);
    EXPECT_EQ(SavedBytes(*L), startBytes);
    while (history.redo()) {
    }
    EXPECT_EQ(LinkageSnapshot(*L), end);
    EXPECT_EQ(SavedBytes(*L), endBytes);
}

// The editor follows changes made behind its back: a whole content swapped in, as a load does.
TEST(LinkageEditor, FollowsAContentSwappedIn) {
    auto L = jansen();
    TLinkageEditor E(*L);
    ASSERT_TRUE(E.AddRod("O", "G").Record);
    TLinkageContent other = TakeContent(*MakeDefaultLinkage());
    // The contents change places, so `other` now holds Jansen's leg with the rod R1 added above.
    // The editor is not told; it has to notice by itself that the names it knows have gone.
    SwapContent(*L, other);
    EXPECT_EQ(E.FreeRodName(), "R3");  // the built-in linkage's rods are R0, R1, R2
    // "C" is a joint of Jansen's leg but not of the built-in linkage. An editor still going by its
    // old names would refuse it as taken.
    TEditResult r = E.RenameJoint("Sw3", "C");
    ASSERT_TRUE(r.Record);
    EXPECT_EQ(RodCellText(*L->Rods[1], TRodColumn::Joints), "Sw2, C");
    EXPECT_EQ(RodCellText(*L->Rods[2], TRodColumn::Joints), "Sw4, C, Sw5");
    // The rename is undone while the content it was made on is still in place. After the swap
    // back, R1 is again the one numbered rod, so R2 is the first free name.
    E.Undo(*r.Record);
    SwapContent(*L, other);
    EXPECT_EQ(E.FreeRodName(), "R2");
}

TEST(LinkageEditor, NewLinkageIsEmptyGeneralAndReverses) {
    TLinkage L;
    // The new content is swapped into a linkage, as a load would do, and not examined by itself,
    // so the test sees what the linkage holds afterwards.
    TLinkageContent content = NewLinkageContent();
    SwapContent(L, content);
    EXPECT_EQ(L.Connections.Count(), 0);
    EXPECT_TRUE(L.Rods.empty());
    EXPECT_EQ(L.MotionType, TMotionType::General);
    EXPECT_EQ(L.BindPolicy, TBindPolicy::Reverse);
}

namespace {
/// Jansen's leg with a mass, a given centre and inertia, gravity and loads on a joint and a rod.
std::unique_ptr<TLinkage> loadedJansen() {
    auto L = jansen();
    L->Rods[1]->Mechanics.Mass = 2;
    L->Rods[2]->Mechanics.SetCentre({1, 2}, L->Rods[2]->P1, L->Rods[2]->P2);
    L->Mechanics.Gravity = {0, 9.81L};
    // A load refers to its target by name: the force to a joint, the torque to a rod. A rename or
    // deletion must therefore reach the loads as well, and the cases below expect the targets "C"
    // and "j" in this order.
    L->Mechanics.Loads = {{TLoadKind::Force, "C", {1, -1}, 0}, {TLoadKind::Torque, "j", {}, 3}};
    return L;
}
}  // namespace

// The mechanics' edits, one record each, undo and redo to the very bytes the linkage saves; loads follow a
// rename of their joint or rod and go with it when it is deleted.
TEST(LinkageEditor, MechanicsEditsUndoAndRedoExactly) {
    struct Case {
        const char* Name;
        std::function<TEditResult(TLinkageEditor&)> Do;
        // Runs once, right after the edit; the undos and redos are judged by the saved bytes
        // alone.
        std::function<void(const TLinkage&)> Check;
    };
    // Makes a check out of the expected targets. They are captured by value because the check runs
    // after this call has returned, and they are compared in order, so a load that changes places
    // is a failure too.
    const auto loadsAre = [](std::vector<std::string> Targets) {
        return [Targets](const TLinkage& L) {
            std::vector<std::string> t;
            for (const TLoad& load : L.Mechanics.Loads) t.push_back(load.Target);
            EXPECT_EQ(t, Targets);
        };
    };
    const Case cases[] = {
        {"mass cell", [](TLinkageEditor& E) { return SetRodCell(E, 0, TRodColumn::Mass, "0.5"); },
         [](const TLinkage& L) { EXPECT_EQ(L.Rods[0]->Mechanics.Mass, 0.5L); }},
        {"centre cell", [](TLinkageEditor& E) { return SetRodCell(E, 1, TRodColumn::Centre, " 10.5, -2 "); },
         [](const TLinkage& L) { EXPECT_EQ(RodCellText(*L.Rods[1], TRodColumn::Centre), "10.5, -2"); }},
        {"centre cell emptied: the middle again",
         [](TLinkageEditor& E) { return SetRodCell(E, 2, TRodColumn::Centre, ""); },
         [](const TLinkage& L) { EXPECT_FALSE(L.Rods[2]->Mechanics.HasCentre); }},
        {"inertia cell", [](TLinkageEditor& E) { return SetRodCell(E, 1, TRodColumn::Inertia, "1e-3"); },
         [](const TLinkage& L) { EXPECT_EQ(RodCellText(*L.Rods[1], TRodColumn::Inertia), "0.001"); }},
        {"gravity and speed",
         [](TLinkageEditor& E) {
             // The mechanics are replaced as a whole. Starting from a copy of the present ones
             // keeps the loads, which would be lost if only the new values were filled in.
             TMechanics m = E.Linkage().Mechanics;
             m.Gravity = {0.5L, 1};
             m.Rpm = 60;
             m.LengthUnit = TLengthUnit::Metre;
             return E.SetMechanics(m, "Gravity");
         },
         [](const TLinkage& L) { EXPECT_EQ(L.Mechanics.Rpm, 60); }},
        {"a joint renamed: its load follows", [](TLinkageEditor& E) { return E.RenameJoint("C", "Q"); },
         loadsAre({"Q", "j"})},
        {"a rod renamed: its load follows", [](TLinkageEditor& E) { return E.RenameRod(1, "Jay"); },
         loadsAre({"C", "Jay"})},
        {"a joint deleted: its load goes", [](TLinkageEditor& E) { return E.DeleteJoint("C"); }, loadsAre({"j"})},
        {"a rod deleted: its load goes", [](TLinkageEditor& E) { return E.DeleteRod(1); }, loadsAre({"C"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto L = loadedJansen();
        TLinkageEditor editor(*L);
        const std::string before = SavedBytes(*L);
        TEditResult r = c.Do(editor);
        ASSERT_EQ(r.Refusal, "");
        ASSERT_TRUE(r.Record);
        c.Check(*L);
        const std::string after = SavedBytes(*L);
        ASSERT_NE(after, before);
        for (int round = 0; round < 2; ++round) {
            editor.Undo(*r.Record);
            EXPECT_EQ(SavedBytes(*L), before);
            editor.Redo(*r.Record);
            EXPECT_EQ(SavedBytes(*L), after);
        }
    }
}

TEST(LinkageEditor, BadMechanicalValuesAreRefused) {
    auto L = loadedJansen();
    TLinkageEditor E(*L);
    const std::string before = SavedBytes(*L);
    // Each copy is spoiled in one respect only, so the reason given can come only from that: a
    // load on an unknown joint in one, a model unit of 0 in the other.
    TMechanics unknown = L->Mechanics, zero = L->Mechanics;
    unknown.Loads.push_back({TLoadKind::Force, "Nope", {1, 1}, 0});
    zero.ModelUnit = 0;
    // The edits run while this table is being built, one after the other; the loop only inspects
    // their results. One comparison of the bytes at the end therefore covers them all. Here the
    // whole message must match, not just a part of it.
    const std::pair<TEditResult, std::string> cases[] = {
        {SetRodCell(E, 0, TRodColumn::Mass, "-1"), "A mass of -1 kg is below 0"},
        {SetRodCell(E, 0, TRodColumn::Mass, "heavy"), "\"heavy\" is not a number"},
        {SetRodCell(E, 0, TRodColumn::Centre, "1"), "Type a centre as x, y"},
        {SetRodCell(E, 0, TRodColumn::Centre, "1, x"), "\"x\" is not a number"},
        {SetRodCell(E, 0, TRodColumn::Inertia, "-2"), "An inertia of -2 kg m^2 is below 0"},
        {E.SetMechanics(unknown, "Load"), "No joint is named \"Nope\""},
        {E.SetMechanics(zero, "Model unit"), "A model unit of 0 is not above 0"},
    };
    for (const auto& [result, why] : cases) {
        EXPECT_EQ(result.Refusal, why);
        EXPECT_FALSE(result.Record);
    }
    EXPECT_EQ(SavedBytes(*L), before);
}

// A point on a rod: a traced joint among the rod's names before its last, so that its line and drawn ends
// stay; the motion carries it rigidly, off the line too. A guide's further joints slide: refused there.
TEST(LinkageEditor, APointOnARodIsRigidOnIt) {
    auto L = jansen();
    TLinkageEditor E(*L);
    // A copy and not a reference, because the edit changes this very list.
    const std::vector<TShortName> before = L->Rods[1]->Connections;
    // The point is placed relative to the rod's first end, to the side of the line between its
    // joints, so that the sideways part checked at the end is not 0.
    const TEditResult r = E.AddPointOnRod(1, {L->Rods[1]->P1.X + 5, L->Rods[1]->P1.Y + 7});
    ASSERT_TRUE(r.Record);
    const TConnection* point = L->FindConnection(r.Joint);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->Kind, JointKind::Traced);
    const std::vector<TShortName>& names = L->Rods[1]->Connections;
    ASSERT_EQ(names.size(), before.size() + 1);
    EXPECT_EQ(names.front(), before.front());
    EXPECT_EQ(names.back(), before.back());
    // The new name goes last but one. The first and last names define the rod's line and drawn
    // ends, so putting it at either end would turn the rod towards the new point.
    EXPECT_EQ(names[names.size() - 2], TShortName(r.Joint));
    const TMotionPlan& plan = GeneralPlan(*L);
    int index = 0;
    ASSERT_TRUE(L->Connections.Find(r.Joint, index));
    // Placements refer to joints by their index in the list and not by name, so the joint's index
    // is looked up first and the plan is then searched for the step that places it.
    const auto placement = std::find_if(plan.Placements.begin(), plan.Placements.end(), [&](const TPlacement& P) {
        return PlacedJoint(P) == static_cast<TJointIndex>(index);
    });
    ASSERT_NE(placement, plan.Placements.end());
    // A placement is one of several kinds. get_if gives null for any other kind, so this fails if
    // the motion solves for the point in another way instead of carrying it along with the rod.
    const auto* rigid = std::get_if<TRigidPoint>(&*placement);
    ASSERT_TRUE(rigid);
    EXPECT_NE(rigid->Across, 0);

    E.SetRodKind(2, TRodKind::Guide);
    EXPECT_NE(E.AddPointOnRod(2, {1, 1}).Refusal, "");
}
