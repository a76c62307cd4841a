/*
 * Streams JSON text into a C file through a buffer and, on top of that, lays out a linkage as one
 * JSON object. Each method that writes a value first calls beforeValue, which decides from Open_
 * and AfterKey_ whether a comma and a new line are due; the bytes then pass through put into
 * Buffer_, and flush hands them to the file. A failed write is only remembered in Failed_, so a
 * caller must end with Finish, which sends the last bytes and throws if anything was lost.
 * WriteLinkageJson gathers the top-level members as named callbacks, sorts them and runs them on
 * one writer.
 */
#include "tools/JsonWriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "linkage/model/ExactNumber.h"

namespace {
constexpr size_t kBufferSize = 1 << 16;

// Without a precision, to_chars gives the fewest digits that read back to V. A double needs at
// most 24 characters, as in -2.2250738585072014e-308, so the 64 cannot run out and the error code
// is not looked at. The result points into the caller's Buffer.
std::string_view shortest(double V, char (&Buffer)[64]) {
    const std::to_chars_result r = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
    return {Buffer, static_cast<size_t>(r.ptr - Buffer)};
}
}  // namespace

// put appends before it tests the size, so the 64 spare bytes let a short piece overrun the limit
// without a reallocation.
TJsonWriter::TJsonWriter(std::FILE* Out, bool Compact) : Out_(Out), Compact_(Compact) {
    Buffer_.reserve(kBufferSize + 64);
}

void TJsonWriter::put(std::string_view Text) {
    Buffer_.append(Text);
    if (Buffer_.size() >= kBufferSize) flush();
}

void TJsonWriter::put(char C) {
    Buffer_.push_back(C);
    if (Buffer_.size() >= kBufferSize) flush();
}

std::runtime_error OutputError(int Error) {
    return std::runtime_error(Error != 0 ? std::string("Cannot write the output. ") + std::strerror(Error)
                                         : std::string("Cannot write the output"));
}

// After the first failure nothing more is written, but the buffer is still emptied, so callers can
// go on without checks and memory does not grow. errno is cleared first so that an old value is
// not blamed; a short write that leaves it 0 is recorded as EIO, because 0 in Failed_ means no
// failure.
void TJsonWriter::flush() {
    errno = 0;
    if (!Buffer_.empty() && !Failed_ && std::fwrite(Buffer_.data(), 1, Buffer_.size(), Out_) != Buffer_.size())
        Failed_ = errno != 0 ? errno : EIO;
    Buffer_.clear();
}

// The depth is the number of open brackets, so callers must push or pop Open_ before they come
// here.
void TJsonWriter::newLine() {
    if (Compact_) return;
    put('\n');
    for (size_t i = 0; i < Open_.size(); ++i) put("    ");
}

// Separates the value from the one before it and starts its line, unless it follows its member's name.
void TJsonWriter::beforeValue() {
    // Key has already written the comma and the line for this member.
    if (AfterKey_) {
        AfterKey_ = false;
        return;
    }
    if (Open_.empty()) return;
    // For the items 1 and 2 of an array, the first finds false, writes no comma and sets true; the
    // second finds true and writes one.
    if (Open_.back()) put(',');
    Open_.back() = true;
    newLine();
}

// The name takes the member's turn in beforeValue; AfterKey_ then keeps the value on the same line
// with no comma before it.
void TJsonWriter::Key(std::string_view Name) {
    beforeValue();
    quoted(Name, true);
    put(Compact_ ? ":" : ": ");
    AfterKey_ = true;
}

void TJsonWriter::BeginObject() {
    // This comes before the push, so that the bracket counts as an item of the enclosing object or
    // array and is indented at that level.
    beforeValue();
    put('{');
    Open_.push_back(false);
}

void TJsonWriter::BeginArray() {
    beforeValue();
    put('[');
    Open_.push_back(false);
}

// As in Qt's indented form, the closing bracket has a line of its own, also for an empty object or array.
void TJsonWriter::EndObject() {
    // Popped first, so that the bracket lines up with the line that opened it. Each End needs its
    // Begin: popping an empty Open_ is undefined.
    Open_.pop_back();
    newLine();
    put('}');
}

void TJsonWriter::EndArray() {
    Open_.pop_back();
    newLine();
    put(']');
}

void TJsonWriter::String(std::string_view Latin1) {
    beforeValue();
    quoted(Latin1, false);
}

