// The view menu's groups about the motion: the steps by hand, and the motion settings of the linkage
// shown, "When rods bind" (what the motion does when rods bind: "Stretch", "Halt", "Reverse") and
// "Motion" (the four-bar stages or the general placement of any linkage).
#pragma once

#include <functional>

class QWidget;
class TActionTable;
class TDocument;

/// "Step forward" and "Step back", each Step(+1 or -1); enabled while Stopped() says the linkage is stopped.
void AddStepItems(TActionTable& Actions, std::function<bool()> Stopped, std::function<void(int)> Step);
/// The "When rods bind" and "Motion" submenus of Document's linkage; an error shows over Window.
void AddMotionSettings(TActionTable& Actions, TDocument& Document, QWidget& Window);
