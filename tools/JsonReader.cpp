/*
 * Reads JSON as a stream of tokens from a source that hands out text in pieces, checking syntax,
 * UTF-8 and repeated names on the way. The state keeps the current piece, the line and column, and
 * a stack of open objects and arrays; Next looks at what is expected there and records the token's
 * place and text. Value and Skip start from a token already read and call Next until that value is
 * complete, so they need the token Next gave last. ParseJson ties these together for a whole text,
 * and syntax errors leave as EJsonSyntaxError.
 */
#include "tools/JsonReader.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "linkage/model/ExactNumber.h"

// Pieces are cut by byte count, so one may end inside a word, an escape or a UTF-8 character. An
// empty piece means the end of the text.
std::string_view TJsonTextSource::Next() {
    const std::string_view part = Text_.substr(0, Chunk_);
    Text_.remove_prefix(part.size());
    return part;
}

// Keys and Items run in parallel, so a key's index is also its value's. The pointer leads into
// Items and lasts only until that vector changes.
const TJsonValue* TJsonValue::Find(std::string_view Key) const {
    const auto it = std::find(Keys.begin(), Keys.end(), Key);
    return it == Keys.end() ? nullptr : &Items[static_cast<size_t>(it - Keys.begin())];
}

namespace {
// Value calls itself once for each level of nesting, so this limit also bounds the depth of its
// recursion.
constexpr size_t kMaxDepth = 1000;
// An object's names are compared one by one up to this many, then looked up in a hash set.
constexpr size_t kLinearKeys = 16;

// Takes an int so that the -1 peek gives at the end of the text can be passed in; it is simply not
// a digit.
bool isDigit(int C) { return C >= '0' && C <= '9'; }
bool isAlnum(int C) { return isDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

// Example: U+00E9 takes the second branch and becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
// Surrogates are not checked here; unicodeEscape has already dealt with them.
void appendUtf8(std::string& Out, uint32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}
}  // namespace

// The text under the reader: the current piece of the source, the place of its next byte, and the open
// objects and arrays.
struct TJsonReader::TState {
    TState(TJsonSource& ASource, TJsonPlace Start, bool Bom) : Source(ASource), Here(Start), TakesBom(Bom) {}

    // FirstMember and FirstItem are kept apart from AfterValue because a closing bracket may
    // follow an opening one directly, but not a comma.
    enum class TExpect { Start, Value, FirstMember, FirstItem, AfterValue, Done };
    struct TFrame {
        bool Object = false;
        std::vector<std::string> Keys;
        std::unordered_set<std::string> Index;  // the keys again, once there are more than kLinearKeys
    };

    TJsonSource& Source;
    const char* Cur = nullptr;
    const char* End = nullptr;
    TJsonPlace Here;
    bool TakesBom;
    TExpect Expect = TExpect::Start;
    // Frames stay allocated when their object closes, so that the next one reuses their room.
    std::vector<TFrame> Frames;
    // The number of frames in use. Frames can be longer, so the innermost open one is Frames[Depth
    // - 1] and not Frames.back().
    size_t Depth = 0;
    std::string* Copy = nullptr;  // where Skip copies the text it reads
    const char* CopyFrom = nullptr;

    bool refill() {
        // The rest of the old piece must be copied before the pointers move to the next one. After
        // the end of the text peek comes here again on each call, so a source has to keep
        // returning an empty piece.
        if (Copy && End != CopyFrom) Copy->append(CopyFrom, static_cast<size_t>(End - CopyFrom));
        const std::string_view part = Source.Next();
        Cur = part.data();
        End = Cur + part.size();
        CopyFrom = Cur;
        return !part.empty();
    }
    /// The next byte, or -1 at the end of the text.
    int peek() {
        if (Cur == End && !refill()) return -1;
        // Read as unsigned, a byte of 0x80 or more cannot be mistaken for the -1 that marks the
        // end.
        return static_cast<unsigned char>(*Cur);
    }
    /// Past the byte peek gave: lines end at '\n', and every byte but a UTF-8 continuation is a character.
    void advance() {
        // Cur is not compared with End here, so a peek that found a byte must come first.
        const auto c = static_cast<unsigned char>(*Cur++);
        if (c == '\n') {
            ++Here.Line;
            Here.Column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++Here.Column;
        }
    }
    void skipSpace() {
        // The body runs before the first refill, which also suits a fresh reader: Cur and End are
        // both null, the scan does nothing, and refill fetches the first piece.
        do {
            const char* p = Cur;
            int column = Here.Column;
            for (; p != End; ++p) {
                if (*p == ' ' || *p == '\t' || *p == '\r') {
                    ++column;
                } else if (*p == '\n') {
                    ++Here.Line;
                    column = 1;
                } else {
                    break;
                }
            }
            Here.Column = column;
            Cur = p;
        } while (Cur == End && refill());
    }

