/*
 * Builds a linkage from JSON text that is pulled from its source in pieces. TLinkageBuilder walks
 * the top-level members token by token and turns each joint and rod, read as a small tree, into
 * its model object; Members records which names were asked for, so that the others can be refused.
 * The text may give its members in any order, but they are applied as joints, rods, motion,
 * mechanics, because rods and loads look up names read before them; what comes too early is kept
 * as text or as a tree. A syntax error is thrown at once, while faults of content are stored by
 * kind and thrown only when the whole text has been read.
 */
#include "tools/LinkageFromJson.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace {
// The size of the buffer, and so the longest piece Next gives.
constexpr size_t kPiece = 1 << 16;
}  // namespace

TJsonFileSource::TJsonFileSource(const std::string& FileName) : Stream_(TFileStream::OpenRead(FileName)) {
    Buffer_.resize(kPiece);
}

std::string_view TJsonFileSource::Next() {
    // With a known size, a file of 100000 bytes comes as 65536, then 34464, then an empty piece,
    // which tells the reader that the text has ended. Each piece lies in Buffer_ and is
    // overwritten by the next call.
    const uint64_t left = Stream_.Remaining();
    if (left != TStream::kUnknown) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(left, Buffer_.size()));
        Stream_.ReadBuffer(Buffer_.data(), n);
        return {Buffer_.data(), n};
    }
    // A pipe tells neither its size nor, when a read comes short, whether it has ended: its bytes are
    // taken one at a time (from the stream's own buffer) until none is left.
    size_t n = 0;
    // The read that fails does not reach ++n, so n counts just the bytes that arrived. They are
    // returned as a last, short piece, and an end with none left gives the empty piece.
    try {
        for (; n < Buffer_.size(); ++n) Stream_.ReadBuffer(&Buffer_[n], 1);
    } catch (const EReadError&) {
    }
    return {Buffer_.data(), n};
}

