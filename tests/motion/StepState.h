// What a motion step may change in a linkage, as bytes, so that "exactly as it was" can be checked.
#pragma once

#include <cfloat>
#include <string>

#include "linkage/model/Linkage.h"

/// Every value a step can change, as bytes: rods' ends, angles and lengths; joints' positions and traces.
inline std::string StateOf(const TLinkage& L) {
    std::string s;
    // The x87 format's padding bytes carry no value.
    const size_t realBytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(extended);
    auto real = [&](extended v) { s.append(reinterpret_cast<const char*>(&v), realBytes); };
    auto point = [&](TFloatPoint p) { real(p.X), real(p.Y); };
    auto pixel = [&](TPoint p) { s += std::to_string(p.X) + "," + std::to_string(p.Y) + ";"; };
    for (const auto& r : L.Rods) point(r->P1), point(r->P2), real(r->Angle), real(r->Length);
    for (int i = 0; i < L.Connections.Count(); ++i) {
        const TConnection& c = *L.Connections.Objects(i);
        point(c.Position);
        pixel(c.LastPixel), pixel(c.PrevPixel);
        s += c.TraceClosed ? "closed" : "open";
        for (const TPoint& p : c.Trace) pixel(p);
        s += "|";
    }
    return s;
}
