/*
 * Shows a rod's name, colour and width, and the step when the rod is the crank, as editable text,
 * and offers the values to the Apply callback on OK. properties() turns the fields into values
 * without judging them, and accept() closes the dialog only if Apply answers with an empty text.
 * Otherwise that text is shown and the dialog stays open for another try. StepEdit is null for a
 * rod that is not the crank, so code using it must test it first.
 */
#include "app/RodPropertiesDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <climits>
#include <string>

namespace {
/// A whole number as typed (blanks around it allowed); nothing for anything else.
bool readWhole(const QString& Text, int32_t& Value) {
    // from_chars skips no leading blanks, hence the trimming, and stops at the first character it
    // can't use, hence the test against end. "12px" fails that test but still leaves 12 in Value,
    // so callers must set their own value on false.
    const std::string s = Text.trimmed().toStdString();
    const char* const end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, Value);
    return !s.empty() && ec == std::errc() && ptr == end;
}
}  // namespace

TRodPropertiesDialog::TRodPropertiesDialog(QWidget* Parent, const TRod& Rod, bool Crank) : QDialog(Parent) {
    setObjectName("RodPropertiesDialog");
    setWindowTitle("Rod properties");
    auto* Form = new QFormLayout;
    NameEdit = new QLineEdit(QString::fromStdString(Rod.Name));
    NameEdit->setObjectName("RodName");
    Form->addRow("Name:", NameEdit);

    ColorEdit = new QLineEdit(QString::fromStdString(ColorText(Rod.Color)));
    ColorEdit->setObjectName("RodColor");
    ColorButton = new QPushButton;
    ColorButton->setObjectName("RodColorButton");
    ColorButton->setToolTip("Choose the colour");
    ColorButton->setFixedWidth(40);
    auto* ColorRow = new QHBoxLayout;
    ColorRow->addWidget(ColorEdit);
    ColorRow->addWidget(ColorButton);
    Form->addRow("Colour:", ColorRow);

    WidthEdit = new QLineEdit(QString::number(Rod.Width));
    WidthEdit->setObjectName("RodWidth");
    Form->addRow("Width (pixels):", WidthEdit);

    StepEdit = nullptr;
    if (Crank) {
        // Rod.Force is followed without a test: a caller passing Crank as true must give a rod
        // that has one.
        StepEdit = new QLineEdit(QString::number(Rod.Force->StepDegrees));
        StepEdit->setObjectName("RodStep");
        Form->addRow("Step (degrees per turn):", StepEdit);
    }

    Refusal = new QLabel;
    Refusal->setObjectName("RodRefusal");
    Refusal->setStyleSheet("color: #b00000");
    Refusal->setWordWrap(true);
    Refusal->hide();

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    OkButton = Buttons->button(QDialogButtonBox::Ok);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TRodPropertiesDialog::accept);
    LastEdit_ = NameEdit;
    // textChanged also fires for setText(), so picking a colour in the chooser makes the colour
    // field the last one edited.
    for (QLineEdit* Edit : {NameEdit, ColorEdit, WidthEdit, StepEdit})
        if (Edit) connect(Edit, &QLineEdit::textChanged, this, [this, Edit] { LastEdit_ = Edit; });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Form);
    Layout->addWidget(Refusal);
    Layout->addWidget(Buttons);

    connect(ColorEdit, &QLineEdit::textChanged, this, [this] { showColor(); });
    connect(ColorButton, &QPushButton::clicked, this, [this] {
        TColor Now = 0;
        const QColor Start = ReadColor(ColorEdit->text().trimmed().toStdString(), Now)
                                 ? QColor(QString::fromStdString(ColorText(Now)))
                                 : QColor(Qt::black);
        const QColor Chosen = QColorDialog::getColor(Start, this, "Rod colour");
        // Cancelling the chooser gives an invalid colour, and the field keeps its text.
        if (Chosen.isValid()) ColorEdit->setText(Chosen.name().toUpper());
    });
    // Text given to the constructor of ColorEdit raised no signal, so the button's first colour is
    // set here.
    showColor();
}

void TRodPropertiesDialog::showColor() {
    TColor C = 0;
    if (ReadColor(ColorEdit->text().trimmed().toStdString(), C))
        ColorButton->setStyleSheet("background-color: " + QString::fromStdString(ColorText(C)));
    else
        ColorButton->setStyleSheet({});
}

TRodProperties TRodPropertiesDialog::properties() const {
    TRodProperties P;
    P.Name = NameEdit->text().toStdString();
    // Values of no kind go over as ones out of every range, so that the editor's reason is the one shown.
    if (!ReadColor(ColorEdit->text().trimmed().toStdString(), P.Color)) P.Color = 0xFFFFFFFFu;
    if (!readWhole(WidthEdit->text(), P.Width)) P.Width = INT32_MIN;
    // Without a step field, StepDegrees keeps the value TRodProperties starts with.
    if (StepEdit && !readWhole(StepEdit->text(), P.StepDegrees)) P.StepDegrees = INT32_MAX;
    return P;
}

void TRodPropertiesDialog::accept() {
    // With no Apply set the reason is empty and OK simply closes the dialog.
    const QString Why = Apply ? Apply(properties()) : QString();
    if (!Why.isEmpty()) {
        Refusal->setText(Why);
        Refusal->show();
        // Back to the field being typed in, its text selected for typing over.
        if (LastEdit_) {
            LastEdit_->setFocus(Qt::OtherFocusReason);
            LastEdit_->selectAll();
        }
        return;
    }
    QDialog::accept();
}
