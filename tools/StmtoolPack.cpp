// stmtool pack FILE.json -o OUT.stm: writes the linkage that a JSON text in the form "show" prints
// describes. Every real is read from its decimal text straight into an extended, so that the JSON of
// "show" packs into the same file again.
#include <locale.h>

#include <QFile>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "linkage/Stream.h"
#include "tools/JsonReader.h"
#include "tools/JsonWriter.h"
#include "tools/StmtoolCommon.h"

namespace {
using TKind = TJsonValue::TKind;

/// A fault in the JSON's content: where it is (a path such as rods[2].connections[1]) and what.
class EPackError : public std::runtime_error {
public:
    EPackError(const TJsonValue& Where, const std::string& Message)
        : std::runtime_error(Message), Offset(Where.Offset) {}
    size_t Offset;
};

const char* kindName(TKind Kind) {
    switch (Kind) {
        case TKind::Null:
            return "null";
        case TKind::Bool:
            return "true or false";
        case TKind::Number:
            return "a number";
        case TKind::String:
            return "a string";
        case TKind::Array:
            return "an array";
        case TKind::Object:
            return "an object";
    }
    return "?";
}

// The reader of one JSON object's members: each member is taken once; the ones nobody took are unknown.
class Members {
public:
    Members(const TJsonValue& Object, std::string Path, const char* What) : Object_(Object), Path_(std::move(Path)) {
        if (Object.Kind != TKind::Object)
            throw EPackError(Object, Path_ + ": expected " + What + " (an object), not " + kindName(Object.Kind));
        Taken_.assign(Object.Keys.size(), false);
    }
    /// The member Key, or nullptr when it is absent.
    const TJsonValue* Optional(std::string_view Key) {
        for (size_t i = 0; i < Object_.Keys.size(); ++i)
            if (Object_.Keys[i] == Key) {
                Taken_[i] = true;
                return &Object_.Items[i];
            }
        return nullptr;
    }
    const TJsonValue& Required(std::string_view Key) {
        if (const TJsonValue* v = Optional(Key)) return *v;
        throw EPackError(Object_, Path_ + ": the member \"" + std::string(Key) + "\" is missing");
    }
    /// Marks Key as known without reading it.
    void Ignore(std::string_view Key) { Optional(Key); }
    /// Refuses members that no one asked for: most likely misspelt names.
    void NoOthers() const {
        for (size_t i = 0; i < Object_.Keys.size(); ++i)
            if (!Taken_[i]) throw EPackError(Object_.Items[i], Member(Object_.Keys[i]) + ": unknown member");
    }
    std::string Member(std::string_view Key) const { return Path_ + "." + std::string(Key); }

private:
    const TJsonValue& Object_;
    std::string Path_;
    std::vector<bool> Taken_;
};

std::string indexed(const std::string& Path, size_t I) { return Path + "[" + std::to_string(I) + "]"; }

void expect(const TJsonValue& V, TKind Kind, const std::string& Path) {
    if (V.Kind != Kind) throw EPackError(V, Path + ": expected " + kindName(Kind) + ", not " + kindName(V.Kind));
}

const std::vector<TJsonValue>& arrayOf(const TJsonValue& V, const std::string& Path) {
    expect(V, TKind::Array, Path);
    return V.Items;
}

// The nearest extended to the decimal text, never through a double. std::from_chars reports denormal
// results as out of range; those come from strtold in the C locale.
extended realOf(const TJsonValue& V, const std::string& Path) {
    expect(V, TKind::Number, Path);
    const char* begin = V.Text.data();
    const char* end = begin + V.Text.size();
    extended value = 0;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    if (r.ec == std::errc() && r.ptr == end) return value;
    if (r.ec == std::errc::result_out_of_range) {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        char* stop = nullptr;
        value = strtold_l(begin, &stop, c);
        if (stop == end && std::isfinite(value)) return value;
    }
    throw EPackError(V, Path + ": " + V.Text + " is out of range for an extended real");
}

long long integerOf(const TJsonValue& V, const std::string& Path, long long Min, long long Max) {
    expect(V, TKind::Number, Path);
    if (V.Text.find_first_of(".eE") != std::string::npos)
        throw EPackError(V, Path + ": expected a whole number, not " + V.Text);
    long long value = 0;
    const std::from_chars_result r = std::from_chars(V.Text.data(), V.Text.data() + V.Text.size(), value);
    if (r.ec != std::errc() || value < Min || value > Max)
        throw EPackError(
            V, Path + ": " + V.Text + " is out of range (" + std::to_string(Min) + " to " + std::to_string(Max) + ")");
    return value;
}

// A string of Latin-1 characters: the file stores one byte for each.
std::string latin1Of(const TJsonValue& V, const std::string& Path) {
    expect(V, TKind::String, Path);
    std::string bytes;
    bytes.reserve(V.Text.size());
    for (size_t i = 0; i < V.Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(V.Text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < V.Text.size()) {
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(V.Text[++i]) & 0x3F));
        } else {
            throw EPackError(V, Path + ": \"" + V.Text + "\" has a character beyond Latin-1 (U+00FF)");
        }
    }
    return bytes;
}

