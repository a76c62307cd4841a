// The JSON reader on its own: what it accepts, what it refuses and where, read whole and in small pieces
// as a file comes; its numbers as extended reals; the part of a text it copies for reading again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "tools/JsonReader.h"

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {
// A tree as short text: strings and keys in quotes as their bytes stand, numbers as their text.
std::string dump(const TJsonValue& V) {
    using TKind = TJsonValue::TKind;
    // Every enumerator returns from within the switch and there is no default, so only a Kind
    // outside the enumeration gets past it, to the "?" at the end.
    switch (V.Kind) {
        case TKind::Null:
            return "null";
        case TKind::Bool:
            return V.Boolean ? "true" : "false";
        case TKind::Number:
            return V.Text;
        case TKind::String:
            // The bytes go in unescaped, so an inner quote or a zero byte appears as itself. An
            // expected text with a zero byte therefore has to carry its own length, as the one
            // written with the s suffix does.
            return '"' + V.Text + '"';
        case TKind::Array: {
            std::string s = "[";
            // The comma goes before each item but the first, so an empty array gives "[]" and no
            // comma trails.
            for (size_t i = 0; i < V.Items.size(); ++i) s += (i ? "," : "") + dump(V.Items[i]);
            return s + "]";
        }
        case TKind::Object: {
            std::string s = "{";
            // Keys and Items run side by side: Keys[i] names Items[i]. Members come out in the
            // order in which the tree holds them, so the expected texts also check that order.
            for (size_t i = 0; i < V.Items.size(); ++i) s += (i ? ",\"" : "\"") + V.Keys[i] + "\":" + dump(V.Items[i]);
            return s + "}";
        }
    }
    return "?";
}

// What reading Text as a tree gives, in pieces of Piece bytes: "ok " and the tree, or "L:C: message".
std::string read(std::string_view Text, size_t Piece) {
    TJsonTextSource source(Text, Piece);
    TJsonReader reader(source);
    try {
        // Value builds the tree from a token that has already been read, so the caller fetches the
        // first one with Next and hands it over.
        const TJsonValue v = reader.Value(reader.Next());
        // One more token is asked for because Value stops at the end of its own value. For "{} x"
        // it is this call that throws, with the place 1:4.
        if (reader.Next() != TJsonToken::End) return "no end";
        return "ok " + dump(v);
    } catch (const EJsonSyntaxError& e) {
        // Only syntax errors become text here. An exception of another type leaves the function
        // and fails the test that called it.
        return std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.what();
    }
}

// Json is only a view, so the text behind it has to outlive the case: a literal, or a named local
// such as manyTwice. Expected owns its bytes and may be put together from temporaries. A view made
// from a plain literal ends at the first zero byte, which is why the case with a zero byte uses
// the sv suffix.
struct Case {
    std::string_view Json;
    std::string Expected;
};

// Every case read whole and in pieces of 1, 2, 3 and 7 bytes: a piece's end never changes the outcome.
void expectCases(const std::vector<Case>& Cases) {
    for (const Case& c : Cases) {
        // The trace names the failing case. It is cut at 80 bytes because some texts run to
        // hundreds.
        SCOPED_TRACE(std::string(c.Json.substr(0, 80)));
        // npos stands for the whole text as one piece. Pieces of one byte put a boundary inside
        // every multi-byte character, escape, word and longer number. The other sizes move the
        // boundaries to different offsets.
        for (const size_t piece : {std::string_view::npos, size_t{1}, size_t{2}, size_t{3}, size_t{7}})
            EXPECT_EQ(read(c.Json, piece), c.Expected) << "pieces of " << piece;
    }
}

std::string repeated(std::string_view Part, int N) {
    std::string s;
    for (int i = 0; i < N; ++i) s += Part;
    return s;
}
}  // namespace

