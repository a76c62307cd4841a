// A JSON reader that keeps every number's text, so that a number can be converted to whatever type its
// field has (a long double without passing through a double), and every value's line and column, so that
// a message can say where a value stands.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
    /// Where the value starts: its byte offset in the text (JsonPlace gives its line and column).
    size_t Offset = 0;

    /// The member named Key, or nullptr.
    const TJsonValue* Find(std::string_view Key) const;
};

/// A JSON syntax error at Line and Column (1-based; the column counts characters).
class EJsonSyntaxError : public std::runtime_error {
public:
    EJsonSyntaxError(int ALine, int AColumn, const std::string& Message)
        : std::runtime_error(Message), Line(ALine), Column(AColumn) {}
    int Line;
    int Column;
};

struct TJsonPlace {
    int Line;    ///< from 1
    int Column;  ///< from 1, in characters
};
/// The line and column of the byte at Offset in Text.
TJsonPlace JsonPlace(std::string_view Text, size_t Offset);

/// Parses one JSON text (RFC 8259, UTF-8, an optional byte order mark, nesting up to 1000 levels). Throws
/// EJsonSyntaxError.
TJsonValue ParseJson(std::string_view Text);
