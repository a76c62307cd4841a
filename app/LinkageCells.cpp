/*
 * Turns joints and rods into the text of table cells, and typed cell text back into edits of the
 * linkage. For display, JointCellText and RodCellText format one column of a given record. For
 * input, SetJointCell and SetRodCell first check that the joint or rod exists, then read the text
 * as the column demands and hand the value to the TLinkageEditor. Numbers, colours and fixed words
 * that cannot be read stop here and come back as a TEditResult with its Refusal set; names and
 * joint lists go to the editor as typed. Nothing is kept between calls.
 */
#include "app/LinkageCells.h"

#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "linkage/model/ExactNumber.h"

namespace {
// Strips spaces alone, not tabs. The result is a view into the caller's characters, so it must not
// outlive them.
std::string_view trimmed(std::string_view Text) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    return Text;
}

std::string quoted(std::string_view Text) { return QuotedText(Text); }

// Folds byte by byte, so the length stays the same. The cast to unsigned char keeps bytes above
// 127 from reaching FoldCase as negative values where char is signed.
std::string folded(std::string_view Name) {
    std::string s(Name);
    for (char& c : s) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return s;
}

TEditResult refused(std::string Why) {
    TEditResult r;
    r.Refusal = std::move(Why);
    return r;
}

/// Reads a whole number typed by the user (spaces around it and a leading "+" allowed).
bool readWhole(std::string_view Text, int32_t& Value) {
    Text = trimmed(Text);
    if (!Text.empty() && Text.front() == '+') {
        Text.remove_prefix(1);
        // from_chars accepts a leading "-" but no "+", so the plus is removed by hand; without
        // this test "+-5" would then be read as -5.
        if (!Text.empty() && Text.front() == '-') return false;
    }
    const std::from_chars_result r = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // The whole text must be used up: "12px" stops at the "p" and fails, and 3000000000 fails as
    // too large for int32_t. Value may have been written even so ("12px" leaves 12), so callers
    // must go by the result.
    return !Text.empty() && r.ec == std::errc() && r.ptr == Text.data() + Text.size();
}

// For a Read that has already failed: whatever is not OutOfRange is worded as not a number.
std::string numberProblem(std::string_view Text, TNumberText Read) {
    return quoted(trimmed(Text)) + (Read == TNumberText::OutOfRange ? " is out of range" : " is not a number");
}

/// One of Words, typed in any letter case with spaces around; its index or -1.
int readWord(std::string_view Text, std::initializer_list<std::string_view> Words) {
    Text = trimmed(Text);
    int i = 0;
    for (std::string_view w : Words) {
        // The whole word must match, so "fix" is not "fixed". Callers give the returned index a
        // meaning, which makes the order of Words part of their logic.
        if (w.size() == Text.size() && folded(w) == folded(Text)) return i;
        ++i;
    }
    return -1;
}
}  // namespace

// Red sits in the lowest byte of a TColor, so shift 0 comes first: 0x00FF8000 gives the bytes 00,
// 80, FF and the text "#0080FF". Bits above the low 24 are dropped.
std::string ColorText(TColor Color) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (const int shift : {0, 8, 16}) {
        const unsigned byte = (Color >> shift) & 0xFF;
        s += digits[byte >> 4];
        s += digits[byte & 0xF];
    }
    return s;
}

