// "Linkage panel" (Ctrl+L): the linkage shown as two tables, its joints and its rods, with its motion
// type and bind policy, docked at the right of the main window. The window grows by the panel's width
// when it opens and shrinks back when it closes; the controls keep their places. Every cell is editable,
// each edit one undo step; a refused value stays out, its reason shown under the tables. Rows selected
// are the window's selection, and a joint or rod picked in the view selects its row.
//
// The panel follows every change of the linkage (a step of the running motion, a drag, an undo) at most
// once a frame, and then only the rows on screen are read again; the rows are inserted, removed or moved
// only when the lists change. Below the tables the status line says what can move and what cannot: the
// degrees of freedom and the joints the motion never places, worked out again after each change of shape.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "app/Document.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class TActionTable;
class TJointTableModel;
class TLinkageView;
class TMechanicsPart;
class TRodTableModel;

class TLinkagePanel final : public QWidget {
public:
    /// The panel of Document shown by View, a child of View's window named "LinkagePanel", closed.
    TLinkagePanel(TDocument& Document, TLinkageView& View);

    /// The width the panel asks for at most, and the least it shrinks to on a small screen.
    static constexpr int kWidth = 500;
    static constexpr int kMinWidth = 200;

    QTableView* JointsView;
    QTableView* RodsView;
    TJointTableModel* Joints;
    TRodTableModel* Rods;
    QPushButton* AddJointButton;
    QPushButton* DeleteJointsButton;
    QPushButton* AddRodButton;
    QPushButton* DeleteRodsButton;
    QComboBox* MotionBox;
    QComboBox* BindBox;
    /// Units, gravity, the crank's speed and the loads.
    TMechanicsPart* Mechanics;
    /// Why the last edit made here was refused, in red; empty after an edit that was done.
    QLabel* Refusal;
    /// The degrees of freedom and what the motion places.
    QLabel* Status;
    /// The window's last message (a switch to the general motion).
    QLabel* Notice;

    /// True while the panel is open (shown in the window, or to be shown with it).
    bool open() const { return Open_; }
    /// Opens or closes the panel: the window grows or shrinks by its width, kept on its screen.
    void SetOpen(bool Open);
    /// The width the panel takes at the window's right while open, 0 while closed.
    int room() const { return Open_ ? Width_ : 0; }
    /// Puts the panel at the window's right edge, from the top down to Bottom().
    void Place();
    /// The lowest the panel reaches in the window (the window's credit line); empty: the window's bottom.
    std::function<int()> Bottom;
    /// Called when the panel has opened or closed.
    std::function<void()> OnOpenChanged;

    /// Brings the tables, the settings and the status line up to the linkage now (what the coalescing
    /// timer does at most once a frame).
    void Refresh();
    /// Adds a moving joint at the middle of the view (or near it, where no joint is), and selects it.
    void AddJoint();
    /// Adds a rod between the two joints selected, or says why it cannot.
    void AddRod();
    /// Deletes the joints (or the rods) selected in the tables, in one undo step.
    void DeleteJoints();
    void DeleteRods();
    /// Deletes every joint and rod selected (the Delete key in a table).
    void DeleteSelected();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void linkageChanged();
    /// Brings both tables' rows up to the lists; true when rods were inserted, removed or moved, so that the
    /// rows selected moved and the window's selection of rods, by place, must follow them.
    bool syncRows();
    /// The rows selected in the tables become the window's selection, and back.
    void pushSelection();
    void pullSelection(bool Scroll);
    /// Closes a cell editor left open, unless its own edit is under way.
    void closeEditors();
    void refreshVisible(QTableView& View);
    void refreshStatus();
    /// Shows an edit's refusal, or clears it when Refusal is empty.
    void showRefusal(const QString& Text);
    void apply(const QString& Refusal);

    TDocument& Document_;
    TLinkageView& View_;
    QWidget& Window_;
    QTimer* Tick_;
    bool Open_ = false;
    int Width_ = kWidth;
    /// How far opening moved the window to keep it on its screen, undone when the panel closes.
    QPoint Shifted_;
    bool Syncing_ = false;
    /// The window's selection before an edit of a joint's name, and the name then.
    TEditSelection Before_;
    std::string BeforeName_;
    /// The linkage's versions the status line was worked out for.
    const void* StatusOf_ = nullptr;
    TFreshness Status_{TDependsOn::Shape};
};

/// The linkage panel of a window, made when it first opens.
class TLinkagePanelDock final : public QObject {
public:
    /// Adds the window's Ctrl+L action ("LinkagePanelAction") and the view menu's "Linkage panel" to Actions,
    /// both checked while the panel is open; the panel shows Document beside View, down to Bottom().
    TLinkagePanelDock(TDocument& Document, TLinkageView& View, TActionTable& Actions, std::function<int()> Bottom);

    /// The panel, or null before it first opened.
    TLinkagePanel* panel() const { return Panel_; }
    /// The width the open panel takes at the window's right, 0 when none is open.
    int room() const { return Panel_ ? Panel_->room() : 0; }
    /// Puts the open panel in its place after the window's layout changed.
    void Place();
    /// Opens the panel when closed, closes it when open.
    void Toggle();

private:
    TDocument& Document_;
    TLinkageView& View_;
    TActionTable& Actions_;
    std::function<int()> Bottom_;
    QPointer<TLinkagePanel> Panel_;
};
