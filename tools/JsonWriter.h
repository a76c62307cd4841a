// JSON written as a stream: values go out as they are given, through a small buffer, so that printing a
// linkage costs no memory beyond the linkage itself. Pretty (four-space indents, one value a line, as Qt
// indents) or compact (one line, no spaces). Reals are written in the shortest decimal form that reads
// back to the same value; infinities and NaN as null.
#pragma once

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "linkage/model/Linkage.h"

/// "Cannot write the output. <reason>": a write to standard output (or another stream) that failed with the
/// system's Error (an errno; 0 when the stream said nothing more).
std::runtime_error OutputError(int Error);

class TJsonWriter {
public:
    /// Writes to Out, which stays open. Compact: everything on one line.
    TJsonWriter(std::FILE* Out, bool Compact);
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    /// The next member's name, inside an object, in UTF-8; its value follows.
    void Key(std::string_view Name);

    /// A string whose bytes are Latin-1 characters (a joint's name, a message).
    void String(std::string_view Latin1);
    /// A string in UTF-8.
    void Utf8String(std::string_view Utf8);
    void Integer(long long V);
    void Real(long double V);
    void Real(double V);
    void Bool(bool V);
    void Null();

    /// Ends the text with a newline and flushes it. Throws std::runtime_error when Out did not take it all.
    void Finish();

private:
    void beforeValue();
    void newLine();
    void quoted(std::string_view Bytes, bool Utf8);
    void put(std::string_view Text);
    void put(char C);
    void flush();

    std::FILE* Out_;
    bool Compact_;
    int Failed_ = 0;  ///< errno of the first write that failed
    bool AfterKey_ = false;
    /// Per open object or array: whether it holds a value yet.
    std::vector<bool> Open_;
    std::string Buffer_;
};

/// A member a command adds to the top level of a linkage's JSON: its name (UTF-8) and what writes its value.
struct TJsonMember {
    std::string Name;
    std::function<void(TJsonWriter&)> Write;
};

/// Writes {"joints": [...], "messages": [...], "motion": {...}, "rods": [...]}, and "mechanics": {...} (with
/// the rods' "mass", and "centre" and "inertia" where given) when the linkage has any, with the members of Extra
/// among them, to Out: joints in list order, rods in order, reals exact (shortest round-trip form), names with their
/// bytes taken as Latin-1. Members of each object in name order (of Extra's, one named as a member of the
/// linkage's own is left out). Throws std::runtime_error when Out does not take it.
void WriteLinkageJson(std::FILE* Out, const TLinkage& Linkage, const std::vector<std::string>& Messages,
                      const std::vector<TJsonMember>& Extra, bool Compact);
