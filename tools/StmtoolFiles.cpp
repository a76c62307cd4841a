/*
 * Puts the core's linkage and output file calls behind functions that take the path as the command
 * line gave it and turn a failure into an exception naming that path. Loading has two strengths:
 * LoadLinkageFile accepts whatever the reader does, and LoadLinkageToCompute also passes the
 * result through unusableNumber, which returns the text of the first fault or nothing. The writing
 * functions only translate paths and exceptions, except WriteFilesTogether, whose separate passes
 * over its files must stay in their order.
 */
#include "tools/StmtoolFiles.h"

#include <cmath>
#include <optional>
#include <utility>

#include "linkage/files/Stream.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/model/Names.h"
#include "qtshared/LocalFileName.h"
#include "tools/JsonReader.h"

StmtoolFileError::StmtoolFileError(const QString& Path, const std::string& Message)
    : std::runtime_error(Path.toStdString() + ": " + Message) {}

std::unique_ptr<TLinkage> LoadLinkageFile(const QString& Path) {
    auto linkage = std::make_unique<TLinkage>();
    bool loaded = false;
    try {
        loaded = linkage->LoadFromFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
    // False is an outcome apart from an exception. Its message already holds the path, so it is
    // thrown outside the try: inside, the handler would catch it and lead it with the path a
    // second time.
    if (!loaded) throw std::runtime_error(NotLinkageFileMessage(Path.toStdString()));
    return linkage;
}

namespace {
/// What makes Linkage unfit to compute on, or nothing.
std::optional<std::string> unusableNumber(const TLinkage& Linkage) {
    // A NaN compares false with everything, so this form refuses NaN and infinities along with
    // large values; asking whether fabs(V) exceeds the limit would let NaN pass. The limit itself,
    // 1e300, is accepted.
    const auto within = [](extended V) { return std::fabs(V) <= kMaxLinkageNumber; };
    // The number is copied into a std::string while text, the buffer it is formatted in, is still
    // alive.
    const auto fault = [](const std::string& Owner, const char* Member, extended V, const char* Range) {
        char text[64];
        return Owner + ": " + Member + " must be " + Range + ", not " + std::string(FormatExact(V, text));
    };
    constexpr const char* kRange = "a number from -1e300 to 1e300";
    for (int i = 0; i < Linkage.Connections.Count(); ++i) {
        const TConnection& j = *Linkage.Connections.Objects(i);
        const std::string owner = "joint \"" + QuotedPart(Latin1ToUtf8(j.Name)) + "\"";
        if (!within(j.Position.X)) return fault(owner, "x", j.Position.X, kRange);
        if (!within(j.Position.Y)) return fault(owner, "y", j.Position.Y, kRange);
    }
    for (const auto& r : Linkage.Rods) {
        const std::string owner = "rod \"" + QuotedPart(Latin1ToUtf8(r->Name)) + "\"";
        const std::pair<const char*, extended> members[] = {
            {"p1.x", r->P1.X}, {"p1.y", r->P1.Y}, {"p2.x", r->P2.X}, {"p2.y", r->P2.Y}, {"length", r->Length}};
        for (const auto& [member, v] : members)
            if (!within(v)) return fault(owner, member, v, kRange);
        if (!std::isfinite(r->Angle)) return fault(owner, "angle", r->Angle, "a finite number of radians");
        const TRodMechanics& m = r->Mechanics;
        if (!within(m.Mass)) return fault(owner, "mass", m.Mass, "a number of kg up to 1e300");
        // Inertia and centre count only when their Has flag is set, so a value behind a cleared
        // flag does not refuse the file. The mass has no flag and is checked for each rod.
        if (m.HasInertia && !within(m.Inertia))
            return fault(owner, "inertia", m.Inertia, "a number of kg m^2 up to 1e300");
        if (m.HasCentre && !within(m.Centre.X)) return fault(owner, "centre.x", m.Centre.X, kRange);
        if (m.HasCentre && !within(m.Centre.Y)) return fault(owner, "centre.y", m.Centre.Y, kRange);
    }
    // The speed and gravity the command line takes (a million revolutions a minute, a million m/s^2), and
    // loads as large as the positions.
    const TMechanics& m = Linkage.Mechanics;
    constexpr const char* kMillion = "a number from -10^6 to 10^6";
    const auto inMillion = [](extended V) { return std::fabs(V) <= 1e6L; };
    if (!within(m.ModelUnit)) return fault("mechanics", "modelUnit", m.ModelUnit, "a number up to 1e300");
    if (!inMillion(m.Rpm)) return fault("mechanics", "rpm", m.Rpm, kMillion);
    if (!inMillion(m.Gravity.X)) return fault("mechanics", "gravity x", m.Gravity.X, kMillion);
    if (!inMillion(m.Gravity.Y)) return fault("mechanics", "gravity y", m.Gravity.Y, kMillion);
    for (size_t i = 0; i < m.Loads.size(); ++i) {
        const TLoad& load = m.Loads[i];
        const std::string owner = "mechanics.loads[" + std::to_string(i) + "]";
        // Only the member that Kind selects is checked; the other may hold anything. Owners count
        // from 0, so the second load is named mechanics.loads[1].
        if (load.Kind == TLoadKind::Torque && !within(load.Torque)) return fault(owner, "torque", load.Torque, kRange);
        if (load.Kind == TLoadKind::Force && !within(load.Force.X))
            return fault(owner, "force x", load.Force.X, kRange);
        if (load.Kind == TLoadKind::Force && !within(load.Force.Y))
            return fault(owner, "force y", load.Force.Y, kRange);
    }
    return std::nullopt;
}
}  // namespace

std::unique_ptr<TLinkage> LoadLinkageToCompute(const QString& Path) {
    std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Path);
    // One fault is reported even if there are several: joints are looked at first, then rods, then
    // the mechanics and its loads.
    if (const std::optional<std::string> fault = unusableNumber(*linkage)) throw StmtoolFileError(Path, *fault);
    return linkage;
}

void SaveLinkageFile(const TLinkage& Linkage, const QString& Path) {
    try {
        Linkage.SaveToFile(LocalFileName(Path));
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

void WriteFileReplacing(const QString& Path, const char* Bytes, size_t Size) {
    try {
        // The converted name selects the core's overload; passing Path itself would call this same
        // function again without end.
        WriteFileReplacing(LocalFileName(Path), Bytes, Size);
    } catch (const std::exception& e) {
        throw StmtoolFileError(Path, e.what());
    }
}

void WriteFilesTogether(const std::vector<QString>& Paths, const std::vector<std::vector<unsigned char>>& Bytes) {
    // Keeps each file's replacement alive from the first pass to the last. Bytes must have an
    // entry for each path, since the second pass indexes it by the path's number.
    std::vector<std::unique_ptr<TReplacingFile>> files;
    const auto named = [&](size_t I, const auto& Step) {
        try {
            Step();
        } catch (const std::exception& e) {
            throw StmtoolFileError(Paths[I], e.what());
        }
    };
    // Three loops rather than one: with two paths, a failed write to the second is met before the
    // first is committed.
    for (size_t i = 0; i < Paths.size(); ++i)
        named(i, [&] { files.push_back(std::make_unique<TReplacingFile>(LocalFileName(Paths[i]))); });
    for (size_t i = 0; i < Paths.size(); ++i) named(i, [&] { files[i]->Write(Bytes[i].data(), Bytes[i].size()); });
    for (size_t i = 0; i < Paths.size(); ++i) named(i, [&] { files[i]->Commit(); });
}