    [[noreturn]] void fail(const std::string& Message) const { failAt(Here, Message); }
    [[noreturn]] static void failAt(TJsonPlace Where, const std::string& Message) {
        throw EJsonSyntaxError(Where, Message);
    }

    // Control and non-ASCII bytes are described instead of quoted, which keeps the message
    // printable.
    std::string what() {
        const int c = peek();
        if (c < 0) return "the end of the text";
        if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
        return "a character that cannot start a JSON value";
    }

    // A byte order mark may open the text; it takes no column. A text that starts with its first byte but
    // not the whole mark cannot start a value.
    void bom() {
        if (!TakesBom || peek() != 0xEF) return;
        for (const int c : {0xEF, 0xBB, 0xBF}) {
            if (peek() != c) failAt({1, 1}, "expected a value, found a character that cannot start a JSON value");
            advance();
        }
        // The mark's first byte was counted as a column, so the place is set back to the start.
        Here = {1, 1};
    }

    // Returns false for a repeated key. The 16th key still goes into Keys and then all 16 are
    // copied to Index; from the 17th on Index alone grows, and Keys staying at 16 is what keeps
    // selecting it.
    bool addKey(const std::string& Key) {
        TFrame& f = Frames[Depth - 1];
        if (f.Keys.size() < kLinearKeys) {
            if (std::find(f.Keys.begin(), f.Keys.end(), Key) != f.Keys.end()) return false;
            f.Keys.push_back(Key);
            if (f.Keys.size() == kLinearKeys) f.Index.insert(f.Keys.begin(), f.Keys.end());
            return true;
        }
        return f.Index.insert(Key).second;
    }

    void push(bool Object) {
        if (Frames.size() == Depth) Frames.emplace_back();
        TFrame& f = Frames[Depth++];
        f.Object = Object;
        // A reused frame still holds the names of an earlier object, which would be reported as
        // repeated if they stayed.
        f.Keys.clear();
        f.Index.clear();
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    void number(std::string& Out) {
        // Out keeps the number as it was written. No conversion happens here, so no digits are
        // lost before a caller picks a type.
        Out.clear();
        const auto take = [&] {
            Out += static_cast<char>(peek());
            advance();
        };
        const auto digits = [&] {
            const size_t from = Out.size();
            while (isDigit(peek())) take();
            return Out.size() > from;
        };
        if (peek() == '-') take();
        // Nothing but a point or an exponent may follow a leading zero: in 012 the 1 is left
        // unread and the last check refuses it.
        if (peek() == '0') {
            take();
        } else if (!digits()) {
            fail("expected a digit");
        }
        if (peek() == '.') {
            take();
            if (!digits()) fail("expected a digit after the decimal point");
        }
        if (peek() == 'e' || peek() == 'E') {
            take();
            if (peek() == '+' || peek() == '-') take();
            if (!digits()) fail("expected a digit in the exponent");
        }
        // Without this check 1x or 1.2.3 would end as a valid number, and the error would come
        // later as a missing comma or stray text.
        if (isAlnum(peek()) || peek() == '.') fail("unexpected " + what() + " in a number");
    }

    // Reads the digits one by one through peek, so an escape may span two pieces. For 00e9 the
    // value grows 0, 0, 14, 233.
    unsigned hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = peek();
            int d;
            if (isDigit(c))
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                fail("expected four hexadecimal digits after \\u");
            v = v * 16 + static_cast<unsigned>(d);
            advance();
        }
        return v;
    }

