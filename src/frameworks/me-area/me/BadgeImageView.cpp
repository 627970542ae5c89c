/*
 * Draws a badge as four stacked image layers and fills them from the cache, from packaged images
 * or through the loader. Callers set address, type and loader and then call prepareForDisplay,
 * which updates the scale and sets placeholder, shadows and picture in turn. A picture not yet
 * cached arrives later in showLoadedImage, which masks, resizes and caches it before fading it in
 * over the placeholder. Cache keys contain the view's size, so views of equal size share their
 * images.
 */
#include "frameworks/me-area/me/BadgeImageView.h"

#include "frameworks/me-area/me/BadgeImageCache.h"
#include "frameworks/me-area/me/ImageGamificationBadges.h"

#include "common/ZVURLImageLoader.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Reflection.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/ViewDump.h"

namespace {

constexpr char kMaskImage[] = "me_badge-mask";
constexpr char kDefaultImage[] = "me_badge-default";
constexpr char kListShadow[] = "me_badge-shadow-list";
constexpr char kSmallListShadow[] = "me_badge-shadow-list_small";
constexpr char kBackShadow[] = "me_badge-shadow-back";
constexpr char kFrontShadow[] = "me_badge-shadow-front";

std::shared_ptr<ui::ImageView> layerView(const ui::Rect& bounds) {
    auto view = ui::ImageView::create(bounds);
    view->setBackgroundColor(ui::Color::clearColor());
    view->setOpaque(false);
    // Touches pass through the layers to the badge view or whatever lies behind it.
    view->setUserInteractionEnabled(false);
    return view;
}

// A packaged shadow resized by the factor, once per view size.
std::shared_ptr<ui::Image> scaledShadow(const char* name, ui::Size viewSize, float factor) {
    // The factor is not part of the key: it follows from the view's width, so equal sizes mean
    // equal factors. A failed resize gives null, which the cache does not store, and the next call
    // tries again.
    std::string key = BadgeImageCache::keyForNameAndSize(name, viewSize);
    if (auto cached = UIImageCachedWithName(key)) return cached;
    auto packaged = ui::Image::named(name);
    if (!packaged) return nullptr;
    auto image = ImageGamificationBadges::resizeImageByFactor(*packaged, factor);
    UIImageAddToCache(image, key);
    return image;
}

} // namespace

UI_DEFINE_CLASS(BadgeImageView, "BadgeImageView")

void BadgeImageView::registerMembers(ui::ClassBuilder<BadgeImageView>& c) {
    c.property("badgeType", &BadgeImageView::badgeType, &BadgeImageView::setBadgeType);
}

// Only stores its arguments; the view stays empty until prepareForDisplay is called.
std::shared_ptr<BadgeImageView> BadgeImageView::badgeWithURLOfTypeImageLoaderAndFrame(
    const std::optional<std::string>& url, unsigned badgeType, std::shared_ptr<ZVURLImageLoader> imageLoader,
    const ui::Rect& frame) {
    auto view = ui::makeView<BadgeImageView>(frame);
    view->setImageURL(url);
    view->setBadgeType(badgeType);
    view->setImageLoader(std::move(imageLoader));
    return view;
}

void BadgeImageView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setUp();
}

void BadgeImageView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    setUp();
}

void BadgeImageView::setUp() {
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    ui::Rect b = bounds();
    _bgShadowImageView = layerView(b);
    _fgShadowImageView = layerView(b);
    _placeholderImageView = layerView(b);
    _badgeImageView = layerView(b);
    // The order of adding is the order of stacking: both shadows at the bottom, then the
    // placeholder, and the picture on top, so that it covers the placeholder once it is there.
    for (const auto& view : {_bgShadowImageView, _fgShadowImageView, _placeholderImageView, _badgeImageView})
        addSubview(view);
    computeScaleFactor();
}

