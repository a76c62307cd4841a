// The connection properties dialog as the mouse editing sees it: the window plugs in the real
// dialog, tests plug in a scripted one.
#pragma once

#include "linkage/model/Linkage.h"

/// What the dialog shows and what the user leaves in it.
struct TConnectionProps {
    TColor Color = 0;           ///< the colour panel
    bool TraceVisible = false;  ///< the "Trace path for this connection" box is shown
    bool TraceChecked = false;  ///< and its state
};

class TConnectionDialog {
public:
    virtual ~TConnectionDialog() = default;
    /// Shows the dialog modally with Props filled in. True for OK, with Props holding the edited
    /// values; false for cancel, Props then unspecified.
    virtual bool Execute(TConnectionProps& Props) = 0;
};
