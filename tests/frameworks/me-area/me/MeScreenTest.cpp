// The Me tab of a logged-in user against the fake service: the profile, the records band, the
// badge sections with their progress and cells, and when the screen loads and synchronises.
#include "MeScreensFixture.h"

#include "frameworks/me-area/gamification/ZVMGamificationDataCategory.h"
#include "frameworks/me-area/me/BadgeCollectionViewCell.h"
#include "frameworks/me-area/me/BadgeCollectionViewHeaderView.h"
#include "frameworks/me-area/me/BadgeImageView.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "device/Application.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

std::string text(const std::shared_ptr<ui::Label>& label) {
    return label ? label->text() : "<none>";
}

class MeScreenTest : public MeScreensTest {
protected:
    // The visible header and cells of a section, scrolled into view.
    std::shared_ptr<BadgeCollectionViewHeaderView> header(int section) {
        auto collection = meScreen()->badgesCollectionView();
        scrollTo(ui::IndexPath::forItem(0, section));
        for (const auto& view : collection->subviews())
            if (auto h = std::dynamic_pointer_cast<BadgeCollectionViewHeaderView>(view);
                h && !h->isHidden() && h->category() == meScreen()->badgeCategories()[size_t(section)])
                return h;
        return nullptr;
    }
    std::shared_ptr<BadgeCollectionViewCell> cell(int section, int item) {
        scrollTo(ui::IndexPath::forItem(item, section));
        return std::dynamic_pointer_cast<BadgeCollectionViewCell>(
            meScreen()->badgesCollectionView()->cellForItemAtIndexPath(
                ui::IndexPath::forItem(item, section)));
    }
    void scrollTo(const ui::IndexPath& ip) {
        auto collection = meScreen()->badgesCollectionView();
        collection->scrollRectToVisible(collection->frameForItemAtIndexPath(ip).insetBy(0, -40), false);
        collection->layoutIfNeeded();
        loop().runFor(1);
    }
    // The address of a badge view with its picture shown, "" for one still on its
    // placeholder, "-" for a hidden view.
    static std::string shown(const std::shared_ptr<BadgeImageView>& view) {
        if (!view || view->isHidden()) return "-";
        if (!view->badgeImageView()->image()) return "";
        std::string url = view->imageURL().value_or("");
        return url.substr(url.find("/badges/") + 8);
    }
};

TEST_F(MeScreenTest, aLoggedInUserSeesProfileRecordsAndBadgesInTheFamilysOrder) {
    showLoggedInMeTab();
    auto screen = meScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(text(screen->nameLabel()), "Anna Berg");
    EXPECT_EQ(text(screen->birthdayLabel()), "Apr 1, 1985");
    EXPECT_EQ(screen->userImageView()->image(), ui::Image::named("me_user_default_image.png"));
    EXPECT_EQ(screen->userImageViewContainer()->bounds().size, (ui::Size{80, 80}));
    EXPECT_EQ(syncRequests(), 1u);

    // Records: pull-ups (a blank value), push-ups, squats (none), sit-ups.
    std::vector<std::string> values;
    for (const auto& label : screen->recordValueLabels())
        values.push_back(text(label));
    EXPECT_EQ(values, (std::vector<std::string>{"---", "42", "\u2013\u2013-", "87"}));
    std::vector<std::string> names;
    for (const auto& label : screen->recordLabels())
        names.push_back(text(label));
    EXPECT_EQ(names, (std::vector<std::string>{"Pull-Ups", "Push-Ups", "Squats", "Sit-Ups"}));
    // The names share one size.
    EXPECT_EQ(screen->recordLabels()[0]->font().pointSize(), screen->recordLabels()[3]->font().pointSize());

    // Sections: this application first, then the family's order.
    std::vector<std::string> titles;
    for (const auto& category : screen->badgeCategories())
        titles.push_back(category->title().value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"Situps", "Rizares", "Squats", "Pullups"}));
    EXPECT_EQ(screen->badgeCategories()[3]->appDownloadUrl(),
              "https://portal.example/apps/iphone/pullups/lite");

    // Headers: progress where the user has badges (always for this application), else the
    // download button of a member that cannot be opened here.
    struct Expected {
        int section;
        std::string progress;
        int type;
    };
    for (const Expected& e : {Expected{0, "10/15 Badges", 0}, Expected{1, "1/3 Badges", 0},
                              Expected{2, "", 1}, Expected{3, "", 1}}) {
        auto h = header(e.section);
        ASSERT_TRUE(h) << e.section;
        EXPECT_EQ(h->headerViewActionType(), e.type) << e.section;
        EXPECT_EQ(h->progressLabel()->isHidden(), e.type != 0);
        if (e.type == 0) {
            EXPECT_EQ(text(h->progressLabel()), e.progress);
        } else {
            EXPECT_EQ(h->downloadButton()->titleForState(ui::ControlState::Normal), "Download");
        }
        EXPECT_EQ(h->titleImageView()->image(),
                  ui::Image::named(*screen->badgeCategories()[size_t(e.section)]->imageUrl()));
    }

    // Cells: bottom, middle, top, next (pictures by badge and state) and the title.
    struct Cell {
        int item;
        std::vector<std::string> views;
        std::string title;
    };
    const std::vector<Cell> cells = {
        // Repetitions, two of four earned.
        {0,
         {"1001/awarded_iphone@2x.jpg", "1002/awarded_iphone@2x.jpg", "-", "1003/visible_iphone@2x.jpg"},
         "500 SIT-UPS"},
        // Workouts, all three earned: no next badge.
        {1,
         {"1101/awarded_iphone@2x.jpg", "1102/awarded_iphone@2x.jpg", "1103/awarded_iphone@2x.jpg", "-"},
         "50 WORKOUTS"},
        // Levels, four of five earned: the last three earned on the stack.
        {2,
         {"1202/awarded_iphone@2x.jpg", "1203/awarded_iphone@2x.jpg", "1204/awarded_iphone@2x.jpg",
          "1205/visible_iphone@2x.jpg"},
         "LEVEL 4"},
        {3, {"1301/awarded_iphone@2x.jpg", "-", "-", "-"}, "EARLY BIRD"},
        {4, {"1302/secret_iphone@2x.jpg", "-", "-", "-"}, "NIGHT OWL"},
    };
    for (const Cell& expected : cells) {
        auto c = cell(0, expected.item);
        ASSERT_TRUE(c) << expected.item;
        EXPECT_EQ(
            (std::vector<std::string>{shown(c->bottomBadgeImageView()), shown(c->middleBadgeImageView()),
                                      shown(c->topBadgeImageView()), shown(c->nextBadgeImageView())}),
            expected.views)
            << expected.item;
        EXPECT_EQ(text(c->titleLabel()), expected.title);
    }
    // A stack the user has not started shows its first badge's secret picture.
    auto squats = cell(2, 0);
    ASSERT_TRUE(squats);
    EXPECT_EQ(shown(squats->bottomBadgeImageView()), "3001/secret_iphone@2x.jpg");
    EXPECT_EQ(text(squats->titleLabel()), "100 SQUATS");
}

