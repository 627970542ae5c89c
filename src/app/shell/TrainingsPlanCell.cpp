#include "app/shell/TrainingsPlanCell.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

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

void TrainingsPlanCell::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    _awake = true;
}
