/*
 * Checks the conversion between an extended and its ten-byte little-endian form: eight mantissa
 * bytes, then two holding the exponent with the sign in the top bit. One table pins exact bytes in
 * both directions, and a second feeds in patterns a normal encoder would not produce and checks
 * what they decode to and how they are written back. Where long double is itself the x87 format,
 * random patterns are also compared with the processor's own reading. Bytes are compared as hex
 * text, so a failure prints both patterns.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "linkage/files/ExtendedCodec.h"

namespace {
using B = TExtendedBytes;

// Each byte takes two digits and a space, which with the terminating null fills the four-char
// buffer exactly.
std::string hex(const B& Bytes) {
    std::string s;
    char buf[4];
    for (unsigned char b : Bytes) std::snprintf(buf, sizeof buf, "%02X ", b), s += buf;
    return s;
}

struct Coded {
    const char* What;
    extended Value;
    B Bytes;
};

// Worked through for 100: the exponent bytes 05 40 read as 0x4005, and 0x4005 - 0x3FFF = 6; the
// top mantissa byte 0xC8 is 200/128 = 1.5625, and 1.5625 * 2^6 = 100.
const Coded kCoded[] = {
    {"100", 100.0L, {0, 0, 0, 0, 0, 0, 0, 0xC8, 0x05, 0x40}},
    {"350", 350.0L, {0, 0, 0, 0, 0, 0, 0, 0xAF, 0x07, 0x40}},
    {"35", 35.0L, {0, 0, 0, 0, 0, 0, 0, 0x8C, 0x04, 0x40}},
    {"1", 1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {"-pi/2", -Pi / 2, {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0xFF, 0xBF}},
    {"sqrt 22725", std::sqrt(22725.0L), {0x5F, 0x89, 0xBA, 0x07, 0xBB, 0x85, 0xBF, 0x96, 0x06, 0x40}},
    {"0", 0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"-0", -0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {"inf", std::numeric_limits<extended>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    {"-inf", -std::numeric_limits<extended>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    {"largest", std::numeric_limits<extended>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
    {"smallest normal", std::ldexp(1.0L, -16382), {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}},
    {"smallest denormal", std::ldexp(1.0L, -16445), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"largest denormal",
     std::ldexp(1.0L, -16382) - std::ldexp(1.0L, -16445),
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
};
}  // namespace

TEST(ExtendedCodec, EncodesAndDecodesExactly) {
    for (const Coded& c : kCoded) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(hex(EncodeExtended(c.Value)), hex(c.Bytes));
        const extended v = DecodeExtended(c.Bytes);
        EXPECT_EQ(v, c.Value);
        // 0 == -0 holds, so only the sign bit tells the two zero rows apart.
        EXPECT_EQ(std::signbit(v), std::signbit(c.Value));
    }
}

TEST(ExtendedCodec, DecodesEveryOddPatternWithoutTrapping) {
    struct Odd {
        const char* What;
        B Bytes;
        bool Nan;
        extended Value;  // when not NaN
        // Kept apart from Value because a NaN has a sign too, and no comparison of values would
        // show it.
        bool Negative;
    };
    const Odd odd[] = {
        {"quiet NaN", {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}, true, 0, false},
        {"signalling NaN", {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}, true, 0, true},
        {"pseudo-infinity", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F}, true, 0, false},
        {"pseudo-NaN", {1, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x7F}, true, 0, false},
        {"unnormal", {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}, true, 0, false},
        {"zero unnormal", {0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x92}, true, 0, true},
        {"pseudo-denormal", {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}, false, std::ldexp(1.0L, -16382), false},
        {"negative denormal", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, false, -std::ldexp(1.0L, -16444), true},
    };
    for (const Odd& o : odd) {
        SCOPED_TRACE(o.What);
        const extended v = DecodeExtended(o.Bytes);
        EXPECT_EQ(std::isnan(v), o.Nan);
        if (!o.Nan) {
            EXPECT_EQ(v, o.Value);
        }
        EXPECT_EQ(std::signbit(v), o.Negative);
        // Written back in canonical form: NaNs as the quiet NaN with their sign.
        const B again = EncodeExtended(v);
        EXPECT_EQ(std::isnan(DecodeExtended(again)), o.Nan);
        if (o.Nan) {
            // Only the sign survives: the signalling NaN's mantissa 01 .. 80 comes back as 00 ..
            // C0, with FF FF still on the end.
            EXPECT_EQ(hex(again),
                      hex(B{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, static_cast<unsigned char>(o.Negative ? 0xFF : 0x7F)}));
        }
    }
}

#if LDBL_MANT_DIG == 64 && defined(__x86_64__)
// Here long double is the x87 format in its first 10 bytes: the codec must agree with the processor on every
// pattern the processor takes as a number.
TEST(ExtendedCodec, AgreesWithTheX87LayoutOnRandomPatterns) {
    // The fixed seed makes a failing pattern come up again on the next run.
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 200000; ++i) {
        B b;
        const uint64_t m = random();
        for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(m >> (8 * k));
        int e;
        switch (i % 4) {
            case 0:
                e = 0;
                break;  // zeros and denormals
            case 1:
                e = 1 + static_cast<int>(random() % 4);
                break;
            case 2:
                e = 0x7FFE - static_cast<int>(random() % 4);
                break;
            default:
                // The remainder stops at 0x7FFE, so infinities and NaNs never arise; a NaN would
                // fail the equality check below even when decoded correctly.
                e = static_cast<int>(random() % 0x7FFF);
                break;
        }
        b[8] = static_cast<unsigned char>(e);
        // e is at most 0x7FFE, so its high byte leaves the top bit free for the sign.
        b[9] = static_cast<unsigned char>((e >> 8) | (random() % 2 ? 0x80 : 0));
        // With the bit clear, a nonzero exponent would make an unnormal, which decodes to NaN. For
        // e == 0 the bit stays random, so pseudo-denormals are tried as well.
        if (e != 0) b[7] |= 0x80;  // a normal number, integer bit set

        long double native = 0;
        std::memcpy(&native, b.data(), 10);
        const extended decoded = DecodeExtended(b);
        ASSERT_EQ(decoded, native) << hex(b);
        ASSERT_EQ(std::signbit(decoded), std::signbit(native)) << hex(b);
        // A pseudo-denormal is left out because its value has another encoding, with exponent 1,
        // so its bytes do not come back unchanged.
        if (e != 0 || (b[7] & 0x80) == 0) {  // canonical patterns
            ASSERT_EQ(hex(EncodeExtended(native)), hex(b));
        }
    }
}
#endif