TEST(JsonReader, Utf8IsCheckedAndColumnsCountCharacters) {
    // Columns count characters, not bytes. In the second case the bracket, the quote, the two
    // accented characters, the closing quote, the comma and the space fill columns 1 to 7, so x is
    // at 8, although it is the 11th byte. A broken sequence is reported where it begins, not at
    // the byte that breaks it: the one cut short by the quote is at column 2.
    expectCases({
        {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\"", "ok \"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\""},
        {"[\"\xC3\xA9\xE2\x82\xAC\", x]", "1:8: expected a value, found 'x'"},
        {"[\n\"\xC3\xA9\", \xFF]", "2:6: expected a value, found a character that cannot start a JSON value"},
        {"\"a\x80\"", "1:3: text that is not UTF-8"},                                 // a continuation byte alone
        {"\"\xC0\xAF\"", "1:2: text that is not UTF-8"},                              // '/' in two bytes
        {"\"\xE0\x80\xAF\"", "1:2: text that is not UTF-8"},                          // ... in three
        {"\"\xF0\x80\x80\xAF\"", "1:2: text that is not UTF-8"},                      // ... in four
        {"\"\xED\xA0\x80\"", "1:2: text that is not UTF-8"},                          // a surrogate, encoded
        {"\"\xF4\x90\x80\x80\"", "1:2: text that is not UTF-8"},                      // beyond U+10FFFF
        {"\"\xF5\x80\x80\x80\"", "1:2: text that is not UTF-8"},                      // no such first byte
        {"\"\xE2\x82\"", "1:2: text that is not UTF-8"},                              // cut short by the quote
        {"\"\xE2\x82", "1:2: text that is not UTF-8"},                                // ... by the end of the text
        {"{\"\xC3\": 1}", "1:3: text that is not UTF-8"},                             // in a member name too
        {"\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"", "ok \"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},  // the last of 3 and 4 bytes
    });
}

TEST(JsonReader, EscapesAndSurrogatePairs) {
    // A lone surrogate is placed just after the escape that proves it. An escape fills six
    // columns, so in the first such case the opening quote is column 1, the escape 2 to 7, and the
    // fault is at 8. With two high halves in a row the second escape ends at 13 and the fault is
    // at 14. A bad hexadecimal digit is placed at the digit itself: the g of the case with 12g4 is
    // at 6.
    expectCases({
        {R"("\ud834\udd1e \uD834\uDD1E")", "ok \"\xF0\x9D\x84\x9E \xF0\x9D\x84\x9E\""},
        {R"("\u00e9\u0041\u20ac")",
         "ok \"\xC3\xA9"
         "A\xE2\x82\xAC\""},
        {R"("\u0000")", "ok \"\0\""s},
        {R"("\"\\\/\b\f\n\r\t")", "ok \"\"\\/\b\f\n\r\t\""},
        {R"("\ud834")", "1:8: a lone UTF-16 surrogate in \\u escapes"},
        {R"("\ud834\n")", "1:8: a lone UTF-16 surrogate in \\u escapes"},
        {R"("\ud834\ud834")", "1:14: a lone UTF-16 surrogate in \\u escapes"},
        {R"("\udd1e\ud834")", "1:8: a lone UTF-16 surrogate in \\u escapes"},
        {R"("\ud834\u12")", "1:12: expected four hexadecimal digits after \\u"},
        {R"("\u12g4")", "1:6: expected four hexadecimal digits after \\u"},
        {R"("\x")", "1:3: an unknown escape in a string"},
        {"\"\\", "1:3: an unknown escape in a string"},
        {"\"a\tb\"", "1:3: a control character in a string (write it as an escape such as \\n)"},
        {"\"abc", "1:5: a string that does not end"},
    });
}

TEST(JsonReader, AByteOrderMarkMayOpenTheText) {
    // The mark is accepted once and only as the very first bytes. A second mark, one after a space
    // or one cut short is refused like any other stray character. The small pieces also split the
    // mark itself.
    expectCases({
        {"\xEF\xBB\xBF{}", "ok {}"},
        {"\xEF\xBB\xBF[1 2]", "1:4: expected ',' or ']' after an item, found '2'"},  // the mark takes no column
        {"\xEF\xBB\xBF", "1:1: expected a value, found the end of the text"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "1:1: expected a value, found a character that cannot start a JSON value"},
        {" \xEF\xBB\xBF{}", "1:2: expected a value, found a character that cannot start a JSON value"},
        {"\xEF\xBB{}", "1:1: expected a value, found a character that cannot start a JSON value"},
        {"\"\xEF\xBB\xBF\"", "ok \"\xEF\xBB\xBF\""},  // inside a string it is a character like any other
    });
}

