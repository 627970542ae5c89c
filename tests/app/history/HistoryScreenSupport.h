#pragma once
// The History screen over a fresh store, in the tab screen as the application shows it.
#include "HistoryTestSupport.h"
#include "app/database/DatabaseFixture.h"
#include "app/history/HistoryViewController.h"
#include "app/history/PeriodStatsSharing.h"
#include "common/chart/StackedBarChartView.h"
#include "core/Format.h"
#include "device/Device.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "sdk/RewardsService.h"
#include "support/Wait.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/KeyValue.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace history_test {

// Records what the screen hands to the sharing operations; completions run on demand.
struct FakeSharing : PeriodStatsSharing {
    struct Post {
        std::string network;
        std::shared_ptr<PeriodStatistics> stats;
        // Weak: the screen holds the sharing object, which must not keep the screen alive.
        std::weak_ptr<ui::ViewController> presenter;
        Completion completion;
    };
    std::vector<Post> posts;
    std::vector<std::pair<int, int>> composed; // user id, plan level
    std::vector<Email> mails;

    void sharePeriodStatsOnFacebookFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
        Completion completion, Completion) override {
        posts.push_back({"facebook", stats, presenter, std::move(completion)});
    }
    void sharePeriodStatsOnTwitterFromViewControllerCompletionError(
        const std::shared_ptr<PeriodStatistics>& stats, const std::shared_ptr<ui::ViewController>& presenter,
        Completion completion, Completion) override {
        posts.push_back({"twitter", stats, presenter, std::move(completion)});
    }
    Email composeSharePeriodStatsEmailForUserAndTrainingPlan(const std::shared_ptr<PeriodStatistics>& stats,
                                                             const UserEntity& user,
                                                             const TrainingsPlanEntity& plan) override {
        composed.push_back({user ? user.userId() : -1, plan ? plan.level() : -1});
        return {"My history", core::format("<p>%d</p>", stats->exerciseTotalCount())};
    }
    void showSendMailDialogWithRecipientSubjectBodyViewController(
        const std::optional<std::string>&, const std::string& subject, const std::string& body,
        const std::shared_ptr<ui::ViewController>&) override {
        mails.push_back({subject, body});
    }
};

class HistoryScreenTest : public DatabaseTest {
protected:
    // A workout that burns a third of a calorie per repetition.
    struct Workout : FakeWorkout {
        int calories = 0;
        int totalWorkoutAndPauseCaloriesForWeight(float) const override { return calories; }
    };

    void SetUp() override {
        DatabaseTest::SetUp();
        // The store is made; texts come from the application's own package again.
        core::Bundle::setMainBundlePath("");
        ui::View::setAnimationsEnabled(true);
        _profile = device::Device::current().profile();
        device::Device::current().setProfile(device::DeviceProfile::phone(2.0));
        sdk::RewardsService::shared().reset();
        for (int level = 1; level <= 7; ++level)
            addLevelOfDays(level, 12);
        user = db->anonymousUser();
        setNow(at(2013, 12, 20));
    }
    void TearDown() override {
        // A shown popover keeps itself alive until it closes.
        if (screen && screen->sharePanel()) screen->sharePanel()->dismiss();
        std::weak_ptr<HistoryViewController> shown = screen;
        driver.reset();
        window.reset();
        tabBar.reset();
        screen.reset();
        // Legend fades and scroll animations of the screen run out on the test's clock; work
        // the screen started on worker threads ends before the next test (its providers
        // point into this fixture).
        loop().runFor(30);
        EXPECT_TRUE(testsupport::waitForWorkers("the screen's work on worker threads"));
        EXPECT_TRUE(shown.expired()) << "the screen outlived its test";
        sdk::RewardsService::shared().reset();
        device::Device::current().setProfile(_profile);
        DatabaseTest::TearDown();
    }

    // Logs a workout of the given repetitions (best set first) on a plan day or as free training.
    void logWorkout(core::Date start, int repetitions, int level = 0, int planDay = 0, double duration = 300,
                    int best = 0) {
        if (best <= 0) best = std::max(1, repetitions / 4);
        std::vector<std::pair<int, int>> sets = {{best, best}};
        int rest = repetitions - best;
        for (int i = 3; i >= 1 && rest > 0; --i) {
            const int part = i == 1 ? rest : rest / i;
            if (part > 0) sets.push_back({part, part});
            rest -= part;
        }
        auto workout = std::make_shared<Workout>();
        workout->start = start;
        for (auto [target, done] : sets) {
            auto set = std::make_shared<FakeSet>();
            set->targetRepetitions = target;
            set->done = done;
            workout->sets.push_back(set);
        }
        workout->calories = repetitions / 3;
        workout->exerciseSeconds = duration;
        workout->pauseSeconds = 60;
        TrainingsDayEntity day = level ? db->trainingsDayInLevel(planDay, level) : TrainingsDayEntity();
        ASSERT_TRUE(db->logWorkoutForUserAndTrainingsDay(workout, user, day));
    }

