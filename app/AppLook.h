// Fonts and colours shared by the program's two forms.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

/// The system's button-face colour, the background of both forms.
inline const QColor clBtnFace(240, 240, 240);

/// Arial at a character height of PixelSize pixels (13: 10 points at 96 pixels per inch).
inline QFont arialFont(int PixelSize, bool Bold = false) {
    QFont Font("Arial");
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}

/// Gives Widget the button-face background.
inline void setButtonFaceBackground(QWidget* Widget) {
    QPalette P = Widget->palette();
    P.setColor(QPalette::Window, clBtnFace);
    P.setColor(QPalette::Button, clBtnFace);
    Widget->setPalette(P);
    Widget->setAutoFillBackground(true);
}
