#include "app/DisplayPrecision.h"

#include <algorithm>
#include <cmath>

TDisplayPrecision& TDisplayPrecision::Instance() {
    static TDisplayPrecision precision;
    return precision;
}

void TDisplayPrecision::SetDigits(int Digits) {
    const int digits = std::clamp(Digits, kMinDisplayDigits, kMaxDisplayDigits);
    if (digits == Digits_) return;
    Digits_ = digits;
    emit changed();
}

QString DisplayNumber(extended V) {
    char buffer[64];
    const std::string_view text = FormatDisplay(V, TDisplayPrecision::Instance().Digits(), buffer);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString DisplayDegrees(extended V) {
    // An angle is read against a whole turn: one nearer 0 than the last place an angle of three figures
    // before the point shows is 0 (a crank a rounding's width past 0 reads 0°, not 1.26725e-15°).
    if (std::fabs(V) < std::pow(10.0L, 3 - TDisplayPrecision::Instance().Digits()) / 2) V = 0;
    return DisplayNumber(V) + QStringLiteral("\u00b0");
}
