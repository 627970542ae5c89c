/*
 * Fits one day's row into the settings column and shares its width between the day and the sets.
 * awakeFromNib notes the width the layout gave the sets and turns on _awake; from then on setFrame
 * narrows the frame to the column, and layoutSubviews widens the set label leftwards.
 */
#include "app/shell/TrainingsPlanCell.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(TrainingsPlanCell, "TrainingsPlanCell")

void TrainingsPlanCell::registerMembers(ui::ClassBuilder<TrainingsPlanCell>& c) {
    c.outlet("dayLabel", &TrainingsPlanCell::_dayLabel)
        .outlet("setLabel", &TrainingsPlanCell::_setLabel)
        .outlet("dayMarkerView", &TrainingsPlanCell::_dayMarkerView)
        .property("isCurrentTrainingsDay", &TrainingsPlanCell::isCurrentTrainingsDay,
                  &TrainingsPlanCell::setIsCurrentTrainingsDay);
}

std::shared_ptr<TrainingsPlanCell>
TrainingsPlanCell::loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner) {
    return BundleUtils::loadNibNamedOfTypeWithOwner<TrainingsPlanCell>("TrainingsPlanCell", owner);
}

void TrainingsPlanCell::setIsCurrentTrainingsDay(bool current) {
    _isCurrentTrainingsDay = current;
    if (!_dayMarkerView) return;
    // The marker view itself stays visible; the ribbon appears and goes with its image.
    _dayMarkerView->setHidden(false);
    _dayMarkerView->setImage(current ? ui::Image::named("ribbon_black") : nullptr);
}

void TrainingsPlanCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(_awake ? settings_column::frameInColumn(frame) : frame);
    ui::Color background = ui::Color::rgb255(213, 216, 220);
    setBackgroundColor(background);
    contentView()->setBackgroundColor(background);
    ui::Font font = ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(12));
    if (_dayLabel) _dayLabel->setFont(font);
    if (_setLabel) _setLabel->setFont(font);
}

void TrainingsPlanCell::setHighlighted(bool highlighted, bool animated) {
    settings_column::highlightLabels({_dayLabel, _setLabel}, highlighted);
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

void TrainingsPlanCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Without a day text there is nothing to measure, so the frames of the layout stay.
    if (!_dayLabel || !_setLabel || _dayLabel->text().empty()) return;
    constexpr double kGap = 10;
    ui::Rect day = _dayLabel->frame();
    ui::Rect sets = _setLabel->frame();
    // The right edge is kept before the origin moves. With right 300, a layout width of 100 and
    // day text ending at 150, the sets start at min(200, 160) = 160 and are 140 wide; with text
    // ending at 230 they start at min(200, 240) = 200 and keep their 100.
    const double right = sets.maxX();
    const double dayTextEnd = day.x() + std::ceil(_dayLabel->sizeThatFits({day.width(), day.height()}).width);
    // Never narrower than the layout made it (a reused cell starts from there again).
    sets.origin.x = std::min(right - _setsLayoutWidth, dayTextEnd + kGap);
    sets.size.width = right - sets.x();
    _setLabel->setFrame(sets);
}

void TrainingsPlanCell::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    // Read here, before layoutSubviews has ever widened the label.
    if (_setLabel) _setsLayoutWidth = _setLabel->frame().width();
    _awake = true;
}
