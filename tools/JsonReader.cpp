#include "tools/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

const TJsonValue* TJsonValue::Find(std::string_view Key) const {
    const auto it = std::find(Keys.begin(), Keys.end(), Key);
    return it == Keys.end() ? nullptr : &Items[static_cast<size_t>(it - Keys.begin())];
}

namespace {
constexpr int kMaxDepth = 1000;

class Parser {
public:
    explicit Parser(std::string_view Text) : Text_(Text) {
        if (Text_.substr(0, 3) == "\xEF\xBB\xBF") Pos_ = 3;
    }

    TJsonValue Document() {
        skipSpace();
        TJsonValue v = value(0);
        skipSpace();
        if (Pos_ < Text_.size()) fail("unexpected text after the JSON value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& Message) const { failAt(Pos_, Message); }
    [[noreturn]] void failAt(size_t Offset, const std::string& Message) const {
        const TJsonPlace place = JsonPlace(Text_, Offset);
        throw EJsonSyntaxError(place.Line, place.Column, Message);
    }

    bool atEnd() const { return Pos_ >= Text_.size(); }
    char peek() const { return atEnd() ? '\0' : Text_[Pos_]; }

    void skipSpace() {
        while (!atEnd()) {
            const char c = Text_[Pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++Pos_;
            } else {
                break;
            }
        }
    }

    std::string what() const {
        if (atEnd()) return "the end of the text";
        const auto c = static_cast<unsigned char>(Text_[Pos_]);
        if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
        return "a character that cannot start a JSON value";
    }

    TJsonValue value(int Depth) {
        TJsonValue v;
        v.Offset = Pos_;
        const char c = peek();
        if (c == '{' || c == '[') {
            if (Depth >= kMaxDepth) fail("more than 1000 nested arrays and objects");
            c == '{' ? object(v, Depth) : array(v, Depth);
        } else if (c == '"') {
            v.Kind = TJsonValue::TKind::String;
            v.Text = string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.Kind = TJsonValue::TKind::Number;
            v.Text = number();
        } else if (word("true")) {
            v.Kind = TJsonValue::TKind::Bool;
            v.Boolean = true;
        } else if (word("false")) {
            v.Kind = TJsonValue::TKind::Bool;
        } else if (word("null")) {
            v.Kind = TJsonValue::TKind::Null;
        } else {
            fail("expected a value, found " + what());
        }
        return v;
    }

    bool word(std::string_view W) {
        if (Text_.substr(Pos_, W.size()) != W) return false;
        const size_t after = Pos_ + W.size();
        if (after < Text_.size() && std::isalnum(static_cast<unsigned char>(Text_[after]))) return false;
        Pos_ = after;
        return true;
    }

    // Past the opening bracket: true when an item follows, false (and past it) at Close.
    bool open(char Close) {
        ++Pos_;
        skipSpace();
        if (peek() != Close) return true;
        ++Pos_;
        return false;
    }

    // After an item: true past a ',' (another item follows), false past Close; Item names the item.
    bool next(char Close, const char* Item) {
        skipSpace();
        if (peek() == ',') {
            ++Pos_;
            skipSpace();
            return true;
        }
        if (peek() == Close) {
            ++Pos_;
            return false;
        }
        fail(std::string("expected ',' or '") + Close + "' after " + Item + ", found " + what());
    }

    void object(TJsonValue& V, int Depth) {
        V.Kind = TJsonValue::TKind::Object;
        for (bool more = open('}'); more; more = next('}', "a member")) {
            if (peek() != '"') fail("expected a member name in double quotes, found " + what());
            const size_t at = Pos_;
            std::string key = string();
            if (V.Find(key)) failAt(at, "the member \"" + key + "\" appears twice");
            skipSpace();
            if (peek() != ':') fail("expected ':' after the member name, found " + what());
            ++Pos_;
            skipSpace();
            V.Keys.push_back(std::move(key));
            V.Items.push_back(value(Depth + 1));
        }
    }

    void array(TJsonValue& V, int Depth) {
        V.Kind = TJsonValue::TKind::Array;
        for (bool more = open(']'); more; more = next(']', "an item")) V.Items.push_back(value(Depth + 1));
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::string number() {
        const size_t start = Pos_;
        const auto digits = [this] {
            const size_t from = Pos_;
            while (!atEnd() && Text_[Pos_] >= '0' && Text_[Pos_] <= '9') ++Pos_;
            return Pos_ > from;
        };
        if (peek() == '-') ++Pos_;
        if (peek() == '0') {
            ++Pos_;
        } else if (!digits()) {
            fail("expected a digit");
        }
        if (peek() == '.') {
            ++Pos_;
            if (!digits()) fail("expected a digit after the decimal point");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++Pos_;
            if (peek() == '+' || peek() == '-') ++Pos_;
            if (!digits()) fail("expected a digit in the exponent");
        }
        if (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '.'))
            fail("unexpected " + what() + " in a number");
        return std::string(Text_.substr(start, Pos_ - start));
    }

    unsigned hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                fail("expected four hexadecimal digits after \\u");
            v = v * 16 + static_cast<unsigned>(d);
            ++Pos_;
        }
        return v;
    }