void BadgeImageView::setImageURL(const std::optional<std::string>& url) {
    _imageURL = url;
    // With the picture gone the placeholder below shows again, and a reused view does not display
    // the badge of its former address.
    if (_badgeImageView) _badgeImageView->setImage(nullptr);
}

void BadgeImageView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    // Only the factor follows a new frame at once; the layers get their frames in
    // prepareForDisplay.
    computeScaleFactor();
}

void BadgeImageView::computeScaleFactor() {
    auto reference = ui::Image::named(kDefaultImage);
    double referenceWidth = reference ? reference->size().width : 0;
    // Without the packaged image the factor keeps its last value, at first 1, and a division by
    // zero is avoided. Otherwise, a view 100 wide with a default image 200 wide on a screen of
    // scale 2 gives 100 / 200 / 2 = 0.25.
    if (referenceWidth <= 0) return;
    _scaleFactor = static_cast<float>(frame().size.width / referenceWidth / ui::Screen::scale());
}

void BadgeImageView::prepareForDisplay() {
    computeScaleFactor();
    setUpPlaceholder();
    setUpShadow();
    setUpBadge();
}

void BadgeImageView::setUpPlaceholder() {
    // A placeholder is made once per view. If the packaged images could not be loaded the layer
    // still has none, and the next prepareForDisplay tries again.
    if (_placeholderImageView->image()) return;
    ui::Size size = bounds().size;
    std::string key = BadgeImageCache::keyForNameAndSize(kDefaultImage, size);
    auto image = UIImageCachedWithName(key);
    if (!image) {
        auto placeholder = ui::Image::named(kDefaultImage);
        auto mask = ui::Image::named(kMaskImage);
        if (placeholder && mask) {
            if (auto masked = ImageGamificationBadges::maskImageWithImage(*placeholder, *mask))
                image = ImageGamificationBadges::quickResizeImageToSize(*masked, size);
        }
        if (image) UIImageAddToCache(image, key);
    }
    _placeholderImageView->setFrame(bounds());
    _placeholderImageView->setImage(image);
}

void BadgeImageView::setUpShadow() {
    ui::Size viewSize = frame().size;
    // Both list types use a packaged shadow at its own size, centred: an 80 by 60 shadow in a 100
    // by 100 view starts at (10, 20). Any type other than list and large gets the small one.
    if (_badgeType != kBadgeTypeLarge) {
        auto shadow = ui::Image::named(_badgeType == kBadgeTypeList ? kListShadow : kSmallListShadow);
        ui::Size size = shadow ? shadow->size() : ui::Size{};
        _bgShadowImageView->setImage(shadow);
        _bgShadowImageView->setFrame(
            ui::Rect{{(viewSize.width - size.width) / 2, (viewSize.height - size.height) / 2}, size});
        _fgShadowImageView->setHidden(true);
        return;
    }
    auto back = scaledShadow(kBackShadow, viewSize, _scaleFactor);
    ui::Size backSize = back ? back->size() : ui::Size{};
    _bgShadowImageView->setImage(back);
    // The offsets are shares of the space left over, so the shadow sits left of and above the
    // centre. With a view of 200 by 200 and a shadow of 180 by 160, x is 20 * 0.4 - 1 = 7 and y is
    // 40 * 0.25 - 1 = 9.
    _bgShadowImageView->setFrame(ui::Rect{
        {(viewSize.width - backSize.width) * 0.4 - 1, (viewSize.height - backSize.height) * 0.25 - 1},
        backSize});
    auto front = scaledShadow(kFrontShadow, viewSize, _scaleFactor);
    ui::Size frontSize = front ? front->size() : ui::Size{};
    _fgShadowImageView->setImage(front);
    // Centred across, and reaching 11 points below the view's lower edge: a shadow 30 high in a
    // view 200 high starts at 181 and ends at 211.
    _fgShadowImageView->setFrame(ui::Rect{
        {(viewSize.width - frontSize.width) * 0.5, viewSize.height - frontSize.height + 11}, frontSize});
    _bgShadowImageView->setHidden(false);
    // Needed when the view had a list type before, which hides this layer.
    _fgShadowImageView->setHidden(false);
}

