// The badge views and their cache: pictures cut to the outline and kept per address and size
// in a bounded cache, the placeholder until a picture comes, views that change address while
// loading, the shadows of the three badge kinds; the collection's cell and header.
#include "MeScreensFixture.h"

#include "frameworks/me-area/me/BadgeCollectionViewCell.h"
#include "frameworks/me-area/me/BadgeCollectionViewHeaderView.h"
#include "frameworks/me-area/me/BadgeImageView.h"
#include "frameworks/me-area/me/ImageGamificationBadges.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Screen.h"

namespace {

class BadgeViewsTest : public MeScreensTest {
protected:
    std::string pictureURL(size_t badge, const char* state = "awarded") const {
        return badges::imageBase(const_cast<fakews::FakeWebService&>(fake), catalogue[badge], state) +
               "_iphone@2x.jpg";
    }
    std::shared_ptr<BadgeImageView> badgeView(const std::string& url, double side, unsigned type = 0) {
        auto view = BadgeImageView::badgeWithURLOfTypeImageLoaderAndFrame(url, type, loader,
                                                                          ui::Rect{{0, 0}, {side, side}});
        view->prepareForDisplay();
        return view;
    }
    size_t picturesFetched() const {
        size_t n = 0;
        for (const auto& r : fake.requests())
            if (r.path.find("/badges/") == 0) ++n;
        return n;
    }
    std::shared_ptr<ZVURLImageLoader> loader = ZVURLImageLoader::createWithAbsolutePath(std::nullopt);
};

TEST_F(BadgeViewsTest, picturesAreCutToTheOutlineAndCachedPerAddressAndSize) {
    auto big = badgeView(pictureURL(0), 192, BadgeImageView::kBadgeTypeLarge);
    EXPECT_FALSE(big->badgeImageView()->image()) << "the picture comes later";
    ASSERT_TRUE(big->placeholderImageView()->image());
    EXPECT_EQ(big->placeholderImageView()->image()->size(), (ui::Size{192, 192}));
    loop().runFor(1);
    auto picture = big->badgeImageView()->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (ui::Size{192, 192}));
    // Cut to the outline: the corner is transparent, the middle shows the picture.
    EXPECT_LT(picture->pixelAt(2, 2).alpha(), 0.05);
    EXPECT_GT(picture->pixelAt(picture->pixelWidth() / 2, picture->pixelHeight() / 2).alpha(), 0.95);
    // The fade-in ends opaque.
    EXPECT_EQ(big->badgeImageView()->alpha(), 1);

    // Another size of the same address: a cache entry of its own; the same size again: at
    // once, without a load.
    const size_t fetched = picturesFetched();
    auto small = badgeView(pictureURL(0), 72);
    loop().runFor(1);
    EXPECT_TRUE(UImageDictionary().contains(BadgeImageCache::keyForNameAndSize(pictureURL(0), {192, 192})));
    EXPECT_TRUE(UImageDictionary().contains(BadgeImageCache::keyForNameAndSize(pictureURL(0), {72, 72})));
    auto again = badgeView(pictureURL(0), 192, BadgeImageView::kBadgeTypeLarge);
    EXPECT_EQ(again->badgeImageView()->image(), picture);
    EXPECT_LE(picturesFetched(), fetched + 1);
    EXPECT_EQ(BadgeImageCache::keyForNameAndSize("me_badge-default", {72, 72}),
              "me_badge-default(72.000000-72.000000)");
}

TEST_F(BadgeViewsTest, aViewShowsOnlyThePictureOfItsCurrentAddress) {
    auto view = badgeView(pictureURL(0), 72);
    // Before the first picture arrives the view moves on to a picture that is cached already.
    auto other = badgeView(pictureURL(1), 72);
    loop().runFor(1);
    auto second = other->badgeImageView()->image();
    ASSERT_TRUE(second);
    view = badgeView(pictureURL(2), 72);
    view->setImageURL(pictureURL(2));
    view->prepareForDisplay();
    view->setImageURL(pictureURL(1));
    EXPECT_FALSE(view->badgeImageView()->image()) << "a new address drops the shown picture";
    view->prepareForDisplay();
    loop().runFor(1);
    EXPECT_EQ(view->badgeImageView()->image(), second);

    // A placeholder once set stays, whatever size the view takes later.
    auto placeholder = view->placeholderImageView()->image();
    view->setFrame(ui::Rect{{0, 0}, {100, 100}});
    view->prepareForDisplay();
    EXPECT_EQ(view->placeholderImageView()->image(), placeholder);
    loop().runFor(1);
}

TEST_F(BadgeViewsTest, aPictureThatFailsToLoadLeavesThePlaceholder) {
    auto view = badgeView(fake.fileURL("/badges/none_iphone@2x.jpg"), 72);
    loop().runFor(1);
    EXPECT_FALSE(view->badgeImageView()->image());
    EXPECT_TRUE(view->placeholderImageView()->image());
}

