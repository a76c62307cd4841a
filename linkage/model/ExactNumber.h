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
