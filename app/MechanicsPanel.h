// The linkage panel's mechanics: the length unit and how many of it a model unit is, gravity, the first
// crank's speed, and the loads as a table (a force on a joint, a torque on a rod). Every change is one
// undo step through the linkage editor (TLinkageEditor::SetMechanics); a value refused leaves the linkage
// as it was and its reason goes to the panel's line for refusals. Its heading opens and closes it: closed at
// first, it opens by itself for a linkage (the first shown, or one loaded or made anew) that has mechanics.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "linkage/model/Mechanics.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TDocument;
class TLinkage;

/// What the windows that work on the linkage (the report, the plots) saw of its mechanics, to tell when an
/// edit changed them: those edits keep the linkage's shape. Edits is the history's place.
class TMechanicsSeen {
public:
    /// Takes Linkage's mechanics as seen now.
    void Take(const TLinkage& Linkage, int Edits);
    /// True when an edit since Take changed them (only looked at when the history moved).
    bool Changed(const TLinkage& Linkage, int Edits);

private:
    TMechanics Mechanics_;
    std::vector<TRodMechanics> Rods_;
    int Edits_ = -1;
};

class TMechanicsPart final : public QWidget {
public:
    /// Shows Refused's text for a refusal, and an empty text after an edit that was done.
    TMechanicsPart(TDocument& Document, std::function<void(const QString&)> Refused, QWidget* Parent);

    /// The heading, checked while the part is open.
    QToolButton* Toggle;
    /// All but the heading, shown while the part is open.
    QWidget* Body;
    QComboBox* UnitBox;
    QLineEdit* ModelUnitEdit;
    QLineEdit* GravityEdit;
    QLineEdit* RpmEdit;
    /// Kind ("force" or "torque"), the joint's or rod's name, x and y of a force (N) or a torque (N m).
    QTableWidget* LoadsView;
    QPushButton* AddForceButton;
    QPushButton* AddTorqueButton;
    QPushButton* RemoveLoadButton;

    bool open() const { return !Body->isHidden(); }
    void SetOpen(bool Open);
    /// Shows the linkage's values, exactly; a field being typed into keeps its text.
    void Refresh(const TLinkage* Linkage);
    /// A force of 0 on the first joint selected, a torque of 0 on the first rod selected.
    void AddForce();
    void AddTorque();
    /// Removes the loads selected in the table, in one undo step.
    void RemoveLoads();

private:
    /// Makes Mechanics the linkage's, one undo step named Text; shows the refusal, if any.
    void set(const TMechanics& Mechanics, const char* Text);
    const TLinkage* linkage() const;
    void typedModelUnit();
    void typedGravity();
    void typedRpm();
    void typedLoad(int Row, int Column);

    TDocument& Document_;
    std::function<void(const QString&)> Refused_;
    bool Filling_ = false;
    /// True until the linkage shown next says whether the part opens.
    bool Follow_ = true;
};