TEST_F(BadgeViewsTest, shadowsByKind) {
    // List badges: their shadow at its own size, centred; large badges: the back and front
    // shadows scaled with the view, the back one up and left of the middle, the front one
    // under the badge.
    auto list = badgeView("", 72, BadgeImageView::kBadgeTypeList);
    auto listShadow = ui::Image::named("me_badge-shadow-list");
    EXPECT_EQ(list->bgShadowImageView()->frame(),
              (ui::Rect{{(72 - listShadow->size().width) / 2, (72 - listShadow->size().height) / 2},
                        listShadow->size()}));
    EXPECT_TRUE(list->fgShadowImageView()->isHidden());
    auto small = badgeView("", 30, BadgeImageView::kBadgeTypeSmallList);
    EXPECT_EQ(small->bgShadowImageView()->image(), ui::Image::named("me_badge-shadow-list_small"));

    auto large = badgeView("", 192, BadgeImageView::kBadgeTypeLarge);
    EXPECT_FLOAT_EQ(large->scaleFactor(), float(192.0 / 192.0 / ui::Screen::scale()));
    ui::Size back = ui::Image::named("me_badge-shadow-back")->size();
    ui::Size front = ui::Image::named("me_badge-shadow-front")->size();
    ui::Rect backFrame = large->bgShadowImageView()->frame();
    EXPECT_NEAR(backFrame.x(), (192 - back.width) * 0.4 - 1, 1e-9);
    EXPECT_NEAR(backFrame.y(), (192 - back.height) * 0.25 - 1, 1e-9);
    EXPECT_EQ(backFrame.size, back);
    EXPECT_EQ(large->fgShadowImageView()->frame(),
              (ui::Rect{{(192 - front.width) * 0.5, 192 - front.height + 11}, front}));
    EXPECT_FALSE(large->fgShadowImageView()->isHidden());

    // A larger badge: the shadows grow with it.
    auto larger = badgeView("", 212, BadgeImageView::kBadgeTypeLarge);
    EXPECT_NEAR(larger->bgShadowImageView()->frame().width(), back.width * 212 / 192, 1);
}

TEST_F(BadgeViewsTest, theCacheIsBoundedLeastRecentlyUsedFirst) {
    BadgeImageCache cache;
    auto tile = ui::Image::fromColor(ui::Color::blackColor(), {10, 10}); // 400 bytes of pixels
    cache.setLimits(3, 1'000'000);
    for (const char* key : {"a", "b", "c"})
        cache.setImageForKey(tile, key);
    EXPECT_TRUE(cache.imageForKey("a")); // "a" is now the most recent
    cache.setImageForKey(tile, "d");
    EXPECT_FALSE(cache.contains("b")) << "the least recently used goes";
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_EQ(cache.count(), 3u);

    // By bytes: room for two tiles.
    cache.setLimits(10, 800);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.totalBytes(), 800u);
    // One image larger than all the room is not kept, and takes nothing out.
    cache.setImageForKey(ui::Image::fromColor(ui::Color::blackColor(), {20, 20}), "huge");
    EXPECT_FALSE(cache.contains("huge"));
    EXPECT_EQ(cache.count(), 2u);
    // Replacing a key keeps one entry.
    cache.setImageForKey(tile, "a");
    cache.setImageForKey(tile, "a");
    EXPECT_EQ(cache.count(), 2u);
}

TEST_F(BadgeViewsTest, aReusedCellShowsOnlyItsBottomBadge) {
    auto cell = ui::Layout::firstObjectOfClass<BadgeCollectionViewCell>("BadgeCollectionViewCell");
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->bottomBadgeImageView()->isHidden());
    EXPECT_TRUE(cell->middleBadgeImageView()->isHidden());
    EXPECT_EQ(cell->titleLabel()->font().pointSize(), 13);
    for (const auto& view :
         {cell->middleBadgeImageView(), cell->topBadgeImageView(), cell->nextBadgeImageView()})
        view->setHidden(false);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->bottomBadgeImageView()->isHidden());
    for (const auto& view :
         {cell->middleBadgeImageView(), cell->topBadgeImageView(), cell->nextBadgeImageView()})
        EXPECT_TRUE(view->isHidden());
}

TEST_F(BadgeViewsTest, theHeaderShowsProgressOrTheButtonByItsType) {
    auto header =
        ui::Layout::firstObjectOfClass<BadgeCollectionViewHeaderView>("BadgeCollectionViewHeaderView");
    ASSERT_TRUE(header);
    struct Delegate : BadgeCollectionViewHeaderViewDelegate {
        std::vector<std::string> taps;
        void downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView&) override {
            taps.push_back("download");
        }
        void openButtonTappedInHeaderView(BadgeCollectionViewHeaderView&) override { taps.push_back("open"); }
    };
    auto delegate = std::make_shared<Delegate>();
    header->setDelegate(delegate);
    EXPECT_EQ(header->downloadButton()->layer()->cornerRadius(), 2);
    EXPECT_EQ(header->downloadButton()->layer()->borderColor(),
              header->downloadButton()->titleColorForState(ui::ControlState::Normal));

    struct Case {
        int type;
        bool buttonShown;
        std::string title;
        std::vector<std::string> taps;
    };
    for (const Case& c : {Case{0, false, "", {}}, Case{1, true, "Download", {"download"}},
                          Case{2, true, "Open", {"open"}}, Case{5, true, "Open", {}}}) {
        delegate->taps.clear();
        header->setHeaderViewActionType(c.type);
        EXPECT_EQ(!header->downloadButton()->isHidden(), c.buttonShown) << c.type;
        EXPECT_EQ(header->progressLabel()->isHidden(), c.type != 0) << c.type;
        if (c.buttonShown) {
            EXPECT_EQ(header->downloadButton()->titleForState(ui::ControlState::Normal), c.title);
        }
        // Pressed even while hidden: only the button kinds send.
        header->downloadButtonTapped(nullptr);
        EXPECT_EQ(delegate->taps, c.taps) << c.type;
    }
}

} // namespace
