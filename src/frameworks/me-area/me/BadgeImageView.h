#pragma once
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
class ImageView;
} // namespace ui
class ZVURLImageLoader;

// One badge: the picture from the web service cut to the badge outline, over a drop shadow,
// with the default badge as placeholder until the picture is there. Masked and resized
// pictures, shadows and placeholders come from the badge image cache (BadgeImageCache.h),
// keyed by address or name and the view's size. Main thread only.
class BadgeImageView : public ui::View {
    UI_OBJECT(BadgeImageView, ui::View)

public:
    // badgeType values.
    static constexpr unsigned kBadgeTypeList = 0;
    static constexpr unsigned kBadgeTypeSmallList = 1;
    static constexpr unsigned kBadgeTypeLarge = 2;
    static constexpr double kFadeInDuration = 0.25;

    static std::shared_ptr<BadgeImageView>
    badgeWithURLOfTypeImageLoaderAndFrame(const std::optional<std::string>& url, unsigned badgeType,
                                          std::shared_ptr<ZVURLImageLoader> imageLoader,
                                          const ui::Rect& frame);
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    const std::optional<std::string>& imageURL() const { return _imageURL; }
    // Drops the shown picture until the next prepareForDisplay.
    void setImageURL(const std::optional<std::string>& url);
    unsigned badgeType() const { return _badgeType; }
    void setBadgeType(unsigned type) { _badgeType = type; }
    const std::shared_ptr<ZVURLImageLoader>& imageLoader() const { return _imageLoader; }
    void setImageLoader(std::shared_ptr<ZVURLImageLoader> loader) { _imageLoader = std::move(loader); }
    float scaleFactor() const { return _scaleFactor; }

    void setFrame(const ui::Rect& frame) override;
    // Shadow, placeholder and picture for the address, type and loader set before.
    void prepareForDisplay();
    // Nothing to undo: a new address or prepareForDisplay sets everything again.
    void resetBadge() {}
    // The view on a white ground with `offset` points of margin (half on each side), at
    // scale 1: the picture posted with a badge.
    std::shared_ptr<ui::Image> viewAsImageWithOffset(float offset);

    const std::shared_ptr<ui::ImageView>& bgShadowImageView() const { return _bgShadowImageView; }
    const std::shared_ptr<ui::ImageView>& fgShadowImageView() const { return _fgShadowImageView; }
    const std::shared_ptr<ui::ImageView>& placeholderImageView() const { return _placeholderImageView; }
    const std::shared_ptr<ui::ImageView>& badgeImageView() const { return _badgeImageView; }

    void describe(ui::ViewDescription& d) const override;

private:
    void setUp();
    void computeScaleFactor();
    void setUpPlaceholder();
    void setUpShadow();
    void setUpBadge();
    void showLoadedImage(const std::string& address, ui::Size size, const std::shared_ptr<ui::Image>& image);

    std::optional<std::string> _imageURL;
    unsigned _badgeType = kBadgeTypeList;
    std::shared_ptr<ZVURLImageLoader> _imageLoader;
    float _scaleFactor = 1;
    std::shared_ptr<ui::ImageView> _bgShadowImageView;
    std::shared_ptr<ui::ImageView> _fgShadowImageView;
    std::shared_ptr<ui::ImageView> _placeholderImageView;
    std::shared_ptr<ui::ImageView> _badgeImageView;
};