namespace {
using TKind = TJsonValue::TKind;

// The words are chosen to fit after "expected" and "not" in a message.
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

// The kind of the value a token starts.
TKind kindOf(TJsonToken First) {
    switch (First) {
        case TJsonToken::BeginObject:
            return TKind::Object;
        case TJsonToken::BeginArray:
            return TKind::Array;
        case TJsonToken::String:
            return TKind::String;
        case TJsonToken::Number:
            return TKind::Number;
        case TJsonToken::True:
        case TJsonToken::False:
            return TKind::Bool;
        // Callers pass only tokens that start a value, so what is left here is Null.
        default:
            return TKind::Null;
    }
}

// Only makes the error; the caller throws it.
EJsonError fault(const TJsonValue& Where, const std::string& Message) { return EJsonError(Where.Place, Message); }

// The reader of one JSON object's members: each member is taken once; the ones nobody took are unknown.
class Members {
public:
    // Refusing anything but an object here lets the other methods rely on Keys and Items running
    // side by side. The object is held by reference and must outlive this reader.
    Members(const TJsonValue& Object, std::string Path, const char* What) : Object_(Object), Path_(std::move(Path)) {
        if (Object.Kind != TKind::Object)
            throw fault(Object, Path_ + ": expected " + What + " (an object), not " + kindName(Object.Kind));
        Taken_.assign(Object.Keys.size(), false);
    }
    /// The member Key, or nullptr when it is absent.
    const TJsonValue* Optional(std::string_view Key) {
        // The JSON reader refuses a name given twice in one object, so the first match is the only
        // one. Finding it also marks it as taken, which NoOthers relies on.
        for (size_t i = 0; i < Object_.Keys.size(); ++i)
            if (Object_.Keys[i] == Key) {
                Taken_[i] = true;
                return &Object_.Items[i];
            }
        return nullptr;
    }
    const TJsonValue& Required(std::string_view Key) {
        if (const TJsonValue* v = Optional(Key)) return *v;
        // An absent member has no place of its own, so the fault points at the start of the
        // object.
        throw fault(Object_, Path_ + ": the member \"" + std::string(Key) + "\" is missing");
    }
    /// Marks Key as known without reading it.
    void Ignore(std::string_view Key) { Optional(Key); }
    /// Refuses members that no one asked for: most likely misspelt names.
    void NoOthers() const {
        // Call this last, after every member has been asked for: a name not yet looked up counts
        // as unknown. The first such member in the text is the one reported.
        for (size_t i = 0; i < Object_.Keys.size(); ++i)
            if (!Taken_[i]) throw fault(Object_.Items[i], Member(QuotedPart(Object_.Keys[i])) + ": unknown member");
    }
    // Builds paths such as joints[2].name, so that a message shows where in the document the value
    // belongs.
    std::string Member(std::string_view Key) const { return Path_ + "." + std::string(Key); }

private:
    const TJsonValue& Object_;
    std::string Path_;
    std::vector<bool> Taken_;
};

// Indexes count from 0, as in joints[0] for the first joint.
std::string indexed(const std::string& Path, size_t I) { return Path + "[" + std::to_string(I) + "]"; }

void expect(const TJsonValue& V, TKind Kind, const std::string& Path) {
    if (V.Kind != Kind) throw fault(V, Path + ": expected " + kindName(Kind) + ", not " + kindName(V.Kind));
}

const std::vector<TJsonValue>& arrayOf(const TJsonValue& V, const std::string& Path) {
    expect(V, TKind::Array, Path);
    return V.Items;
}

extended realOf(const TJsonValue& V, const std::string& Path) {
    expect(V, TKind::Number, Path);
    // Converted straight from the digits in the text, so an extended keeps the precision that a
    // double would lose.
    extended value = 0;
    if (!JsonExtended(V.Text, value))
        throw fault(V, Path + ": " + QuotedPart(V.Text) + " is out of range for an extended real");
    return value;
}

// Min and Max are both allowed. Callers choose them to fit the field, so that their casts to a
// narrower type lose nothing.
long long integerOf(const TJsonValue& V, const std::string& Path, long long Min, long long Max) {
    expect(V, TKind::Number, Path);
    // The form decides, not the value: 1.0 and 1e3 are refused although both are whole.
    if (V.Text.find_first_of(".eE") != std::string::npos)
        throw fault(V, Path + ": expected a whole number, not " + QuotedPart(V.Text));
    long long value = 0;
    // A number too long for a long long sets r.ec and leaves value at 0, which could lie within
    // the limits; hence the error code is tested along with them.
    const std::from_chars_result r = std::from_chars(V.Text.data(), V.Text.data() + V.Text.size(), value);
    if (r.ec != std::errc() || value < Min || value > Max)
        throw fault(V, Path + ": " + QuotedPart(V.Text) + " is out of range (" + std::to_string(Min) + " to " +
                           std::to_string(Max) + ")");
    return value;
}

// A string of Latin-1 characters: the file stores one byte for each.
std::string latin1Of(const TJsonValue& V, const std::string& Path) {
    expect(V, TKind::String, Path);
    std::string bytes;
    bytes.reserve(V.Text.size());
    for (size_t i = 0; i < V.Text.size(); ++i) {
        // The text is UTF-8 checked by the reader, so a byte from 0x80 up met here starts a
        // character of two or more bytes.
        const auto c = static_cast<unsigned char>(V.Text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < V.Text.size()) {
            // Only the lead bytes 0xC2 and 0xC3 stand for U+0080 to U+00FF. For 0xC3 0xA9 the low
            // two bits, 3, move up to 0xC0 and join 0x29 to give 0xE9; ++i steps over the second
            // byte.
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(V.Text[++i]) & 0x3F));
        } else {
            throw fault(V, Path + ": \"" + QuotedPart(V.Text) + "\" has a character beyond Latin-1 (U+00FF)");
        }
    }
    return bytes;
}

TFloatPoint pointOf(const TJsonValue& V, const std::string& Path) {
    const std::vector<TJsonValue>& xy = arrayOf(V, Path);
    if (xy.size() != 2) throw fault(V, Path + ": expected [x, y], not " + std::to_string(xy.size()) + " numbers");
    // Values in braces are evaluated from left to right, so when both coordinates are faulty, x is
    // the one reported.
    return {realOf(xy[0], indexed(Path, 0)), realOf(xy[1], indexed(Path, 1))};
}

