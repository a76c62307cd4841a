// The toolbar's tools on the view: with a tool other than Select, a left click on the view does the tool's
// work (a joint where it is clicked, a rod between two joints, a crank, a slider on a guide, a point on a rod,
// a deletion), each one undo step through the document's editor. The right button, the middle one, Space and
// Shift-drags keep their ways with every tool, and Escape goes back to Select.
//
// It is an overlay of the view (app/ViewOverlay.h), put on after the editing gestures so that it sees a press
// first; with Select it takes nothing and the view works as it always has.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>
#include <string>

#include "app/ViewOverlay.h"
#include "linkage/view/LinkagePick.h"

class TDocument;
class TLinkageView;

/// The tools, in the toolbar's order.
enum class TTool { Select, FixedJoint, MovingJoint, Rod, Crank, Slider, Point, Delete };

class TViewTools final : public QObject, public TViewOverlay {
    Q_OBJECT
public:
    /// Puts the tools on View, which shows Document; the Escape key is taken from View's window while a tool
    /// other than Select is active.
    TViewTools(TDocument& Document, TLinkageView& View);
    ~TViewTools() override;

    TTool tool() const { return Tool_; }
    /// Makes Tool the active one; what a tool had begun (a rod's first joint) is dropped.
    void SetTool(TTool Tool);
    /// The one-line hint of the active tool (what the next click does).
    QString hint() const;
    /// The tool's name and hint, for its button and its menu item.
    static const char* Name(TTool Tool);
    static const char* Hint(TTool Tool);
    /// The joint a two-click tool took first (Rod, Slider), or empty.
    const std::string& first() const { return First_; }

    void Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) override;
    bool Mouse(const TOverlayMouse& Event) override;

signals:
    /// The active tool changed, or what it had begun, so its hint.
    void toolChanged();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    /// A left click of the active tool at Pixel (model point Model).
    void click(QPoint Pixel, TFloatPoint Model);
    /// A model point the user places a joint at: snapped to the grid when snapping is on.
    TFloatPoint placed(TFloatPoint Model) const;
    TPicked pickAt(QPoint Pixel) const;
    void apply(const QString& Refusal);

    TDocument& Document_;
    TLinkageView& View_;
    TTool Tool_ = TTool::Select;
    std::string First_;
    std::optional<QPoint> Pointer_;
    mutable TLinkagePicker Picker_;
};
