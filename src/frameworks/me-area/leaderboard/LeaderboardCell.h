#pragma once
#include "ui/TableViewCell.h"

#include <cstdint>
#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui
class ZVURLImageLoaderOperation;

// The reuse identifier of leaderboard rows.
inline constexpr char LEADERBOARD_CELL_IDENTIFIER[] = "LeaderboardCell";

// One row of a leaderboard: the entry's number (and on friends boards its overall rank below
// it), the avatar in a frame whose colour marks friends, the name and the score; or, as a
// show-more row, only the word "more". Its look and content come from the leaderboard screens
// (LeaderboardBaseViewController); the cell only places its parts for the device.
class LeaderboardCell : public ui::TableViewCell {
    UI_OBJECT(LeaderboardCell, ui::TableViewCell)

public:
    // The first LeaderboardCell of the layout resource (its tablet variant on a tablet).
    static std::shared_ptr<LeaderboardCell> loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner);

    void awakeFromNib() override;
    void layoutSubviews() override;

    int32_t entryNumber() const { return _entryNumber; }
    void setEntryNumber(int32_t entryNumber) { _entryNumber = entryNumber; }

    std::shared_ptr<ui::Label> rankLabel() const { return _rankLabel.lock(); }
    std::shared_ptr<ui::Label> overallRankLabel() const { return _overallRankLabel.lock(); }
    std::shared_ptr<ui::ImageView> thumbView() const { return _thumbView.lock(); }
    std::shared_ptr<ui::View> thumbBorderView() const { return _thumbBorderView.lock(); }
    std::shared_ptr<ui::Label> nameLabel() const { return _nameLabel.lock(); }
    std::shared_ptr<ui::Label> moreLabel() const { return _moreLabel.lock(); }
    std::shared_ptr<ui::ImageView> proBadge() const { return _proBadge.lock(); }
    std::shared_ptr<ui::Label> scoreLabel() const { return _scoreLabel.lock(); }
    std::shared_ptr<ui::ImageView> topSeparatorImageView() const { return _topSeparatorImageView.lock(); }
    std::shared_ptr<ui::ImageView> bottomSeparatorImageView() const {
        return _bottomSeparatorImageView.lock();
    }
    std::shared_ptr<ui::View> bottomSeparatorView() const { return _bottomSeparatorView.lock(); }

    // The avatar load in flight for this row.
    std::shared_ptr<ZVURLImageLoaderOperation> imageLoaderOperation() const {
        return _imageLoaderOperation.lock();
    }
    void setImageLoaderOperation(const std::shared_ptr<ZVURLImageLoaderOperation>& operation) {
        _imageLoaderOperation = operation;
    }

    // Where the bottom separator line starts (0: across the whole row).
    double separatorInsetLeft() const { return _separatorInsetLeft; }
    void setSeparatorInsetLeft(double inset);

private:
    int32_t _entryNumber = 0;
    std::weak_ptr<ui::Label> _rankLabel;
    std::weak_ptr<ui::Label> _overallRankLabel;
    std::weak_ptr<ui::ImageView> _thumbView;
    std::weak_ptr<ui::View> _thumbBorderView;
    std::weak_ptr<ui::Label> _nameLabel;
    std::weak_ptr<ui::Label> _moreLabel;
    std::weak_ptr<ui::ImageView> _proBadge;
    std::weak_ptr<ui::Label> _scoreLabel;
    std::weak_ptr<ui::ImageView> _topSeparatorImageView;
    std::weak_ptr<ui::ImageView> _bottomSeparatorImageView;
    std::weak_ptr<ui::View> _bottomSeparatorView;
    std::weak_ptr<ZVURLImageLoaderOperation> _imageLoaderOperation;
    double _separatorInsetLeft = 0;
};