TEST(JsonReader, NestingUpTo1000Levels) {
    const std::string arrays = repeated("[", 1000) + repeated("]", 1000);
    // Each level opens with the five characters {"a": so the 1001st brace of tooDeepObjects is at
    // column 1000 * 5 + 1 = 5001. With plain brackets the 1001st is at column 1001. The fault is
    // placed at the opening that goes over the limit.
    const std::string objects = repeated("{\"a\":", 1000) + "1" + repeated("}", 1000);
    const std::string tooDeep = repeated("[", 1001) + repeated("]", 1001);
    const std::string tooDeepObjects = repeated("{\"a\":", 1001) + "1" + repeated("}", 1001);
    // The input has no spaces and dump writes none, so the tree has to come back as the very text
    // that was read.
    EXPECT_EQ(read(arrays, std::string_view::npos), "ok " + arrays);
    EXPECT_EQ(read(objects, 7), "ok " + repeated("{\"a\":", 1000) + "1" + repeated("}", 1000));
    EXPECT_EQ(read(tooDeep, std::string_view::npos), "1:1001: more than 1000 nested arrays and objects");
    EXPECT_EQ(read(tooDeepObjects, 3), "1:5001: more than 1000 nested arrays and objects");
}

TEST(JsonReader, NumbersKeepTheirText) {
    // The reader checks only the form of a number and leaves its range alone: 1e-5000 passes here,
    // though JsonExtended refuses it. Signs, exponent letters and all thirty digits of the long
    // integer come back as written. A fault is placed at the first character that does not fit,
    // which for "-" is the end of the text at column 2.
    expectCases({
        {"[-0, 0.5e-0, 1E+9, 1.18973149535723176502e+4932, 1e-5000, 123456789012345678901234567890]",
         "ok [-0,0.5e-0,1E+9,1.18973149535723176502e+4932,1e-5000,123456789012345678901234567890]"},
        {"01", "1:2: unexpected '1' in a number"},
        {"-", "1:2: expected a digit"},
        {"-a", "1:2: expected a digit"},
        {"1.", "1:3: expected a digit after the decimal point"},
        {"1e", "1:3: expected a digit in the exponent"},
        {"1e+", "1:4: expected a digit in the exponent"},
        {"1.5.3", "1:4: unexpected '.' in a number"},
        {"[1x]", "1:3: unexpected 'x' in a number"},
        {"+1", "1:1: expected a value, found '+'"},
    });
}

TEST(JsonReader, AMemberNameOnlyOncePerObject) {
    std::string many = "{";
    // The object stays open and ends in ", " so that either last member can be added. Its size is
    // 1 + 10 * 9 + 30 * 11 = 421 bytes, which puts the repeated "k3" at column 422, long after the
    // first one.
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    const std::string manyOk = many + "\"k40\": 40}";
    const std::string manyTwice = many + "\"k3\": 0}";
    const std::string longName = repeated("x", 50);
    // The first name with its quotes fills columns 2 to 53 and the value 1 is at 56, so the second
    // name opens at 59. The message shows just 40 of its 50 letters.
    const std::string longTwice = "{\"" + longName + "\": 1, \"" + longName + "\": 2}";
    expectCases({
        {R"({"a": 1, "a": 2})", "1:10: the member \"a\" appears twice"},
        {R"({"a": 1, "\u0061": 2})", "1:10: the member \"a\" appears twice"},  // the same name once read
        {R"({"a": 1, "a" 2})", "1:10: the member \"a\" appears twice"},        // found before what follows it
        {R"({"A": 1, "a": 2, "a ": 3})", "ok {\"A\":1,\"a\":2,\"a \":3}"},
        {R"({"a": {"a": 1}, "b": [{"a": 1}, {"a": 2}]})", "ok {\"a\":{\"a\":1},\"b\":[{\"a\":1},{\"a\":2}]}"},
        {manyTwice, "1:" + std::to_string(many.size() + 1) + ": the member \"k3\" appears twice"},
        {longTwice, "1:59: the member \"" + repeated("x", 40) + "...\" appears twice"},
    });
    // dump leaves out the spaces that manyOk has, so the texts differ and only the "ok " in front
    // is compared.
    EXPECT_EQ(read(manyOk, 2).substr(0, 3), "ok ");
}

