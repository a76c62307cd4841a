// Mouse editing of the linkage: a left press on a joint takes it, moves drag it, a release lets it go; a
// right click opens the connection properties dialog of every joint within reach. In a general linkage
// the dragged joint alone moves and the release assembles the linkage afresh from where the joints are;
// under the four-bar stages the rods that hold it follow by simple rules.
#include <cassert>
#include <cmath>

#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/ConnectionDialog.h"
#include "linkage/view/ViewTransform.h"

namespace {
// A joint is within reach when its exact position lies within Reach of the mouse in both directions. At a
// whole pixel and a reach of 5 this is the designed view's test exactly: the integers convert without loss.
bool hits(const TConnection& C, TFloatPoint P, extended Reach) {
    return std::fabs(C.Position.X - P.X) <= Reach && std::fabs(C.Position.Y - P.Y) <= Reach;
}

TFloatPoint pixel(int X, int Y) { return MakeFloatPoint(X, Y); }
}  // namespace

TConnection* TLinkage::ConnectionAt(int X, int Y) const { return ConnectionAt(pixel(X, Y), kJointReach); }

TConnection* TLinkage::ConnectionAt(TFloatPoint P, extended Reach) const {
    for (int i = 0; i < Connections.Count(); ++i)
        if (hits(*Connections.Objects(i), P, Reach)) return Connections.Objects(i);
    return nullptr;
}

void TLinkage::LinkageMouseDown(TShiftState Shift, int X, int Y) { LinkageMouseDown(Shift, pixel(X, Y), kJointReach); }

void TLinkage::LinkageMouseMove(TShiftState Shift, int X, int Y) { LinkageMouseMove(Shift, pixel(X, Y)); }

void TLinkage::LinkageMouseUp(TShiftState Shift, int X, int Y) { LinkageMouseUp(Shift, pixel(X, Y)); }

void TLinkage::LinkageMouseDown(TShiftState Shift, TFloatPoint P, extended Reach) {
    if ((!Shift.Left && !Shift.Right) || Connections.Count() == 0) return;
    for (int i = 0; i < Connections.Count(); ++i) {
        TConnection* c = Connections.Objects(i);
        if (!hits(*c, P, Reach)) continue;
        if (Shift.Left) {
            Dragged = c;
            DragEnds.clear();
            if (MotionType == TMotionType::General) {
                // The rods that name the joint, as the motion resolves their names: each once.
                DragStart_ = c->Position;
                DragMoved_ = false;
                for (size_t r = 0; r < Rods.size(); ++r) {
                    const TRod& rod = *Rods[r];
                    const auto& names = rod.Connections;
                    for (size_t k = 0; k < names.size(); ++k) {
                        if (CompareText(names[k].view(), c->Name) != 0) continue;
                        const int32_t code = k == 0 ? 1 : k + 1 == names.size() ? 2 : 0;
                        DragEnds.push_back({static_cast<int32_t>(r), code});
                        break;
                    }
                }
                return;
            }
            // Names are compared byte for byte here, unlike the list's case-insensitive lookup.
            for (size_t r = 0; r < Rods.size(); ++r) {
                const TRod& rod = *Rods[r];
                for (const TShortName& name : rod.Connections) {
                    if (name.view() != c->Name) continue;
                    const int32_t code = rod.P1 == c->Position ? 1 : rod.P2 == c->Position ? 2 : 0;
                    DragEnds.push_back({static_cast<int32_t>(r), code});
                }
            }
            return;
        }
        if (!ConnectDlg) continue;
        TConnectionProps props;
        props.Color = c->Color;
        props.TraceVisible = c->Kind != JointKind::Fixed;
        props.TraceChecked = c->Kind == JointKind::Traced;
        if (!ConnectDlg->Execute(props)) continue;
        if (Edit) {
            Edit->NoteProps(*c);
            Edit->NoteTrace(*c);
        }
        c->Color = props.Color;
        if (c->Kind != JointKind::Fixed) {
            c->Kind = props.TraceChecked ? JointKind::Traced : JointKind::Moving;
            c->ClearTrace();
        }
    }
}

void TLinkage::LinkageMouseMove(TShiftState Shift, TFloatPoint P) {
    if (Shift.Left && Dragged) MoveConnection(Dragged, P);
    Invalidate();
}

void TLinkage::LinkageMouseUp(TShiftState /*Shift*/, TFloatPoint /*P*/) {
    // A drag that ends changes the linkage's shape: the general motion works it out afresh.
    if (Dragged) {
        if (MotionType == TMotionType::General)
            endGeneralDrag();
        else
            ShapeChangedKeepingNames();
    }
    endDrag();
}

namespace {
// The joint a rod's drawn end follows: its first joint, and its last (a guide's: its second), as the plan
// has them.
const TShortName* lastEnd(const TRod& Rod) {
    const auto& names = Rod.Connections;
    if (names.empty()) return nullptr;
    return &names[Rod.Force->Kind == DriveKind::Guide && names.size() > 1 ? 1 : names.size() - 1];
}
}  // namespace

