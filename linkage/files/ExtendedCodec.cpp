#include "linkage/files/ExtendedCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kBias = 16383;
constexpr int kMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
// A denormal's significand counts in units of 2^-(16382 + 63).
constexpr int kDenormalShift = kBias - 1 + 63;
constexpr uint64_t kQuietNaN = kIntegerBit | (uint64_t{1} << 62);

// Negation flips the sign bit of every value, zeros and NaNs included.
extended withSign(extended V, bool Negative) { return Negative ? -V : V; }

// Powers of two for the scales ordinary values need: multiplying by one is exact and far cheaper than
// ldexp. Scales outside the table (values beyond about 2^+-1100) go through ldexp. The table keeps to
// the powers the host's long double holds exactly, denormal ones included.
constexpr int kTableLow =
    std::max(-1200, std::numeric_limits<extended>::min_exponent - std::numeric_limits<extended>::digits);
constexpr int kTableHigh = std::min(1200, std::numeric_limits<extended>::max_exponent - 1);
struct PowersOfTwo {
    extended P[kTableHigh - kTableLow + 1];
    constexpr PowersOfTwo() : P() {
        P[-kTableLow] = 1;
        for (int k = 1; k <= kTableHigh; ++k) P[k - kTableLow] = P[k - 1 - kTableLow] * 2;
        for (int k = -1; k >= kTableLow; --k) P[k - kTableLow] = P[k + 1 - kTableLow] / 2;
    }
};
constexpr PowersOfTwo kPowers;

// V * 2^K, exact whenever the result is representable.
extended scale(extended V, int K) {
    if (K >= kTableLow && K <= kTableHigh) return V * kPowers.P[K - kTableLow];
    return std::ldexp(V, K);
}

// Only a long double with more than 64 significant bits needs rounding to the file's 64.
constexpr bool kWiderThanFile = std::numeric_limits<extended>::digits > 64;
extended roundToInteger(extended V) {
    if constexpr (kWiderThanFile) return std::nearbyint(V);
    return V;  // already a whole number: at most 64 significant bits scaled to 64 integer bits
}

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
    if (exponent != 0 && exponent != kMaxExponent && (significand & kIntegerBit) != 0)
        v = scale(static_cast<extended>(significand), exponent - kBias - 63);  // a normal number, the usual case
    else if (exponent == kMaxExponent)
        v = significand == kIntegerBit ? std::numeric_limits<extended>::infinity()
                                       : std::numeric_limits<extended>::quiet_NaN();
    else if (exponent == 0)
        v = scale(static_cast<extended>(significand), -kDenormalShift);
    else
        v = std::numeric_limits<extended>::quiet_NaN();  // an unnormal: the x87 refuses it as an operand
    return withSign(v, negative);
}

TExtendedBytes EncodeExtended(extended V) {
    const bool negative = std::signbit(V);
    if (std::isnan(V)) return pack(negative, kMaxExponent, kQuietNaN);
    if (std::isinf(V)) return pack(negative, kMaxExponent, kIntegerBit);
    if (V == 0) return pack(negative, 0, 0);

    const extended a = std::fabs(V);
    int e = 0;
    const extended f = std::frexp(a, &e);  // a = f * 2^e with f in [0.5, 1)
    int exponent = e - 1 + kBias;
    extended m;
    if (exponent >= 1) {
        m = roundToInteger(scale(f, 64));
        if (m >= std::ldexp(1.0L, 64)) {  // rounding carried into a new binary digit
            m = std::ldexp(1.0L, 63);
            ++exponent;
        }
        if (exponent >= kMaxExponent) return pack(negative, kMaxExponent, kIntegerBit);
    } else {
        m = roundToInteger(scale(a, kDenormalShift));
        exponent = m >= std::ldexp(1.0L, 63) ? 1 : 0;  // rounded up to the smallest normal
    }
    return pack(negative, exponent, static_cast<uint64_t>(m));
}
