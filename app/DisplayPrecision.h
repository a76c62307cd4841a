// The window's display precision: how many significant digits the report, the linkage panel's cells (until
// one is edited), the plots' readouts and the synthesis candidates show. It holds for the session and starts
// at kDefaultDisplayDigits; what is written (files, CSV, JSON) and what a cell edits keep every digit.
#pragma once

#include <QObject>
#include <QString>

#include "linkage/model/ExactNumber.h"

class TDisplayPrecision : public QObject {
    Q_OBJECT
public:
    /// The session's one precision.
    static TDisplayPrecision& Instance();

    int Digits() const { return Digits_; }
    /// Sets the precision, clamped to kMinDisplayDigits..kMaxDisplayDigits; changed() when it changed.
    void SetDigits(int Digits);

signals:
    void changed();

private:
    TDisplayPrecision() = default;
    int Digits_ = kDefaultDisplayDigits;
};

/// V as the window shows it: DisplayText at the session's precision.
QString DisplayNumber(extended V);
/// An angle in degrees so shown, with the degree sign.
QString DisplayDegrees(extended V);
