// New badges over the whole window: a workout uploaded by a logged-in user comes back with a
// newly awarded badge, which the application shows with its award animation, and the overlay
// goes when the user closes it.
#include "app/shell/AppDelegateFixture.h"
#include "frameworks/me-area/me/BadgeCatalogue.h"

#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/shell/MainViewController.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "device/AudioOutput.h"
#include "device/Device.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMNavigationController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "store/Context.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The fake service's account and the locally stored user are both built from these three values,
// so the stored login and the service describe the same person. The id also goes into the sync
// answer and into the badges of the upload's answer.
constexpr uint64_t kUserId = 4242;
constexpr char kEmail[] = "anna@example.com";
constexpr char kPassword[] = "correct horse";

// One set of 15 repetitions in 45 seconds with a pause of 60. Workout hands out two of these and
// states its totals as constants, so a change here has to be carried over there by hand.
struct Set : LoggableSet {
    int repetitions() const override { return 15; }
    int actualRepetitions() const override { return 15; }
    int pauseSeconds() const override { return 60; }
    int actualPauseSeconds() const override { return 60; }
    double duration() const override { return 45; }
    bool failed() const override { return false; }
};

// The totals match the two sets: 30 repetitions are 2 × 15 and 90 seconds are 2 × 45. The pause of
// 60 counts one pause for the two sets, not 120.
struct Workout : LoggableWorkout {
    // Taken once when the object is made, so repeated calls of startDate() give the same moment.
    core::Date start = core::Date::now();
    int type() const override { return 3; }
    std::optional<core::Date> startDate() const override { return start; }
    int totalRepetitions() const override { return 30; }
    double totalDuration() const override { return 90; }
    double totalPause() const override { return 60; }
    bool failed() const override { return false; }
    int totalWorkoutAndPauseCaloriesForWeight(float) const override { return 12; }
    std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const override {
        return {std::make_shared<Set>(), std::make_shared<Set>()};
    }
};

fakews::Options serviceOptions() {
    fakews::Options options;
    options.appKey = "com.zelvor.rizare";
    return options;
}

class NewBadgeOverlayTest : public AppDelegateTest {
protected:
    bool runsOncePerProcess() const override { return true; }

    void SetUp() override {
        AppDelegateTest::SetUp();
        // A skipped repeat sets up none of what follows, and TearDown leaves at the same check.
        if (repeatSkipped()) return;
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        fakews::Account account;
        account.globalId = kUserId;
        account.email = kEmail;
        account.password = kPassword;
        account.userData = {{"firstName", "Anna"}, {"lastName", "Berg"}};
        fake.addAccount(account);
        fake.start();
        fake.logIn(kUserId);
        records = fakews::addRecordCalls(fake);
        // The base URL and the secret are read from the started fake, so the application's
        // requests go to it. This has to be in place before launchOn() starts the application.
        core::Config::shared().setValues({{"webservice.baseURL", fake.serverDomain()},
                                          {"webservice.appSecret", fake.options().appSecret},
                                          {"webPortalBaseUrl", "https://portal.example"}});
        // Real answers of the fake arrive on the main loop, as in the application.
        ZVNetworkEngine::defaultEngine()->setCallback_queue(core::DispatchQueue::main());
        // The test expects no clip to have been played half way through the fade, so a clip left
        // over from before would fail it.
        device::AudioOutput::clearPlayedClips();
    }

    void TearDown() override {
        if (repeatSkipped()) return;
        // The driver was made for the delegate's window, so it goes before the base class takes
        // the application down. Requests are cancelled while the fake still runs, which leaves
        // none waiting for a server that has stopped.
        driver.reset();
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        AppDelegateTest::TearDown();
        fake.stop();
        // Profile, picture scale, picture cache and locale belong to the whole process rather than
        // to this fixture, so they are put back by hand.
        device::Device::current().setProfile(device::DeviceProfile::phone());
        ui::Image::setPreferredScale(2);
        ui::Image::clearCache();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }

    // An account logged in at an earlier run: the launch makes it current.
    void storeAccount() {
        // Has to run before launchOn(): the launch finds the account through the object id kept
        // under kCurrentUserDefaultsKey. No application has opened the store at this point, so it
        // is opened here before the user is created.
        ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
        auto user = ZVDatabaseUser::createEntity();
        user->setGlobalId(kUserId);
        user->setEmail(std::string(kEmail));
        user->setPassword(std::string(kPassword));
        user->setFirstname(std::string("Anna"));
        user->setLastname(std::string("Berg"));
        user->setImageURLString(std::string("https://images.example.invalid/anna.jpg"));
        EXPECT_TRUE(user->save());
        core::UserDefaults::standard().setObjectForKey(core::Value(user->objectId()),
                                                       ZVMeModule::kCurrentUserDefaultsKey);
    }

    void launchOn(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        // Capped at 2: a screen of scale 3 uses the pictures of scale 2, one of scale 1 those of
        // scale 1. The cache is emptied afterwards so that no picture loaded for another scale is
        // reused.
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        launch();
        // The window comes with the launch, so the driver can only be made after it.
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
    }