// The bounds of the 32-bit fields; the upper one also limits the number of joints and of rods.
constexpr long long kInt32Min = std::numeric_limits<int32_t>::min();
constexpr long long kInt32Max = std::numeric_limits<int32_t>::max();

// The order of the calls decides which of several faults in one joint is reported: name, x, y,
// kind, color, then unknown members. Without a color the joint keeps the one TConnection starts
// with.
TConnection readJoint(const TJsonValue& V, const std::string& Path) {
    Members m(V, Path, "a joint");
    TConnection joint;
    joint.Name = latin1Of(m.Required("name"), m.Member("name"));
    joint.Position = {realOf(m.Required("x"), m.Member("x")), realOf(m.Required("y"), m.Member("y"))};
    joint.Kind = static_cast<uint8_t>(integerOf(m.Required("kind"), m.Member("kind"), 0, 255));
    if (const TJsonValue* color = m.Optional("color"))
        joint.Color = static_cast<TColor>(integerOf(*color, m.Member("color"), 0, 0xFFFFFFFFLL));
    // The writer puts these two into its output, so they are accepted here, but their contents are
    // not read into the joint.
    m.Ignore("trace");
    m.Ignore("traceClosed");
    m.NoOthers();
    return joint;
}

// P1 and P2 may be left out: they are then the positions of the rod's first and last joints.
TFloatPoint endOf(Members& M, const char* Key, const TRod& Rod, const TLinkage& Linkage, const TJsonValue& Object) {
    // The rod's connections must be read before this, since they supply the fallback. A rod with
    // connections A, B and C and no p2 ends at the position of C.
    if (const TJsonValue* p = M.Optional(Key)) return pointOf(*p, M.Member(Key));
    const TConnection* joint = nullptr;
    if (!Rod.Connections.empty())
        joint = Linkage.FindConnection(std::string(Key) == "p1" ? Rod.Connections.front().view()
                                                                : Rod.Connections.back().view());
    // Reached both when the rod lists no joints and when the joint it names is not in the linkage.
    if (!joint) throw fault(Object, M.Member(Key) + " is missing, and the rod names no joint to take it from");
    return joint->Position;
}

// The order of the steps matters: the connections come first because an end may be taken from
// them, and both ends must be known before the angle, the length and the centre, which are worked
// out with them.
std::unique_ptr<TRod> readRod(const TJsonValue& V, const std::string& Path, const TLinkage& Linkage) {
    Members m(V, Path, "a rod");
    auto rod = std::make_unique<TRod>();
    rod->Name = latin1Of(m.Required("name"), m.Member("name"));
    const std::string names = m.Member("connections");
    const std::vector<TJsonValue>& connections = arrayOf(m.Required("connections"), names);
    for (size_t i = 0; i < connections.size(); ++i) {
        const std::string name = latin1Of(connections[i], indexed(names, i));
        // Counted after the conversion to Latin-1, so an accented letter counts as one character
        // although it takes two bytes in the text.
        if (name.size() > 3)
            throw fault(connections[i], indexed(names, i) + ": \"" + QuotedPart(connections[i].Text) +
                                            "\" is longer than 3 characters");
        rod->Connections.emplace_back(name);
    }
    rod->P1 = endOf(m, "p1", *rod, Linkage, V);
    rod->P2 = endOf(m, "p2", *rod, Linkage, V);
    const TJsonValue* angle = m.Optional("angle");
    // A given angle or length is taken even if it differs from what the ends would give; only an
    // absent one is computed from them.
    rod->Angle = angle ? KeptAngle(realOf(*angle, m.Member("angle"))) : SegmentAngle(rod->P1, rod->P2);
    const TJsonValue* length = m.Optional("length");
    rod->Length = length ? realOf(*length, m.Member("length")) : PointDistance(rod->P1, rod->P2);
    if (const TJsonValue* color = m.Optional("color"))
        rod->Color = static_cast<TColor>(integerOf(*color, m.Member("color"), 0, 0xFFFFFFFFLL));
    rod->Force->Kind = DriveKind::None;  // no drive, unless the rod says otherwise
    if (const TJsonValue* drive = m.Optional("drive")) {
        // A drive has its own Members, so its unknown names are refused separately. Only kind is
        // required; step and magnitude otherwise keep the values the rod was made with.
        Members d(*drive, m.Member("drive"), "a drive");
        rod->Force->Kind = static_cast<uint8_t>(integerOf(d.Required("kind"), d.Member("kind"), 0, 255));
        if (const TJsonValue* step = d.Optional("step"))
            rod->Force->StepDegrees = static_cast<int32_t>(integerOf(*step, d.Member("step"), kInt32Min, kInt32Max));
        if (const TJsonValue* magnitude = d.Optional("magnitude"))
            rod->Force->Magnitude = realOf(*magnitude, d.Member("magnitude"));
        d.NoOthers();
    }
    // Set before the lookup, so that a rod without a width gets 8.
    rod->Width = 8;
    if (const TJsonValue* width = m.Optional("width"))
        rod->Width = static_cast<int32_t>(integerOf(*width, m.Member("width"), kInt32Min, kInt32Max));
    TRodMechanics& mechanics = rod->Mechanics;
    if (const TJsonValue* mass = m.Optional("mass")) {
        mechanics.Mass = realOf(*mass, m.Member("mass"));
        // The check answers with the text of the problem, or with an empty string when the mass
        // will do.
        if (const std::string problem = MassProblem(mechanics.Mass); !problem.empty())
            throw fault(*mass, m.Member("mass") + ": " + problem);
    }
    if (const TJsonValue* centre = m.Optional("centre"))
        mechanics.SetCentre(pointOf(*centre, m.Member("centre")), rod->P1, rod->P2);
    if (const TJsonValue* inertia = m.Optional("inertia")) {
        // The flag records that the inertia was given, and writeRod writes it back only then. If
        // the check below throws, the whole rod is dropped, flag included.
        mechanics.HasInertia = true;
        mechanics.Inertia = realOf(*inertia, m.Member("inertia"));
        if (const std::string problem = InertiaProblem(mechanics.Inertia); !problem.empty())
            throw fault(*inertia, m.Member("inertia") + ": " + problem);
    }
    m.NoOthers();
    return rod;
}

