// Target points as a table: CSV rows "x,y" (model units), a header row allowed, so that a path from a
// spreadsheet, a digitised curve or another program can be the synthesis's targets.
#pragma once

#include <string_view>
#include <vector>

#include "geometry/Geometry.h"

/// The largest coordinate a target point may have either way, model units.
inline constexpr extended kMaxTargetCoordinate = 1e9L;

/// The points of Text: one "x,y" row a line (LF or CRLF), blanks around the numbers allowed, blank lines
/// skipped; a first row that is not two numbers is a header and skipped. Throws TSynthesisError naming
/// the line of anything else (a row of one number or three, a number out of range or beyond
/// kMaxTargetCoordinate either way).
std::vector<TFloatPoint> ReadTargetPoints(std::string_view Text);