void TJsonWriter::Utf8String(std::string_view Utf8) {
    beforeValue();
    quoted(Utf8, true);
}

// Bytes that are UTF-8 already pass through; Latin-1 bytes from 0x80 up become their two UTF-8 bytes.
void TJsonWriter::quoted(std::string_view Bytes, bool Utf8) {
    put('"');
    for (const char ch : Bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                put("\\\"");
                break;
            case '\\':
                put("\\\\");
                break;
            case '\b':
                put("\\b");
                break;
            case '\f':
                put("\\f");
                break;
            case '\n':
                put("\\n");
                break;
            case '\r':
                put("\\r");
                break;
            case '\t':
                put("\\t");
                break;
            default:
                if (c < 0x20) {
                    static const char kHex[] = "0123456789abcdef";
                    const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                    put(std::string_view(escaped, sizeof escaped));
                } else if (c < 0x80) {
                    put(static_cast<char>(c));
                } else if (Utf8) {
                    put(ch);
                } else {  // a Latin-1 character is the code point of the same number, two bytes in UTF-8
                    // 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                    put(static_cast<char>(0xC0 | (c >> 6)));
                    put(static_cast<char>(0x80 | (c & 0x3F)));
                }
        }
    }
    put('"');
}

void TJsonWriter::Integer(long long V) {
    beforeValue();
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, V);
    put(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
}

void TJsonWriter::Real(long double V) {
    // Tested before beforeValue, because Null calls it too; a second call after a key would put a
    // comma between the name and its value.
    if (!std::isfinite(V)) return Null();
    beforeValue();
    char buffer[64];
    put(FormatExact(V, buffer));
}

// A double has its own overload because its shortest digits are fewer than those of the same value
// taken as a wider long double: 0.1 stays 0.1.
void TJsonWriter::Real(double V) {
    if (!std::isfinite(V)) return Null();
    beforeValue();
    char buffer[64];
    put(shortest(V, buffer));
}

void TJsonWriter::Bool(bool V) {
    beforeValue();
    put(V ? "true" : "false");
}

void TJsonWriter::Null() {
    beforeValue();
    put("null");
}

// flush only hands the bytes to the C library; fflush passes them to the system, where a full disk
// may first show. An earlier failure is reported first, with its own errno.
void TJsonWriter::Finish() {
    put('\n');
    flush();
    if (Failed_) throw OutputError(Failed_);
    errno = 0;
    if (std::fflush(Out_) != 0 || std::ferror(Out_)) throw OutputError(errno);
}

namespace {
void writePoint(TJsonWriter& W, TFloatPoint P) {
    W.BeginArray();
    W.Real(P.X);
    W.Real(P.Y);
    W.EndArray();
}

// The writer sorts nothing inside an object, so the calls themselves keep the members in name
// order; a new member has to be put in its place here.
void writeJoint(TJsonWriter& W, const TConnection& C) {
    W.BeginObject();
    W.Key("color");
    W.Integer(C.Color);
    W.Key("kind");
    W.Integer(C.Kind);
    W.Key("name");
    W.String(C.Name);
    W.Key("trace");
    W.BeginArray();
    for (const TPoint& p : C.Trace) {
        W.BeginArray();
        W.Integer(p.X);
        W.Integer(p.Y);
        W.EndArray();
    }
    W.EndArray();
    W.Key("traceClosed");
    W.Bool(C.TraceClosed);
    W.Key("x");
    W.Real(C.Position.X);
    W.Key("y");
    W.Real(C.Position.Y);
    W.EndObject();
}

// A rod's members in name order; those of the mechanics when the linkage has any (a centre and an inertia
// only when given: the defaults follow the rod and its length).
void writeRod(TJsonWriter& W, const TRod& R, bool Mechanics) {
    W.BeginObject();
    W.Key("angle");
    W.Real(R.Angle);
    if (Mechanics && R.Mechanics.HasCentre) {
        W.Key("centre");
        writePoint(W, R.Mechanics.CentreAt(R.P1, R.P2));
    }
    W.Key("color");
    W.Integer(R.Color);
    W.Key("connections");
    W.BeginArray();
    for (const TShortName& n : R.Connections) W.String(n.view());
    W.EndArray();
    W.Key("drive");
    W.BeginObject();
    W.Key("kind");
    W.Integer(R.Force->Kind);
    W.Key("magnitude");
    W.Real(R.Force->Magnitude);
    W.Key("step");
    W.Integer(R.Force->StepDegrees);
    W.EndObject();
    if (Mechanics && R.Mechanics.HasInertia) {
        W.Key("inertia");
        W.Real(R.Mechanics.Inertia);
    }
    W.Key("length");
    W.Real(R.Length);
    if (Mechanics) {
        W.Key("mass");
        W.Real(R.Mechanics.Mass);
    }
    W.Key("name");
    W.String(R.Name);
    W.Key("p1");
    writePoint(W, R.P1);
    W.Key("p2");
    writePoint(W, R.P2);
    W.Key("width");
    W.Integer(R.Width);
    W.EndObject();
}
void writeMechanics(TJsonWriter& W, const TMechanics& M) {
    W.BeginObject();
    W.Key("gravity");
    writePoint(W, M.Gravity);
    W.Key("lengthUnit");
    W.String(LengthUnitName(M.LengthUnit));
    W.Key("loads");
    W.BeginArray();
    for (const TLoad& load : M.Loads) {
        W.BeginObject();
        // The member names tell the two kinds of load apart when the text is read back: joint with
        // force, rod with torque.
        if (load.Kind == TLoadKind::Force) {
            W.Key("force");
            writePoint(W, load.Force);
            W.Key("joint");
            W.String(load.Target);
        } else {
            W.Key("rod");
            W.String(load.Target);
            W.Key("torque");
            W.Real(load.Torque);
        }
        W.EndObject();
    }
    W.EndArray();
    W.Key("modelUnit");
    W.Real(M.ModelUnit);
    W.Key("rpm");
    W.Real(M.Rpm);
    W.EndObject();
}
}  // namespace

