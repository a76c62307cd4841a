// Feeds arbitrary bytes to the JSON reader and to pack's reading of a linkage (ReadLinkageJson), and checks:
// - nothing crashes, leaks, overflows or allocates without bound;
// - the text read whole as a tree and read by pack (which skips, copies and reads again parts of it) has
//   the same syntax: the same first fault at the same place, or none;
// - read in pieces of one byte, the text gives exactly what it gives read whole;
// - a fault's place is a character of the text or just past its end, and its message stays short (a
//   value from the text is quoted up to 40 characters);
// - a linkage pack reads is written by show's writer, and that JSON packs into the same linkage again
//   (when its reals are finite: show writes the others as null).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tools/JsonReader.h"
#include "tools/JsonWriter.h"
#include "tools/LinkageFromJson.h"

namespace {
void check(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "PackFuzzer: %s\n", What);
        std::abort();
    }
}

// What a reading came to: the JSON show writes of the linkage read, or the fault and its place.
struct TOutcome {
    bool Read = false;
    bool Syntax = false;
    std::string Text;  ///< the JSON of the linkage, or the fault's message
    int Line = 0;
    int Column = 0;
    friend bool operator==(const TOutcome&, const TOutcome&) = default;
};

std::string jsonOf(const TLinkage& Linkage) {
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    check(out != nullptr, "open_memstream failed");
    WriteLinkageJson(out, Linkage, {}, {}, true);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

TOutcome fault(const EJsonError& E, bool Syntax) { return {false, Syntax, E.what(), E.Line, E.Column}; }

TOutcome packed(std::string_view Text, size_t Piece, std::unique_ptr<TLinkage>* Linkage = nullptr) {
    TJsonTextSource source(Text, Piece);
    try {
        std::unique_ptr<TLinkage> read = ReadLinkageJson(source);
        TOutcome outcome{true, false, jsonOf(*read)};
        if (Linkage) *Linkage = std::move(read);
        return outcome;
    } catch (const EJsonSyntaxError& e) {
        return fault(e, true);
    } catch (const EJsonError& e) {
        return fault(e, false);
    }
}

std::optional<TOutcome> syntaxOfTree(std::string_view Text, size_t Piece) {
    TJsonTextSource source(Text, Piece);
    TJsonReader reader(source);
    try {
        reader.Value(reader.Next());
        check(reader.Next() == TJsonToken::End, "a whole value is not followed by the end");
        return std::nullopt;
    } catch (const EJsonSyntaxError& e) {
        return fault(e, true);
    }
}

// The place of every character, and of the end of the text, as the reader counts them.
bool isPlaceIn(std::string_view Text, int Line, int Column) {
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    int line = 1, column = 1;
    for (const char ch : Text) {
        if (line == Line && column == Column) return true;
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            ++line, column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return line == Line && column == Column;
}

bool finite(const TLinkage& Linkage) {
    const auto ok = [](TFloatPoint P) { return std::isfinite(P.X) && std::isfinite(P.Y); };
    for (int i = 0; i < Linkage.Connections.Count(); ++i)
        if (!ok(Linkage.Connections.Objects(i)->Position)) return false;
    for (const auto& rod : Linkage.Rods)
        if (!ok(rod->P1) || !ok(rod->P2) || !std::isfinite(rod->Angle) || !std::isfinite(rod->Length) ||
            !std::isfinite(rod->Force->Magnitude))
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    std::unique_ptr<TLinkage> linkage;
    const TOutcome whole = packed(text, std::string_view::npos, &linkage);
    check(packed(text, 1) == whole, "read in pieces of one byte, the text gives another outcome");

    const std::optional<TOutcome> tree = syntaxOfTree(text, std::string_view::npos);
    check(syntaxOfTree(text, 1) == tree, "read as a tree in pieces of one byte, the text gives another outcome");
    if (whole.Syntax) {
        check(tree && *tree == whole, "pack and the tree reader disagree on the first syntax fault");
    } else {
        check(!tree, "the tree reader finds a syntax fault that pack does not");
    }

    if (!whole.Read) {
        check(isPlaceIn(text, whole.Line, whole.Column), "a fault's place lies outside the text");
        check(whole.Text.size() < 400, "a fault's message is too long");
        return 0;
    }
    if (!finite(*linkage)) return 0;
    const TOutcome again = packed(whole.Text, std::string_view::npos);
    check(again.Read, "show's JSON of a packed linkage does not pack");
    check(again.Text == whole.Text, "show's JSON of a packed linkage packs into another linkage");
    return 0;
}
