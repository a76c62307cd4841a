#include "app/MotionMenu.h"

#include <QWidget>

#include "app/ActionTable.h"
#include "app/Document.h"
#include "app/Guarded.h"
#include "linkage/editing/LinkageEditor.h"
#include "motion/Motion.h"

namespace {
void showRefusal(TDocument& Document, const QString& Refusal) {
    if (!Refusal.isEmpty()) Document.ShowStatus(Refusal);
}
}  // namespace

void AddStepItems(TActionTable& Actions, std::function<bool()> Stopped, std::function<void(int)> Step) {
    Actions.Add({.Id = "StepForward",
                 .Text = "Step forward",
                 .Run = [Step] { Step(+1); },
                 .Group = "steps",
                 .MenuBar = TMenuBarMenu::Linkage,
                 .Enabled = Stopped});
    Actions.Add({.Id = "StepBack",
                 .Text = "Step back",
                 .Run = [Step] { Step(-1); },
                 .Group = "steps",
                 .MenuBar = TMenuBarMenu::Linkage,
                 .Enabled = Stopped});
}

void AddMotionSettings(TActionTable& Actions, TDocument& Document, QWidget& Window) {
    // Both show the setting of the linkage shown now: a load or a rebuild brings its own.
    Actions.AddChoices<TBindPolicy>(
        {.Id = "BindMenu", .Text = "When rods bind", .Group = "motion", .MenuBar = TMenuBarMenu::Linkage},
        {{{"Stretch", "BindStretch"}, TBindPolicy::Stretch},
         {{"Halt", "BindHalt"}, TBindPolicy::Halt},
         {{"Reverse", "BindReverse"}, TBindPolicy::Reverse}},
        [&Document] { return Document.linkage() ? Document.linkage()->BindPolicy : TBindPolicy::Stretch; },
        [&Document](TBindPolicy Policy) {
            // Through the editor: one undo step.
            if (Document.editor()) showRefusal(Document, Document.ApplyEdit(Document.editor()->SetBindPolicy(Policy)));
        });
    Actions.AddChoices<TMotionType>(
        {.Id = "MotionMenu", .Text = "Motion", .Group = "motion", .MenuBar = TMenuBarMenu::Linkage},
        {{{"Four-bar stages", "FourBarStagesAction"}, TMotionType::FourBarStages},
         {{"General linkage", "GeneralLinkageAction"}, TMotionType::General}},
        [&Document] { return Document.linkage() ? Document.linkage()->MotionType : TMotionType::FourBarStages; },
        [&Document, &Window, &Actions](TMotionType Type) {
            // The general motion starts from the linkage's shape as it stands now; through the editor the
            // change is one undo step, and the paths start afresh (the other motion makes others).
            // The four-bar stages move one arrangement of rods only: any other is refused, with the reason.
            if (!Document.editor()) return;
            if (Type == TMotionType::FourBarStages && Document.linkage()->MotionType != Type) {
                const std::string Why = FourBarStagesRefusal(*Document.linkage());
                if (!Why.empty()) {
                    showRefusal(Document, QString::fromStdString(Why));
                    // The choice's check goes back to the motion the linkage keeps.
                    Actions.Refresh("FourBarStagesAction");
                    Actions.Refresh("GeneralLinkageAction");
                    return;
                }
            }
            guarded(&Window,
                    [&] { showRefusal(Document, Document.ApplyEdit(Document.editor()->SetMotionType(Type))); });
        });
}
