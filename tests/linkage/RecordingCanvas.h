// A canvas that writes each drawing call as a short line of text, with the pen and brush it was
// drawn with, so that a failing test reads like the picture it expected.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "linkage/view/Canvas.h"

class TRecordingCanvas : public TCanvas {
public:
    std::vector<std::string> Calls;

    void SetPenWidth(int Width) override { PenWidth = Width; }
    void SetPenColor(TColor Color) override { PenColor = Color; }
    void SetBrushColor(TColor Color) override { BrushColor = Color; }
    void MoveTo(TPoint P) override { Calls.push_back("MoveTo " + point(P)); }
    /// "LineTo 96,350 pen 2 0000FF"
    void LineTo(TPoint P) override { Calls.push_back("LineTo " + point(P) + " " + pen()); }
    /// "Rectangle 95,345,105,355 pen 1 0000FF brush 000080"
    void Rectangle(int L, int T, int R, int B) override { Calls.push_back("Rectangle " + box(L, T, R, B)); }
    void Ellipse(int L, int T, int R, int B) override { Calls.push_back("Ellipse " + box(L, T, R, B)); }
    /// "TextOut 108,341 left \"Sw1\" pen 1 000000"
    void TextOut(TPoint P, std::string_view Text, TTextAlign Align) override {
        const char* align = Align == TTextAlign::Left    ? " left \""
                            : Align == TTextAlign::Right ? " right \""
                                                         : " centre \"";
        Calls.push_back("TextOut " + point(P) + align + std::string(Text) + "\" " + pen());
    }

    int PenWidth = 1;
    TColor PenColor = clBlack;
    TColor BrushColor = clWhite;

private:
    static std::string point(TPoint P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }
    static std::string color(TColor C) {
        char s[8];
        std::snprintf(s, sizeof s, "%06X", static_cast<unsigned>(C));
        return s;
    }
    std::string pen() const { return "pen " + std::to_string(PenWidth) + " " + color(PenColor); }
    std::string box(int L, int T, int R, int B) const {
        return std::to_string(L) + "," + std::to_string(T) + "," + std::to_string(R) + "," + std::to_string(B) + " " +
               pen() + " brush " + color(BrushColor);
    }
};