// One member of the motion setting: a word of its table.
template <class T, size_t N>
T settingOf(const TJsonValue& V, const std::string& Path, const std::array<TSettingName<T>, N>& Names) {
    // A word outside the table is answered with the list of the words it does hold.
    expect(V, TKind::String, Path);
    if (const std::optional<T> value = SettingNamed(Names, V.Text)) return *value;
    throw fault(V, Path + ": expected " + SettingChoices(Names, true) + ", not \"" + QuotedPart(V.Text) + "\"");
}

void readMotion(const TJsonValue& V, TLinkage& Linkage) {
    Members m(V, "motion", "the motion setting");
    // Each setting goes straight into the linkage, and one left out stays as it was. If the second
    // is faulty the first has already been changed, but Build then throws instead of returning the
    // linkage.
    if (const TJsonValue* type = m.Optional("type"))
        Linkage.MotionType = settingOf(*type, "motion.type", kMotionTypeNames);
    if (const TJsonValue* onBind = m.Optional("onBind"))
        Linkage.BindPolicy = settingOf(*onBind, "motion.onBind", kBindPolicyNames);
    m.NoOthers();
}

// A load: {"joint": NAME, "force": [fx, fy]} or {"rod": NAME, "torque": T}, naming a joint or rod there is.
TLoad readLoad(const TJsonValue& V, const std::string& Path, const TLinkage& Linkage) {
    Members m(V, Path, "a load");
    TLoad load;
    const TJsonValue* joint = m.Optional("joint");
    const TJsonValue* rod = m.Optional("rod");
    // True when both are given and when neither is, so exactly one target gets past this point.
    if ((joint != nullptr) == (rod != nullptr))
        throw fault(V, Path + ": expected a \"joint\" with a \"force\" or a \"rod\" with a \"torque\"");
    if (joint) {
        load.Kind = TLoadKind::Force;
        load.Target = latin1Of(*joint, m.Member("joint"));
        if (!Linkage.FindConnection(load.Target))
            throw fault(*joint, m.Member("joint") + ": no joint is named \"" + QuotedPart(joint->Text) + "\"");
        // Only the partner of the chosen target is asked for, so a torque beside a joint is
        // refused by NoOthers as an unknown member.
        load.Force = pointOf(m.Required("force"), m.Member("force"));
    } else {
        load.Kind = TLoadKind::Torque;
        load.Target = latin1Of(*rod, m.Member("rod"));
        // The rods must already be in the linkage, which is why mechanics is read after them.
        const bool known = std::any_of(Linkage.Rods.begin(), Linkage.Rods.end(),
                                       [&](const auto& R) { return CompareText(R->Name, load.Target) == 0; });
        if (!known) throw fault(*rod, m.Member("rod") + ": no rod is named \"" + QuotedPart(rod->Text) + "\"");
        load.Torque = realOf(m.Required("torque"), m.Member("torque"));
    }
    m.NoOthers();
    return load;
}

