#pragma once
// A user's whole road through the application with an account on the fake web service: log
// in, choose a level, train its first day with the phone on the chest (a synthetic sit-up
// trace), the workout uploaded and scored by the service, the badge it earned shown over the
// window, the leaderboard showing the new score, the Me tab, History, the settings screen, and logging out.
// Every tab is drawn along the way into build/ui/journey/<device>-<step>.png for a person to look at. The
// phone and the tablet each run it in a process of their own (AccountFixture.h).
#include "app/shell/AccountFixture.h"

#include "app/database/RizareWorkoutEntity.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SettingsViewController.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "core/NotificationCenter.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "fakes/webservice/LeaderboardCalls.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/me/BadgeCatalogue.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "support/PictureFolder.h"
#include "ui/Label.h"

#include <cstdlib>
#include <filesystem>

namespace account_test {

class JourneyTest : public AccountTest {
protected:
    void SetUp() override {
        device::Device::current().setProfile(profile());
        AccountTest::SetUp();
        if (repeatSkipped()) return;
        // Anna stands at entry 7 of 40 on the community boards; her entry scores her uploads.
        boards = fakews::addLeaderboardCalls(*service);
        boards->update([](fakews::LeaderboardCallsState& s) {
            s.community = {40, 7};
            s.scoreUploads = true;
        });
        // Anna's badges; the upload earns her "1000 Sit-Ups", as the service answers it.
        records = fakews::addRecordCalls(*service);
        const auto catalogue = badges::sitUpCatalogue();
        badges::servePictures(*service, catalogue);
        badges::answerSync(*service, *records, catalogue, badges::sitUpRecords(), kAnnaId);
        badges::Badge earned = catalogue[2];
        earned.state = "awarded";
        earned.awardedAt = static_cast<int64_t>(core::Date::now().timeIntervalSince1970() * 1000);
        answerUploadsWith({{"now", earned.awardedAt},
                           {"badges", {badges::badgeJson(*service, earned, earned.awardedAt, kAnnaId)}},
                           {"records", fakews::Json::array()}});
        auto settings = FrameworkManager::sharedFrameworkManager()->settings();
        settings->setEnableCrossPromoScreen(false);
        settings->setEnableTrainingReminder(false);
        lieStill();
    }
    void TearDown() override {
        device::MotionSource::useNone();
        AccountTest::TearDown();
        device::Device::current().setProfile(device::DeviceProfile::phone());
    }
    // The service's upload, kept for the sync and the leaderboards like the built-in one, and
    // answered with the gamification news it brings.
    void answerUploadsWith(fakews::Json gamification) {
        service->addCall("POST", "/runsessions/uploadManual", true,
                         [gamification](fakews::FakeWebService& s, const fakews::ReceivedRequest& r) {
                             const int64_t id =
                                 600000 + static_cast<int64_t>(s.syncSessions(r.account).size());
                             const int64_t start = std::stoll(r.json.value("startTime", std::string("0")));
                             const int64_t duration = std::stoll(r.json.value("duration", std::string("0")));
                             fakews::Json session{
                                 {"id", id},
                                 {"manual", true},
                                 {"startTime", start},
                                 {"endTime", start + duration},
                                 {"duration", duration},
                                 {"sportTypeId", std::stoll(r.json.value("sportTypeId", std::string("0")))},
                                 {"calories", std::stoll(r.json.value("calories", std::string("0")))},
                                 {"updatedAt", s.syncNow()}};
                             if (r.json.contains("extendedData")) session["extData"] = r.json["extendedData"];
                             s.putSyncSession(r.account, std::move(session));
                             return fakews::Answer::json(
                                 200, fakews::Json{{"runSessionId", id}, {"gamification", gamification}});
                         });
    }
    virtual device::DeviceProfile profile() const = 0;
    virtual std::string deviceName() const = 0;

    void picture(const std::string& step) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui/journey");
        EXPECT_TRUE(driver->screenshot((dir / (deviceName() + "-" + step + ".png")).string(), 2.0)) << step;
    }
    void selectTab(size_t index) {
        delegate->tabBarController()->setSelectedIndex(static_cast<int>(index));
        runFor(2);
    }
    std::shared_ptr<MainViewController> home() const {
        return std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    }

