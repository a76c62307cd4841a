#include "linkage/view/ViewTransform.h"

#include <algorithm>
#include <cmath>

#include "linkage/model/Linkage.h"

extended ClampZoom(extended Scale) {
    if (std::isnan(Scale)) return 1;
    return std::clamp(Scale, kMinZoom, kMaxZoom);
}

TViewTransform ZoomedAbout(const TViewTransform& T, TFloatPoint About, extended NewScale) {
    const extended scale = ClampZoom(NewScale);
    const TFloatPoint model = T.ToModel(About);
    return {scale, About.X - model.X * scale, About.Y - model.Y * scale};
}

TViewTransform Panned(const TViewTransform& T, extended DX, extended DY) {
    return {T.Scale, T.OffsetX + DX, T.OffsetY + DY};
}

TViewTransform CenteredOn(TFloatPoint Center, extended Scale, int Width, int Height) {
    const extended scale = ClampZoom(Scale);
    return {scale, Width / 2.0L - Center.X * scale, Height / 2.0L - Center.Y * scale};
}

void TModelBox::Add(TFloatPoint P) {
    if (!std::isfinite(P.X) || !std::isfinite(P.Y)) return;
    if (Empty) {
        Left = Right = P.X;
        Top = Bottom = P.Y;
        Empty = false;
        return;
    }
    Left = std::min(Left, P.X);
    Right = std::max(Right, P.X);
    Top = std::min(Top, P.Y);
    Bottom = std::max(Bottom, P.Y);
}

void TModelBox::Add(const TModelBox& Other) {
    if (Other.Empty) return;
    Add(TFloatPoint{Other.Left, Other.Top});
    Add(TFloatPoint{Other.Right, Other.Bottom});
}

TModelBox DrawnBox(const TLinkage& Linkage) {
    TModelBox box;
    for (const auto& rod : Linkage.Rods) {
        box.Add(rod->P1);
        box.Add(rod->P2);
        for (const TShortName& name : rod->Connections) {
            const TConnection* c = Linkage.FindConnection(name.view());
            if (!c) continue;
            box.Add(c->Position);
            if (c->Kind == JointKind::Traced)
                for (const TPoint& p : c->Trace) box.Add(MakeFloatPoint(p.X, p.Y));
        }
    }
    // A general linkage's drawing shows every joint, those no rod names too.
    if (Linkage.MotionType == TMotionType::General)
        for (int i = 0; i < Linkage.Connections.Count(); ++i) box.Add(Linkage.Connections.Objects(i)->Position);
    return box;
}

TViewTransform FitTransform(const TModelBox& Box, int Width, int Height, extended Current) {
    if (Box.Empty) return {};
    // The box may fill the view but for a margin of 5% on every side.
    const extended w = Box.Right - Box.Left, h = Box.Bottom - Box.Top;
    const extended roomX = Width * 0.9L, roomY = Height * 0.9L;
    extended scale = Current;
    if (w > 0 && h > 0)
        scale = std::min(roomX / w, roomY / h);
    else if (w > 0)
        scale = roomX / w;
    else if (h > 0)
        scale = roomY / h;
    const TFloatPoint centre{Box.Left + w / 2, Box.Top + h / 2};
    return CenteredOn(centre, scale, Width, Height);
}

extended GridSpacing(extended Scale) {
    constexpr extended kMinGap = 20;
    const extended wanted = kMinGap / ClampZoom(Scale);
    // The decade below the spacing wanted, then the first of 1, 2, 5, 10 times it that is wide enough. A
    // negative power is a division, so that 0.5 and 0.2 are as near as the type holds them.
    int k = static_cast<int>(std::floor(std::log10(wanted)));
    for (;; ++k) {
        const extended decade = std::pow(10.0L, std::abs(k));
        for (const int m : {1, 2, 5}) {
            const extended s = k >= 0 ? m * decade : m / decade;
            // The logarithm may land a hair off the decade: the loop starts one decade low then.
            if (s * ClampZoom(Scale) >= kMinGap * (1 - 1e-15L)) return s;
        }
    }
}

TFloatPoint SnapToGrid(TFloatPoint P, extended Spacing) {
    return {std::nearbyint(P.X / Spacing) * Spacing, std::nearbyint(P.Y / Spacing) * Spacing};
}

TFloatPoint SnapPosition(const TLinkage& Linkage, TFloatPoint P, const TViewTransform& View,
                         const TConnection* Moving) {
    // Measured on the screen: the joint nearest to P within reach, the first in list order of equally near ones.
    const extended reach = kJointSnapDistance / View.Scale;
    const TConnection* nearest = nullptr;
    extended best = 0;
    for (int i = 0; i < Linkage.Connections.Count(); ++i) {
        const TConnection* c = Linkage.Connections.Objects(i);
        if (c == Moving) continue;
        const extended d = PointDistance(c->Position, P);
        if (d <= reach && (!nearest || d < best)) {
            nearest = c;
            best = d;
        }
    }
    if (nearest) return nearest->Position;
    return SnapToGrid(P, GridSpacing(View.Scale));
}