TFloatPoint pointOf(const TJsonValue& V, const std::string& Path) {
    const std::vector<TJsonValue>& xy = arrayOf(V, Path);
    if (xy.size() != 2) throw EPackError(V, Path + ": expected [x, y], not " + std::to_string(xy.size()) + " numbers");
    return {realOf(xy[0], indexed(Path, 0)), realOf(xy[1], indexed(Path, 1))};
}

constexpr long long kInt32Min = std::numeric_limits<int32_t>::min();
constexpr long long kInt32Max = std::numeric_limits<int32_t>::max();

TConnection readJoint(const TJsonValue& V, const std::string& Path) {
    Members m(V, Path, "a joint");
    TConnection joint;
    joint.Name = latin1Of(m.Required("name"), m.Member("name"));
    joint.Position = {realOf(m.Required("x"), m.Member("x")), realOf(m.Required("y"), m.Member("y"))};
    joint.Kind = static_cast<uint8_t>(integerOf(m.Required("kind"), m.Member("kind"), 0, 255));
    if (const TJsonValue* color = m.Optional("color"))
        joint.Color = static_cast<TColor>(integerOf(*color, m.Member("color"), 0, 0xFFFFFFFFLL));
    m.Ignore("trace");
    m.Ignore("traceClosed");
    m.NoOthers();
    return joint;
}

// The joints enter the list as a file's do, sorted all at once (in any order they come, in n log n).
// A name the list already holds, in its comparison, is refused: the first such joint in the JSON is named.
void readJoints(const TJsonValue& Joints, TLinkage& Linkage) {
    const std::vector<TJsonValue>& items = arrayOf(Joints, "joints");
    if (items.size() > static_cast<size_t>(kInt32Max)) throw EPackError(Joints, "joints: too many joints");
    TMemoryStream records;
    records.WriteInt32(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) readJoint(items[i], indexed("joints", i)).WriteToStream(records);
    TMemoryStream input(records.Bytes());
    Linkage.Connections.load(input);
    if (static_cast<size_t>(Linkage.Connections.Count()) == items.size()) return;
    std::vector<bool> seen(static_cast<size_t>(Linkage.Connections.Count()));
    for (size_t i = 0; i < items.size(); ++i) {
        const TJsonValue& name = *items[i].Find("name");
        int at = 0;
        Linkage.Connections.Find(latin1Of(name, ""), at);
        if (seen[static_cast<size_t>(at)])
            throw EPackError(name, indexed("joints", i) + ".name: \"" + name.Text +
                                       "\" names another joint already (letter case does not count)");
        seen[static_cast<size_t>(at)] = true;
    }
}

