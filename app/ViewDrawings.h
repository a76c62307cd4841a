// The View menu's numbers and drawings: the display precision (3 to 21 significant digits, for the
// session) and the drawings that explain the linkage (labels, dimensions, slider blocks, ground hatching,
// crank arrows), each a check item, all off until chosen.
#pragma once

class TActionTable;
class TLinkageView;

/// The "Display precision" submenu and the drawings' check items of View.
void AddDrawingItems(TActionTable& Actions, TLinkageView& View);
