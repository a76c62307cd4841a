// The undo records of mouse edits and the content exchange of loads and rebuilds: edit sequences with
// undo and redo in between, each state checked field by field against a snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/ConnectionDialog.h"
#include "motion/Motion.h"
#include "tests/linkage/LinkageSnapshot.h"

namespace {
constexpr TShiftState kLeft{true, false};
constexpr TShiftState kRight{false, true};

/// Answers every Execute with OK, the given colour and trace choice.
class TAnswer : public TConnectionDialog {
public:
    TColor Color = clFuchsia;
    bool Checked = false;
    bool Execute(TConnectionProps& Props) override {
        Props.Color = Color;
        Props.TraceChecked = Checked;
        return true;
    }
};

/// The form's history in miniature: mouse edits and content exchanges, undone and redone in order.
struct History {
    std::vector<std::variant<TLinkageEdit, TLinkageContent>> Done, Undone;
    void push(std::variant<TLinkageEdit, TLinkageContent> E) {
        Done.push_back(std::move(E));
        Undone.clear();
    }
    static void apply(TLinkage& L, std::variant<TLinkageEdit, TLinkageContent>& E, bool Back) {
        if (auto* edit = std::get_if<TLinkageEdit>(&E))
            Back ? edit->Undo(L) : edit->Redo(L);
        else
            SwapContent(L, std::get<TLinkageContent>(E));
    }
    void undo(TLinkage& L) {
        ASSERT_FALSE(Done.empty());
        apply(L, Done.back(), true);
        Undone.push_back(std::move(Done.back()));
        Done.pop_back();
    }
    void redo(TLinkage& L) {
        ASSERT_FALSE(Undone.empty());
        apply(L, Undone.back(), false);
        Done.push_back(std::move(Undone.back()));
        Undone.pop_back();
    }
};

// One step of a sequence.
enum class Op { Drag, DragTrace, Dialog, Load, Run, Undo, Redo };

struct Fixture {
    std::unique_ptr<TLinkage> lk = MakeDefaultLinkage();
    TAnswer answer;
    History history;
    Fixture() {
        lk->ConnectDlg = &answer;
        // Some recorded path, so that the drag's clearing of traces is seen.
        for (int i = 0; i < 30; ++i) StepMotion(*lk, 1);
    }

    /// A mouse edit as the view records it: press, moves, release.
    void mouseEdit(TShiftState Shift, TPoint At, const std::vector<TPoint>& Moves) {
        TLinkageEdit edit;
        lk->Edit = &edit;
        lk->LinkageMouseDown(Shift, At.X, At.Y);
        for (const TPoint& p : Moves) lk->LinkageMouseMove(Shift, p.X, p.Y);
        lk->LinkageMouseUp(Shift, At.X, At.Y);
        lk->Edit = nullptr;
        edit.Finish(*lk);
        if (!edit.Empty()) history.push(std::move(edit));
    }
    /// Where the joint is; after a load, where the loaded linkage's last joint is.
    TPoint at(const char* Name) {
        const TConnection* c = lk->FindConnection(Name);
        if (!c) c = lk->Connections.Objects(lk->Connections.Count() - 1);
        return RoundPoint(c->Position);
    }