    // The generated year of training, stored; the user ends on its last plan level.
    void storeGeneratedYear(int year) {
        int lastLevel = 1;
        for (const history_test::Workout& w : generatedYear(year)) {
            logWorkout(w.start, w.repetitions, w.freeTraining ? 0 : w.level, w.planDay, w.duration, w.best);
            if (!w.freeTraining) lastLevel = w.level;
        }
        user.setTrainingsPlanLevel(lastLevel);
        user.setLastCompletedTrainingsPlanDay(3);
        ASSERT_TRUE(db->save());
    }

    // The screen as the History tab of the tab screen, on show in a window of the device's size.
    void show() {
        screen = HistoryViewController::loadFromNib();
        screen->setDatabaseProvider([this] { return db; });
        screen->setCurrentUserProvider([this] { return user; });
        screen->setSharing(sharing);
        screen->setAnalyticsEventHandler([this](const std::string& name) { events.push_back(name); });
        screen->setAnalyticsPageViewHandler([this] { ++pageViews; });
        std::vector<std::shared_ptr<ui::ViewController>> tabs;
        for (auto [title, image] :
             {std::pair{"History", "tabbar_history"}, std::pair{"Workout", "tabbar_workout"},
              std::pair{"Leaderboard", "tabbar_leaderboard"}, std::pair{"Me", "tabbar_me"}}) {
            auto nav = ui::NavigationController::create(tabs.empty() ? screen : ui::ViewController::create());
            auto item = ui::TabBarItem::create(title);
            item->setFinishedSelectedImage(ui::Image::named(std::string(image) + "_highlighted"),
                                           ui::Image::named(image));
            nav->setTabBarItem(item);
            nav->navigationBar()->setBarTintColor(ui::Color::rgb255(37, 37, 41));
            nav->navigationBar()->setTranslucent(false);
            tabs.push_back(nav);
        }
        tabBar = ui::TabBarController::create();
        tabBar->tabBar()->setBarTintColor(ui::Color::rgb255(37, 37, 41));
        tabBar->tabBar()->setTranslucent(false);
        tabBar->tabBar()->setSelectedImageTintColor(ui::Color::rgb255(255, 212, 0));
        tabBar->setViewControllers(tabs);
        tabBar->setSelectedIndex(0);
        const auto screenSize = device::Device::current().profile().screen;
        window = ui::Window::create({0, 0, screenSize.width, screenSize.height});
        window->setRootViewController(tabBar);
        window->makeKeyAndVisible();
        loop().runPending();
        driver = std::make_unique<ui::AutomationDriver>(window);
    }

    std::shared_ptr<StackedBarChartView> chart() const { return screen->chartView(); }
    std::string text(const std::string& identifier) const {
        auto label = std::dynamic_pointer_cast<ui::Label>(find(identifier));
        return label ? label->text() : "<none>";
    }
    std::shared_ptr<ui::View> find(const std::string& identifier) const {
        auto all =
            driver->findAll([&](const ui::View& v) { return v.accessibilityIdentifier() == identifier; });
        return all.empty() ? nullptr : all.front();
    }
    std::shared_ptr<ModeButton> modeButton(const std::string& name) const {
        return std::dynamic_pointer_cast<ModeButton>(find("history." + name));
    }
    // "previous" or "next", shown or hidden.
    std::shared_ptr<ui::Button> pagingButton(const std::string& name) const {
        return std::dynamic_pointer_cast<ui::Button>(
            ui::valueForKeyPath(*screen, name + "Button").asObject());
    }
    // The axis labels of the page on show, column by column ("" for none).
    std::vector<std::string> axisLabels() const {
        std::vector<std::string> labels;
        for (int k = 1; k <= screen->numberOfColumnsForPage(screen->page()); ++k)
            labels.push_back(screen->xAxisLabelForColumnOnPage(k, screen->page()).value_or(""));
        return labels;
    }

    UserEntity user;
    std::shared_ptr<FakeSharing> sharing = std::make_shared<FakeSharing>();
    std::shared_ptr<HistoryViewController> screen;
    std::shared_ptr<ui::TabBarController> tabBar;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;
    std::vector<std::string> events;
    int pageViews = 0;

private:
    device::DeviceProfile _profile;
};

} // namespace history_test
