// The view menu's bind handling: what the motion does when rods bind ("Stretch", "Halt",
// "Reverse", kept by the linkage shown), steps by hand while stopped, and what the run loop does when
// a step halts, reverses or finds the linkage locked.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include "app/Guarded.h"
#include "app/U_Morvane3.h"
#include "motion/Motion.h"

namespace {
struct TBindChoice {
    const char* Caption;
    const char* Name;
    TBindPolicy Policy;
};
constexpr TBindChoice kBindChoices[] = {
    {"Stretch", "BindStretch", TBindPolicy::Stretch},
    {"Halt", "BindHalt", TBindPolicy::Halt},
    {"Reverse", "BindReverse", TBindPolicy::Reverse},
};

// The crank's angle in degrees within [0, 360), one decimal: 359.96 shows as 0.0, not 360.0.
QString crankAngleText(extended Angle) {
    QString Text = QString::number(static_cast<double>(CrankDegrees(Angle)), 'f', 1);
    if (Text == "360.0") Text = "0.0";
    return Text;
}

// Why a step was refused: the text of the message box for a halt or a lock, else nothing.
QString refusalText(const TStepResult& Result) {
    using TOutcome = TStepResult::TOutcome;
    if (Result.Outcome == TOutcome::Halted)
        return QString("The linkage binds at crank angle %1°: stopped.").arg(crankAngleText(Result.BindAngle));
    if (Result.Outcome == TOutcome::Locked) return "The linkage is locked: it binds in both directions.";
    return {};
}
}  // namespace

void TForm1::SetUpBindMenu() {
    ViewMenu->addSeparator();
    QAction* Forward = ViewMenu->addAction("Step forward");
    Forward->setObjectName("StepForward");
    QAction* Back = ViewMenu->addAction("Step back");
    Back->setObjectName("StepBack");
    connect(Forward, &QAction::triggered, this, [this] { StepByHand(+1); });
    connect(Back, &QAction::triggered, this, [this] { StepByHand(-1); });

    ViewMenu->addSeparator();
    QMenu* BindMenu = ViewMenu->addMenu("When rods bind");
    BindMenu->setObjectName("BindMenu");
    auto* Group = new QActionGroup(BindMenu);
    Group->setExclusive(true);
    for (const TBindChoice& Choice : kBindChoices) {
        QAction* Item = BindMenu->addAction(Choice.Caption);
        Item->setObjectName(Choice.Name);
        Item->setCheckable(true);
        Group->addAction(Item);
        const TBindPolicy Policy = Choice.Policy;
        connect(Item, &QAction::triggered, this, [this, Policy] {
            if (Linkage) Linkage->BindPolicy = Policy;
        });
    }
    // The menu shows the setting of the linkage shown now: a load or a rebuild brings its own.
    connect(ViewMenu, &QMenu::aboutToShow, this, [this, Group, Forward, Back] {
        const TBindPolicy Policy = Linkage ? Linkage->BindPolicy : TBindPolicy::Stretch;
        const QList<QAction*> Items = Group->actions();
        for (qsizetype i = 0; i < Items.size(); ++i) Items[i]->setChecked(kBindChoices[i].Policy == Policy);
        Forward->setEnabled(Tag == 0);
        Back->setEnabled(Tag == 0);
    });
}

void TForm1::StepByHand(int Direction) {
    guarded(this, [&] {
        if (Tag != 0) return;
        const std::shared_ptr<TLinkage> Current = Linkage;
        if (!Current) return;
        TStepOptions Options;
        Options.Direction = Direction;
        Options.ShowMessage = [this](const std::string& Text) {
            ShowMessage(this, QString::fromLocal8Bit(Text.c_str()));
        };
        const TStepResult Result = StepLinkage(*Current, Options);
        Current->Invalidate();
        // A refused step says why nothing moved; a reversed one moved the other way, which the
        // slider, set for the run, does not follow.
        const QString Refusal = refusalText(Result);
        if (!Refusal.isEmpty()) ShowMessage(this, Refusal);
    });
}

void TForm1::TakeStepResult(const TStepResult& Result) {
    if (Result.Outcome == TStepResult::TOutcome::Reversed) {
        // The mirror of 0, which runs forwards, is the slowest backwards position.
        const int Position = Speedbar->value();
        Speedbar->setValue(Position == 0 ? -1 : -Position);
        return;
    }
    const QString Refusal = refusalText(Result);
    if (Refusal.isEmpty()) return;
    Tag = 0;
    RunBtn->setText("Run");
    ShowMessage(this, Refusal);
}
