// Numbers as the user reads and types them: every extended shown as the shortest decimal that reads back
// to exactly that value, and a decimal read straight into an extended, never through a double.
#pragma once

#include <string>
#include <string_view>

#include "geometry/Geometry.h"

/// The shortest decimal that reads back to V, in Buffer: whole numbers below 2^53 as plain integers
/// ("1000000000000000", not "1e+15"), every other value in std::to_chars' shortest form ("-0",
/// "150.74813431681335406", "1e+20"); infinities and NaN as "inf", "-inf" and "nan".
std::string_view FormatExact(extended V, char (&Buffer)[64]);
/// FormatExact as a string.
std::string ExactText(extended V);

/// The display precisions a user may choose, in significant digits, and the one shown until they choose.
inline constexpr int kMinDisplayDigits = 3;
inline constexpr int kMaxDisplayDigits = 21;
inline constexpr int kDefaultDisplayDigits = 6;
/// A precision that asks for every digit: FormatExact.
inline constexpr int kExactDigits = 0;

/// V rounded to Digits significant digits (clamped to kMinDisplayDigits..kMaxDisplayDigits), in Buffer, as
/// a reader takes it in (printf's %g): no trailing zeros, an exponent only for more places before the point
/// than Digits or four or more zeros right after it ("150.748", "1.23457e+06", "0.000123", "1.23e-05"), a
/// negative zero as "0"; infinities and NaN as FormatExact gives them. kExactDigits gives FormatExact(V).
std::string_view FormatDisplay(extended V, int Digits, char (&Buffer)[64]);
/// FormatDisplay as a string.
std::string DisplayText(extended V, int Digits);

/// An angle range in degrees, From <= To, as it reads best: one that passes 360 (a rocking crank's range,
/// a rocker's swing through 0) shifted down by a turn, so that it reads through 0 ("-58.41 to 58.41", not
/// "301.59 to 418.41"); any other as it is. Shift is what was added (0 or -360), for the angles that lie in
/// the range to be shown alike (ShiftedDegrees).
struct TDegreeRange {
    extended From = 0, To = 0, Shift = 0;
};
TDegreeRange ReadableDegreeRange(extended From, extended To);
/// An angle of 0..360 degrees in the frame of Range: shifted as the range was, and a turn up again where the
/// shift took it below the range and a turn up lies within it (58 in -58..58 stays 58).
extended ShiftedDegrees(extended Degrees, const TDegreeRange& Range);

/// Reads the whole of Number, a decimal in std::from_chars' general form ("12", "-0.5", "1e-3"), into
/// Value, exactly rounded. A denormal is read too; false for anything else, for a number too large for an
/// extended, and for one so small that it would be read as 0 without being a zero ("1e-5000").
bool ParseExtended(std::string_view Number, extended& Value);

/// What ReadNumber made of a text.
enum class TNumberText {
    Read,        ///< a finite number
    NotANumber,  ///< not a decimal number (empty, letters, "inf", "nan", two numbers...)
    OutOfRange,  ///< a decimal too large for an extended, or too small to be told from 0
};

/// Reads a number typed by the user: spaces around it and a leading "+" are allowed, the rest must be a
/// decimal (ParseExtended).
TNumberText ReadNumber(std::string_view Text, extended& Value);