    // After "\u": one code point, a surrogate pair written as two escapes.
    void unicodeEscape(std::string& Out) {
        static const char kLone[] = "a lone UTF-16 surrogate in \\u escapes";
        uint32_t code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Remembers the place just after the first escape, so both checks below report there
            // even when the backslash has already been passed.
            const TJsonPlace at = Here;
            if (peek() != '\\') failAt(at, kLone);
            advance();
            if (peek() != 'u') failAt(at, kLone);
            advance();
            const uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail(kLone);
            // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail(kLone);
        }
        appendUtf8(Out, code);
    }

    // One UTF-8 character of the input, checked: no overlong forms, no surrogates, nothing past U+10FFFF.
    // A fault is reported at the character's first byte.
    void utf8Char(std::string& Out) {
        static const char kNotUtf8[] = "text that is not UTF-8";
        const TJsonPlace at = Here;
        const int b0 = peek();
        // 80 to BF are continuation bytes, C0 and C1 could only start overlong forms, and anything
        // above F4 would lie past U+10FFFF.
        if (b0 < 0xC2 || b0 > 0xF4) fail(kNotUtf8);
        int length;
        uint32_t c;
        if (b0 < 0xE0)
            length = 2, c = static_cast<uint32_t>(b0 & 0x1F);
        else if (b0 < 0xF0)
            length = 3, c = static_cast<uint32_t>(b0 & 0x0F);
        else
            length = 4, c = static_cast<uint32_t>(b0 & 0x07);
        const size_t start = Out.size();
        Out += static_cast<char>(b0);
        advance();
        for (int i = 1; i < length; ++i) {
            const int b = peek();
            if (b < 0 || (b & 0xC0) != 0x80) failAt(at, kNotUtf8);
            c = c << 6 | static_cast<uint32_t>(b & 0x3F);
            Out += static_cast<char>(b);
            advance();
        }
        // Two-byte forms need no check, as a first byte of C2 or more already gives at least 0x80.
        // E0 80 AF decodes to 0x2F and is refused as overlong; ED A0 80 decodes to the surrogate
        // 0xD800.
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            Out.resize(start);
            failAt(at, kNotUtf8);
        }
    }

    static bool plain(char C) {
        // Where char is signed, bytes of 0x80 and up would be negative, hence the cast before
        // comparing.
        const auto c = static_cast<unsigned char>(C);
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }

    void string(std::string& Out) {
        Out.clear();
        advance();  // the opening quote
        for (;;) {
            // A run of plain ASCII characters at once: they end no line and are a column each.
            const char* run = Cur;
            while (run != End && plain(*run)) ++run;
            if (run != Cur) {
                Out.append(Cur, static_cast<size_t>(run - Cur));
                Here.Column += static_cast<int>(run - Cur);
                Cur = run;
            }
            const int c = peek();
            // The end has to be tested first: -1 is also below 0x20 and would be reported as a
            // control character.
            if (c < 0) fail("a string that does not end");
            if (c == '"') {
                advance();
                return;
            }
            if (c < 0x20) fail("a control character in a string (write it as an escape such as \\n)");
            if (c >= 0x80) {
                utf8Char(Out);
                continue;
            }
            if (c != '\\') continue;  // plain, but at the end of a piece: the run above takes it
            advance();
            const int e = peek();
            char resolved;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    resolved = static_cast<char>(e);
                    break;
                case 'b':
                    resolved = '\b';
                    break;
                case 'f':
                    resolved = '\f';
                    break;
                case 'n':
                    resolved = '\n';
                    break;
                case 'r':
                    resolved = '\r';
                    break;
                case 't':
                    resolved = '\t';
                    break;
                case 'u':
                    // unicodeEscape reads its own digits, so this case skips the shared advance
                    // below, which passes the letter of the simple escapes.
                    advance();
                    unicodeEscape(Out);
                    continue;
                default:
                    fail("an unknown escape in a string");
            }
            advance();
            Out += resolved;
        }
    }
};

TJsonReader::TJsonReader(TJsonSource& Source) : S_(std::make_unique<TState>(Source, TJsonPlace{}, true)) {}

// For text that begins inside a larger one: places are counted from Start, and a byte order mark
// is not accepted there.
TJsonReader::TJsonReader(TJsonSource& Source, TJsonPlace Start) : S_(std::make_unique<TState>(Source, Start, false)) {}

// Defined here because destroying the unique_ptr needs the complete TState, which this file alone
// defines.
TJsonReader::~TJsonReader() = default;

