/*
 * Styles and titles a period selector in one of two forms. When a control is given the method
 * returns after styling it, so buttons passed along with it stay untouched. Both forms take their
 * font from the globals in UI.h, so UI::setupDefaultUIFont has to run earlier for the language's
 * font and scale to show.
 */
#include "frameworks/widgets/ViewControllers/ViewControllerTimeframeSelector.h"

#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "ui/Label.h"
#include "ui/SegmentedControl.h"

#include <algorithm>

namespace {
constexpr int kBarMetricsDefault = 0;
}

void ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(
    const std::shared_ptr<ui::SegmentedControl>& control,
    const std::vector<std::shared_ptr<ModeButton>>& buttons, const std::vector<std::string>& titles) {
    if (control) {
        ui::Color grey = ui::Color::rgb255(196, 203, 210);
        ui::Color divider = ui::Color::blackColor().withAlpha(0.07);
        control->setBackgroundColor(grey);
        control->setBackgroundImage(ImageUtils::imageFromColor(grey), ui::ControlState::Normal,
                                    kBarMetricsDefault);
        control->setBackgroundImage(ImageUtils::imageFromColor(ui::Color::rgb255(255, 212, 0)),
                                    ui::ControlState::Selected, kBarMetricsDefault);
        auto dividerImage = ImageUtils::imageFromColor(divider);
        // The three pairs cover a divider between two unselected segments and one with the
        // selected segment on either side.
        control->setDividerImage(dividerImage, ui::ControlState::Normal, ui::ControlState::Normal,
                                 kBarMetricsDefault);
        control->setDividerImage(dividerImage, ui::ControlState::Selected, ui::ControlState::Normal,
                                 kBarMetricsDefault);
        control->setDividerImage(dividerImage, ui::ControlState::Normal, ui::ControlState::Selected,
                                 kBarMetricsDefault);
        ui::TextAttributes attributes;
        // At language scale 1.0, size 12 stays 12 on a phone and becomes 19 on a tablet (19.2
        // rounded).
        attributes.font = ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(12));
        attributes.textColor = ui::Color::rgb255(58, 59, 61);
        control->setTitleTextAttributes(attributes, ui::ControlState::Normal);
        // The same attributes serve both states, so only the background image sets the selected
        // segment apart.
        control->setTitleTextAttributes(attributes, ui::ControlState::Selected);
        ui::Rect f = control->frame();
        // Only the height changes; the origin stays, so the control grows or shrinks at its bottom
        // edge.
        control->setFrame({f.x(), f.y(), f.width(), 38});
        control->layer()->setBorderWidth(1);
        control->layer()->setBorderColor(divider);
        // The shorter count is the limit: three titles on four segments leave the fourth segment's
        // title as it was, and surplus titles are ignored.
        size_t n = std::min(titles.size(), control->numberOfSegments());
        for (size_t i = 0; i < n; ++i)
            control->setTitle(titles[i], i);
        return;
    }
    size_t n = std::min(titles.size(), buttons.size());
    for (size_t i = 0; i < n; ++i) {
        // A null button still uses up its title, so the titles after it stay with their own
        // buttons.
        if (!buttons[i]) continue;
        buttons[i]->titleLabel()->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(15)));
        buttons[i]->setCaption(titles[i]);
    }
}
