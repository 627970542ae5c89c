// The Me tab's sit-ups record against the web service's fake: the service keeps the record the
// uploaded workouts set and sends it with the badge sync and in the answers to later uploads, so
// the Me tab shows the Workout tab's personal record whether it was opened before the workouts
// or after them.
#include "app/shell/AccountFixture.h"

#include "app/server/RizareServer.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "support/Wait.h"

#include "ui/Label.h"

namespace account_test {
namespace {

constexpr char kSitUpsPlaceholder[] = "\u2013-\u2013";

struct Order {
    const char* name;
    bool meTabFirst;
};

void PrintTo(const Order& order, std::ostream* out) {
    *out << order.name;
}

class AccountMeRecordsTest : public AccountTest, public testing::WithParamInterface<Order> {
protected:
    // The Me tab; its first appearance for the account syncs the badges and records.
    std::shared_ptr<ZVMeViewController> openMeTab(bool first) {
        auto tabs = delegate->tabBarController();
        const size_t syncs = service->requestsTo("/users/gamification/sync").size();
        tabs->setSelectedIndex(3);
        runFor(2);
        if (first) {
            EXPECT_TRUE(testsupport::waitUntil(
                [&] {
                    return service->requestsTo("/users/gamification/sync").size() > syncs &&
                           !ZVMGamificationModule::defaultModule()->isSyncing();
                },
                "the badge sync"));
        }
        runFor(1);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(3));
        return stack ? std::dynamic_pointer_cast<ZVMeViewController>(stack->topViewController()) : nullptr;
    }
    // A free training of these sets, logged on the Workout tab and uploaded.
    void train(std::vector<int> sets) {
        delegate->tabBarController()->setSelectedIndex(1);
        const size_t uploads = service->requestsTo("/runsessions/uploadManual").size();
        ASSERT_TRUE(
            delegate->logWorkoutForTrainingsDay(FreeWorkout::of(std::move(sets)), TrainingsDayEntity()));
        runFor(6);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return service->requestsTo("/runsessions/uploadManual").size() > uploads &&
                       !delegate->server()->isUploading() &&
                       !ZVMGamificationModule::defaultModule()->isSyncing();
            },
            "the upload and the news in its answer"));
        runFor(1);
    }
    // The band's fourth place.
    static std::string sitUpsRecord(const ZVMeViewController& me) {
        return me.recordValueLabels()[3]->text();
    }
};

TEST_P(AccountMeRecordsTest, theMeTabShowsTheSitUpsRecordOfTheWorkouts) {
    storeLoggedInAccount(kAnnaPassword);
    launchApp();
    ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    // The account trains on level 1: no level chooser in the way.
    UserEntity user = currentUser();
    user.setTrainingsPlanLevel(1);
    ASSERT_TRUE(delegate->database()->save());
    delegate->tabBarController()->dismissViewControllerAnimated(false);
    runFor(1);

    if (GetParam().meTabFirst) {
        auto me = openMeTab(true);
        ASSERT_TRUE(me);
        EXPECT_EQ(sitUpsRecord(*me), kSitUpsPlaceholder) << "no workout yet";
        ASSERT_NO_FATAL_FAILURE(train({3, 5}));
        EXPECT_EQ(sitUpsRecord(*me), "5") << "from the upload's answer";
    } else {
        ASSERT_NO_FATAL_FAILURE(train({3, 5}));
    }
    ASSERT_NO_FATAL_FAILURE(train({7, 4}));
    EXPECT_EQ(delegate->database()->personalRecordForUser(currentUser()), 7) << "the Workout tab's record";

    auto me = openMeTab(!GetParam().meTabFirst);
    ASSERT_TRUE(me);
    // The family's other exercises were not trained: their places keep their dashes.
    std::vector<std::string> band;
    for (const auto& label : me->recordValueLabels())
        band.push_back(label->text());
    EXPECT_EQ(band, (std::vector<std::string>{"---", "-\u2013\u2013", "\u2013\u2013-", "7"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, AccountMeRecordsTest,
                         testing::Values(Order{"MeTabFirst", true}, Order{"WorkoutsFirst", false}),
                         [](const testing::TestParamInfo<Order>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace account_test
