/*
 * Finds what lies under a screen pixel. Joints are sought in model space, rods in screen space
 * against the width they are drawn with. PickAtPixel asks for a joint first and tries the rods
 * only when there is none, so a joint wins over the rod it sits on.
 */
#include "linkage/LinkagePick.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
/// The distance from P to the segment A-B.
extended segmentDistance(TFloatPoint P, TFloatPoint A, TFloatPoint B) {
    const extended dx = B.X - A.X, dy = B.Y - A.Y;
    const extended len2 = dx * dx + dy * dy;
    extended t = 0;
    // A segment of no length keeps t at 0 and is measured as the point A. For A (0,0), B (10,0)
    // and P (13,4), t is 1.3, clamped to 1, and the distance is 5.
    if (len2 > 0) t = std::clamp(((P.X - A.X) * dx + (P.Y - A.Y) * dy) / len2, extended(0), extended(1));
    return std::hypot(P.X - (A.X + t * dx), P.Y - (A.Y + t * dy));
}
}  // namespace

TConnection* JointAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    // Dividing by the scale keeps the reach the same on screen at every zoom.
    return Linkage.ConnectionAt(View.ToModel(Pixel), kJointReach / View.Scale);
}

std::vector<TFloatPoint> RodScreenPoints(const TLinkage& Linkage, const TRod& Rod, const TViewTransform& View) {
    std::vector<TFloatPoint> Points;
    Points.reserve(Rod.Connections.size());
    for (const TShortName& Name : Rod.Connections)
        if (const TConnection* C = Linkage.FindConnection(Name.view())) Points.push_back(View.ToScreen(C->Position));
    return Points;
}

extended RodDistance(const TLinkage& Linkage, const TRod& Rod, const TViewTransform& View, TFloatPoint Pixel) {
    extended Best = std::numeric_limits<extended>::infinity();
    bool Have = false;
    TFloatPoint Last;
    for (const TShortName& Name : Rod.Connections) {
        const TConnection* C = Linkage.FindConnection(Name.view());
        if (!C) continue;
        const TFloatPoint P = View.ToScreen(C->Position);
        // The first joint found is measured against itself, so a rod with one joint can still be
        // hit. With none found the result stays infinite.
        const extended D = segmentDistance(Pixel, Have ? Last : P, P);
        // A distance that is not a number (a joint at no place) never wins.
        if (D < Best) Best = D;
        Last = P;
        Have = true;
    }
    return Best;
}

int RodAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    // Runs from the last rod down, so of overlapping rods the highest index wins.
    for (size_t i = Linkage.Rods.size(); i-- > 0;) {
        const TRod& Rod = *Linkage.Rods[i];
        // The half width the drawing gives the bar, in whole screen pixels.
        const extended Half = std::max<extended>(std::trunc(Rod.Width * View.Scale / 2), 0);
        // A width of 5 at scale 1.5 gives 3.75, cut to 3 before the slack is added.
        if (RodDistance(Linkage, Rod, View, Pixel) <= Half + kRodReachSlack) return static_cast<int>(i);
    }
    return -1;
}

TPicked PickAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel) {
    TPicked P;
    P.Joint = JointAtPixel(Linkage, View, Pixel);
    if (!P.Joint) P.Rod = RodAtPixel(Linkage, View, Pixel);
    return P;
}