    // The phone lies still on the chest.
    static void lieStill() {
        device::SitUpParameters p;
        p.count = 0;
        p.leadIn = 600;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(p)));
    }
    // Waits for the set to begin, then does its sit-ups and lies still again.
    void doSitUps(int count) {
        auto screen = home()->workoutController();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(
            driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 300));
        const int before = screen->workout()->totalRepetitions();
        device::SitUpParameters p;
        p.count = count;
        p.leadIn = 1.0;
        p.period = 2.0;
        p.rest = 0.5;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(p));
        device::MotionSource::useTrace(trace);
        ASSERT_TRUE(driver->waitUntil([&] { return screen->workout()->totalRepetitions() == before + count; },
                                      trace->duration() + 2));
        lieStill();
    }

    void journey() {
        launchApp();
        logInWith(kAnnaPassword);
        ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
        ASSERT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));

        // The level chooser comes with the login: level 1.
        auto chooser = std::dynamic_pointer_cast<LevelViewController>(
            delegate->tabBarController()->presentedViewController());
        ASSERT_TRUE(chooser);
        picture("level-chooser");
        ASSERT_FALSE(chooser->levelButtons().empty());
        ASSERT_TRUE(driver->tap(chooser->levelButtons().front()->button()));
        runFor(2);
        ASSERT_FALSE(delegate->tabBarController()->presentedViewController());
        picture("workout-tab");
        // The Me tab before training: the account's badges so far (none of them new).
        selectTab(3);
        picture("me-tab-before-training");
        EXPECT_FALSE(delegate->badgeDetailViewController());
        selectTab(1);

        // The day's sets, done on the trace, then Stop & Save and the summary closed.
        ASSERT_TRUE(driver->tap(home()->startTrainingButton()));
        runFor(1);
        if (auto ok = driver->findByText("OK")) {
            ASSERT_TRUE(driver->tap(ok));
            runFor(1);
        }
        auto screen = home()->workoutController();
        ASSERT_TRUE(screen);
        const auto sets = screen->trainingsDay().sets();
        ASSERT_FALSE(sets.empty());
        int planned = 0;
        for (const auto& set : sets) {
            ASSERT_NO_FATAL_FAILURE(doSitUps(set.repetitions()));
            planned += set.repetitions();
        }
        picture("workout-screen");
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                       screen->unlockSliderView().get());
        runFor(2);
        picture("workout-summary");

        auto close = driver->findByAccessibilityLabel("close");
        ASSERT_TRUE(close) << driver->dump();
        ASSERT_TRUE(driver->tap(close));
        runFor(8);
        // The upload's answer brings the badge over the whole window.
        ASSERT_TRUE(core::RunLoop::main().runUntil(
            [&] { return delegate->badgeDetailViewController() != nullptr; }, 30));
        runFor(4);
        // The question after a passed day comes over it.
        ASSERT_TRUE(driver->findByText("Set Reminder?"));
        ASSERT_TRUE(driver->tap(driver->findByText("No")));
        runFor(1);
        ASSERT_TRUE(driver->findByText("Reminder Settings"));
        ASSERT_TRUE(driver->tap(driver->findByText("OK")));
        runFor(1);
        EXPECT_FALSE(ui::AlertView::visibleAlert());
        auto overlay = delegate->badgeDetailViewController();
        EXPECT_TRUE(overlay->newBadgeAchieved());
        EXPECT_EQ(overlay->headlineLabel()->text(), "1000 Sit-Ups");
        picture("new-badge");
        // Its close button (the last one found: it lies over the screens).
        const auto closers = driver->findAll([&](const ui::View& v) {
            return v.accessibilityLabel() == "close" && v.isDescendantOfView(overlay->view().get());
        });
        ASSERT_FALSE(closers.empty()) << driver->dump();
        ASSERT_TRUE(driver->tap(closers.back()));
        runFor(2);
        EXPECT_FALSE(delegate->badgeDetailContainerView());

        EXPECT_EQ(currentUser().lastCompletedTrainingsPlanDay(), 1);
        picture("workout-tab-after-training");

        // Uploaded once, with every repetition.
        size_t uploaded = 0;
        for (const auto& request : service->requestsTo("/runsessions/uploadManual"))
            uploaded += request.answeredStatus == 200 ? 1 : 0;
        EXPECT_EQ(uploaded, 1u);
        const auto workouts = delegate->database()->workoutsForUser(currentUser());
        ASSERT_EQ(workouts.size(), 1u);
        int stored = 0;
        for (const auto& set : workouts.front().sets())
            stored += set.actualRepetitions();
        EXPECT_EQ(stored, planned);

        // The leaderboard: Anna's own row carries the uploaded repetitions.
        selectTab(2);
        auto landing = std::dynamic_pointer_cast<LeaderboardOverviewViewController>(
            std::dynamic_pointer_cast<ui::NavigationController>(
                delegate->tabBarController()->viewControllers().at(2))
                ->viewControllers()
                .front());
        ASSERT_TRUE(landing);
        EXPECT_FALSE(landing->showDummyData());
        EXPECT_TRUE(driver->findByText("Anna"));
        EXPECT_TRUE(driver->findByText(std::to_string(planned))) << driver->dump();
        picture("leaderboard-tab");

        // History: the day trained.
        selectTab(0);
        picture("history-tab");
        // Me: the account's screen.
        selectTab(3);
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVMeViewController>(
            std::dynamic_pointer_cast<ui::NavigationController>(
                delegate->tabBarController()->viewControllers().at(3))
                ->topViewController()));
        picture("me-tab");
        selectTab(1);

        // The settings screen, and logging out from it.
        ASSERT_TRUE(openSettings());
        picture("settings");
        ASSERT_TRUE(driver->tap(driver->findByText("Log out"))) << driver->dump();
        runFor(3);
        EXPECT_EQ(service->requestsTo("/auth/logout").size(), 1u);
        EXPECT_TRUE(currentUser().isAnonymousUser());
        EXPECT_FALSE(delegate->tabBarController()->presentedViewController());
        auto flow = loginFlow();
        ASSERT_TRUE(flow);
        EXPECT_EQ(flow->navController()->topViewController(), flow->startViewController());
        picture("logged-out");
    }

    std::shared_ptr<fakews::LeaderboardCalls> boards;
    std::shared_ptr<fakews::RecordCalls> records;
};

} // namespace account_test