    static void appendUtf8(std::string& Out, uint32_t C) {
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

    // One UTF-8 character of the input, checked: no overlong forms, no surrogates, nothing past U+10FFFF.
    void utf8Char(std::string& Out) {
        const auto b0 = static_cast<unsigned char>(Text_[Pos_]);
        int length;
        uint32_t c;
        if (b0 < 0xC2 || b0 > 0xF4) fail("text that is not UTF-8");
        if (b0 < 0xE0)
            length = 2, c = b0 & 0x1F;
        else if (b0 < 0xF0)
            length = 3, c = b0 & 0x0F;
        else
            length = 4, c = b0 & 0x07;
        if (Pos_ + static_cast<size_t>(length) > Text_.size()) fail("text that is not UTF-8");
        for (int i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(Text_[Pos_ + static_cast<size_t>(i)]);
            if ((b & 0xC0) != 0x80) fail("text that is not UTF-8");
            c = c << 6 | (b & 0x3F);
        }
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            fail("text that is not UTF-8");
        Out.append(Text_.substr(Pos_, static_cast<size_t>(length)));
        Pos_ += static_cast<size_t>(length);
    }

    std::string string() {
        ++Pos_;  // the opening quote
        std::string out;
        for (;;) {
            if (atEnd()) fail("a string that does not end");
            const auto c = static_cast<unsigned char>(Text_[Pos_]);
            if (c == '"') {
                ++Pos_;
                return out;
            }
            if (c < 0x20) fail("a control character in a string (write it as an escape such as \\n)");
            if (c >= 0x80) {
                utf8Char(out);
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++Pos_;
                continue;
            }
            ++Pos_;
            const char e = peek();
            ++Pos_;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code = hex4();
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (Text_.substr(Pos_, 2) != "\\u") fail("a lone UTF-16 surrogate in \\u escapes");
                        Pos_ += 2;
                        const uint32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("a lone UTF-16 surrogate in \\u escapes");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        fail("a lone UTF-16 surrogate in \\u escapes");
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    --Pos_, fail("an unknown escape in a string");
            }
        }
    }

    std::string_view Text_;
    size_t Pos_ = 0;
};
}  // namespace

TJsonPlace JsonPlace(std::string_view Text, size_t Offset) {
    TJsonPlace place{1, 1};
    for (size_t i = 0; i < Offset && i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        if (c == '\n')
            ++place.Line, place.Column = 1;
        else if ((c & 0xC0) != 0x80 && !(i < 3 && Text.substr(0, 3) == "\xEF\xBB\xBF"))
            ++place.Column;
    }
    return place;
}

TJsonValue ParseJson(std::string_view Text) { return Parser(Text).Document(); }