// The mechanics: units, gravity, speed and loads, every member optional.
void readMechanics(const TJsonValue& V, TLinkage& Linkage) {
    Members m(V, "mechanics", "the mechanics");
    // Filled apart from the linkage and moved in at the end, so a fault on the way leaves the
    // linkage's own mechanics untouched.
    TMechanics mechanics;
    if (const TJsonValue* unit = m.Optional("lengthUnit"))
        mechanics.LengthUnit = settingOf(*unit, "mechanics.lengthUnit", kLengthUnitNames);
    if (const TJsonValue* modelUnit = m.Optional("modelUnit")) {
        mechanics.ModelUnit = realOf(*modelUnit, "mechanics.modelUnit");
        if (const std::string problem = ModelUnitProblem(mechanics.ModelUnit); !problem.empty())
            throw fault(*modelUnit, "mechanics.modelUnit: " + problem);
    }
    // A gravity of null counts as absent: the value TMechanics starts with stays.
    if (const TJsonValue* gravity = m.Optional("gravity"))
        if (gravity->Kind != TKind::Null) mechanics.Gravity = pointOf(*gravity, "mechanics.gravity");
    if (const TJsonValue* rpm = m.Optional("rpm")) mechanics.Rpm = realOf(*rpm, "mechanics.rpm");
    if (const TJsonValue* loads = m.Optional("loads")) {
        const std::vector<TJsonValue>& items = arrayOf(*loads, "mechanics.loads");
        for (size_t i = 0; i < items.size(); ++i)
            mechanics.Loads.push_back(readLoad(items[i], indexed("mechanics.loads", i), Linkage));
    }
    m.NoOthers();
    Linkage.Mechanics = std::move(mechanics);
}

// Reads the document's members as they come, each joint and rod as a small tree of its own, and builds
// the linkage from them. A fault of the content does not end the reading: the rest of the text is still
// read for its syntax, and of the content's faults the one reported is the first by kind, then by place.
class TLinkageBuilder {
public:
    explicit TLinkageBuilder(TJsonSource& Source) : Reader_(Source) {}