void WriteLinkageJson(std::FILE* Out, const TLinkage& Linkage, const std::vector<std::string>& Messages,
                      const std::vector<TJsonMember>& Extra, bool Compact) {
    TJsonWriter w(Out, Compact);
    // Asked once, so that the rods' masses and the top-level mechanics appear together or not at
    // all.
    const bool mechanics = Linkage.HasMechanics();
    std::vector<TJsonMember> own = {
        {"joints",
         [&](TJsonWriter& W) {
             W.BeginArray();
             for (int i = 0; i < Linkage.Connections.Count(); ++i) writeJoint(W, *Linkage.Connections.Objects(i));
             W.EndArray();
         }},
        {"messages",
         [&](TJsonWriter& W) {
             W.BeginArray();
             for (const std::string& m : Messages) W.String(m);
             W.EndArray();
         }},
        {"motion",
         [&](TJsonWriter& W) {
             W.BeginObject();
             W.Key("onBind");
             W.String(BindPolicyName(Linkage.BindPolicy));
             W.Key("type");
             W.String(MotionTypeName(Linkage.MotionType));
             W.EndObject();
         }},
        {"rods",
         [&](TJsonWriter& W) {
             W.BeginArray();
             for (const auto& rod : Linkage.Rods) writeRod(W, *rod, mechanics);
             W.EndArray();
         }},
    };
    if (mechanics) own.push_back({"mechanics", [&](TJsonWriter& W) { writeMechanics(W, Linkage.Mechanics); }});
    // Every member in name order, the caller's among the linkage's own; of members of one name the first
    // stays, the linkage's own before any of the caller's.
    std::vector<const TJsonMember*> members;
    // The list holds pointers into own and Extra, so own must not grow from here on.
    for (const TJsonMember& m : own) members.push_back(&m);
    for (const TJsonMember& m : Extra) members.push_back(&m);
    // The sort must be stable: with equal names the linkage's own member stays ahead of the
    // caller's, and unique, which compares neighbours only, then drops the caller's.
    std::stable_sort(members.begin(), members.end(),
                     [](const TJsonMember* A, const TJsonMember* B) { return A->Name < B->Name; });
    members.erase(std::unique(members.begin(), members.end(),
                              [](const TJsonMember* A, const TJsonMember* B) { return A->Name == B->Name; }),
                  members.end());
    w.BeginObject();
    for (const TJsonMember* m : members) {
        // Each Write must give exactly one value, the one this name waits for.
        w.Key(m->Name);
        m->Write(w);
    }
    w.EndObject();
    w.Finish();
}
