// The forces drawn over the linkage view: the loads as arrows (a force on its joint, a torque as a turning
// arrow about its rod's middle) whenever the linkage has loads, and with View > Show forces (off at start)
// the force each reported pin puts on its rod at the present pose, as arrows scaled to the view, with the
// scale in a corner. A linkage without loads, with Show forces off, draws exactly as before.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "app/MechanicsPanel.h"
#include "app/ViewOverlay.h"
#include "linkage/model/Cached.h"

class TActionTable;
class TDocument;
class TKinetostatics;
class TLinkageView;

class TForcesOverlay final : public QObject, public TViewOverlay {
public:
    /// Lays itself over View, which shows Document, and adds "Show forces" to Table's view group.
    TForcesOverlay(TDocument& Document, TLinkageView& View, TActionTable& Table);
    ~TForcesOverlay() override;

    bool shown() const { return Shown_; }
    void SetShown(bool Shown);
    /// Why the pose has no forces to draw, or empty (after a paint with Show forces on).
    const std::string& notAvailable() const { return NotAvailable_; }

    void Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) override;

private:
    TDocument& Document_;
    bool Shown_ = false;
    std::string NotAvailable_;
    /// The forces problem of the linkage's shape and mechanics as last drawn.
    std::unique_ptr<TKinetostatics> Forces_;
    TFreshness ForcesShape_{TDependsOn::Shape};
    TMechanicsSeen Seen_;
};
