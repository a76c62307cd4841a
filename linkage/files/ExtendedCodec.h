// The 10-byte extended real of linkage files (IEEE 754 double extended, x87 layout), coded by
// arithmetic so that it does not depend on how the compiler lays out long double.
//
// Bytes 0..7: the 64-bit significand, little-endian, with its explicit integer bit (bit 63).
// Bytes 8..9: the 15-bit exponent biased by 16383, little-endian, with the sign in the top bit.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/Geometry.h"

using TExtendedBytes = std::array<unsigned char, 10>;

/// The value of any 10-byte pattern, never trapping:
/// - exponent 0: zero or a denormal, Significand * 2^-16445 (a set integer bit counts the same way);
/// - exponent 1..32766 with the integer bit set: the normal number;
/// - exponent 1..32766 with the integer bit clear (an unnormal): NaN, as the x87 treats it;
/// - exponent 32767: infinity when the significand is exactly the integer bit, NaN otherwise.
/// The sign bit carries over to zeros, infinities and NaNs.
/// On a host whose long double is the x87 format every finite pattern decodes exactly.
extended DecodeExtended(const TExtendedBytes& Bytes);

/// The 10 bytes of V. Exact when long double is the x87 format; on other hosts the value is rounded
/// to 64 significant bits (halves to even), overflows to infinity and underflows through denormals.
/// A NaN is written as the default quiet NaN with V's sign.
TExtendedBytes EncodeExtended(extended V);
