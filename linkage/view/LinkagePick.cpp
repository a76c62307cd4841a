#include "linkage/view/LinkagePick.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
/// The distance from P to the segment A-B.
extended segmentDistance(TFloatPoint P, TFloatPoint A, TFloatPoint B) {
    const extended dx = B.X - A.X, dy = B.Y - A.Y;
    const extended len2 = dx * dx + dy * dy;
    extended t = 0;
    if (len2 > 0) t = std::clamp(((P.X - A.X) * dx + (P.Y - A.Y) * dy) / len2, extended(0), extended(1));
    return std::hypot(P.X - (A.X + t * dx), P.Y - (A.Y + t * dy));
}

/// The distance from Pixel to the polyline through the joints Next gives in turn (null after the last):
/// to the one joint of a polyline of one; infinity for none.
template <class TNext>
extended polylineDistance(const TViewTransform& View, TFloatPoint Pixel, TNext Next) {
    extended Best = std::numeric_limits<extended>::infinity();
    bool Have = false;
    TFloatPoint Last;
    while (const TConnection* C = Next()) {
        const TFloatPoint P = View.ToScreen(C->Position);
        const extended D = segmentDistance(Pixel, Have ? Last : P, P);
        // A distance that is not a number (a joint at no place) never wins.
        if (D < Best) Best = D;
        Last = P;
        Have = true;
    }
    return Best;
}

/// True when Pixel lies within Reach of the polyline through the joints Next gives in turn, as
/// polylineDistance(...) <= Reach says, but without a square root, and past every segment whose box, grown
/// by Reach, does not hold Pixel (most of them, on a large linkage), which is told in model units before
/// anything is worked out on the screen.
template <class TNext>
bool withinReach(const TViewTransform& View, TFloatPoint Pixel, extended Reach, TNext Next) {
    const TFloatPoint M = View.ToModel(Pixel);
    // A little more than Reach in model units, so that the rounding of the transform never rejects a hit.
    const extended R = Reach / View.Scale * (1 + 1e-9L) + 1e-12L;
    const extended Reach2 = Reach * Reach;
    const TConnection* Last = nullptr;
    while (const TConnection* C = Next()) {
        const TConnection* A = Last ? Last : C;
        Last = C;
        const TFloatPoint a = A->Position, b = C->Position;
        if (M.X < std::min(a.X, b.X) - R || M.X > std::max(a.X, b.X) + R || M.Y < std::min(a.Y, b.Y) - R ||
            M.Y > std::max(a.Y, b.Y) + R)
            continue;
        const TFloatPoint P = View.ToScreen(b), Q = View.ToScreen(a);
        const extended dx = P.X - Q.X, dy = P.Y - Q.Y;
        const extended len2 = dx * dx + dy * dy;
        extended t = 0;
        if (len2 > 0) t = std::clamp(((Pixel.X - Q.X) * dx + (Pixel.Y - Q.Y) * dy) / len2, extended(0), extended(1));
        const extended ex = Pixel.X - (Q.X + t * dx), ey = Pixel.Y - (Q.Y + t * dy);
        if (ex * ex + ey * ey <= Reach2) return true;
    }
    return false;
}

/// The joints Next gives in turn, then the first of them again when Closed: a plate's outline.
template <class TNext>
auto closing(TNext Next, bool Closed) {
    return
        [Next, Closed, First = static_cast<const TConnection*>(nullptr), Done = false]() mutable -> const TConnection* {
            if (const TConnection* C = Next()) {
                if (!First) First = C;
                return C;
            }
            if (!Closed || Done) return nullptr;
            Done = true;
            return First;
        };
}

/// Whether the view draws Rod as a plate, told without a lookup for the rods of fewer than three joints.
bool isPlate(const TLinkage& Linkage, const TRod& Rod) {
    return Rod.Connections.size() >= 3 && !PlateCorners(Linkage, Rod).empty();
}

/// How far from its joints' polyline a rod's bar takes the pointer: the half width the drawing gives the
/// bar, in whole screen pixels, and the slack.
extended reachOf(const TRod& Rod, const TViewTransform& View) {
    return std::max<extended>(std::trunc(Rod.Width * View.Scale / 2), 0) + kRodReachSlack;
}
}  // namespace