void TLinkage::dragGeneral(TConnection& C, TFloatPoint P) {
    if (!DragMoved_ && P != DragStart_) {
        // The paths recorded belong to the linkage before the drag: after it the joints go other ways.
        DragMoved_ = true;
        for (int i = 0; i < Connections.Count(); ++i) {
            TConnection& c = *Connections.Objects(i);
            if (!c.Trace.empty() || c.TraceClosed) clearTrace(c);
        }
    }
    if (Edit) Edit->NotePosition(C);
    C.Position = P;  // assigned directly: a drag records no trace sample
    for (const TDragEnd& end : DragEnds) {
        // Made by the press from the rods there are; whatever replaces or removes rods ends the drag.
        assert(end.RodIndex >= 0 && static_cast<size_t>(end.RodIndex) < Rods.size());
        TRod& rod = *Rods[end.RodIndex];
        if (Edit) Edit->NoteRod(end.RodIndex, rod);
        if (rod.Connections.empty()) continue;
        if (const TConnection* first = FindConnection(rod.Connections.front().view())) rod.P1 = first->Position;
        if (const TConnection* last = FindConnection(lastEnd(rod)->view())) rod.P2 = last->Position;
    }
}

void TLinkage::endGeneralDrag() {
    if (!DragMoved_) return;
    for (const TDragEnd& end : DragEnds) {
        TRod& rod = *Rods[end.RodIndex];
        if (Edit) Edit->NoteRod(end.RodIndex, rod);
        rod.Length = PointDistance(rod.P1, rod.P2);
        rod.Angle = SegmentAngle(rod.P1, rod.P2);
    }
    ShapeChangedKeepingNames();
}

void TLinkage::clearTrace(TConnection& C) {
    if (Edit && (!C.Trace.empty() || C.TraceClosed)) Edit->NoteClearedTrace(C);
    C.ClearTrace();
}

void TLinkage::MoveConnection(TConnection* C, TFloatPoint P) {
    assert(C);
    if (MotionType == TMotionType::General && C == Dragged) return dragGeneral(*C, P);
    if (Edit) Edit->NotePosition(*C);
    C->Position = P;  // assigned directly: a drag records no trace sample

    for (const TDragEnd& end : DragEnds) {
        // Made by the press from the rods there are; whatever replaces or removes rods ends the drag.
        assert(end.RodIndex >= 0 && static_cast<size_t>(end.RodIndex) < Rods.size());
        TRod& r = *Rods[end.RodIndex];
        if (Edit) Edit->NoteRod(end.RodIndex, r);
        if (end.EndCode == 1 || end.EndCode == 2) {
            // From the ends as they stood before this move: step 3 refreshes them only afterwards,
            // so these describe the rod one move behind.
            r.Length = PointDistance(r.P1, r.P2);
            r.Angle = SegmentAngle(r.P1, r.P2);
            if (r.Connections.size() > 2) {
                // The second joint stays on the rod's previous line, at the new mouse distance from P1.
                r.Length = PointDistance(r.P1, C->Position);
                if (TConnection* m = FindConnection(r.Connections[1].view())) {
                    if (Edit) Edit->NotePosition(*m);
                    m->Position =
                        MakeFloatPoint(r.P1.X + r.Length * std::cos(r.Angle), r.P1.Y + r.Length * std::sin(r.Angle));
                }
            }
        } else {
            // The rod turns about its first end through the dragged joint; its far end lies beyond the
            // joint at the distance the joint now has from the old far end.
            TFloatSegment s = MakeFloatSegment(r.P1, P);
            ExtendSegment(s, PointDistance(C->Position, r.P2));
            r.P2 = s.P2;
            r.Length = PointDistance(r.P1, r.P2);
            r.Angle = SegmentAngle(r.P1, r.P2);
            if (!r.Connections.empty())
                if (TConnection* last = FindConnection(r.Connections.back().view())) {
                    if (Edit) Edit->NotePosition(*last);
                    last->Position = r.P2;
                }
        }
    }

    // Every rod's ends follow its end joints; the traces at rod ends start again. Length and Angle stay.
    for (size_t i = 0; i < Rods.size(); ++i) {
        TRod* rod = Rods[i].get();
        if (rod->Connections.empty()) continue;
        if (TConnection* first = FindConnection(rod->Connections.front().view())) {
            if (Edit && rod->P1 != first->Position) Edit->NoteRod(static_cast<int>(i), *rod);
            rod->P1 = first->Position;
            if (first->Kind == JointKind::Traced) clearTrace(*first);
        }
        if (TConnection* last = FindConnection(rod->Connections.back().view())) {
            if (Edit && rod->P2 != last->Position) Edit->NoteRod(static_cast<int>(i), *rod);
            rod->P2 = last->Position;
            if (last->Kind == JointKind::Traced) clearTrace(*last);
        }
    }
}
