// The view's editing gestures: joints added from the view's menu where it was opened, rods drawn by a
// Shift + left drag from a joint (a rubber band to the pointer), the rod menu a right click on a rod's bar
// opens, the Delete key, and the outlines that show what a click would take, what is selected and which
// joints the motion never places. Every change goes through the document's editor and history
// (TDocument::ApplyEdit), one undo step each; the commands are in the window's action table.
//
// It is an overlay of the view (app/ViewOverlay.h): it sees each press before the linkage does, takes the
// ones that are its gestures and lets the others go on as before. The outlines are drawn only when the
// document says so (TDocument::editorLook()); otherwise the view's frame is the linkage's drawing alone.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>
#include <string>

#include "app/ViewOverlay.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/view/LinkagePick.h"

class QMenu;
class QWidget;
class TActionTable;
class TDocument;
class TLinkageView;

class TEditGestures final : public QObject, public TViewOverlay {
public:
    /// Puts the gestures on View, which shows Document, their group of commands into Actions (the view menu's
    /// group, so add them where the group belongs) and the Delete key on the view's window.
    TEditGestures(TDocument& Document, TLinkageView& View, TActionTable& Actions);
    ~TEditGestures() override;

    /// The menu a right click on a rod's bar opens (object name "RodMenu"); its items act on the rod it
    /// opened for.
    QMenu* rodMenu() const { return RodMenu_; }
    /// True while a rubber band is drawn from a joint.
    bool banding() const { return Band_.has_value(); }
    /// What a click at the pointer would take now (nothing when the pointer is off the view).
    TPicked hovered() const;
    /// The view pixel where the view's menu was opened last.
    QPoint menuPixel() const { return MenuPixel_; }

    /// The Delete key: the joint under the pointer, else the rod under it, else what is selected.
    void DeleteAtPointer();
    /// The menu's "Delete": the same at the place where the menu was opened.
    void DeleteAtMenu();
    /// "Add fixed joint here" and "Add moving joint here".
    void AddJointAtMenu(bool Fixed);
    /// A menu of the menu bar opens: its items have no place in the view, so Delete acts on what is selected,
    /// the Rod submenu on the one rod selected, and adding a joint asks NoPlaceForJoint.
    void BarMenuOpening();
    /// The view's menu has closed: a later item of the menu bar acts at no place.
    void ForgetMenuPlace() { MenuPlace_ = false; }
    /// What "Add ... joint here" does chosen where the view's menu did not open (the menu bar's).
    std::function<void(bool Fixed)> NoPlaceForJoint;

    void Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) override;
    bool Mouse(const TOverlayMouse& Event) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TBand {
        std::string From;  ///< the joint the band starts at
        QPoint Pixel;      ///< the pointer
        bool Cancelled = false;
    };
    /// Where the rubber band ends at Pixel: the joint it would reach (named) or the point a new joint would
    /// take (snapped when snapping is on).
    struct TBandEnd {
        std::string Joint;
        TFloatPoint At;
    };
    TBandEnd bandEnd(QPoint Pixel) const;
    void startBand(const std::string& From, QPoint Pixel);
    void endBand(QPoint Pixel);
    void stopBand();
    /// A model point the user places a joint at: snapped to the grid when snapping is on.
    TFloatPoint placed(TFloatPoint Model) const;
    /// The left press's selection: the joint or rod under the pointer (Ctrl: added or taken away).
    void select(const TPicked& Hit, bool Toggle);
    /// Deletes the joint or rod Hit names, else what is selected, in one edit.
    void deleteHit(const TPicked& Hit);
    /// Hands an editor's result to the window; a refusal is shown by the view.
    void apply(TEditResult Result);
    /// The view's menu opens: where it acts, and the rod its Rod submenu acts on.
    void menuOpening();
    /// "Rod properties...": the rod's dialog, each change one undo step.
    void editRodProperties();
    /// The rod the rod commands act on (Target_, found afresh each time: the linkage may have changed), or -1.
    int targetRod() const;
    /// The rod the view menu's "Rod" submenu acts on: the one where the menu opened, or the only one selected.
    int menuRod() const;
    TPicked pickAt(QPoint Pixel) const;

    TDocument& Document_;
    TLinkageView& View_;
    QWidget& Window_;
    std::optional<QPoint> Hover_;  ///< the pointer's pixel while it is over the view
    TPicked Hovered_;              ///< what the last move found there (only compared)
    std::optional<TBand> Band_;
    QPoint MenuPixel_;
    bool MenuPlace_ = false;    ///< MenuPixel_ is where the menu now acting was opened
    bool MenuPressed_ = false;  ///< a right press recorded MenuPixel_ since the view's menu last opened
    QMenu* RodMenu_ = nullptr;
    const void* Target_ = nullptr;  ///< the rod the rod actions act on (a TRod*, compared only)
    mutable TLinkagePicker Picker_;
};
