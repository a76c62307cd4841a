// Linkage names in the texts the window and stmtool write: a name's bytes are Latin-1 characters, and
// tables take them as RFC 4180 fields.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "linkage/model/Names.h"

/// Latin-1 bytes as text: each byte the character of the same number.
inline QString Latin1Text(std::string_view Bytes) {
    return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

// Latin1ToUtf8 (linkage/Names.h) gives the same text as bytes, without Qt.

/// A CSV field as RFC 4180 wants it: quoted, inner quotes doubled, when it holds a comma, quote or line break.
inline std::string CsvField(std::string_view Text) {
    if (Text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(Text);
    std::string out = "\"";
    for (const char c : Text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}