TJsonToken TJsonReader::Next() {
    using TExpect = TState::TExpect;
    TState& s = *S_;
    const auto value = [&]() -> TJsonToken {
        Place_ = s.Here;
        const int c = s.peek();
        if (c == '{' || c == '[') {
            // Tested before the bracket is taken, so the error points at the bracket that goes one
            // level too deep.
            if (s.Depth >= kMaxDepth) s.fail("more than 1000 nested arrays and objects");
            s.advance();
            s.push(c == '{');
            s.Expect = c == '{' ? TExpect::FirstMember : TExpect::FirstItem;
            return c == '{' ? TJsonToken::BeginObject : TJsonToken::BeginArray;
        }
        // Set ahead of the scalar branches, which all return on their own; objects and arrays have
        // already left with their own expectation.
        s.Expect = TExpect::AfterValue;
        if (c == '"') {
            s.string(Text_);
            return TJsonToken::String;
        }
        if (c == '-' || isDigit(c)) {
            s.number(Text_);
            return TJsonToken::Number;
        }
        // A word, not followed by a letter or digit; otherwise no value starts here.
        for (const auto& [word, token] : {std::pair<std::string_view, TJsonToken>{"true", TJsonToken::True},
                                          {"false", TJsonToken::False},
                                          {"null", TJsonToken::Null}}) {
            if (c != word[0]) continue;
            for (const char w : word) {
                // Compared byte by byte through peek because the word may be split between two
                // pieces.
                if (s.peek() != static_cast<unsigned char>(w))
                    s.failAt(Place_, std::string("expected a value, found '") + word[0] + "'");
                s.advance();
            }
            if (isAlnum(s.peek())) s.failAt(Place_, std::string("expected a value, found '") + word[0] + "'");
            return token;
        }
        s.fail("expected a value, found " + s.what());
    };
    const auto member = [&]() -> TJsonToken {
        if (s.peek() != '"') s.fail("expected a member name in double quotes, found " + s.what());
        Place_ = s.Here;
        s.string(Text_);
        // Reported at the name's opening quote, saved in Place_, since the reader has already
        // moved past the name.
        if (!s.addKey(Text_)) s.failAt(Place_, "the member \"" + QuotedPart(Text_) + "\" appears twice");
        s.skipSpace();
        if (s.peek() != ':') s.fail("expected ':' after the member name, found " + s.what());
        s.advance();
        // Spaces are skipped here, so the Value case in the switch can go straight to reading.
        s.skipSpace();
        s.Expect = TExpect::Value;
        return TJsonToken::Key;
    };
    const auto close = [&]() -> TJsonToken {
        Place_ = s.Here;
        s.advance();
        // The frame stays in the vector after Depth drops, so its Object flag can still be read.
        const bool object = s.Frames[--s.Depth].Object;
        s.Expect = TExpect::AfterValue;
        return object ? TJsonToken::EndObject : TJsonToken::EndArray;
    };

    switch (s.Expect) {
        case TExpect::Start:
            s.bom();
            s.skipSpace();
            return value();
        case TExpect::Value:
            return value();
        case TExpect::FirstMember:
            s.skipSpace();
            return s.peek() == '}' ? close() : member();
        case TExpect::FirstItem:
            s.skipSpace();
            return s.peek() == ']' ? close() : value();
        case TExpect::AfterValue: {
            s.skipSpace();
            if (s.Depth == 0) {
                // Once the outermost value is closed, spaces may follow but nothing else.
                if (s.peek() >= 0) s.fail("unexpected text after the JSON value");
                s.Expect = TExpect::Done;
                Place_ = s.Here;
                return TJsonToken::End;
            }
            const bool object = s.Frames[s.Depth - 1].Object;
            const int c = s.peek();
            if (c == ',') {
                s.advance();
                s.skipSpace();
                // Goes directly to the next member or item, so the closing bracket in [1,] is
                // refused instead of ending the array.
                return object ? member() : value();
            }
            if (c == (object ? '}' : ']')) return close();
            s.fail(std::string("expected ',' or '") + (object ? '}' : ']') + "' after " +
                   (object ? "a member" : "an item") + ", found " + s.what());
        }
        case TExpect::Done:
            break;
    }
    // Further calls after the end keep returning End and never fail.
    Place_ = s.Here;
    return TJsonToken::End;
}