    void run(Op O) {
        switch (O) {
            case Op::Drag:  // the fixed base of the rocker, with the rocker's far end following
                mouseEdit(kLeft, at("Sw4"), {{260, 352}, {270, 360}});
                break;
            case Op::DragTrace:  // the coupler's traced end: the traces at rod ends are cleared
                mouseEdit(kLeft, at("Sw3"), {{240, 290}, {230, 280}});
                break;
            case Op::Dialog:
                answer.Checked = !answer.Checked;
                mouseEdit(kRight, at("Sw2"), {});
                break;
            case Op::Load: {
                TLinkage other;
                other.AddConnection("A", MakeFloatPoint(10, 10), JointKind::Fixed, clRed);
                other.AddConnection("B", MakeFloatPoint(50, 10), JointKind::Traced, clBlue);
                other.AddRod("R", MakeFloatPoint(10, 10), MakeFloatPoint(50, 10), {"A", "B"}, clGreen);
                other.BindPolicy = TBindPolicy::Halt;
                TLinkageContent content = TakeContent(other);
                SwapContent(*lk, content);
                history.push(std::move(content));
                break;
            }
            case Op::Run:
                for (int i = 0; i < 7; ++i) StepMotion(*lk, 1);
                break;
            case Op::Undo:
                history.undo(*lk);
                break;
            case Op::Redo:
                history.redo(*lk);
                break;
        }
    }
};

const char* nameOf(Op O) {
    static const char* const names[] = {"drag", "drag-trace", "dialog", "load", "run", "undo", "redo"};
    return names[static_cast<int>(O)];
}
}  // namespace

// On a linkage that does not run between edit and undo, undo gives back the snapshot before the edit and
// redo the one after it, through any sequence; a new edit drops what could be redone.
TEST(LinkageUndo, SequencesRestoreSnapshots) {
    const std::vector<std::vector<Op>> sequences = {
        {Op::Drag, Op::Undo, Op::Redo, Op::Undo},
        {Op::DragTrace, Op::Undo, Op::Redo},
        {Op::Dialog, Op::Undo, Op::Redo, Op::Dialog, Op::Undo, Op::Undo, Op::Redo, Op::Redo},
        {Op::Load, Op::Undo, Op::Redo, Op::Undo},
        {Op::Drag, Op::Load, Op::Drag, Op::Undo, Op::Undo, Op::Undo, Op::Redo, Op::Redo, Op::Redo},
        {Op::DragTrace, Op::Dialog, Op::Drag, Op::Undo, Op::Undo, Op::Dialog, Op::Undo, Op::Undo, Op::Redo},
        {Op::Run, Op::DragTrace, Op::Run, Op::Drag, Op::Undo, Op::Redo},
    };
    for (const auto& sequence : sequences) {
        std::string trace;
        for (Op o : sequence) trace += std::string(nameOf(o)) + ' ';
        SCOPED_TRACE(trace);
        Fixture f;
        // The snapshot before each entry of the history and after the newest.
        std::vector<std::string> states{LinkageSnapshot(*f.lk)};
        size_t position = 0;
        for (Op o : sequence) {
            const size_t entries = f.history.Done.size();
            f.run(o);
            if (o == Op::Undo) {
                --position;
            } else if (o == Op::Redo) {
                ++position;
            } else if (f.history.Done.size() > entries) {
                states.resize(++position);
                states.push_back(LinkageSnapshot(*f.lk));
            } else {
                // Motion is not an edit: it changes the state the newest entry left.
                states[position] = LinkageSnapshot(*f.lk);
                states.resize(position + 1);
            }
            ASSERT_EQ(LinkageSnapshot(*f.lk), states[position]) << "after " << nameOf(o);
        }
    }
}

// Edits that change nothing leave no entry: a press and release without a move, a dialog left as it was.
TEST(LinkageUndo, UnchangedEditsLeaveNoEntry) {
    Fixture f;
    f.mouseEdit(kLeft, f.at("Sw5"), {});
    f.answer.Checked = true;  // Sw2 is traced already, and the dialog gives its colour back
    f.answer.Color = f.lk->FindConnection("Sw2")->Color;
    f.lk->FindConnection("Sw2")->ClearTrace();
    f.mouseEdit(kRight, f.at("Sw2"), {});
    EXPECT_TRUE(f.history.Done.empty());
}