// P1 and P2 may be left out: they are then the positions of the rod's first and last joints.
TFloatPoint endOf(Members& M, const char* Key, const TRod& Rod, const TLinkage& Linkage, const TJsonValue& Object) {
    if (const TJsonValue* p = M.Optional(Key)) return pointOf(*p, M.Member(Key));
    const TConnection* joint = nullptr;
    if (!Rod.Connections.empty())
        joint = Linkage.FindConnection(std::string(Key) == "p1" ? Rod.Connections.front().view()
                                                                : Rod.Connections.back().view());
    if (!joint) throw EPackError(Object, M.Member(Key) + " is missing, and the rod names no joint to take it from");
    return joint->Position;
}

std::unique_ptr<TRod> readRod(const TJsonValue& V, const std::string& Path, const TLinkage& Linkage) {
    Members m(V, Path, "a rod");
    auto rod = std::make_unique<TRod>();
    rod->Name = latin1Of(m.Required("name"), m.Member("name"));
    const std::string names = m.Member("connections");
    const std::vector<TJsonValue>& connections = arrayOf(m.Required("connections"), names);
    for (size_t i = 0; i < connections.size(); ++i) {
        const std::string name = latin1Of(connections[i], indexed(names, i));
        if (name.size() > 3)
            throw EPackError(connections[i],
                             indexed(names, i) + ": \"" + connections[i].Text + "\" is longer than 3 characters");
        rod->Connections.emplace_back(name);
    }
    rod->P1 = endOf(m, "p1", *rod, Linkage, V);
    rod->P2 = endOf(m, "p2", *rod, Linkage, V);
    const TJsonValue* angle = m.Optional("angle");
    rod->Angle = angle ? realOf(*angle, m.Member("angle")) : SegmentAngle(rod->P1, rod->P2);
    const TJsonValue* length = m.Optional("length");
    rod->Length = length ? realOf(*length, m.Member("length")) : PointDistance(rod->P1, rod->P2);
    if (const TJsonValue* color = m.Optional("color"))
        rod->Color = static_cast<TColor>(integerOf(*color, m.Member("color"), 0, 0xFFFFFFFFLL));
    rod->Force->Kind = DriveKind::None;  // no drive, unless the rod says otherwise
    if (const TJsonValue* drive = m.Optional("drive")) {
        Members d(*drive, m.Member("drive"), "a drive");
        rod->Force->Kind = static_cast<uint8_t>(integerOf(d.Required("kind"), d.Member("kind"), 0, 255));
        if (const TJsonValue* step = d.Optional("step"))
            rod->Force->StepDegrees = static_cast<int32_t>(integerOf(*step, d.Member("step"), kInt32Min, kInt32Max));
        if (const TJsonValue* magnitude = d.Optional("magnitude"))
            rod->Force->Magnitude = realOf(*magnitude, d.Member("magnitude"));
        d.NoOthers();
    }
    rod->Width = 8;
    if (const TJsonValue* width = m.Optional("width"))
        rod->Width = static_cast<int32_t>(integerOf(*width, m.Member("width"), kInt32Min, kInt32Max));
    m.NoOthers();
    return rod;
}

void readMotion(const TJsonValue& V, TLinkage& Linkage) {
    Members m(V, "motion", "the motion setting");
    if (const TJsonValue* type = m.Optional("type")) {
        expect(*type, TKind::String, "motion.type");
        if (type->Text == MotionTypeName(TMotionType::FourBarStages))
            Linkage.MotionType = TMotionType::FourBarStages;
        else if (type->Text == MotionTypeName(TMotionType::General))
            Linkage.MotionType = TMotionType::General;
        else
            throw EPackError(*type, "motion.type: expected \"fourbar\" or \"general\", not \"" + type->Text + "\"");
    }
    if (const TJsonValue* onBind = m.Optional("onBind")) {
        expect(*onBind, TKind::String, "motion.onBind");
        bool known = false;
        for (TBindPolicy p : {TBindPolicy::Stretch, TBindPolicy::Halt, TBindPolicy::Reverse})
            if (onBind->Text == BindPolicyName(p)) Linkage.BindPolicy = p, known = true;
        if (!known)
            throw EPackError(
                *onBind, "motion.onBind: expected \"stretch\", \"halt\" or \"reverse\", not \"" + onBind->Text + "\"");
    }
    m.NoOthers();
}

