// The view menu's groups about the motion: the steps by hand, and the motion settings of the linkage
// shown, "When rods bind" (what the motion does when rods bind: "Stretch", "Halt", "Reverse") and
// "Motion" (the four-bar stages or the general placement of any linkage).
#pragma once

class TForm1;
class TViewMenu;

/// "Step forward" and "Step back", enabled while the linkage is stopped.
void AddStepItems(TViewMenu& Menu, TForm1& Form);
/// The "When rods bind" and "Motion" submenus.
void AddMotionSettings(TViewMenu& Menu, TForm1& Form);
