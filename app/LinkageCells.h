// The linkage panel's cells: each column's text as the tables show it, and a text typed into a cell read
// for its column and handed to the editor as the edit it stands for. Qt-free, so that the editor's tests
// type into cells without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "linkage/editing/LinkageEditor.h"

/// The columns of the linkage panel's joint table, in order.
enum class TJointColumn : uint8_t { Name, X, Y, Fixed, Traced, Color };
/// The columns of the linkage panel's rod table, in order.
enum class TRodColumn : uint8_t { Name, Joints, Kind, Step, Length, Color, Width, Mass, Centre, Inertia };

/// A cell of the joint table as shown: the name; x and y exactly (the shortest decimal that reads back to
/// the same value), or to Digits significant digits (DisplayText); "fixed" or "moving"; "yes" or "no"
/// (traced; always "no" for a fixed joint); the colour as "#RRGGBB".
std::string JointCellText(const TConnection& Joint, TJointColumn Column, int Digits = kExactDigits);
/// A cell of the rod table as shown: the name; its joints in order, "J1, J2, J3"; "plain", "crank" or
/// "guide"; a crank's step in degrees (empty for other rods); its length exactly where it has one
/// (HasLength; else empty), or to Digits significant digits; the colour as "#RRGGBB"; the width; the mass in
/// kg; the centre of mass where it stands as "x, y" (model coordinates); the inertia about it in kg m^2 (the
/// numbers exactly, or to Digits). The centre and the inertia show what holds, given or by default (the
/// middle of the rod's ends; a slender bar's, m L^2 / 12, L in metres by the linkage's units, Mechanics).
std::string RodCellText(const TRod& Rod, TRodColumn Column, int Digits = kExactDigits,
                        const TMechanics& Mechanics = {});
/// The colour as "#RRGGBB", and back: "#RRGGBB" (hex digits in either case), false for anything else.
std::string ColorText(TColor Color);
bool ReadColor(std::string_view Text, TColor& Color);

/// The panel's cells as typed: Text read for Column (numbers exactly, as long double; "fixed" or
/// "moving"; "yes" or "no"; "plain", "crank" or "guide"; "#RRGGBB") and set through Editor's edit for it
/// (TLinkageEditor::MoveJoint, SetRodLength, ...), refused with the reason when it does not read.
TEditResult SetJointCell(TLinkageEditor& Editor, std::string_view Name, TJointColumn Column, std::string_view Text);
TEditResult SetRodCell(TLinkageEditor& Editor, size_t Rod, TRodColumn Column, std::string_view Text);
