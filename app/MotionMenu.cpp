// The view menu's "Motion" submenu: which motion moves the shown linkage, the four-bar stages or the
// general placement of any linkage.
#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "app/Guarded.h"
#include "app/U_Morvane3.h"

void TForm1::SetupMotionMenu() {
    QMenu* Motion = ViewMenu->addMenu("Motion");
    Motion->setObjectName("MotionMenu");
    auto* Group = new QActionGroup(Motion);
    Group->setExclusive(true);
    QAction* Stages = Motion->addAction("Four-bar stages");
    QAction* General = Motion->addAction("General linkage");
    Stages->setObjectName("FourBarStagesAction");
    General->setObjectName("GeneralLinkageAction");
    for (QAction* Item : {Stages, General}) {
        Item->setCheckable(true);
        Group->addAction(Item);
    }
    // The checks show the linkage shown when the menu opens: a load or a new default linkage changes it.
    const auto Refresh = [this, Stages, General] {
        const bool IsGeneral = Linkage && Linkage->MotionType == TMotionType::General;
        General->setChecked(IsGeneral);
        Stages->setChecked(!IsGeneral);
    };
    connect(ViewMenu, &QMenu::aboutToShow, this, Refresh);
    connect(Motion, &QMenu::aboutToShow, this, Refresh);
    const auto Choose = [this](TMotionType Type) {
        guarded(this, [&] {
            if (!Linkage) return;
            // The general motion starts from the linkage's shape as it stands now.
            Linkage->SetMotionType(Type);
            Linkage->Invalidate();
        });
    };
    connect(Stages, &QAction::triggered, this, [Choose] { Choose(TMotionType::FourBarStages); });
    connect(General, &QAction::triggered, this, [Choose] { Choose(TMotionType::General); });
}