    std::unique_ptr<TLinkage> Build() {
        const TJsonToken first = Reader_.Next();
        // Kept for the faults that concern the document as a whole, such as a missing member.
        const TJsonPlace document = Reader_.Place();
        std::string rodsText;  // rods that came before the joints, as they stand in the text
        TJsonPlace rodsPlace;
        std::optional<TJsonValue> motion;
        std::optional<TJsonValue> mechanics;
        if (first != TJsonToken::BeginObject) {
            note(kDocument, EJsonError(document, std::string("expected an object with \"joints\" and \"rods\", not ") +
                                                     kindName(kindOf(first))));
            // The value is of no use, but its text still has to be checked: a syntax error in it
            // goes before the fault just noted.
            Reader_.Skip(first);
        } else {
            bool joints = false, rods = false;
            for (TJsonToken t = Reader_.Next(); t != TJsonToken::EndObject; t = Reader_.Next()) {
                // A copy, because Text() refers to the reader's own string and the next token may
                // replace it.
                const std::string key = Reader_.Text();
                const TJsonToken value = Reader_.Next();
                if (key == "joints") {
                    joints = true;
                    readJoints(value);
                } else if (key == "rods") {
                    rods = true;
                    // Rods need the joints, so an array that comes before them is set aside as
                    // text, which takes less room than a tree. Anything but an array is a fault
                    // whatever the joints are, so readRods can note it at once.
                    if (!joints && value == TJsonToken::BeginArray) {
                        rodsPlace = Reader_.Place();
                        Reader_.Skip(value, &rodsText);
                    } else {
                        readRods(Reader_, value);
                    }
                } else if (key == "motion") {
                    // Held as a tree until the rods are in; the same goes for mechanics, whose
                    // loads name joints and rods.
                    motion = Reader_.Value(value);
                } else if (key == "mechanics") {
                    mechanics = Reader_.Value(value);
                } else {
                    Reader_.Skip(value);  // "messages" and whatever else a report holds say nothing of the linkage
                }
            }
            // When both are missing, the message names joints.
            if (!joints || !rods)
                note(kMembers, EJsonError(document, std::string("the member \"") + (joints ? "rods" : "joints") +
                                                        "\" is missing"));
        }
        // This has to come before any stored fault is thrown, since it still finds stray text
        // after the closing brace.
        Reader_.Next();  // nothing but spaces after the document
        // The second reader starts at the bracket's own place, so its faults carry lines and
        // columns of the whole document. If the joints were not loaded, an earlier kind of fault
        // is already noted and the rods could add nothing.
        if (!rodsText.empty() && JointsRead_) {
            TJsonTextSource text(rodsText);
            TJsonReader again(text, rodsPlace);
            readRods(again, again.Next());
        }
        if (motion && clean(kMotion)) {
            try {
                readMotion(*motion, *Linkage_);
            } catch (const EJsonError& e) {
                note(kMotion, e);
            }
        }
        // clean also fails when joints or rods are missing, so loads are looked up only in a
        // linkage that has both.
        if (mechanics && clean(kMechanics)) {
            try {
                readMechanics(*mechanics, *Linkage_);
            } catch (const EJsonError& e) {
                note(kMechanics, e);
            }
        }
        // The array follows the order of TFaultKind, so a fault in a joint wins over one in a rod
        // even if the rod stands earlier in the text.
        for (const std::optional<EJsonError>& f : Faults_)
            if (f) throw *f;
        // The linkage leaves the builder here, so Build can be called only once.
        return std::move(Linkage_);
    }

private:
    // The kinds of fault, in the order a reader of the whole document meets them.
    enum TFaultKind { kDocument, kMembers, kJoints, kRods, kMotion, kMechanics, kFaultKinds };

    // The text is read forwards, so the first fault kept for a kind is also the first by place.
    void note(TFaultKind Kind, const EJsonError& E) {
        if (!Faults_[Kind]) Faults_[Kind] = E;
    }
    /// No fault of Kind or before it yet: what is read for Kind can still be the one reported.
    bool clean(TFaultKind Kind) const {
        for (int k = 0; k <= Kind; ++k)
            if (Faults_[k]) return false;
        return true;
    }

