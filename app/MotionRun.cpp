#include "app/MotionRun.h"

#include <QWidget>

#include "app/Guarded.h"

namespace {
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

TStepResult TMotionRun::Step(TLinkage& Linkage, int Direction) {
    TStepOptions Options;
    Options.Direction = Direction;
    Options.ShowMessage = [this](const std::string& Text) { Held_.push_back(Text); };
    return StepLinkage(Linkage, Options);
}

void TMotionRun::Report(const TStepResult& Result) {
    std::vector<std::string> Messages = std::move(Held_);
    Held_.clear();
    const QString Refusal = refusalText(Result);
    if (Kind_ == TKind::Loop) {
        if (Result.Outcome == TStepResult::TOutcome::Reversed && Hooks_.Mirror) Hooks_.Mirror();
        // The run is over before its message shows.
        if (!Refusal.isEmpty() && Hooks_.Stop) Hooks_.Stop();
    }
    for (const std::string& Text : Messages)
        if (Shown_.insert(Text).second) ShowMessage(&Window_, QString::fromLocal8Bit(Text.c_str()));
    if (!Refusal.isEmpty()) ShowMessage(&Window_, Refusal);
}