void BadgeImageView::setUpBadge() {
    _badgeImageView->setFrame(bounds());
    if (!_imageURL) return;
    ui::Size size = bounds().size;
    if (auto cached = UIImageCachedWithName(BadgeImageCache::keyForNameAndSize(*_imageURL, size))) {
        // An earlier fade-in may have left the layer transparent.
        _badgeImageView->setAlpha(1);
        _badgeImageView->setImage(cached);
        return;
    }
    if (!_imageLoader) return;
    // The loader answers on the main queue; the address asked for is kept, since the view may
    // have another one by then.
    std::string address = *_imageURL;
    // A load under way does not keep the view alive; if the view has gone, the answer is dropped.
    std::weak_ptr<BadgeImageView> weak = weakAs<BadgeImageView>();
    _imageLoader->loadImageWithURLStringCompletionBlock(
        address, [weak, address, size](std::shared_ptr<ui::Image> image) {
            if (auto self = weak.lock()) self->showLoadedImage(address, size, image);
        });
}

void BadgeImageView::showLoadedImage(const std::string& address, ui::Size requestedSize,
                                     const std::shared_ptr<ui::Image>& image) {
    // After a failed load the placeholder simply stays.
    if (!image) return;
    auto mask = ui::Image::named(kMaskImage);
    // The size of now, not that of the request: the picture must fit the view as it is and be
    // stored under the key that setUpBadge will look up.
    ui::Size size = bounds().size;
    auto masked = mask ? ImageGamificationBadges::maskImageWithImage(*image, *mask) : image;
    if (!masked) return;
    auto resized = ImageGamificationBadges::quickResizeImageToSize(*masked, size);
    UIImageAddToCache(resized, BadgeImageCache::keyForNameAndSize(address, size));
    (void)requestedSize;
    if (!_imageURL) return;
    // Looks up the current address, not the one just loaded. If the view went from A to B
    // meanwhile, A's answer is cached for later use, but B is not found and nothing changes until
    // B's own answer comes.
    auto current = UIImageCachedWithName(BadgeImageCache::keyForNameAndSize(*_imageURL, size));
    if (!current) return;
    _badgeImageView->setAlpha(0);
    _badgeImageView->setImage(current);
    // The animation holds the layer itself, so it does not depend on this view staying alive.
    auto picture = _badgeImageView;
    ui::View::animate(kFadeInDuration, [picture] { picture->setAlpha(1); });
}

std::shared_ptr<ui::Image> BadgeImageView::viewAsImageWithOffset(float offset) {
    // Pending layout is carried out first, so that the layers are drawn at their final places.
    layer()->layoutIfNeeded();
    layoutSubtreeIfNeeded();
    ui::Size size = bounds().size;
    ui::ImageContext context(ui::Size{size.width + offset, size.height + offset}, false, 1.0);
    ui::GraphicsContext& g = context.context();
    g.setFillColor(ui::Color(1, 1, 1, 1));
    g.fillRect(ui::Rect{{0, 0}, context.size()});
    // Shifted only after the fill, so that the white covers the margin as well. A view of 200 by
    // 200 with an offset of 20 gives a picture of 220 by 220 with the badge starting at (10, 10).
    g.translate(offset / 2, offset / 2);
    ui::Renderer::renderLayerInContext(*layer(), g);
    return context.image();
}

void BadgeImageView::describe(ui::ViewDescription& d) const {
    ui::View::describe(d);
    d.addNumber("badgeType", _badgeType);
    if (_imageURL) d.addText("url", *_imageURL);
    d.addFlag(_badgeImageView && _badgeImageView->image() ? "picture" : "placeholder");
}
