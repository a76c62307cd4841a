// Builds linkage definition files field by field, so that a test (or the fuzz corpus) can write files our
// own saver never would: unsorted or duplicate joints, long names, odd counts, odd reals, trailing bytes.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "linkage/files/ExtendedCodec.h"
#include "linkage/files/Stream.h"

class FileBytes {
public:
    FileBytes& Header(std::string_view Text = "V1") { return Str(Text); }
    FileBytes& Str(std::string_view Text) {
        return put([&](TStream& S) { WriteString(S, Text); });
    }
    FileBytes& Int(int32_t V) {
        return put([&](TStream& S) { S.WriteInt32(V); });
    }
    FileBytes& Byte(uint8_t V) {
        Bytes_.push_back(V);
        return *this;
    }
    FileBytes& Ext(extended V) {
        return put([&](TStream& S) { S.WriteExtended(V); });
    }
    FileBytes& Raw(std::initializer_list<unsigned char> Bytes) {
        Bytes_.insert(Bytes_.end(), Bytes.begin(), Bytes.end());
        return *this;
    }
    FileBytes& Raw(const TExtendedBytes& Bytes) {
        Bytes_.insert(Bytes_.end(), Bytes.begin(), Bytes.end());
        return *this;
    }
    FileBytes& Point(extended X, extended Y) {
        return put([&](TStream& S) { S.WritePoint({X, Y}); });
    }
    /// A joint record.
    FileBytes& Joint(std::string_view Name, extended X, extended Y, uint8_t Kind = 1, int32_t Color = 0) {
        return Str(Name).Point(X, Y).Byte(Kind).Int(Color);
    }
    /// A rod record; DriveKind is written as the int32 the file holds.
    FileBytes& Rod(std::string_view Name, std::initializer_list<std::string_view> Names, int32_t DriveKind = 2,
                   extended Angle = 0, extended Length = 0, int32_t Step = 0, extended Magnitude = 0,
                   int32_t Width = 8) {
        Str(Name).Point(1, 2).Point(3, 4).Ext(Angle).Ext(Length).Int(0x00FF00);
        Int(static_cast<int32_t>(Names.size()));
        for (std::string_view n : Names) Str(n);
        return Int(DriveKind).Int(Step).Ext(Magnitude).Int(Width);
    }

    const std::vector<unsigned char>& Bytes() const { return Bytes_; }
    std::string Text() const { return {Bytes().begin(), Bytes().end()}; }
    /// Writes the bytes to Path; false when that fails.
    bool WriteTo(const std::string& Path) const {
        std::FILE* f = std::fopen(Path.c_str(), "wb");
        if (!f) return false;
        const bool ok = Bytes().empty() || std::fwrite(Bytes().data(), 1, Bytes().size(), f) == Bytes().size();
        return std::fclose(f) == 0 && ok;
    }

private:
    template <class Write>
    FileBytes& put(Write W) {
        TMemoryStream s;
        W(s);
        Bytes_.insert(Bytes_.end(), s.Bytes().begin(), s.Bytes().end());
        return *this;
    }
    std::vector<unsigned char> Bytes_;
};
