#include "app/MotionMenu.h"

#include "app/Guarded.h"
#include "app/U_Morvane3.h"
#include "app/ViewMenu.h"
#include "linkage/editing/LinkageEditor.h"

namespace {
void showRefusal(TForm1& Form, const QString& Refusal) {
    if (!Refusal.isEmpty()) Form.ShowStatus(Refusal);
}
}  // namespace

void AddStepItems(TViewMenu& Menu, TForm1& Form) {
    const auto Stopped = [&Form] { return Form.Tag == 0; };
    Menu.Add({"Step forward", "StepForward", [&Form] { Form.StepByHand(+1); }, Stopped});
    Menu.Add({"Step back", "StepBack", [&Form] { Form.StepByHand(-1); }, Stopped});
}

void AddMotionSettings(TViewMenu& Menu, TForm1& Form) {
    // Both show the setting of the linkage shown now: a load or a rebuild brings its own.
    Menu.AddChoices<TBindPolicy>(
        "When rods bind", "BindMenu",
        {{"Stretch", "BindStretch", TBindPolicy::Stretch},
         {"Halt", "BindHalt", TBindPolicy::Halt},
         {"Reverse", "BindReverse", TBindPolicy::Reverse}},
        [&Form] { return Form.Linkage ? Form.Linkage->BindPolicy : TBindPolicy::Stretch; },
        [&Form](TBindPolicy Policy) {
            // Through the editor: one undo step.
            if (Form.Editor)
                showRefusal(Form, Form.ApplyEdit(Form.Editor->SetBindPolicy(Policy)));
            else if (Form.Linkage)
                Form.Linkage->BindPolicy = Policy;
        });
    Menu.AddChoices<TMotionType>(
        "Motion", "MotionMenu",
        {{"Four-bar stages", "FourBarStagesAction", TMotionType::FourBarStages},
         {"General linkage", "GeneralLinkageAction", TMotionType::General}},
        [&Form] { return Form.Linkage ? Form.Linkage->MotionType : TMotionType::FourBarStages; },
        [&Form](TMotionType Type) {
            guarded(&Form, [&] {
                TLinkage* const Linkage = Form.Linkage.get();
                if (!Linkage) return;
                // The general motion starts from the linkage's shape as it stands now; through the editor
                // the change is one undo step, and the paths start afresh (the other motion makes others).
                if (Form.Editor) return showRefusal(Form, Form.ApplyEdit(Form.Editor->SetMotionType(Type)));
                Linkage->SetMotionType(Type);
                Linkage->Invalidate();
            });
        });
}