std::unique_ptr<TLinkage> linkageOf(const TJsonValue& Document) {
    if (Document.Kind != TKind::Object)
        throw EPackError(
            Document, std::string("expected an object with \"joints\" and \"rods\", not ") + kindName(Document.Kind));
    auto linkage = std::make_unique<TLinkage>();
    const TJsonValue* joints = Document.Find("joints");
    const TJsonValue* rods = Document.Find("rods");
    if (!joints || !rods)
        throw EPackError(Document, std::string("the member \"") + (joints ? "rods" : "joints") + "\" is missing");
    readJoints(*joints, *linkage);
    const std::vector<TJsonValue>& rodItems = arrayOf(*rods, "rods");
    if (rodItems.size() > static_cast<size_t>(kInt32Max)) throw EPackError(*rods, "rods: too many rods");
    for (size_t i = 0; i < rodItems.size(); ++i)
        linkage->Rods.push_back(readRod(rodItems[i], indexed("rods", i), *linkage));
    if (const TJsonValue* motion = Document.Find("motion")) readMotion(*motion, *linkage);
    // "messages" and whatever else a report holds say nothing about the linkage.
    return linkage;
}

std::string readAll(const QString& Path) try {
    TFileStream stream = TFileStream::OpenRead(LocalFileName(Path));  // the file tool's message when it can't
    const uint64_t size = stream.Remaining();
    if (size != TStream::kUnknown) {
        std::string text(static_cast<size_t>(size), '\0');
        stream.ReadBuffer(text.data(), text.size());
        return text;
    }
    QFile file(Path);  // a pipe: read to its end
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(TFileStream::FullPath(LocalFileName(Path)), file.errorString().toStdString());
    return file.readAll().toStdString();
} catch (const StmtoolFileError&) {
    throw;
} catch (const std::exception& e) {
    throw StmtoolFileError(Path, e.what());
}

void addPackOptions(QCommandLineParser& Parser) {
    Parser.addOption({{"o", "output"}, "The linkage definition file to write (required).", "OUT.stm"});
}

int runPack(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("pack takes one file name");
    if (!Parser.isSet("output")) throw StmtoolUsageError("pack needs -o OUT.stm");
    const std::string text = readAll(Arguments[0]);
    const auto place = [&](size_t Offset) {
        const TJsonPlace p = JsonPlace(text, Offset);
        return Arguments[0].toStdString() + ":" + std::to_string(p.Line) + ":" + std::to_string(p.Column) + ": ";
    };
    std::unique_ptr<TLinkage> linkage;
    try {
        linkage = linkageOf(ParseJson(text));
    } catch (const EJsonSyntaxError& e) {
        throw std::runtime_error(Arguments[0].toStdString() + ":" + std::to_string(e.Line) + ":" +
                                 std::to_string(e.Column) + ": " + e.what());
    } catch (const EPackError& e) {
        throw std::runtime_error(place(e.Offset) + e.what());
    }
    SaveLinkageFile(*linkage, Parser.value("output"));
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand PackCommand{
    "pack",
    "FILE.json -o OUT.stm",
    "Write the linkage FILE.json describes (the JSON form \"show\" prints) as a linkage definition file.",
    "Reals are read exactly, so that packing the output of \"show\" writes the same file again. \"trace\",\n"
    "\"traceClosed\", \"messages\" and other top-level members are ignored. May be left out: a joint's\n"
    "\"color\" (0); a rod's \"p1\" and \"p2\" (its first and last joints' positions), \"angle\" and \"length\"\n"
    "(from p1 and p2), \"color\" (0), \"drive\" (kind 2, no drive), \"width\" (8); a drive's \"step\" and\n"
    "\"magnitude\" (0); \"motion\" and its members (fourbar, stretch). An error names its line, column and\n"
    "member path; then nothing is written.",
    addPackOptions,
    runPack,
};
