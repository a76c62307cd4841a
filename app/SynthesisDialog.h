// "Synthesis...": a dialog beside the view that finds four-bars doing what the user asks. Path generation:
// target points clicked on the view (numbered crosses over it, dragged to move, Delete to remove), drawn as
// a stroke, loaded from a CSV file or typed in the dialog's table (with the crank's turn at each, or free),
// the search's options, "Find" running the search off the window's thread (a background job) with its
// progress and Cancel. Function generation: pairs of crank and rocker angles. Motion generation: poses of the
// coupler placed on the view (a press for the point, the drag for the direction) or typed. The candidates
// found are listed with their lengths; the one selected is drawn over the view, and "Use" makes it the
// linkage shown, one undo step.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/FileDialogs.h"
#include "app/SynthesisOverlay.h"
#include "synthesis/PathSynthesis.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class TActionTable;
class TBackgroundJob;
class TDocument;
class TLinkageView;

class TSynthesisDialog final : public QDialog {
    Q_OBJECT
public:
    /// The dialog of View's window, a child of it named "SynthesisDialog", hidden until shown; its candidates
    /// are drawn over View, and "Use" makes one Document's linkage.
    /// "Load points..." asks for its file through AskOpenName (by default the dialog runs by itself).
    TSynthesisDialog(TDocument& Document, TLinkageView& View, TAskFileName AskOpenName = {});
    /// Cancels a search still running and waits for its thread.
    ~TSynthesisDialog() override;

    QTabWidget* Tabs;
    // Path generation.
    QTableWidget* PointsTable;  ///< X, Y and the crank's turn (degrees; empty: free) of each target, one row each
    QPushButton* AddPointBtn;
    QPushButton* RemovePointBtn;
    QPushButton* ClearPointsBtn;
    QPushButton* LoadPointsBtn;  ///< "Load points...": a CSV file of rows x,y
    QPushButton* StrokeBtn;      ///< checked: a drag on the view draws a stroke, the targets spaced along it
    QSpinBox* StrokePointsBox;   ///< how many targets a stroke leaves
    QComboBox* ObjectiveBox;     ///< the largest distance, or the sum of squares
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
    // Motion generation.
    QTableWidget* PosesTable;  ///< X, Y and the coupler's direction (degrees) of each pose
    QPushButton* RemovePoseBtn;
    QPushButton* ClearPosesBtn;
    /// Three poses: the crank's and the rocker's fixed pivots, "x1,y1; x2,y2"; empty: the best in the box.
    QLineEdit* PivotsEdit;
    // All.
    QPushButton* FindBtn;
    QPushButton* CancelBtn;
    QProgressBar* Progress;
    QLabel* Status;
    /// error, Grashof class, least transmission angle, both measures, the lengths
    QTreeWidget* CandidateList;
    QPushButton* UseBtn;
    QPushButton* CloseBtn;

    /// The target points and their crosses over the view.
    TSynthesisOverlay& overlay() { return Overlay_; }
    const std::vector<TFloatPoint>& points() const { return Overlay_.points(); }
    /// Replaces the target points (the table and the crosses follow); their turns become free.
    void SetPoints(std::vector<TFloatPoint> Points);
    /// The crank's turn (degrees) at each target as the table has it; nothing where it is free.
    const std::vector<std::optional<extended>>& turns() const { return Turns_; }
    /// The poses and their arrows over the view.
    const std::vector<TOverlayPose>& poses() const { return Overlay_.poses(); }
    void SetPoses(std::vector<TOverlayPose> Poses);
    /// Reads the target points from a CSV file (rows x,y, a header allowed); false, with the reason in the
    /// status line, when it cannot.
    bool LoadPoints(const QString& Path);
    /// True from "Find" until the search's job has ended.
    bool searching() const;
    /// The linkage "Use" would make of candidate Row, or null.
    std::unique_ptr<TLinkage> CandidateLinkage(int Row) const;

    /// Gets the last word on a path search's options once the controls have set them; tests make the
    /// search small here.
    std::function<void(TPathSynthesisOptions&)> AdjustOptions;

    void Find();
    void Cancel();
    /// "Load points...": asks for a file and reads it.
    void LoadPointsAsked();
    void Use();
    /// Removes the point under the pointer on the view, else the selected one; false when there is none.
    bool RemovePointUnderPointerOrSelected();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TSearchStatus;
    struct TCandidate;
    struct TOutcome;

    QWidget* makePathTab();
    QWidget* makeFunctionTab();
    QWidget* makeMotionTab();
    void findPath();
    void findFunction();
    void findMotion();
    void searchFinished(const std::shared_ptr<TOutcome>& Outcome);
    void showProgress();
    /// What a press on the view does for the tab shown.
    void tabChanged();
    void fillPosesTable();
    void poseEdited(int Row, int Column);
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
    TAskFileName AskOpenName_;
    // The window and its view as they were made: the window hides the dialog as it is taken down, when only
    // its QWidget part is left.
    QWidget* const Window_;
    QPointer<TLinkageView> View_;
    TSynthesisOverlay Overlay_;
    TBackgroundJob* Job_;
    std::shared_ptr<TSearchStatus> SearchStatus_;  ///< the running search's counts, read for its progress
    bool Cancelled_ = false;                       ///< the last search was cancelled
    bool Filling_ = false;                         ///< the tables are being filled by the program, not edited
    bool Placed_ = false;
    std::vector<std::shared_ptr<TCandidate>> Candidates_;
    /// The pairs as read from their table, degrees.
    std::vector<std::pair<extended, extended>> Pairs_;
    std::vector<std::optional<extended>> Turns_;
};

/// The view menu's "Synthesis..." item, which shows the dialog of Document shown by View.
void AddSynthesisItem(TActionTable& Actions, TDocument& Document, TLinkageView& View, TAskFileName AskOpenName = {});
