// What the synthesis dialog shows over the linkage view: the target points as numbered crosses, which a
// left press on empty space adds and a drag moves (or a stroke drawn with the mouse, the points spaced
// along it); the coupler's poses as numbered arrows, each placed by a press (its point) and the drag that
// follows (its direction); and the candidate chosen in the dialog's list, its linkage and the path of its
// traced point. Points are model coordinates; crosses, arrows and labels keep their size in screen pixels
// at every zoom.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ViewOverlay.h"
#include "linkage/model/Linkage.h"

/// A candidate as the overlay draws it.
struct TOverlayCandidate {
    /// The linkage at its start, drawn as thin rods and small joints.
    std::unique_ptr<TLinkage> Linkage;
    /// The path of its traced point, in the order the motion visits it; Closed joins the last point to
    /// the first.
    std::vector<TFloatPoint> Path;
    bool Closed = false;
};

/// A pose of the coupler as the overlay shows it: its point and direction (degrees, model axes).
struct TOverlayPose {
    TFloatPoint Point;
    extended AngleDeg = 0;
    friend bool operator==(const TOverlayPose&, const TOverlayPose&) = default;
};

class TSynthesisOverlay final : public TViewOverlay {
public:
    /// What a press on empty space does: add a target point (the drag that follows moves it), draw a
    /// stroke (the points spaced along it replace the targets at the release), or place a pose.
    enum class TMode { Points, Stroke, Poses };
    void SetMode(TMode Mode) { Mode_ = Mode; }
    TMode mode() const { return Mode_; }

    /// The most points the view takes by clicks or a stroke, and the most poses.
    size_t MaxPoints = 500;
    size_t MaxPoses = 5;
    /// How many targets a stroke leaves, spaced evenly along it.
    size_t StrokePoints = 20;

    const std::vector<TFloatPoint>& points() const { return Points_; }
    void SetPoints(std::vector<TFloatPoint> Points);
    /// The point drawn as selected, or -1.
    int selected() const { return Selected_; }
    void SetSelected(int Index);
    /// The point whose cross is under the pointer on the view, or -1.
    int hovered() const { return Hover_ ? PointAt(*Hover_) : -1; }
    /// False: the crosses stay as they are, and presses go on to the linkage (a search is using them).
    void SetEditable(bool On) { Editable_ = On; }
    bool editable() const { return Editable_; }
    const std::vector<TOverlayPose>& poses() const { return Poses_; }
    void SetPoses(std::vector<TOverlayPose> Poses);

    /// The candidate drawn, or none (null).
    void SetCandidate(std::shared_ptr<const TOverlayCandidate> Candidate);

    /// The point whose cross lies under the logical pixel Pixel of the view (within the joints' reach), the
    /// last drawn first; -1 when none does.
    int PointAt(QPoint Pixel) const;

    /// Called after the mouse added, moved or selected a point: the points changed (Changed true) or only
    /// the selection.
    std::function<void(bool Changed)> OnEdited;
    /// Called after the mouse placed a pose or changed one.
    std::function<void()> OnPosesEdited;
    /// Called when a press on empty space found the points full.
    std::function<void()> OnFull;

    void Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) override;
    bool Mouse(const TOverlayMouse& Event) override;

private:
    /// Where a point the mouse places at Model lands: snapped as the view snaps joints, unless Shift is held.
    TFloatPoint placed(const TOverlayMouse& Event) const;
    void paintCandidate(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) const;
    bool strokeMouse(const TOverlayMouse& Event);
    bool poseMouse(const TOverlayMouse& Event);
    /// The pose whose point lies under the logical pixel Pixel, or -1.
    int poseAt(QPoint Pixel) const;

    std::vector<TFloatPoint> Points_;
    int Selected_ = -1;
    std::optional<QPoint> Hover_;  ///< the pointer's pixel while it is over the view
    int Dragged_ = -1;
    bool Moved_ = false;
    bool Editable_ = true;
    TMode Mode_ = TMode::Points;
    std::vector<TFloatPoint> Stroke_;  ///< the stroke being drawn
    bool Stroking_ = false;
    std::vector<TOverlayPose> Poses_;
    int PoseDragged_ = -1;
    bool PoseAiming_ = false;  ///< the drag sets the pose's direction (a new pose), not its point
    std::shared_ptr<const TOverlayCandidate> Candidate_;
};