    // The joints enter the list as a file's do, sorted all at once (in any order they come, in n log n).
    // A name the list already holds, in its comparison, is refused: the first such joint in the text is named.
    void readJoints(TJsonToken First) {
        if (First != TJsonToken::BeginArray) {
            note(kJoints,
                 EJsonError(Reader_.Place(), std::string("joints: expected an array, not ") + kindName(kindOf(First))));
            Reader_.Skip(First);
            return;
        }
        const TJsonPlace joints = Reader_.Place();
        TMemoryStream records;
        std::vector<TJsonPlace> namePlaces;  // of each joint's name, in the text's order
        size_t count = 0;
        for (TJsonToken t = Reader_.Next(); t != TJsonToken::EndArray; t = Reader_.Next(), ++count) {
            // Written directly, not through note, so that it replaces the fault of any single
            // joint: the size of the array is reported first.
            if (count == static_cast<size_t>(kInt32Max))
                Faults_[kJoints] = EJsonError(joints, "joints: too many joints");
            // Once a joint is faulty, no later one can be the one reported, so the rest is only
            // checked for syntax.
            if (!clean(kJoints)) {
                Reader_.Skip(t);
                continue;
            }
            const TJsonValue item = Reader_.Value(t);
            try {
                // Each joint is written out in its stream form, to be loaded below together with
                // the others. readJoint has required the name, so Find cannot give nullptr on the
                // next line.
                readJoint(item, indexed("joints", count)).WriteToStream(records);
                namePlaces.push_back(item.Find("name")->Place);
            } catch (const EJsonError& e) {
                note(kJoints, e);
            }
        }
        // The list then stays empty and JointsRead_ false, which makes readRods pass over its
        // items.
        if (!clean(kJoints)) return;
        const std::vector<unsigned char>& bytes = records.Bytes();
        // load is given a count in four bytes, lowest first, followed by the records. For 258
        // joints the four bytes are 2, 1, 0, 0.
        std::vector<unsigned char> counted(4 + bytes.size());
        const auto n = static_cast<uint32_t>(count);
        for (int i = 0; i < 4; ++i) counted[static_cast<size_t>(i)] = static_cast<unsigned char>(n >> (8 * i));
        // An empty vector may give a null pointer, which memcpy must not be passed even for no
        // bytes.
        if (!bytes.empty()) std::memcpy(counted.data() + 4, bytes.data(), bytes.size());
        TMemoryStream input(std::move(counted));
        Linkage_->Connections.load(input);
        JointsRead_ = true;
        // Equal counts mean that load kept every joint, so no name was repeated and the second
        // pass is not needed.
        if (static_cast<size_t>(Linkage_->Connections.Count()) == count) return;
        // Goes through the same records in the text's order and marks the place each name has in
        // the sorted list. With A, B and a, the third finds the place of A already marked, so the
        // fault names joints[2].
        TMemoryStream again(bytes.data(), bytes.size());
        std::vector<bool> seen(static_cast<size_t>(Linkage_->Connections.Count()));
        for (size_t i = 0; i < count; ++i) {
            TConnection joint;
            joint.ReadFromStream(again);
            int at = 0;
            Linkage_->Connections.Find(joint.Name, at);
            if (seen[static_cast<size_t>(at)]) {
                // The joint holds Latin-1 bytes, while QuotedPart expects UTF-8. JointsRead_ is
                // already true by now, but this fault makes clean(kRods) false, so rods are still
                // not built.
                note(kJoints, EJsonError(namePlaces[i],
                                         indexed("joints", i) + ".name: \"" + QuotedPart(Latin1ToUtf8(joint.Name)) +
                                             "\" names another joint already (letter case does not count)"));
                return;
            }
            seen[static_cast<size_t>(at)] = true;
        }
    }

    // Rods resolve the joints they name, so they are read once the joints are.
    void readRods(TJsonReader& Reader, TJsonToken First) {
        // The reader is a parameter because the rods come either from the document itself or from
        // the copy Build set aside.
        if (First != TJsonToken::BeginArray) {
            note(kRods,
                 EJsonError(Reader.Place(), std::string("rods: expected an array, not ") + kindName(kindOf(First))));
            Reader.Skip(First);
            return;
        }
        const TJsonPlace rods = Reader.Place();
        size_t count = 0;
        for (TJsonToken t = Reader.Next(); t != TJsonToken::EndArray; t = Reader.Next(), ++count) {
            if (count == static_cast<size_t>(kInt32Max)) Faults_[kRods] = EJsonError(rods, "rods: too many rods");
            if (!JointsRead_ || !clean(kRods)) {
                Reader.Skip(t);
                continue;
            }
            const TJsonValue item = Reader.Value(t);
            try {
                // If readRod throws, nothing is added; the fault is noted and the items after it
                // are skipped.
                Linkage_->Rods.push_back(readRod(item, indexed("rods", count), *Linkage_));
            } catch (const EJsonError& e) {
                note(kRods, e);
            }
        }
    }

    TJsonReader Reader_;
    std::unique_ptr<TLinkage> Linkage_ = std::make_unique<TLinkage>();
    bool JointsRead_ = false;  ///< the joints are in the linkage's list, without a fault
    // One slot for each kind, holding the fault to report for it, or nothing.
    std::optional<EJsonError> Faults_[kFaultKinds];
};
}  // namespace

std::unique_ptr<TLinkage> ReadLinkageJson(TJsonSource& Source) { return TLinkageBuilder(Source).Build(); }
