// A linkage as text, every field of every joint and rod (traces and their recording state too) and the
// motion setting, so that two states compare field for field and a failed comparison shows what differs;
// and the bytes its file holds.
#pragma once

#include <sstream>
#include <string>

#include "linkage/model/Linkage.h"
#include "tests/linkage/FileTestSupport.h"

inline std::string LinkageSnapshot(const TLinkage& L) {
    std::ostringstream out;
    out.precision(21);
    for (int i = 0; i < L.Connections.Count(); ++i) {
        const TConnection& c = *L.Connections.Objects(i);
        out << L.Connections.Strings(i) << ": " << c.Name << ' ' << c.Position.X << ',' << c.Position.Y << " kind "
            << int(c.Kind) << " color " << c.Color << " last " << c.LastPixel.X << ',' << c.LastPixel.Y << " prev "
            << c.PrevPixel.X << ',' << c.PrevPixel.Y << " closed " << c.TraceClosed << " trace";
        for (const TPoint& p : c.Trace) out << ' ' << p.X << ',' << p.Y;
        out << '\n';
    }
    for (const auto& r : L.Rods) {
        out << r->Name << ": " << r->P1.X << ',' << r->P1.Y << ' ' << r->P2.X << ',' << r->P2.Y << " angle " << r->Angle
            << " length " << r->Length << " color " << r->Color << " width " << r->Width << " drive "
            << int(r->Force->Kind) << ' ' << r->Force->StepDegrees << ' ' << r->Force->Magnitude << " names";
        for (const TShortName& n : r->Connections) out << " '" << n.str() << "'";
        out << '\n';
    }
    out << "motion " << int(L.MotionType) << " bind " << int(L.BindPolicy) << '\n';
    return out.str();
}

/// The bytes of the file Linkage saves.
inline std::string SavedBytes(const TLinkage& Linkage) {
    FileScratch scratch;
    Linkage.SaveToFile(scratch.Path("saved.stm"));
    return FileText(scratch.Path("saved.stm"));
}