TEST_F(MeScreenTest, theFirstAppearanceAfterLoadingOrAUserChangeLoadsAndSynchronisesOnce) {
    showLoggedInMeTab();
    EXPECT_EQ(syncRequests(), 1u);
    auto screen = meScreen();
    EXPECT_FALSE(screen->shouldLoadLocalGamificationData());

    // Later appearances do not synchronise again.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    loop().runFor(1);
    EXPECT_EQ(syncRequests(), 1u);

    // A new sync that brings a fulfilled badge reloads the sections.
    catalogue[2].state = "awarded";
    badges::answerSync(fake, *records, catalogue, badges::sitUpRecords(), kUserId, 1355000200000);
    gamification->syncGamificationDataForCurrentUser();
    loop().runFor(1);
    EXPECT_EQ(syncRequests(), 2u);
    EXPECT_EQ(screen->badgeCategories()[0]->fulfilledDataCount(), 11);

    // Logout: the data is dropped and the sections go; the next appearance loads again.
    module->logoutUser();
    loop().runFor(1);
    EXPECT_TRUE(screen->badgeCategories().empty());
    EXPECT_TRUE(screen->badgesCollectionView()->isHidden());
    EXPECT_EQ(text(screen->recordValueLabels()[3]), "\u2013-\u2013");
    EXPECT_TRUE(screen->shouldLoadLocalGamificationData());

    // Reminded later: nothing is loaded on the next appearance.
    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    loop().runFor(1);
    EXPECT_FALSE(screen->shouldLoadLocalGamificationData());
}

TEST_F(MeScreenTest, recordValuesShowTheRepetitionsOrTheirPlaceholder) {
    struct Case {
        std::optional<std::string> type, value;
        std::string shown;
    };
    for (const Case& c :
         {Case{"repetitions", "87", "87"}, Case{"repetitions", " ", "---"}, Case{"repetitions", "", "---"},
          Case{"repetitions", std::nullopt, "---"}, Case{"seconds", "95", ""}, Case{std::nullopt, "3", ""}})
        EXPECT_EQ(ZVMeViewController::stringForRecordValue(c.type, c.value), c.shown)
            << c.value.value_or("none");
}

TEST_F(MeScreenTest, aMemberWhoseApplicationCannotBeOpenedOffersTheDownloadAndLogsIt) {
    showLoggedInMeTab();
    device::Application::shared().clearOpenedURLs();
    auto h = header(3);
    ASSERT_TRUE(h);
    ASSERT_TRUE(driver->tap(h->downloadButton()));
    EXPECT_EQ(device::Application::shared().openedURLs(),
              std::vector<std::string>{"https://portal.example/apps/iphone/pullups/lite"});
    // A header of the progress kind sends nothing, even when its hidden button is pressed.
    auto own = header(0);
    size_t before = device::Application::shared().openedURLs().size();
    own->downloadButtonTapped(nullptr);
    EXPECT_EQ(device::Application::shared().openedURLs().size(), before);
}

TEST_F(MeScreenTest, onATabletTheProfileIsLargerAndTheBandNeedsNoAnimation) {
    useDevice(device::DeviceProfile::tablet());
    showLoggedInMeTab();
    auto screen = meScreen();
    EXPECT_EQ(screen->userImageViewContainer()->bounds().size, (ui::Size{160, 160}));
    EXPECT_EQ(screen->nameLabel()->font().pointSize(), 41);
    EXPECT_FALSE(screen->recordsBackgroundView()->isHidden());
    auto c = cell(0, 0);
    ASSERT_TRUE(c);
    EXPECT_EQ(shown(c->bottomBadgeImageView()), "1001/awarded_ipad@2x.jpg");
}

} // namespace
