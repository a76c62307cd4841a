/*
 * Adds to the View menu an exclusive choice of the number of digits and one check item for each
 * drawing, all in the table's "drawings" group. No state is kept here: a toggle reads the view's
 * TDrawings, changes one field and writes the whole set back. The digits belong to the
 * TDisplayPrecision singleton; the view gets its copy of them from follow, which runs once at the
 * start and again on the changed signal.
 */
#include "app/ViewDrawings.h"

#include <string>
#include <utility>
#include <vector>

#include "app/ActionTable.h"
#include "app/DisplayPrecision.h"
#include "app/LinkageView.h"

void AddDrawingItems(TActionTable& Actions, TLinkageView& View) {
    // The captions and names of the choices live as long as the table.
    static const std::vector<std::pair<std::string, std::string>> kDigits = [] {
        std::vector<std::pair<std::string, std::string>> digits;
        // Both bounds are included: a range of 3 to 21 gives 19 entries.
        for (int d = kMinDisplayDigits; d <= kMaxDisplayDigits; ++d)
            digits.emplace_back(std::to_string(d) + " digits", "DisplayPrecision" + std::to_string(d));
        return digits;
    }();
    std::vector<std::pair<std::pair<const char*, const char*>, int>> choices;
    for (int d = kMinDisplayDigits; d <= kMaxDisplayDigits; ++d) {
        // Entry 0 is the smallest count, so with a minimum of 3 the entry for 5 digits is 2. The
        // c_str() pointers stay valid because the static vector is not changed once built.
        const auto& names = kDigits[static_cast<size_t>(d - kMinDisplayDigits)];
        choices.push_back({{names.first.c_str(), names.second.c_str()}, d});
    }
    Actions.AddChoices<int>(
        {.Id = "DisplayPrecisionMenu", .Text = "Display precision", .Group = "drawings", .MenuBar = TMenuBarMenu::View},
        choices, [] { return TDisplayPrecision::Instance().Digits(); },
        [](int Digits) { TDisplayPrecision::Instance().SetDigits(Digits); });

    struct TToggle {
        const char* Id;
        const char* Text;
        // A pointer to member lets the same two lambdas serve each toggle.
        bool TDrawings::*Field;
    };
    static const TToggle kToggles[] = {
        {"ShowLabels", "Labels", &TDrawings::Labels},
        {"ShowDimensions", "Dimensions", &TDrawings::Dimensions},
        {"ShowSliderBlocks", "Slider blocks", &TDrawings::SliderBlocks},
        {"ShowGroundHatching", "Ground hatching", &TDrawings::GroundHatching},
        {"ShowCrankArrows", "Crank arrows", &TDrawings::CrankArrows},
    };
    TLinkageView* const view = &View;
    for (const TToggle& t : kToggles)
        Actions.Add({.Id = t.Id,
                     .Text = t.Text,
                     .Run =
                         [view, Field = t.Field] {
                             // Working on a copy of the whole set keeps the other drawings and
                             // Digits as they are.
                             TDrawings d = view->drawings();
                             d.*Field = !(d.*Field);
                             view->SetDrawings(d);
                         },
                     .Group = "drawings",
                     .MenuBar = TMenuBarMenu::View,
                     .Checked = [view, Field = t.Field] { return view->drawings().*Field; }});
    // The lengths drawn follow the display precision.
    const auto follow = [view] {
        TDrawings d = view->drawings();
        d.Digits = TDisplayPrecision::Instance().Digits();
        view->SetDrawings(d);
    };
    // The signal tells only of later changes, so the present digits are passed on first.
    follow();
    // With the view as the context object, Qt drops the connection when the view is destroyed.
    QObject::connect(&TDisplayPrecision::Instance(), &TDisplayPrecision::changed, &View, follow);
}