    // A badge of the account as a stored item.
    std::shared_ptr<ZVDatabaseGamificationData> badge(int64_t id, const std::string& category,
                                                      double ageSeconds) {
        auto item = ZVDatabaseGamificationData::createEntity();
        item->setResourceId(id);
        item->setCategoryName(category);
        item->setTitle("Badge " + std::to_string(id));
        item->setCurrentState(ZVDatabaseGamificationData::kStateAwarded);
        item->setFulfilled(true);
        item->setStateReachedAwarded(core::Date(core::Date::now().timeIntervalSince1970() - ageSeconds));
        return item;
    }

    void handOver(const ZVMGamificationBadges& badges) {
        delegate->meModuleDisplayNewBadgesViewControllerWithNewBadges(
            *delegate->meModule(), BadgeDetailViewController::loadFromNib(), badges);
    }

    // Saves the window under this name, without extension, in the "ui" picture folder: tablets at
    // scale 1, others at scale 2. It needs the driver, so launchOn() must have run. A failed
    // screenshot fails the test but does not end it.
    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui");
        bool tablet = device::Device::current().userInterfaceIdiom() == device::UserInterfaceIdiom::Pad;
        EXPECT_TRUE(driver->screenshot((dir / (name + ".png")).string(), tablet ? 1.0 : 2.0));
    }

    fakews::FakeWebService fake{serviceOptions()};
    std::shared_ptr<fakews::RecordCalls> records;
    // Empty until launchOn() has made it.
    std::unique_ptr<ui::AutomationDriver> driver;
};

