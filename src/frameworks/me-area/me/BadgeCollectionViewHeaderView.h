#pragma once
#include "ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
} // namespace ui
class BadgeCollectionViewHeaderView;
class ZVMGamificationDataCategory;

class BadgeCollectionViewHeaderViewDelegate {
public:
    virtual ~BadgeCollectionViewHeaderViewDelegate() = default;
    // The delegate reads the header's category to know which application is meant.
    virtual void downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView& header) = 0;
    virtual void openButtonTappedInHeaderView(BadgeCollectionViewHeaderView& header) = 0;
};

// The section header of a badge category: its icon and title, and either the user's progress
// in the category or a button that downloads or opens the family member's application.
class BadgeCollectionViewHeaderView : public ui::CollectionReusableView {
    UI_OBJECT(BadgeCollectionViewHeaderView, ui::CollectionReusableView)

public:
    static constexpr int kActionTypeProgress = 0;
    static constexpr int kActionTypeDownload = 1;
    static constexpr int kActionTypeOpen = 2;

    int headerViewActionType() const { return _headerViewActionType; }
    // The button shows for any type but 0, the progress for 0 only; 1 and 2 title the button.
    void setHeaderViewActionType(int type);
    const std::shared_ptr<ZVMGamificationDataCategory>& category() const { return _category; }
    void setCategory(std::shared_ptr<ZVMGamificationDataCategory> category) {
        _category = std::move(category);
    }
    void setDelegate(std::weak_ptr<BadgeCollectionViewHeaderViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<BadgeCollectionViewHeaderViewDelegate> delegate() const { return _delegate.lock(); }

    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::ImageView>& titleImageView() const { return _titleImageView; }
    const std::shared_ptr<ui::Label>& progressLabel() const { return _progressLabel; }
    const std::shared_ptr<ui::Button>& downloadButton() const { return _downloadButton; }

    // The button's action: type 2 asks to open, type 1 to download, any other nothing.
    void downloadButtonTapped(const std::shared_ptr<ui::Object>& sender);
    void awakeFromNib() override;

private:
    int _headerViewActionType = kActionTypeProgress;
    std::weak_ptr<BadgeCollectionViewHeaderViewDelegate> _delegate;
    std::shared_ptr<ZVMGamificationDataCategory> _category;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::ImageView> _titleImageView;
    std::shared_ptr<ui::Label> _progressLabel;
    std::shared_ptr<ui::Button> _downloadButton;
    // The separator lines (their heights: one device pixel).
    std::shared_ptr<ui::View> _separatorView;
    std::shared_ptr<ui::View> _topSeparatorView;
};
