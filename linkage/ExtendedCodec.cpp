/*
 * Converts extended values to and from the ten-byte x87 format: a 64-bit significand, low byte
 * first, then a 15-bit exponent with the sign on top. Both directions use arithmetic instead of
 * copying memory, so the bytes do not depend on how the platform lays out long double. Special
 * values are sorted out by exponent when decoding and before any scaling when encoding.
 */
#include "linkage/ExtendedCodec.h"

#include <cmath>
#include <limits>

namespace {
constexpr int kBias = 16383;
constexpr int kMaxExponent = 0x7FFF;
// This format stores the leading 1 of a normal number explicitly, unlike double.
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
// A denormal's significand counts in units of 2^-(16382 + 63).
constexpr int kDenormalShift = kBias - 1 + 63;
constexpr uint64_t kQuietNaN = kIntegerBit | (uint64_t{1} << 62);

extended withSign(extended V, bool Negative) { return Negative ? std::copysign(V, -1.0L) : V; }

// For 1.0 the exponent is 0x3FFF and the significand 2^63, giving seven zero bytes, then 0x80,
// 0xFF, 0x3F.
TExtendedBytes pack(bool Negative, int Exponent, uint64_t Significand) {
    TExtendedBytes b{};
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(Significand >> (8 * i));
    b[8] = static_cast<unsigned char>(Exponent & 0xFF);
    b[9] = static_cast<unsigned char>(((Exponent >> 8) & 0x7F) | (Negative ? 0x80 : 0));
    return b;
}
}  // namespace

extended DecodeExtended(const TExtendedBytes& Bytes) {
    uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) significand = (significand << 8) | Bytes[i];
    const int exponent = ((Bytes[9] & 0x7F) << 8) | Bytes[8];
    const bool negative = (Bytes[9] & 0x80) != 0;

    extended v;
    // A NaN's payload is not kept, only its sign.
    if (exponent == kMaxExponent)
        v = significand == kIntegerBit ? std::numeric_limits<extended>::infinity()
                                       : std::numeric_limits<extended>::quiet_NaN();
    else if (exponent == 0)
        v = std::ldexp(static_cast<extended>(significand), -kDenormalShift);
    else if ((significand & kIntegerBit) == 0)
        v = std::numeric_limits<extended>::quiet_NaN();  // an unnormal: the x87 refuses it as an operand
    else
        v = std::ldexp(static_cast<extended>(significand), exponent - kBias - 63);
    return withSign(v, negative);
}

TExtendedBytes EncodeExtended(extended V) {
    const bool negative = std::signbit(V);
    if (std::isnan(V)) return pack(negative, kMaxExponent, kQuietNaN);
    if (std::isinf(V)) return pack(negative, kMaxExponent, kIntegerBit);
    // Without this, frexp's exponent of 0 would yield 16382 with an empty significand, which
    // DecodeExtended reads as NaN.
    if (V == 0) return pack(negative, 0, 0);

    const extended a = std::fabs(V);
    int e = 0;
    const extended f = std::frexp(a, &e);  // a = f * 2^e with f in [0.5, 1)
    // The format's significand lies in [1, 2), hence the - 1: 6 = 0.75 * 2^3 gets 16385.
    int exponent = e - 1 + kBias;
    extended m;
    if (exponent >= 1) {
        m = std::nearbyint(std::ldexp(f, 64));
        if (m >= std::ldexp(1.0L, 64)) {  // rounding carried into a new binary digit
            m = std::ldexp(1.0L, 63);
            ++exponent;
        }
        // Tested after the carry, which can itself push the exponent to the maximum.
        if (exponent >= kMaxExponent) return pack(negative, kMaxExponent, kIntegerBit);
    } else {
        // Denormals share one fixed scale, so a is scaled here, not f.
        m = std::nearbyint(std::ldexp(a, kDenormalShift));
        exponent = m >= std::ldexp(1.0L, 63) ? 1 : 0;  // rounded up to the smallest normal
    }
    return pack(negative, exponent, static_cast<uint64_t>(m));
}