TEST_F(NewBadgeOverlayTest, aBadgeAwardedByAnUploadIsShownWithItsAnimation) {
    storeAccount();
    // The account's badges, and the upload's answer with the badge it awarded now (and one
    // of another exercise).
    const auto catalogue = badges::sitUpCatalogue();
    badges::servePictures(fake, catalogue);
    // The sync answers from the unchanged catalogue and records; the awards made below are put on
    // copies and reach the application through the upload's answer.
    badges::answerSync(fake, *records, catalogue, badges::sitUpRecords(), kUserId);
    badges::Badge thousand = catalogue[2];
    thousand.state = "awarded";
    // The service's times are milliseconds, the clock's are seconds: 1767225000 s becomes
    // 1767225000000, which needs 64 bits.
    thousand.awardedAt = int64_t(core::Date::now().timeIntervalSince1970() * 1000);
    badges::Badge pushUps = catalogue[16]; // 500 push-ups
    pushUps.state = "awarded";
    // State and time are the same as for the sit-up badge, so only its exercise can keep this one
    // out of the overlay.
    pushUps.awardedAt = thousand.awardedAt;
    const fakews::Json gamification{{"now", thousand.awardedAt},
                                    {"badges",
                                     {badges::badgeJson(fake, thousand, thousand.awardedAt, kUserId),
                                      badges::badgeJson(fake, pushUps, thousand.awardedAt, kUserId)}},
                                    {"records", fakews::Json::array()}};
    // The answer is captured by value and is therefore fixed before the launch, award time
    // included.
    fake.addCall("POST", "/runsessions/uploadManual", true,
                 [gamification](fakews::FakeWebService&, const fakews::ReceivedRequest&) {
                     return fakews::Answer::json(
                         200, fakews::Json{{"runSessionId", 777}, {"gamification", gamification}});
                 });
    launchOn(device::DeviceProfile::phone());
    ASSERT_FALSE(delegate->meModule()->shouldPresentLoginViewController());
    // The Me tab is the Me screen of the account.
    auto tabs = delegate->tabBarController();
    auto meTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(meTab);
    EXPECT_EQ(meTab.get(), delegate->meModule()->meDashboardViewController().get());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVMeViewController>(meTab->topViewController()));
    // The account trains on level 1 (no level chooser in the way).
    UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    user.setTrainingsPlanLevel(1);
    ASSERT_TRUE(delegate->database()->save());
    tabs->dismissViewControllerAnimated(false);
    // The Me tab synchronises when it first appears; badges awarded long ago are not new.
    tabs->setSelectedIndex(3);
    runFor(3);
    picture("MeTab-phone");
    // Shows that the sync brought up no overlay, so the one awaited below comes from the upload.
    EXPECT_FALSE(delegate->badgeDetailViewController());
    tabs->setSelectedIndex(1);

    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(std::make_shared<Workout>(), TrainingsDayEntity()));
    runFor(5);
    // Returns as soon as the overlay exists, or gives up after 30 seconds. The checks that follow
    // need the start of its one-second fade, so a fixed wait reaching beyond that moment would
    // miss it.
    ASSERT_TRUE(
        core::RunLoop::main().runUntil([&] { return delegate->badgeDetailViewController() != nullptr; }, 30));
    // Held by the test, so the overlay can still be examined after the delegate has let go of it.
    auto overlay = delegate->badgeDetailViewController();
    EXPECT_EQ(fake.requestsTo("/runsessions/uploadManual").size(), 1u);
    ASSERT_TRUE(delegate->badgeDetailContainerView());
    EXPECT_EQ(delegate->badgeDetailContainerView()->superview(), delegate->window());
    // Over every screen; only the status bar is drawn over it.
    const auto& shown = delegate->window()->subviews();
    // The last subview is the status bar, so the container is the one before it: index 1 of three.
    EXPECT_EQ(shown[shown.size() - 2], delegate->badgeDetailContainerView()) << "on top of the screens";
    EXPECT_TRUE(overlay->newBadgeAchieved());
    ASSERT_EQ(overlay->carouselData().size(), 1u) << "only this application's badge";
    EXPECT_EQ(overlay->carouselData()[0]->title(), "1000 Sit-Ups");
    // The presentation value is what is on the screen at this moment of the animation; alpha() is
    // the value it is heading for.
    EXPECT_LT(overlay->view()->presentationAlpha(), 1.0) << "fading in over a second";

    // Frame by frame on the clock: while the overlay fades in, the congratulation shows at the
    // tenth of its size that it grows in from once the overlay has appeared; it never shrinks.
    auto congratulation = overlay->congratulationLabel();
    ASSERT_TRUE(congratulation);
    // The bounds do not include the scaling, so this is the full width even while the label is
    // drawn small: 224, of which a tenth is 22.4.
    const double fullWidth = congratulation->bounds().width();
    double shownBefore = 0;
    int fadingFrames = 0;
    // 22 steps of 0.05 s make 1.1 s, just beyond the fade of one second. Each step measures before
    // it lets time pass, so frame 0 sees the very start and frame 21 is measured at about 1.05 s.
    for (int frame = 0; frame < 22; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const double shown = congratulation->presentationFrame().width();
        if (overlay->view()->presentationAlpha() < 1.0) {
            ++fadingFrames;
            EXPECT_NEAR(shown, fullWidth * BadgeDetailViewController::kAwardStartScale, 0.01);
        }
        EXPECT_GE(shown, shownBefore - 0.01) << "smaller than the frame before";
        shownBefore = shown;
        // Ten steps of 0.05 s have passed, so the overlay is about half faded in.
        if (frame == 10) {
            picture("NewBadgeOverlay-phone-arriving");
            EXPECT_TRUE(device::AudioOutput::playedClips().empty())
                << "the award sound comes once it has appeared";
        }
        runFor(0.05);
    }
    // Without this count, a fade that was already over would skip the size check in the loop
    // unnoticed. Some 20 frames fall within the second; asking for 10 leaves room for a late
    // start.
    EXPECT_GE(fadingFrames, 10);
    EXPECT_GT(shownBefore, fullWidth * BadgeDetailViewController::kAwardStartScale) << "growing by now";
    auto clips = device::AudioOutput::playedClips();
    ASSERT_FALSE(clips.empty());
    EXPECT_NE(clips.back().path.find("award.mp3"), std::string::npos);
    // The congratulation has grown in and settled at its full size, readable in its bar.
    runFor(0.7);
    EXPECT_FALSE(congratulation->isHidden());
    EXPECT_TRUE(congratulation->transform().isIdentity());
    // The drawn frame equals the set one only when no animation is still moving or scaling the
    // label.
    EXPECT_EQ(congratulation->presentationFrame(), congratulation->frame()) << "not caught mid-way";
    EXPECT_EQ(congratulation->bounds().size, (ui::Size{224, 44}));
    EXPECT_EQ(congratulation->text(), "CONGRATULATIONS");
    picture("NewBadgeOverlay-phone-congratulation");
    runFor(1.3);
    EXPECT_EQ(overlay->view()->alpha(), 1);
    EXPECT_FALSE(overlay->headlineLabel()->isHidden());
    EXPECT_EQ(overlay->headlineLabel()->text(), "1000 Sit-Ups");
    // The headline is turning over to the badge's title: the congratulation folds away flattened
    // (the same font, seen at an angle), so this picture is no finished state.
    auto headline = overlay->headlineView()->layer();
    EXPECT_TRUE(headline->animationForKey("transition")) << "half way through the flip";
    // Already hidden as a property while the flip still draws it folding away, which is why the
    // layer's animation is checked too.
    EXPECT_TRUE(congratulation->isHidden());
    picture("NewBadgeOverlay-phone-flipping");
    // Turned over: the title stands whole where the congratulation stood.
    runFor(BadgeDetailViewController::kFlipDuration);
    EXPECT_FALSE(headline->animationForKey("transition"));
    EXPECT_EQ(overlay->headlineLabel()->presentationFrame(), overlay->headlineLabel()->frame());
    picture("NewBadgeOverlay-phone");

    // Closing fades it out; the container goes with it.
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("close")));
    // Closing has two steps: the delegate forgets the controller at once, while the container
    // stays on the window until the fade is over. The 1.1 s below cover that second with a little
    // to spare.
    EXPECT_FALSE(delegate->badgeDetailViewController()) << "a new overlay may come at once";
    EXPECT_TRUE(delegate->badgeDetailContainerView());
    runFor(1.1);
    EXPECT_FALSE(delegate->badgeDetailContainerView());
    EXPECT_FALSE(overlay->view()->superview());
}

} // namespace