TEST(JsonReader, SyntaxFaultsAndTheirPlaces) {
    // A word is judged together with the letters that follow it. "truex" is refused at its first
    // letter, whereas "true_" gives the value true and then fails at the underscore, column 5.
    expectCases({
        {"", "1:1: expected a value, found the end of the text"},
        {"  \n ", "2:2: expected a value, found the end of the text"},
        {"\0"sv, "1:1: expected a value, found a character that cannot start a JSON value"},
        {"{} x", "1:4: unexpected text after the JSON value"},
        {"[1,]", "1:4: expected a value, found ']'"},
        {"[1", "1:3: expected ',' or ']' after an item, found the end of the text"},
        {R"({"a":1,})", "1:8: expected a member name in double quotes, found '}'"},
        {"{1:2}", "1:2: expected a member name in double quotes, found '1'"},
        {R"({"a" 1})", "1:6: expected ':' after the member name, found '1'"},
        {R"({"a": 1 "b": 2})", "1:9: expected ',' or '}' after a member, found '\"'"},
        {"tru", "1:1: expected a value, found 't'"},
        {"truex", "1:1: expected a value, found 't'"},
        {"[nul]", "1:2: expected a value, found 'n'"},
        {"true_", "1:5: unexpected text after the JSON value"},
        {" [true, false, null] \r\n\t", "ok [true,false,null]"},
    });
}

// A value skipped with a copy is the text exactly as it stood; read again from its place, its places and
// faults are those of the whole text.
TEST(JsonReader, ASkippedValueCopiedReadsAgainInPlace) {
    const std::string text = "{\"a\": 1,\n \"b\": [1, {\"c\": \"\\u00e9\xC3\xA9\"},\n  x]}";
    for (const size_t piece : {std::string_view::npos, size_t{1}, size_t{5}}) {
        SCOPED_TRACE(piece);
        TJsonTextSource source(text, piece);
        TJsonReader reader(source);
        ASSERT_EQ(reader.Next(), TJsonToken::BeginObject);
        ASSERT_EQ(reader.Next(), TJsonToken::Key);
        // Skip, like Value, takes the token already read. Here it passes over the 1, so that the
        // next token is the second key.
        reader.Skip(reader.Next());
        ASSERT_EQ(reader.Next(), TJsonToken::Key);
        ASSERT_EQ(reader.Next(), TJsonToken::BeginArray);
        // Place gives the start of the token last returned. The second line opens with a space, so
        // the bracket after "b": is at column 7.
        const TJsonPlace at = reader.Place();
        EXPECT_EQ(at.Line, 2);
        EXPECT_EQ(at.Column, 7);
        std::string copy;
        try {
            // The bad x lies inside the array being skipped, so Skip has to check the syntax as it
            // copies. Merely counting brackets would miss the fault.
            reader.Skip(TJsonToken::BeginArray, &copy);
            ADD_FAILURE() << "the fault in the skipped value went unseen";
        } catch (const EJsonSyntaxError& e) {
            EXPECT_EQ(e.Line, 3);
            EXPECT_EQ(e.Column, 3);
        }
    }
    // The same without the fault: the copy, read at its place.
    const std::string fixed = "{\"b\": [1, {\"c\": \"\\u00e9\xC3\xA9\"},\n  2]}";
    TJsonTextSource source(fixed, 3);
    TJsonReader reader(source);
    reader.Next();
    reader.Next();
    ASSERT_EQ(reader.Next(), TJsonToken::BeginArray);
    const TJsonPlace at = reader.Place();
    std::string copy;
    reader.Skip(TJsonToken::BeginArray, &copy);
    // The copy includes the opening bracket, although Next had already consumed it. The escape,
    // the raw bytes, the spaces and the line break all stay as they stood.
    EXPECT_EQ(copy, "[1, {\"c\": \"\\u00e9\xC3\xA9\"},\n  2]");
    // Skip has used up the closing bracket as well, so reading goes on with what follows the
    // value.
    EXPECT_EQ(reader.Next(), TJsonToken::EndObject);
    EXPECT_EQ(reader.Next(), TJsonToken::End);

    TJsonTextSource again(copy);
    // The second reader starts counting at 1:7, where the array stood. Its inner object is the
    // fifth character of the copy, hence column 11. After the line break columns start again at 1,
    // so the offset affects the first line only and the 2 is at 2:3.
    TJsonReader second(again, at);
    const TJsonValue v = second.Value(second.Next());
    EXPECT_EQ(dump(v), "[1,{\"c\":\"\xC3\xA9\xC3\xA9\"},2]");
    EXPECT_EQ(v.Items[1].Place.Line, 1);
    EXPECT_EQ(v.Items[1].Place.Column, 11);
    EXPECT_EQ(v.Items[2].Place.Line, 2);
    EXPECT_EQ(v.Items[2].Place.Column, 3);
}

