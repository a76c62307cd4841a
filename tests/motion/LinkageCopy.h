// A field-for-field copy of a linkage (joints, rods, drives, motion setting), for tests that run the motion
// on a copy and compare.
#pragma once

#include <memory>

#include "linkage/model/Linkage.h"

inline std::unique_ptr<TLinkage> CopyOf(const TLinkage& L) {
    auto copy = std::make_unique<TLinkage>();
    for (int i = 0; i < L.Connections.Count(); ++i) {
        const TConnection& c = *L.Connections.Objects(i);
        TConnection& joint = *copy->Connections.Objects(copy->AddConnection(c.Name, c.Position, c.Kind, c.Color));
        joint.AssignParts(c, PartsOf(TJointPart::Place) | PartsOf(TJointPart::Props));
    }
    for (const auto& r : L.Rods) copy->AddRod(r->Name, r->P1, r->P2, r->Connections, r->Color).SetValue(r->Value());
    copy->MotionType = L.MotionType;
    copy->BindPolicy = L.BindPolicy;
    copy->ShapeChanged();
    return copy;
}
