#pragma once
#include "ui/TableViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

class TrainingsDayEntity;

// One day of the training-plan table: the day with its date, its sets, and the ribbon that
// marks the next training day. Made from its layout resource.
class TrainingsPlanCell : public ui::TableViewCell {
    UI_OBJECT(TrainingsPlanCell, ui::TableViewCell)

public:
    static std::shared_ptr<TrainingsPlanCell> loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner);

    const std::shared_ptr<ui::Label>& dayLabel() const { return _dayLabel; }
    const std::shared_ptr<ui::Label>& setLabel() const { return _setLabel; }
    const std::shared_ptr<ui::ImageView>& dayMarkerView() const { return _dayMarkerView; }

    bool isCurrentTrainingsDay() const { return _isCurrentTrainingsDay; }
    // Shows the ribbon ("ribbon_black") or no image.
    void setIsCurrentTrainingsDay(bool current);
    // The labels are filled by the table's controller.
    void setTrainingsDay(const TrainingsDayEntity&) {}

    void setFrame(const ui::Rect& frame) override;
    void awakeFromNib() override;
    // The sets take the room the day's text leaves, so that a day's sets show whole where
    // they fit.
    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    using ui::TableViewCell::setHighlighted;

private:
    std::shared_ptr<ui::Label> _dayLabel, _setLabel;
    std::shared_ptr<ui::ImageView> _dayMarkerView;
    bool _isCurrentTrainingsDay = false;
    // The column applies once the layout is made, so that the views inside follow it.
    bool _awake = false;
    double _setsLayoutWidth = 0;
};
