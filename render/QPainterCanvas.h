// The linkage canvas over QPainter: pixel-exact, no antialiasing. The object outlives repaints so
// that pen and brush keep their settings from one repaint to the next; each repaint attaches the
// painter it draws with.
#pragma once

#include <QPainter>

#include "linkage/Canvas.h"

class TQPainterCanvas : public TCanvas {
public:
    /// Pen black, width 1; brush white; current position (0, 0).
    TQPainterCanvas() = default;
    /// Draws with Painter until End(); the painter must stay alive until then.
    void Begin(QPainter& Painter);
    void End();

    void SetPenWidth(int Width) override;
    void SetPenColor(TColor Color) override;
    void SetBrushColor(TColor Color) override;
    void MoveTo(TPoint P) override;
    void LineTo(TPoint P) override;
    void Rectangle(int L, int T, int R, int B) override;
    void Ellipse(int L, int T, int R, int B) override;

private:
    QPainter* Painter_ = nullptr;
    int PenWidth_ = 1;
    TColor PenColor_ = 0x000000;
    TColor BrushColor_ = 0xFFFFFF;
    TPoint Current_;
};
