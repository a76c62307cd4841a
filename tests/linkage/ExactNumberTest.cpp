// Numbers shown and typed: the shortest decimal that reads back exactly, and typed text read into an
// extended exactly, with the reason for what cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "linkage/model/ExactNumber.h"

// A table pins the exact text ExactText gives for chosen values, then generated values go out
// through ExactText and back through ReadNumber, so neither function can drift from the other
// unnoticed. The second test gives ReadNumber text as a person might type it and checks both the
// value and the kind of refusal. The tests share no state and can run in either order.
TEST(ExactNumber, ShowsTheShortestDecimalThatReadsBack) {
    struct Case {
        extended Value;
        const char* Text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0L, "-0"},
        {350, "350"},
        {-12, "-12"},
        {1e15L, "1000000000000000"},  // whole numbers below 2^53 in full, as stmtool show writes them
        {0x1p53L, "9007199254740992"},
        {0.1L, "0.1"},
        {2.5L, "2.5"},
        {std::sqrt(22725.0L), "150.74813431681335406"},
        {1e-3L, "0.001"},
        {std::numeric_limits<extended>::infinity(), "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ExactText(c.Value), c.Text);
    }
    // Every value reads back as itself, denormals and the largest included.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        extended v;
        // The x87 80-bit format stores its leading 1 explicitly, so bit 63 must be set for a
        // normal number.
        const uint64_t mantissa = random() | 1ULL << 63;
        // The exponent field runs from 1 to 0x7FFE: 0 would mean zero or a denormal, 0x7FFF
        // infinity or NaN. Bit 15 is the sign.
        const uint16_t exponent = static_cast<uint16_t>(random() % 0x7FFE + 1) | (random() & 1 ? 0x8000 : 0);
        unsigned char bytes[sizeof(extended)] = {};
        std::memcpy(bytes, &mantissa, 8);
        std::memcpy(bytes + 8, &exponent, 2);
        std::memcpy(&v, bytes, sizeof v);
        // Every hundredth value is replaced by a small multiple of the smallest denormal (1, 101,
        // 201 and so on), a range the exponents above leave out.
        if (i % 100 == 0) v = std::numeric_limits<extended>::denorm_min() * static_cast<extended>(i + 1);
        extended back = 0;
        ASSERT_EQ(ReadNumber(ExactText(v), back), TNumberText::Read) << ExactText(v);
        ASSERT_TRUE(back == v && std::signbit(back) == std::signbit(v)) << ExactText(v);
    }
    extended back = 0;
    // Text rounded up even slightly too far here would read as OutOfRange.
    ASSERT_EQ(ReadNumber(ExactText(std::numeric_limits<extended>::max()), back), TNumberText::Read);
    EXPECT_EQ(back, std::numeric_limits<extended>::max());
}

TEST(ExactNumber, ReadsTypedNumbersExactly) {
    struct Case {
        const char* Text;
        TNumberText Read;
        extended Value = 0;
    };
    const Case cases[] = {
        {"12", TNumberText::Read, 12},
        {"  -0.5 ", TNumberText::Read, -0.5L},
        {"+3", TNumberText::Read, 3},
        {"1e-3", TNumberText::Read, 1e-3L},
        {"0.1", TNumberText::Read, 0.1L},  // as an extended, not the double nearest 0.1
        {".5", TNumberText::Read, 0.5L},
        {"5.", TNumberText::Read, 5},
        {"1e-4940", TNumberText::Read, 1e-4940L},  // a denormal
        {"1e5000", TNumberText::OutOfRange},
        {"-1e5000", TNumberText::OutOfRange},
        {"1e-5000", TNumberText::OutOfRange},  // not 0, yet it would read as 0
        {"", TNumberText::NotANumber},
        {"   ", TNumberText::NotANumber},
        {"abc", TNumberText::NotANumber},
        {"inf", TNumberText::NotANumber},
        {"-infinity", TNumberText::NotANumber},
        {"nan", TNumberText::NotANumber},
        {"0x1p3", TNumberText::NotANumber},
        {"1,5", TNumberText::NotANumber},
        {"1 2", TNumberText::NotANumber},
        {"++1", TNumberText::NotANumber},
        {"+-1", TNumberText::NotANumber},
        {"1e", TNumberText::NotANumber},
        {"-", TNumberText::NotANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // No row expects -7, so a ReadNumber that reports Read without storing a result fails the
        // comparison below.
        extended v = -7;
        ASSERT_EQ(ReadNumber(c.Text, v), c.Read);
        if (c.Read == TNumberText::Read) {
            EXPECT_EQ(v, c.Value);
        }
    }
    extended v = 0;
    ASSERT_EQ(ReadNumber("0.1", v), TNumberText::Read);
    // Shows that the 0.1 row above can tell a parse by way of double from an exact one.
    EXPECT_NE(v, static_cast<extended>(0.1));
}

// Numbers shown to a display precision: what a reader takes in at a glance, the exact value a click away.
TEST(ExactNumber, DisplayPrecision) {
    struct Case {
        extended Value;
        int Digits;
        const char* Text;
    };
    const Case cases[] = {
        {std::sqrt(22725.0L), 6, "150.748"},
        {50.000000000000000003L, 6, "50"},  // the crank after 140 steps of a degree, as the panel showed it
        {-0.0L, 6, "0"},
        {-1e-17L, 6, "-1e-17"},  // rounding noise is not hidden as a zero
        {0.000123456789L, 6, "0.000123457"},
        {0.0000123456789L, 3, "1.23e-05"},
        {1234567, 6, "1.23457e+06"},
        {123456, 6, "123456"},
        {1.04392407256675754L, 3, "1.04"},
        {1.04392407256675754L, 1, "1.04"},  // below the least precision: the least
        {std::sqrt(22725.0L), 21, "150.748134316813354058"},
        {std::sqrt(22725.0L), kExactDigits, "150.74813431681335406"},
        {std::numeric_limits<extended>::infinity(), 6, "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DisplayText(c.Value, c.Digits), c.Text);
    }
}

// A range through 0 reads through 0; angles within it are shown in its frame.
TEST(ExactNumber, AngleRangesReadThroughZero) {
    const TDegreeRange rocking = ReadableDegreeRange(301.5L, 418.5L);
    EXPECT_EQ(rocking.From, -58.5L);
    EXPECT_EQ(rocking.To, 58.5L);
    EXPECT_EQ(ShiftedDegrees(301.5L, rocking), -58.5L);
    EXPECT_EQ(ShiftedDegrees(58.5L, rocking), 58.5L);
    EXPECT_EQ(ShiftedDegrees(0, rocking), 0);
    const TDegreeRange swing = ReadableDegreeRange(219.25L, 309.5L);
    EXPECT_EQ(swing.From, 219.25L);
    EXPECT_EQ(swing.To, 309.5L);
    EXPECT_EQ(ShiftedDegrees(250, swing), 250);
}
