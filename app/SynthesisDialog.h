// "Synthesis...": a dialog beside the view that finds four-bars doing what the user asks. Path generation:
// target points clicked on the view (numbered crosses over it, dragged to move, Delete to remove) or typed
// in the dialog's table, the search's options, "Find" running the search on a thread of its own with its
// progress and Cancel. Function generation: pairs of crank and rocker angles. The candidates found are
// listed; the one selected is drawn over the view, and "Use" makes it the linkage shown, one undo step.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "app/SynthesisOverlay.h"
#include "synthesis/PathSynthesis.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class TActionTable;
class TDocument;
class TLinkageView;

class TSynthesisDialog final : public QDialog {
    Q_OBJECT
public:
    /// The dialog of View's window, a child of it named "SynthesisDialog", hidden until shown; its candidates
    /// are drawn over View, and "Use" makes one Document's linkage.
    TSynthesisDialog(TDocument& Document, TLinkageView& View);
    /// Cancels a search still running and waits for its thread.
    ~TSynthesisDialog() override;

    QTabWidget* Tabs;
    // Path generation.
    QTableWidget* PointsTable;  ///< X and Y of each target point, one row each
    QPushButton* AddPointBtn;
    QPushButton* RemovePointBtn;
    QPushButton* ClearPointsBtn;
    QRadioButton* InOrderBtn;
    QRadioButton* AnyOrderBtn;
    QCheckBox* FullTurnBox;
    QDoubleSpinBox* MinTransmissionBox;
    QSpinBox* CountBox;
    QSpinBox* SeedBox;
    QDoubleSpinBox* TimeLimitBox;  ///< seconds; 0 for none
    // Function generation.
    QTableWidget* PairsTable;  ///< input and output angle of each precision pair, degrees
    QPushButton* AddPairBtn;
    QPushButton* RemovePairBtn;
    QDoubleSpinBox* GroundBox;
    // Both.
    QPushButton* FindBtn;
    QPushButton* CancelBtn;
    QProgressBar* Progress;
    QLabel* Status;
    QTreeWidget* CandidateList;  ///< error, Grashof class, least transmission angle
    QPushButton* UseBtn;
    QPushButton* CloseBtn;

    /// The target points and their crosses over the view.
    TSynthesisOverlay& overlay() { return Overlay_; }
    const std::vector<TFloatPoint>& points() const { return Overlay_.points(); }
    /// Replaces the target points (the table and the crosses follow).
    void SetPoints(std::vector<TFloatPoint> Points);
    /// True from "Find" until the search's thread has ended, also after Cancel until it has stopped.
    bool searching() const { return static_cast<bool>(Run_); }
    /// The linkage "Use" would make of candidate Row, or null.
    std::unique_ptr<TLinkage> CandidateLinkage(int Row) const;

    /// Gets the last word on a path search's options once the controls have set them; tests make the
    /// search small here.
    std::function<void(TPathSynthesisOptions&)> AdjustOptions;

    void Find();
    void Cancel();
    void Use();
    /// Removes the point under the pointer on the view, else the selected one; false when there is none.
    bool RemovePointUnderPointerOrSelected();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TRun;
    struct TCandidate;
    struct TOutcome;

    QWidget* makePathTab();
    QWidget* makeFunctionTab();
    void findPath();
    void findFunction();
    void searchFinished(int Id, const std::shared_ptr<TOutcome>& Outcome);
    void showCandidates(std::vector<std::shared_ptr<TCandidate>> Candidates);
    void candidateChosen();
    /// The table's rows from the points.
    void fillPointsTable();
    /// A cell of the points table edited: its number read back, or the old one shown again.
    void pointEdited(int Row, int Column);
    void pairEdited(int Row, int Column);
    void removeSelectedPoints();
    /// Enables what may be used now.
    void refreshControls();

    TDocument& Document_;
    // The window and its view as they were made: the window hides the dialog as it is taken down, when only
    // its QWidget part is left.
    QWidget* const Window_;
    QPointer<TLinkageView> View_;
    TSynthesisOverlay Overlay_;
    std::unique_ptr<TRun> Run_;
    int RunId_ = 0;
    bool Filling_ = false;  ///< the tables are being filled by the program, not edited
    bool Placed_ = false;
    std::vector<std::shared_ptr<TCandidate>> Candidates_;
    /// The pairs as read from their table, degrees.
    std::vector<std::pair<extended, extended>> Pairs_;
};

/// The view menu's "Synthesis..." item, which shows the dialog of Document shown by View.
void AddSynthesisItem(TActionTable& Actions, TDocument& Document, TLinkageView& View);
