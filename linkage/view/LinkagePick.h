// What a click on the view would take: the joint within reach of the pointer, else the rod whose bar lies
// under it. Both are found in screen pixels through the view's transform, so that the reach is the same
// few pixels at every zoom, as the joints' own presses have it.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"

/// A rod's bar is within reach this many screen pixels beyond its half width.
inline constexpr int kRodReachSlack = 3;

/// The joint a press at the view's logical pixel Pixel takes, as the view's own presses find it: the
/// first in list order within kJointReach screen pixels in x and in y; null when none is.
TConnection* JointAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel);

/// A plate's corners (model positions of its joints, in its order) when the view draws the rod as one, the
/// outline through them and back to the first: a general linkage's rod (no guide) through three or more
/// joints not on one line. Empty for a straight rod, which is drawn as a bar.
std::vector<TFloatPoint> PlateCorners(const TLinkage& Linkage, const TRod& Rod);

/// The screen positions of the joints Rod names, first to last, as the view shows them through View, and
/// the first again after the last for a plate (PlateCorners), whose outline closes; names that give no joint
/// are left out.
std::vector<TFloatPoint> RodScreenPoints(const TLinkage& Linkage, const TRod& Rod, const TViewTransform& View);

/// The distance in screen pixels from Pixel to the rod's bar: to the nearest of the segments between
/// consecutive joints the rod names, a plate's closing one too (its one joint for a rod of one); infinity
/// for a rod that names none.
extended RodDistance(const TLinkage& Linkage, const TRod& Rod, const TViewTransform& View, TFloatPoint Pixel);

/// The rod whose bar or plate's outline lies under Pixel: its distance (RodDistance) at most half its width on the
/// screen plus kRodReachSlack pixels. Of several, the one drawn last, which lies on top. -1 when none is.
int RodAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel);

/// What a click at Pixel would take: a joint first, else a rod.
struct TPicked {
    TConnection* Joint = nullptr;
    int Rod = -1;
    bool Empty() const { return !Joint && Rod < 0; }
};
TPicked PickAtPixel(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel);

/// RodAtPixel and PickAtPixel for a pointer that asks again and again (the hover outline, on every move and
/// every frame): the joints each rod names are looked up once for each version of the linkage's names
/// (TLinkage::Stamp) and kept, so that a pick walks the rods without a lookup. The answers are
/// RodAtPixel's and PickAtPixel's.
class TLinkagePicker {
public:
    int RodAt(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel);
    TPicked PickAt(const TLinkage& Linkage, const TViewTransform& View, TFloatPoint Pixel);

private:
    void sync(const TLinkage& Linkage);

    TFreshness Names_{TDependsOn::Names};
    std::vector<const TRod*> Rods_;
    /// The joints rod i names that give a joint, in order: Joints_[First_[i]] up to Joints_[First_[i + 1]].
    std::vector<size_t> First_;
    std::vector<const TConnection*> Joints_;
};
