#pragma once
#include "ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class Label;
}
class BadgeImageView;

// One badge group of the Me screen: a title and up to three stacked badges (bottom, middle,
// top) with the next badge to earn as a small badge. The Me screen decides what each view
// shows; a cell out of its layout or back for reuse shows the bottom view only.
class BadgeCollectionViewCell : public ui::CollectionViewCell {
    UI_OBJECT(BadgeCollectionViewCell, ui::CollectionViewCell)

public:
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<BadgeImageView>& bottomBadgeImageView() const { return _bottomBadgeImageView; }
    const std::shared_ptr<BadgeImageView>& middleBadgeImageView() const { return _middleBadgeImageView; }
    const std::shared_ptr<BadgeImageView>& topBadgeImageView() const { return _topBadgeImageView; }
    const std::shared_ptr<BadgeImageView>& nextBadgeImageView() const { return _nextBadgeImageView; }

    void awakeFromNib() override;
    void prepareForReuse() override;

private:
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<BadgeImageView> _bottomBadgeImageView;
    std::shared_ptr<BadgeImageView> _middleBadgeImageView;
    std::shared_ptr<BadgeImageView> _topBadgeImageView;
    std::shared_ptr<BadgeImageView> _nextBadgeImageView;
};