TJsonValue TJsonReader::Value(TJsonToken First) {
    using TKind = TJsonValue::TKind;
    TJsonValue v;
    // Place and text are copied now, because reading nested values calls Next, which overwrites
    // both.
    v.Place = Place_;
    switch (First) {
        case TJsonToken::String:
            v.Kind = TKind::String;
            v.Text = Text_;
            break;
        case TJsonToken::Number:
            v.Kind = TKind::Number;
            v.Text = Text_;
            break;
        case TJsonToken::True:
        case TJsonToken::False:
            v.Kind = TKind::Bool;
            v.Boolean = First == TJsonToken::True;
            break;
        case TJsonToken::BeginArray:
            v.Kind = TKind::Array;
            for (TJsonToken t = Next(); t != TJsonToken::EndArray; t = Next()) v.Items.push_back(Value(t));
            break;
        case TJsonToken::BeginObject:
            v.Kind = TKind::Object;
            v.Keys.reserve(8);  // room for a joint's or a rod's members at once
            v.Items.reserve(8);
            for (TJsonToken t = Next(); t != TJsonToken::EndObject; t = Next()) {
                assert(t == TJsonToken::Key);
                // The key must be stored before the next call, which may replace Text_ with the
                // value's own text. Pushing one key and one item per round keeps the two vectors
                // parallel.
                v.Keys.push_back(Text_);
                const TJsonToken item = Next();
                v.Items.push_back(Value(item));
            }
            break;
        default:
            assert(First == TJsonToken::Null);
            break;
    }
    return v;
}

void TJsonReader::Skip(TJsonToken First, std::string* Copy) {
    // A scalar has been read in full by the time its token arrives, so nothing is left to skip,
    // and Copy gets nothing for it.
    if (First != TJsonToken::BeginArray && First != TJsonToken::BeginObject) return;
    TState& s = *S_;
    if (Copy) {
        // Next has already consumed the opening bracket, so it is added by hand and copying starts
        // at the byte after it. From there the text is taken as written, spaces included.
        Copy->push_back(First == TJsonToken::BeginArray ? '[' : '{');
        s.Copy = Copy;
        s.CopyFrom = s.Cur;
    }
    // Counts open brackets: in [1,[2]] it goes 1, 2, 1, 0. Every token still passes through Next,
    // so skipped text gets the same checks as text that is kept.
    for (size_t open = 1; open > 0;) {
        const TJsonToken t = Next();
        if (t == TJsonToken::BeginArray || t == TJsonToken::BeginObject) ++open;
        if (t == TJsonToken::EndArray || t == TJsonToken::EndObject) --open;
    }
    if (Copy) {
        // refill has copied the earlier pieces, so this adds what was read of the current one, up
        // to and including the closing bracket.
        if (s.Cur != s.CopyFrom) Copy->append(s.CopyFrom, static_cast<size_t>(s.Cur - s.CopyFrom));
        // Unless this is reset, a later refill would go on appending to the caller's string.
        s.Copy = nullptr;
    }
}

TJsonValue ParseJson(std::string_view Text) {
    TJsonTextSource source(Text);
    TJsonReader reader(source);
    TJsonValue value = reader.Value(reader.Next());
    // This read is what refuses text after the value. It stands outside the assert so that it
    // still happens when asserts are compiled out.
    [[maybe_unused]] const TJsonToken end = reader.Next();
    assert(end == TJsonToken::End);
    return value;
}

bool JsonExtended(std::string_view Number, extended& Value) { return ParseExtended(Number, Value); }

std::string QuotedPart(std::string_view Utf8) {
    constexpr int kMost = 40;
    int characters = 0;
    for (size_t i = 0; i < Utf8.size(); ++i) {
        if ((static_cast<unsigned char>(Utf8[i]) & 0xC0) == 0x80) continue;
        // Stops at the first byte of the 41st character, so no UTF-8 sequence is split; exactly 40
        // characters come back whole. The cut comes before escaping, so the result can be longer
        // than that.
        if (characters++ == kMost) return EscapedControls(Utf8.substr(0, i)) + "...";
    }
    return EscapedControls(Utf8);
}

std::string EscapedControls(std::string_view Utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(Utf8.size());
    for (size_t i = 0; i < Utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(Utf8[i]);
        // The controls U+0080 to U+009F are written C2 80 to C2 9F in UTF-8, and the mask E0 picks
        // out that range of second bytes.
        const bool c1 = c == 0xC2 && i + 1 < Utf8.size() && (static_cast<unsigned char>(Utf8[i + 1]) & 0xE0) == 0x80;
        if (c1) {
            const auto code = static_cast<unsigned char>(Utf8[++i]);
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // The remaining ASCII controls get two hex digits: 0x1B becomes \x1b.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
