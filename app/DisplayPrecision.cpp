#include "app/DisplayPrecision.h"

#include <algorithm>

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

QString DisplayDegrees(extended V) { return DisplayNumber(V) + QStringLiteral("\u00b0"); }