// A drag made while the linkage runs is one entry; its undo puts back what the drag changed, and what the
// motion moved since stays where the motion put it.
TEST(LinkageUndo, DragWhileRunningKeepsWhatMotionMoved) {
    Fixture f;
    const TFloatPoint sw1 = f.lk->FindConnection("Sw1")->Position;
    const TRod crankBefore = [&] {
        TRod r;
        r.P1 = f.lk->Rods[0]->P1;
        r.Length = f.lk->Rods[0]->Length;
        return r;
    }();
    // The crank's pivot is dragged with steps between the moves.
    TLinkageEdit edit;
    f.lk->Edit = &edit;
    f.lk->LinkageMouseDown(kLeft, 100, 350);
    for (int i = 0; i < 3; ++i) {
        f.lk->LinkageMouseMove(kLeft, 90 - 3 * i, 360 + i);
        StepMotion(*f.lk, 1);
    }
    f.lk->LinkageMouseUp(kLeft, 84, 362);
    f.lk->Edit = nullptr;
    edit.Finish(*f.lk);
    for (int i = 0; i < 5; ++i) StepMotion(*f.lk, 1);
    const TFloatPoint sw2 = f.lk->FindConnection("Sw2")->Position;
    const TFloatPoint sw5 = f.lk->FindConnection("Sw5")->Position;

    edit.Undo(*f.lk);
    EXPECT_EQ(f.lk->FindConnection("Sw1")->Position, sw1);
    EXPECT_EQ(f.lk->Rods[0]->P1, crankBefore.P1);
    EXPECT_EQ(f.lk->Rods[0]->Length, crankBefore.Length);
    EXPECT_EQ(f.lk->FindConnection("Sw2")->Position, sw2);  // the motion put it there
    EXPECT_EQ(f.lk->FindConnection("Sw5")->Position, sw5);
    // The next step turns the crank about its pivot as it was before the drag.
    StepMotion(*f.lk, 1);
    EXPECT_EQ(f.lk->Rods[0]->P1, sw1);

    edit.Redo(*f.lk);
    EXPECT_EQ(f.lk->FindConnection("Sw1")->Position, MakeFloatPoint(84, 362));
}

// An undo or redo changes the linkage's shape version (the general motion plans afresh); a drag's record holds what it
// changed, not the linkage: the two rods at the dragged joint and the traces it cleared.
TEST(LinkageUndo, RecordSizeAndAssembly) {
    Fixture f;
    TLinkageEdit edit;
    f.lk->Edit = &edit;
    f.lk->LinkageMouseDown(kLeft, 250, 350);
    f.lk->LinkageMouseMove(kLeft, 255, 352);
    f.lk->LinkageMouseUp(kLeft, 255, 352);
    f.lk->Edit = nullptr;
    edit.Finish(*f.lk);
    // Grow the linkage far from the drag: the record's size does not follow.
    const size_t bytes = edit.MemoryBytes();
    for (int i = 0; i < 1000; ++i)
        f.lk->AddConnection("X" + std::to_string(i), MakeFloatPoint(i, 0), JointKind::Moving, clRed);
    EXPECT_EQ(edit.MemoryBytes(), bytes);
    EXPECT_LT(bytes, 4096u);
    const uint64_t before = f.lk->ShapeVersion();
    edit.Undo(*f.lk);
    const uint64_t undone = f.lk->ShapeVersion();
    EXPECT_NE(undone, before);
    edit.Redo(*f.lk);
    EXPECT_NE(f.lk->ShapeVersion(), undone);
}

// A content exchange moves the joints and rods: the very objects come back.
TEST(LinkageUndo, ContentIsMovedNotCopied) {
    Fixture f;
    const TConnection* sw1 = f.lk->FindConnection("Sw1");
    const TRod* crank = f.lk->Rods[0].get();
    f.lk->Dragged = f.lk->FindConnection("Sw2");
    TLinkageContent content = TakeContent(*f.lk);
    EXPECT_EQ(f.lk->Connections.Count(), 0);
    EXPECT_TRUE(f.lk->Rods.empty());
    EXPECT_EQ(f.lk->Dragged, nullptr);
    SwapContent(*f.lk, content);
    EXPECT_EQ(f.lk->FindConnection("Sw1"), sw1);
    EXPECT_EQ(f.lk->Rods[0].get(), crank);
}
