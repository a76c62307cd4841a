// "Rod properties...": a rod's name, colour and width, and for a crank its step in degrees per turn of the
// loop. OK hands the values to the window's editor as one edit; a value the editor refuses is said in the
// dialog, which stays open with the values as typed.
#pragma once

#include <QDialog>
#include <functional>

#include "app/LinkageCells.h"
#include "linkage/editing/LinkageEditor.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TRodPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    /// The dialog for Rod, its fields showing its values; Crank shows the step's field.
    TRodPropertiesDialog(QWidget* Parent, const TRod& Rod, bool Crank);

    /// Asked by OK with the values typed: the refusal, or empty when the edit was made (the dialog then
    /// closes). A field that holds no value of its kind is handed over as one the editor refuses.
    std::function<QString(const TRodProperties&)> Apply;

    /// The values typed, as OK hands them over.
    TRodProperties properties() const;

    QLineEdit* NameEdit;
    QLineEdit* ColorEdit;
    QPushButton* ColorButton;
    QLineEdit* WidthEdit;
    QLineEdit* StepEdit;  ///< null for a rod that is not a crank
    QLabel* Refusal;      ///< the last refusal, hidden when there is none
    QPushButton* OkButton;

    /// OK: the values go to Apply; the dialog closes unless they are refused.
    void accept() override;

private:
    /// Shows the colour typed on the colour button.
    void showColor();
    /// The field whose text changed last, which a refusal gives the focus back to (a click on OK took it).
    QLineEdit* LastEdit_ = nullptr;
};