TEST(JsonReader, NumbersAsExtendedRealsAtTheEdgesOfTheRange) {
    using Limits = std::numeric_limits<extended>;
    // Read is the result that JsonExtended should return. Value counts only when that is true; the
    // zeros beside false are never compared.
    struct Real {
        std::string Text;
        bool Read;
        extended Value;
    };
    // A text is refused when it is too large, or when it is not zero but would round to zero. The
    // least denormal is about 3.645e-4951 and half of it about 1.82e-4951, so 2e-4951 rounds up to
    // it and 1e-4951 would round to 0. A zero with a huge exponent of either sign is still exactly
    // zero and is accepted.
    const Real cases[] = {
        {"1.18973149535723176502e+4932", true, Limits::max()},
        {"-1.18973149535723176502e+4932", true, -Limits::max()},
        {"1" + repeated("0", 4932), true, 1e4932L},
        {"1.2e4932", false, 0},
        {"1" + repeated("0", 4933), false, 0},
        {"-1e5000", false, 0},
        {"3.36210314311209350626e-4932", true, Limits::min()},
        {"3.64519953188247460253e-4951", true, Limits::denorm_min()},
        {"2e-4951", true, Limits::denorm_min()},  // nearer the least denormal than 0
        {"1e-4951", false, 0},                    // nearer 0: too small, as 1e5000 is too large
        {"1e-5000", false, 0},
        {"-1e-5000", false, 0},
        {"0." + repeated("0", 5000) + "1", false, 0},
        {"0e-5000", true, 0},
        {"0.000e99999", true, 0},
        {"0.1", true, 0.1L},
        {"150.74813431681335406", true, std::sqrt(22725.0L)},
    };
    for (const Real& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 40));
        // No case expects -7, so a call that returns true without storing a value is caught.
        extended v = -7;
        ASSERT_EQ(JsonExtended(c.Text, v), c.Read);
        if (c.Read) {
            EXPECT_EQ(v, c.Value);
        }
    }
    extended v = 0;
    ASSERT_TRUE(JsonExtended("-0", v));
    // -0 compares equal to 0, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(v == 0 && std::signbit(v));
    ASSERT_TRUE(JsonExtended("0.1", v));
    EXPECT_NE(v, static_cast<extended>(0.1));  // read as an extended, not through a double
}

TEST(JsonReader, QuotedPartIsAtMost40Characters) {
    EXPECT_EQ(QuotedPart(repeated("7", 40)), repeated("7", 40));
    EXPECT_EQ(QuotedPart(repeated("7", 41)), repeated("7", 40) + "...");
    // The limit counts characters: these 40 take 80 bytes and still come back whole.
    EXPECT_EQ(QuotedPart(repeated("\xC3\xA9", 40)), repeated("\xC3\xA9", 40));
    EXPECT_EQ(QuotedPart(repeated("\xE2\x82\xAC", 100000)), repeated("\xE2\x82\xAC", 40) + "...");
    // Control characters count as one each, shown escaped.
    EXPECT_EQ(QuotedPart(repeated("\n", 41)), repeated("\\n", 40) + "...");
}

TEST(JsonReader, ControlCharactersAreShownEscaped) {
    // A backslash in the text is left as it is. The C1 controls are the two-byte characters from
    // C2 80 to C2 9F, shown by code point; C2 A0 is the first one past them and stays. The literal
    // is split after \x9b because a hexadecimal escape would also take in the digits 31.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text \\ and \xC3\xA9", "plain text \\ and \xC3\xA9"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
        {"\xC2\x9b"
         "31m \xC2\x80 \xC2\x9f \xC2\xA0",
         "\\u009b31m \\u0080 \\u009f \xC2\xA0"},  // C1, then NBSP
        {"\xC2", "\xC2"},                         // cut short: left alone
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(EscapedControls(text), shown) << text;
}