std::vector<TFloatPoint> PlateCorners(const TLinkage& Linkage, const TRod& Rod) {
    std::vector<TFloatPoint> corners;
    if (Linkage.MotionType != TMotionType::General || Rod.Force->Kind == DriveKind::Guide || Rod.Connections.size() < 3)
        return corners;
    for (const TShortName& name : Rod.Connections)
        if (const TConnection* c = Linkage.FindConnection(name.view())) corners.push_back(c->Position);
    if (corners.size() < 3) return {};
    const TFloatPoint a = corners.front(), b = corners.back();
    const extended dx = b.X - a.X, dy = b.Y - a.Y, length = std::sqrt(dx * dx + dy * dy);
    // Off the line by more than a billionth of the rod: no zoom shows less.
    for (const TFloatPoint& p : corners)
        if (length > 0 && std::fabs((p.Y - a.Y) * dx - (p.X - a.X) * dy) > 1e-9L * length * length) return corners;
    return {};
}

TConnection* JointAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    return Linkage.ConnectionAt(View.ToModel(Pixel), kJointReach / View.Scale);
}

std::vector<TFloatPoint> RodScreenPoints(const TLinkage& Linkage, const TRod& Rod, const TViewTransform& View) {
    std::vector<TFloatPoint> Points;
    Points.reserve(Rod.Connections.size());
    for (const TShortName& Name : Rod.Connections)
        if (const TConnection* C = Linkage.FindConnection(Name.view())) Points.push_back(View.ToScreen(C->Position));
    if (!Points.empty() && isPlate(Linkage, Rod)) Points.push_back(Points.front());
    return Points;
}

extended RodDistance(const TLinkage& Linkage, const TRod& Rod, const TViewTransform& View, TFloatPoint Pixel) {
    size_t k = 0;
    const auto next = [&]() -> const TConnection* {
        while (k < Rod.Connections.size())
            if (const TConnection* C = Linkage.FindConnection(Rod.Connections[k++].view())) return C;
        return nullptr;
    };
    return polylineDistance(View, Pixel, closing(next, isPlate(Linkage, Rod)));
}

int RodAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    for (size_t i = Linkage.Rods.size(); i-- > 0;) {
        const TRod& Rod = *Linkage.Rods[i];
        size_t k = 0;
        const auto next = [&]() -> const TConnection* {
            while (k < Rod.Connections.size())
                if (const TConnection* C = Linkage.FindConnection(Rod.Connections[k++].view())) return C;
            return nullptr;
        };
        if (withinReach(View, Pixel, reachOf(Rod, View), closing(next, isPlate(Linkage, Rod))))
            return static_cast<int>(i);
    }
    return -1;
}

TPicked PickAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    TPicked P;
    P.Joint = JointAtPixel(Linkage, View, Pixel);
    if (!P.Joint) P.Rod = RodAtPixel(Linkage, View, Pixel);
    return P;
}

void TLinkagePicker::sync(const TLinkage& Linkage) {
    bool Same = Names_.Fresh(Linkage);
    // The names keep the rods in their places; their objects are checked too, cheaply.
    for (size_t i = 0; Same && i < Rods_.size(); ++i) Same = Rods_[i] == Linkage.Rods[i].get();
    if (Same) return;
    Names_.Made(Linkage);
    Rods_.clear();
    First_.clear();
    Joints_.clear();
    for (const auto& Rod : Linkage.Rods) {
        Rods_.push_back(Rod.get());
        First_.push_back(Joints_.size());
        for (const TShortName& Name : Rod->Connections)
            if (const TConnection* C = Linkage.FindConnection(Name.view())) Joints_.push_back(C);
    }
    First_.push_back(Joints_.size());
}

int TLinkagePicker::RodAt(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    sync(Linkage);
    for (size_t i = Rods_.size(); i-- > 0;) {
        size_t k = First_[i];
        const size_t End = First_[i + 1];
        const auto next = [&]() -> const TConnection* { return k < End ? Joints_[k++] : nullptr; };
        if (withinReach(View, Pixel, reachOf(*Rods_[i], View),
                        closing(next, End - First_[i] >= 3 && isPlate(Linkage, *Rods_[i]))))
            return static_cast<int>(i);
    }
    return -1;
}

TPicked TLinkagePicker::PickAt(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    TPicked P;
    P.Joint = JointAtPixel(Linkage, View, Pixel);
    if (!P.Joint) P.Rod = RodAt(Linkage, View, Pixel);
    return P;
}
