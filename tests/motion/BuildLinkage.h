// A general linkage written joint by joint and rod by rod, in view pixels, for tests of the general motion.
#pragma once

#include <memory>
#include <vector>

#include "linkage/model/Linkage.h"

struct TBuildLinkage {
    std::unique_ptr<TLinkage> L = std::make_unique<TLinkage>();
    TBuildLinkage() { L->MotionType = TMotionType::General; }
    /// Kind 0 fixed, 1 moving, 2 moving and traced.
    TBuildLinkage& Joint(const char* Name, extended X, extended Y, uint8_t Kind = 1) {
        L->AddConnection(Name, {X, Y}, Kind, 0);
        return *this;
    }
    /// Drive 1 a crank turning one degree a step (its Angle towards its last joint), 3 a guide.
    TBuildLinkage& Rod(const char* Name, std::vector<TShortName> Names, uint8_t Drive = 2) {
        const TFloatPoint p1 = L->FindConnection(Names.front().view())->Position;
        const TFloatPoint p2 = L->FindConnection(Names[Drive == 3 ? 1 : Names.size() - 1].view())->Position;
        TRod& rod = L->AddRod(Name, p1, p2, std::move(Names), 0, 8);
        rod.Force->Kind = Drive;
        if (Drive == 1) {
            rod.Force->StepDegrees = 1;
            rod.Angle = SegmentAngle(p1, p2);
        }
        return *this;
    }
};
