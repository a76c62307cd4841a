// What the general motion's tests measure in a linkage: where its joints are, and the distances its rods
// hold rigidly.
#pragma once

#include <vector>

#include "linkage/model/Linkage.h"

/// The joints' positions, in list order.
inline std::vector<TFloatPoint> JointPositions(const TLinkage& L) {
    std::vector<TFloatPoint> p;
    for (int i = 0; i < L.Connections.Count(); ++i) p.push_back(L.Connections.Objects(i)->Position);
    return p;
}

/// Two joints a rod holds rigidly, and the distance between them when the pair was taken.
struct TRigidPair {
    const TConnection* A;
    const TConnection* B;
    extended Distance;
};

/// Every pair of joints that a rod holds rigidly (a guide: its first two), with their distance now.
inline std::vector<TRigidPair> RigidPairs(const TLinkage& L) {
    std::vector<TRigidPair> pairs;
    for (const auto& r : L.Rods) {
        const size_t n = r->Force->Kind == DriveKind::Guide ? 2 : r->Connections.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const TConnection* a = L.FindConnection(r->Connections[i].view());
                const TConnection* b = L.FindConnection(r->Connections[j].view());
                pairs.push_back({a, b, PointDistance(a->Position, b->Position)});
            }
    }
    return pairs;
}
