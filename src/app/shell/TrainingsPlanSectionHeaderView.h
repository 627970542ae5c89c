#pragma once
#include "ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The header of one level in the training-plan table: the level's star, "Level n" and the
// number of days. Made from its layout resource.
class TrainingsPlanSectionHeaderView : public ui::View {
    UI_OBJECT(TrainingsPlanSectionHeaderView, ui::View)

public:
    static std::shared_ptr<TrainingsPlanSectionHeaderView>
    loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner);

    const std::shared_ptr<ui::ImageView>& starImage() const { return _starImage; }
    const std::shared_ptr<ui::Label>& leftLabel() const { return _leftLabel; }
    const std::shared_ptr<ui::Label>& rightLabel() const { return _rightLabel; }

    void setFrame(const ui::Rect& frame) override;
    void awakeFromNib() override;

private:
    std::shared_ptr<ui::ImageView> _starImage;
    std::shared_ptr<ui::Label> _leftLabel, _rightLabel;
    // The column applies once the layout is made, so that the views inside follow it.
    bool _awake = false;
};
