// Names and colours of the linkage: the 0x00BBGGRR colour and its named values, the short joint names
// rods keep, and the case-insensitive comparison the joint list orders names by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// 0x00BBGGRR: red in the lowest byte.
using TColor = uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clGray = 0x808080;

/// A joint name of at most 3 characters (bytes); storing a longer text keeps its first 3.
class TShortName {
public:
    TShortName() = default;
    TShortName(std::string_view Text);  // NOLINT: names convert implicitly, as they are assigned
    TShortName(const char* Text) : TShortName(std::string_view(Text)) {}
    TShortName(const std::string& Text) : TShortName(std::string_view(Text)) {}

    std::string_view view() const { return {Chars_, Len_}; }
    std::string str() const { return std::string(view()); }
    size_t size() const { return Len_; }
    friend bool operator==(const TShortName& A, const TShortName& B) { return A.view() == B.view(); }

private:
    uint8_t Len_ = 0;
    char Chars_[3] = {};
};

/// The letter case folding names are compared by: upper case to lower case for ASCII and the Latin-1
/// letters (0xC0..0xDE without the multiplication sign); every other byte as it is.
constexpr unsigned char FoldCase(unsigned char C) {
    const bool upper = (C >= 'A' && C <= 'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7);
    return static_cast<unsigned char>(upper ? C + 0x20 : C);
}

/// Compares two names as the joint list does: byte by byte after FoldCase, a prefix first.
int CompareText(std::string_view A, std::string_view B);

/// A name's Latin-1 bytes in UTF-8: each byte the character of the same number.
std::string Latin1ToUtf8(std::string_view Latin1);