// The inverse of ColorText: "#0080FF" becomes 0x00FF8000. Color is written only on success.
bool ReadColor(std::string_view Text, TColor& Color) {
    Text = trimmed(Text);
    // Exactly six digits after the "#", so the short form "#FFF" is refused.
    if (Text.size() != 7 || Text[0] != '#') return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = Text[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        rgb = rgb << 4 | static_cast<uint32_t>(d);
    }
    // #RRGGBB to 0x00BBGGRR.
    Color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// The words shown for Fixed and Traced are ones SetJointCell reads back, so change them together.
// Both columns look at the single Kind, so no joint shows "fixed" and "yes" at once.
std::string JointCellText(const TConnection& Joint, TJointColumn Column, int Digits) {
    switch (Column) {
        case TJointColumn::Name:
            return Joint.Name;
        case TJointColumn::X:
            return DisplayText(Joint.Position.X, Digits);
        case TJointColumn::Y:
            return DisplayText(Joint.Position.Y, Digits);
        case TJointColumn::Fixed:
            return Joint.Kind == JointKind::Fixed ? "fixed" : "moving";
        case TJointColumn::Traced:
            return Joint.Kind == JointKind::Traced ? "yes" : "no";
        case TJointColumn::Color:
            return ColorText(Joint.Color);
    }
    // Reached only by a Column value that the switch does not list.
    return {};
}

std::string RodCellText(const TRod& Rod, TRodColumn Column, int Digits, const TMechanics& Mechanics) {
    switch (Column) {
        case TRodColumn::Name:
            return Rod.Name;
        case TRodColumn::Joints: {
            std::string s;
            // Joined as "A, B, C"; a rod without joints gives an empty cell.
            for (const TShortName& n : Rod.Connections) {
                if (!s.empty()) s += ", ";
                s += n.view();
            }
            return s;
        }
        case TRodColumn::Kind:
            return std::string(RodKindName(RodKindOf(Rod)));
        case TRodColumn::Step:
            // Force is followed for a crank alone, which relies on RodKindOf reporting Crank only
            // where Force is set. Other rods show a blank step.
            return RodKindOf(Rod) == TRodKind::Crank ? std::to_string(Rod.Force->StepDegrees) : std::string();
        case TRodColumn::Length:
            return HasLength(Rod) ? DisplayText(Rod.Length, Digits) : std::string();
        case TRodColumn::Color:
            return ColorText(Rod.Color);
        case TRodColumn::Width:
            return std::to_string(Rod.Width);
        case TRodColumn::Mass:
            return DisplayText(Rod.Mechanics.Mass, Digits);
        case TRodColumn::Centre: {
            // Worked out from where the rod's ends are now, and shown in the "x, y" form that
            // SetRodCell splits.
            const TFloatPoint c = Rod.Mechanics.CentreAt(Rod.P1, Rod.P2);
            return DisplayText(c.X, Digits) + ", " + DisplayText(c.Y, Digits);
        }
        case TRodColumn::Inertia:
            // The distance between the ends is in model units and is turned into metres before
            // InertiaFor gets it.
            return DisplayText(Rod.Mechanics.InertiaFor(PointDistance(Rod.P1, Rod.P2) * Mechanics.MetresPerModelUnit()),
                               Digits);
    }
    return {};
}

TEditResult SetJointCell(TLinkageEditor& Editor, std::string_view Name, TJointColumn Column, std::string_view Text) {
    // Looked up before the text is read, so an unknown name is refused whatever the column; the X
    // and Y cases also need the joint's present position.
    const TConnection* c = Editor.Linkage().FindConnection(Name);
    if (!c) return refused("No joint is named " + QuotedText(Name));
    switch (Column) {
        case TJointColumn::Name:
            return Editor.RenameJoint(Name, Text);
        case TJointColumn::X:
        case TJointColumn::Y: {
            extended v = 0;
            if (const TNumberText read = ReadNumber(Text, v); read != TNumberText::Read)
                return refused(numberProblem(Text, read));
            // Starts from the stored position and replaces one coordinate, so the other keeps its
            // full precision instead of the rounded figure its cell shows.
            TFloatPoint p = c->Position;
            (Column == TJointColumn::X ? p.X : p.Y) = v;
            return Editor.MoveJoint(Name, p);
        }
        case TJointColumn::Fixed: {
            // Index 0 is "fixed", hence w == 0 below; swapping the words would reverse the edit.
            const int w = readWord(Text, {"fixed", "moving"});
            if (w < 0) return refused("Type \"fixed\" or \"moving\"");
            return Editor.SetJointFixed(Name, w == 0);
        }
        case TJointColumn::Traced: {
            const int w = readWord(Text, {"yes", "no"});
            if (w < 0) return refused("Type \"yes\" or \"no\"");
            return Editor.SetJointTraced(Name, w == 0);
        }
        case TJointColumn::Color: {
            // Has no value until ReadColor succeeds, so the refusal must come before its use.
            TColor color;
            if (!ReadColor(Text, color)) return refused("Type a colour as #RRGGBB");
            return Editor.SetJointColor(Name, color);
        }
    }
    return refused("No such column");
}

TEditResult SetRodCell(TLinkageEditor& Editor, size_t Rod, TRodColumn Column, std::string_view Text) {
    // Rods count from 0: with three rods, 0 to 2 pass and 3 is refused. Checked ahead of the
    // switch, so each editor call below gets an index that exists.
    if (Rod >= Editor.Linkage().Rods.size()) return refused("There is no rod " + std::to_string(Rod));
    switch (Column) {
        case TRodColumn::Name:
            return Editor.RenameRod(Rod, Text);
        case TRodColumn::Joints:
            return Editor.SetRodJoints(Rod, Text);
        case TRodColumn::Kind: {
            // The index is cast straight to TRodKind, so the words must stand in the order of its
            // enumerators: "crank" is 1.
            const int w = readWord(Text, {"plain", "crank", "guide"});
            if (w < 0) return refused("Type \"plain\", \"crank\" or \"guide\"");
            return Editor.SetRodKind(Rod, static_cast<TRodKind>(w));
        }
        case TRodColumn::Step: {
            int32_t step = 0;
            // A sign is accepted here, so "-5" goes on to SetRodStep as -5. "2.5" is refused, as
            // reading stops at the dot.
            if (!readWhole(Text, step)) return refused(quoted(trimmed(Text)) + " is not a whole number of degrees");
            return Editor.SetRodStep(Rod, step);
        }
        case TRodColumn::Length: {
            extended v = 0;
            if (const TNumberText read = ReadNumber(Text, v); read != TNumberText::Read)
                return refused(numberProblem(Text, read));
            return Editor.SetRodLength(Rod, v);
        }
        case TRodColumn::Color: {
            TColor color;
            if (!ReadColor(Text, color)) return refused("Type a colour as #RRGGBB");
            return Editor.SetRodColor(Rod, color);
        }
        case TRodColumn::Width: {
            int32_t width = 0;
            if (!readWhole(Text, width)) return refused(quoted(trimmed(Text)) + " is not a whole number of pixels");
            return Editor.SetRodWidth(Rod, width);
        }
        case TRodColumn::Mass: {
            extended v = 0;
            if (const TNumberText read = ReadNumber(Text, v); read != TNumberText::Read)
                return refused(numberProblem(Text, read));
            return Editor.SetRodMass(Rod, v);
        }
        case TRodColumn::Centre: {
            // "x, y", or nothing for the middle of the rod's ends.
            if (trimmed(Text).empty()) return Editor.SetRodCentre(Rod, std::nullopt);
            // Splits at the first comma: "3, 4" gives "3" and " 4".
            const size_t comma = Text.find(',');
            if (comma == std::string_view::npos) return refused("Type a centre as x, y");
            TFloatPoint c;
            // Both parts are read before the editor is called, so a bad y does not leave a new x
            // behind. The message quotes just the part that failed.
            for (const auto& [part, v] : {std::pair{Text.substr(0, comma), &c.X}, {Text.substr(comma + 1), &c.Y}})
                if (const TNumberText read = ReadNumber(part, *v); read != TNumberText::Read)
                    return refused(numberProblem(part, read));
            return Editor.SetRodCentre(Rod, c);
        }
        case TRodColumn::Inertia: {
            // A number, or nothing for a slender bar's.
            if (trimmed(Text).empty()) return Editor.SetRodInertia(Rod, std::nullopt);
            extended v = 0;
            if (const TNumberText read = ReadNumber(Text, v); read != TNumberText::Read)
                return refused(numberProblem(Text, read));
            return Editor.SetRodInertia(Rod, v);
        }
    }
    return refused("No such column");
}
