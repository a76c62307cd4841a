// A JSON reader (RFC 8259, UTF-8) that reads its text as a stream of tokens, so that a large document can
// be taken in piece by piece without ever being held whole, and that keeps every number's text, so that
// a number can be converted to whatever type its field has (a long double without passing through a
// double), and every token's line and column, so that a message can say where a value stands.
// Small parts of a document can still be read as a tree (TJsonValue).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Geometry.h"

struct TJsonPlace {
    int Line = 1;    ///< from 1
    int Column = 1;  ///< from 1, in characters
};

/// A fault in a JSON text, at Line and Column: its syntax (EJsonSyntaxError) or its content.
class EJsonError : public std::runtime_error {
public:
    EJsonError(TJsonPlace Where, const std::string& Message)
        : std::runtime_error(Message), Line(Where.Line), Column(Where.Column) {}
    int Line;
    int Column;
};

/// A JSON syntax error; the reader throws nothing else of its own.
class EJsonSyntaxError : public EJsonError {
public:
    using EJsonError::EJsonError;
};

/// Where a reader takes its bytes from.
class TJsonSource {
public:
    virtual ~TJsonSource() = default;
    /// The next bytes of the text, empty at its end; they stay valid until the next call.
    virtual std::string_view Next() = 0;
};

/// A text in memory, given in one piece (or in pieces of ChunkSize bytes, as a file would come).
class TJsonTextSource final : public TJsonSource {
public:
    explicit TJsonTextSource(std::string_view Text, size_t ChunkSize = std::string_view::npos)
        : Text_(Text), Chunk_(ChunkSize) {}
    std::string_view Next() override;

private:
    std::string_view Text_;
    size_t Chunk_;
};

/// One value of a JSON text, read whole.
struct TJsonValue {
    enum class TKind { Null, Bool, Number, String, Array, Object };
    TKind Kind = TKind::Null;
    bool Boolean = false;
    /// A number's text as it stands in the input, or a string's characters in UTF-8, escapes resolved.
    std::string Text;
    /// An array's items, or an object's member values (in input order, beside Keys).
    std::vector<TJsonValue> Items;
    /// An object's member names in UTF-8, in input order; no name twice.
    std::vector<std::string> Keys;
    /// Where the value starts.
    TJsonPlace Place;

    /// The member named Key, or nullptr.
    const TJsonValue* Find(std::string_view Key) const;
};

enum class TJsonToken { BeginObject, EndObject, BeginArray, EndArray, Key, String, Number, True, False, Null, End };

/// Reads a JSON text token by token, checking its syntax as it goes: one value, nesting up to 1000
/// levels, no member name twice in an object, strings of well-formed UTF-8, an optional byte order mark
/// before it all. Every fault throws EJsonSyntaxError with its place; the first fault in the text is the
/// one reported, whatever the caller does with the tokens before it.
class TJsonReader {
public:
    /// Reads from Source. A reader of a part of a larger text starts at Start, the part's place in it (and
    /// then takes no byte order mark).
    explicit TJsonReader(TJsonSource& Source);
    TJsonReader(TJsonSource& Source, TJsonPlace Start);
    ~TJsonReader();
    TJsonReader(const TJsonReader&) = delete;
    TJsonReader& operator=(const TJsonReader&) = delete;

    /// The next token: a Key is followed by its value's tokens, a value by a Key, another item or the end
    /// of its object or array; End once the text's value is complete and nothing but spaces follows it.
    TJsonToken Next();
    /// Where the last token starts (for End, the end of the text).
    TJsonPlace Place() const { return Place_; }
    /// The last Key's name or String's characters in UTF-8, or the last Number's text as it stands.
    const std::string& Text() const { return Text_; }

    /// The rest of the value whose first token Next just gave, read whole.
    TJsonValue Value(TJsonToken First);
    /// Reads past the rest of the value whose first token Next just gave, checking it as ever. With Copy
    /// (First then BeginArray or BeginObject), the value's text from its bracket on, exactly as it stands
    /// in the input, is appended to it: a reader started at the bracket's place reads it again.
    void Skip(TJsonToken First, std::string* Copy = nullptr);

private:
    struct TState;
    std::unique_ptr<TState> S_;
    TJsonPlace Place_;
    std::string Text_;
};

/// Parses one whole JSON text into a tree. Throws EJsonSyntaxError.
TJsonValue ParseJson(std::string_view Text);

/// The extended nearest to a JSON number's text, never through a double. False when the number is
/// beyond the range of an extended: too large for it, or so small but not zero that it would be read as
/// 0 (a number below the least denormal's half).
bool JsonExtended(std::string_view Number, extended& Value);

/// Text from the input as a message quotes it: whole up to 40 characters, else its first 40 and "...", with
/// its control characters shown as EscapedControls shows them.
std::string QuotedPart(std::string_view Utf8);

/// Text with every control character shown as an escape, so that a message stays one line and sends the
/// terminal no commands: "\n", "\r", "\t", other C0 controls and DEL as "\x1b", C1 controls (U+0080 to
/// U+009F in UTF-8) as "\u009b". Other bytes, backslashes too, stay as they are.
std::string EscapedControls(std::string_view Utf8);
