#include "linkage/model/ExactNumber.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

std::string_view FormatExact(extended V, char (&Buffer)[64]) {
    // Whole numbers (most coordinates of hand-made linkages) as plain integers: the shortest form would
    // switch to an exponent for large round ones, and this is also much quicker than its search.
    if (V == std::trunc(V) && std::fabs(V) < 0x1p53L && !(V == 0 && std::signbit(V))) {
        const std::to_chars_result r = std::to_chars(Buffer, Buffer + sizeof Buffer, static_cast<long long>(V));
        return {Buffer, static_cast<size_t>(r.ptr - Buffer)};
    }
    const std::to_chars_result r = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
    return {Buffer, static_cast<size_t>(r.ptr - Buffer)};
}

std::string ExactText(extended V) {
    char buffer[64];
    return std::string(FormatExact(V, buffer));
}

std::string_view FormatDisplay(extended V, int Digits, char (&Buffer)[64]) {
    if (Digits == kExactDigits || !std::isfinite(V)) return FormatExact(V, Buffer);
    const int digits = std::clamp(Digits, kMinDisplayDigits, kMaxDisplayDigits);
    // The general form (as printf's %g) drops trailing zeros and takes an exponent only where the digits
    // alone would mislead: a whole number longer than the digits shown, or many zeros after the point.
    std::to_chars_result r = std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::general, digits);
    std::string_view text(Buffer, static_cast<size_t>(r.ptr - Buffer));
    // A negative zero (a coordinate mirrored, a product of rounding) is shown as the 0 it reads as.
    if (text == "-0") {
        Buffer[0] = '0';
        return {Buffer, 1};
    }
    return text;
}

std::string DisplayText(extended V, int Digits) {
    char buffer[64];
    return std::string(FormatDisplay(V, Digits, buffer));
}

TDegreeRange ReadableDegreeRange(extended From, extended To) {
    if (To > 360) return {From - 360, To - 360, -360};
    return {From, To, 0};
}

extended ShiftedDegrees(extended Degrees, const TDegreeRange& Range) {
    if (Range.Shift == 0) return Degrees;
    const extended shifted = Degrees + Range.Shift;
    return shifted < Range.From && shifted + 360 <= Range.To ? shifted + 360 : shifted;
}

namespace {
// Only digits, a point, signs and an exponent: std::from_chars also takes "inf", "nan" and the like,
// which are no decimals.
bool decimalCharacters(std::string_view Number) {
    for (const char c : Number)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    return true;
}
}  // namespace

// std::from_chars reports denormal results as out of range; those come from strtold in the C locale,
// which also says 0 for a number too small for a denormal: refused unless the number is a zero.
bool ParseExtended(std::string_view Number, extended& Value) {
    if (Number.empty() || !decimalCharacters(Number)) return false;
    const char* begin = Number.data();
    const char* end = begin + Number.size();
    extended value = 0;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    bool read = r.ec == std::errc() && r.ptr == end;
    if (!read && r.ec == std::errc::result_out_of_range) {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        const std::string text(Number);  // strtold needs the end of the text marked
        char* stop = nullptr;
        value = strtold_l(text.c_str(), &stop, c);
        read = stop == text.c_str() + text.size() && std::isfinite(value);
    }
    if (!read) return false;
    if (value == 0) {
        const std::string_view digits = Number.substr(0, Number.find_first_of("eE"));
        if (digits.find_first_of("123456789") != std::string_view::npos) return false;
    }
    Value = value;
    return true;
}

TNumberText ReadNumber(std::string_view Text, extended& Value) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    if (!Text.empty() && Text.front() == '+') {
        Text.remove_prefix(1);
        if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) return TNumberText::NotANumber;
    }
    if (Text.empty() || !decimalCharacters(Text)) return TNumberText::NotANumber;
    if (ParseExtended(Text, Value)) return TNumberText::Read;
    // A well-formed decimal that did not read is out of range; anything else is no number.
    extended ignored = 0;
    const std::from_chars_result r = std::from_chars(Text.data(), Text.data() + Text.size(), ignored);
    return r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && r.ptr == Text.data() + Text.size())
               ? TNumberText::OutOfRange
               : TNumberText::NotANumber;
}
