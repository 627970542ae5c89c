/*
 * Keeps a level's header inside the settings column, in line with the plan's cells, and gives its
 * two labels their fonts. Both happen in setFrame, so each new frame brings them up to date; the
 * texts and the star come from the table's controller.
 */
#include "app/shell/TrainingsPlanSectionHeaderView.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(TrainingsPlanSectionHeaderView, "TrainingsPlanSectionHeaderView")

void TrainingsPlanSectionHeaderView::registerMembers(ui::ClassBuilder<TrainingsPlanSectionHeaderView>& c) {
    c.outlet("starImage", &TrainingsPlanSectionHeaderView::_starImage)
        .outlet("leftLabel", &TrainingsPlanSectionHeaderView::_leftLabel)
        .outlet("rightLabel", &TrainingsPlanSectionHeaderView::_rightLabel);
}

std::shared_ptr<TrainingsPlanSectionHeaderView>
TrainingsPlanSectionHeaderView::loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner) {
    return BundleUtils::loadNibNamedOfTypeWithOwner<TrainingsPlanSectionHeaderView>(
        "TrainingsPlanSectionHeaderView", owner);
}

void TrainingsPlanSectionHeaderView::setFrame(const ui::Rect& frame) {
    // Frames set while the layout is still loading are taken as they are; the column would
    // otherwise be applied before the inner views are in place.
    ui::View::setFrame(_awake ? settings_column::frameInColumn(frame) : frame);
    if (_leftLabel) _leftLabel->setFont(ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(14)));
    if (_rightLabel) _rightLabel->setFont(ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(12)));
}

void TrainingsPlanSectionHeaderView::awakeFromNib() {
    ui::View::awakeFromNib();
    // Set last, so that the base class's own work on waking still sees the plain frame.
    _awake = true;
}
