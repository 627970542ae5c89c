// The History tab's statistics mail as the composer shows and sends it, in German: its lines
// break where the text breaks them, and the download link is a link only where a web portal
// is configured (without one, its words stay as plain text).
#include "HomeFixture.h"

#include "app/database/DatabaseFixture.h"
#include "app/history/HistoryViewController.h"
#include "core/Calendar.h"
#include "core/Locale.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "sdk/MailComposeViewController.h"
#include "ui/BarButtonItem.h"
#include "ui/CollectionView.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

namespace {

class ShareMailTextTest : public HomeTest {
protected:
    void SetUp() override {
        core::Locale::setCurrentIdentifier(std::string("de_DE"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
        HomeTest::SetUp();
    }
    void TearDown() override {
        HomeTest::TearDown();
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
    }

    // A free training of the given sets a few days ago.
    void store(std::vector<int> sets) {
        auto workout = std::make_shared<FakeWorkout>();
        workout->start = core::Date(core::Date::now().timeIntervalSince1970() - 3 * 86400);
        workout->exerciseSeconds = 60;
        for (int done : sets) {
            auto set = std::make_shared<FakeSet>();
            set->done = done;
            workout->sets.push_back(set);
        }
        ASSERT_TRUE(database().logWorkoutForUserAndTrainingsDay(workout, user(), TrainingsDayEntity()));
    }

    // The History tab's share sheet, its mail icon, and the composer that comes up.
    std::shared_ptr<sdk::MailComposeViewController> mailFromHistory() {
        auto bar = delegate->tabBarController()->tabBar();
        ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        if (!driver->tapAt({frame.x() + frame.width() / 8, frame.y() + frame.height() / 2})) return nullptr;
        runFor(1.5);
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->selectedViewController());
        auto history =
            nav ? std::dynamic_pointer_cast<HistoryViewController>(nav->topViewController()) : nullptr;
        if (!history) return nullptr;
        history->navigationItem()->rightBarButtonItem()->sendAction();
        runFor(0.5);
        auto sheet = history->sharePanel();
        if (!sheet || !sheet->collectionView()) return nullptr;
        if (!driver->tap(sheet->collectionView()->cellForItemAtIndexPath({0, 2}))) return nullptr;
        runFor(1);
        return std::dynamic_pointer_cast<sdk::MailComposeViewController>(presented());
    }
};

TEST_F(ShareMailTextTest, theStatisticsMailBreaksItsLinesAndLinksOnlyToAnAddress) {
    struct Case {
        const char* portal;
        const char* download; // what follows the empty line
        const char* end;      // and ends the mail
    };
    const Case cases[] = {
        {"", "Hol dir die Rizare App für Android und iOS", "Hol dir die Rizare App für Android und iOS"},
        {"https://portal.example", "Hol dir die <a href='https://portal.example/apps/",
         "'>Rizare App</a> für Android und iOS"},
    };
    placeUser(1, 0);
    store({7, 5});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portal);
        core::Config::shared().setValues({{"mail", core::Dictionary{{"from", "coach@example.com"}}},
                                          {"webPortalBaseUrl", std::string(c.portal)}});
        auto composer = mailFromHistory();
        ASSERT_TRUE(composer);
        ASSERT_TRUE(composer->isBodyHTML());
        const std::string body = composer->messageBody();
        EXPECT_NE(body.find("persönlicher Rekord: 7<br><br>" + std::string(c.download)), std::string::npos)
            << body;
        EXPECT_TRUE(body.ends_with(c.end)) << body;
        EXPECT_EQ(body.find('\n'), std::string::npos) << body;
        EXPECT_EQ(body.find("href=''"), std::string::npos) << body;
        screenshot(std::string("mail-statistics-de") + (*c.portal ? "-portal" : ""));
        composer->cancel();
        runFor(1);
        ASSERT_FALSE(presented());
    }
}

} // namespace
