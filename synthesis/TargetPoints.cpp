/*
 * Splits CSV text into lines and each line at its comma; the status of the two number reads then
 * decides whether the row is kept, skipped as a header or reported by throwing, which abandons the
 * points read so far.
 */
#include "synthesis/TargetPoints.h"

#include <cmath>
#include <string>

#include "linkage/model/ExactNumber.h"
#include "synthesis/SynthesisError.h"

namespace {

/// One row's two numbers, or what is wrong with it.
TNumberText readRow(std::string_view Row, TFloatPoint& Point) {
    const size_t comma = Row.find(',');
    if (comma == std::string_view::npos || Row.find(',', comma + 1) != std::string_view::npos)
        return TNumberText::NotANumber;
    const TNumberText x = ReadNumber(Row.substr(0, comma), Point.X);
    if (x != TNumberText::Read) return x;
    return ReadNumber(Row.substr(comma + 1), Point.Y);
}

}  // namespace

std::vector<TFloatPoint> ReadTargetPoints(std::string_view Text) {
    std::vector<TFloatPoint> points;
    size_t line = 0;
    bool first = true;
    while (!Text.empty()) {
        ++line;
        const size_t end = Text.find('\n');
        std::string_view row = Text.substr(0, end);
        // On a last line without a newline, end is npos and end + 1 would wrap to 0, removing
        // nothing and looping forever.
        Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        // Blank lines still count in line but leave first set, so a header may follow them.
        if (row.find_first_not_of(" \t") == std::string_view::npos) continue;
        TFloatPoint p;
        const TNumberText read = readRow(row, p);
        // An OutOfRange first row is no header and throws below.
        const bool header = first && read == TNumberText::NotANumber;
        first = false;
        if (header) continue;
        // The negated <= also refuses a NaN, which a plain > would let through.
        if (read == TNumberText::OutOfRange || (read == TNumberText::Read && !(std::fabs(p.X) <= kMaxTargetCoordinate &&
                                                                               std::fabs(p.Y) <= kMaxTargetCoordinate)))
            throw TSynthesisError("line " + std::to_string(line) + ": a coordinate beyond -10^9 to 10^9");
        if (read != TNumberText::Read)
            throw TSynthesisError("line " + std::to_string(line) + ": not a row \"x,y\" of two numbers");
        points.push_back(p);
    }
    return points;
}
