#include "app/MotionMenu.h"

#include "app/Guarded.h"
#include "app/U_Morvane3.h"
#include "app/ViewMenu.h"
#include "motion/GeneralMotion.h"

namespace {
constexpr TBindPolicy kBindPolicies[] = {TBindPolicy::Stretch, TBindPolicy::Halt, TBindPolicy::Reverse};
constexpr TMotionType kMotionTypes[] = {TMotionType::FourBarStages, TMotionType::General};

template <class T, size_t N>
int indexOf(const T (&Values)[N], T Value) {
    for (size_t i = 0; i < N; ++i)
        if (Values[i] == Value) return static_cast<int>(i);
    return -1;
}
}  // namespace

void AddStepItems(TViewMenu& Menu, TForm1& Form) {
    const auto Stopped = [&Form] { return Form.Tag == 0; };
    Menu.Add({"Step forward", "StepForward", [&Form] { Form.StepByHand(+1); }, Stopped});
    Menu.Add({"Step back", "StepBack", [&Form] { Form.StepByHand(-1); }, Stopped});
}

void AddMotionSettings(TViewMenu& Menu, TForm1& Form) {
    // Both show the setting of the linkage shown now: a load or a rebuild brings its own.
    Menu.AddChoices(
        "When rods bind", "BindMenu", {{"Stretch", "BindStretch"}, {"Halt", "BindHalt"}, {"Reverse", "BindReverse"}},
        [&Form] { return indexOf(kBindPolicies, Form.Linkage ? Form.Linkage->BindPolicy : TBindPolicy::Stretch); },
        [&Form](int Choice) {
            if (Form.Linkage) Form.Linkage->BindPolicy = kBindPolicies[Choice];
        });
    Menu.AddChoices(
        "Motion", "MotionMenu",
        {{"Four-bar stages", "FourBarStagesAction"}, {"General linkage", "GeneralLinkageAction"}},
        [&Form] { return indexOf(kMotionTypes, Form.Linkage ? Form.Linkage->MotionType : TMotionType::FourBarStages); },
        [&Form](int Choice) {
            const TMotionType Type = kMotionTypes[Choice];
            guarded(&Form, [&] {
                TLinkage* const Linkage = Form.Linkage.get();
                if (!Linkage) return;
                Linkage->MotionType = Type;
                // The general motion starts from the linkage's shape as it stands now.
                if (Type == TMotionType::General)
                    AssembleGeneral(*Linkage);
                else
                    Linkage->GeneralAssembly.reset();
                Linkage->Invalidate();
            });
        });
}
