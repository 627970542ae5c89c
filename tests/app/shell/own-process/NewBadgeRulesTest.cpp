// Which new badges the application shows over the window and how: only this application's
// badges of the last ten minutes, none during a workout, more badges joining the shown
// overlay; on tablets a child of the root screen, gone at once when closed.
#include "app/shell/AppDelegateFixture.h"

#include "app/shell/MainViewController.h"
#include "device/Device.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Image.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <cstdlib>
#include <filesystem>

namespace {

class NewBadgeRulesTest : public AppDelegateTest {
protected:
    bool runsOncePerProcess() const override { return true; }

    void TearDown() override {
        driver.reset();
        AppDelegateTest::TearDown();
        device::Device::current().setProfile(device::DeviceProfile::phone());
        ui::Image::setPreferredScale(2);
        ui::Image::clearCache();
    }
    void launchOn(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        UI::setupDefaultUIFont();
        launch();
        // The level chooser of a first launch is not what these tests are about.
        delegate->tabBarController()->dismissViewControllerAnimated(false);
        runFor(1);
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
    }
    // A badge as the gamification module hands it over, awarded that many seconds ago.
    static std::shared_ptr<ZVDatabaseGamificationData> badge(int64_t id, const std::string& category,
                                                             double age) {
        auto item = ZVDatabaseGamificationData::createEntity();
        item->setResourceId(id);
        item->setCategoryName(category);
        item->setTitle("Badge " + std::to_string(id));
        item->setCurrentState(ZVDatabaseGamificationData::kStateAwarded);
        item->setFulfilled(true);
        item->setStateReachedAwarded(core::Date(core::Date::now().timeIntervalSince1970() - age));
        return item;
    }
    void handOver(const ZVMGamificationBadges& badges) {
        delegate->meModuleDisplayNewBadgesViewControllerWithNewBadges(
            *delegate->meModule(), BadgeDetailViewController::loadFromNib(), badges);
    }
    std::unique_ptr<ui::AutomationDriver> driver;
};

TEST_F(NewBadgeRulesTest, onAPhoneOnlyRecentBadgesOfThisApplicationOutsideAWorkoutAreShown) {
    launchOn(device::DeviceProfile::phone());
    handOver({badge(1, "situps", 601), badge(2, "rizares", 5)});
    EXPECT_FALSE(delegate->badgeDetailViewController()) << "too old, or of another exercise";
    EXPECT_FALSE(delegate->badgeDetailContainerView());

    handOver({badge(3, "situps", 601), badge(4, "situps", 599)});
    auto overlay = delegate->badgeDetailViewController();
    ASSERT_TRUE(overlay);
    ASSERT_EQ(overlay->carouselData().size(), 1u);
    EXPECT_EQ(overlay->carouselData()[0]->resourceId(), 4);
    EXPECT_EQ(overlay->modalPresentationStyle(), ui::ModalPresentationStyle::CurrentContext);
    runFor(2);
    // A second hand-over while it is up adds to it.
    handOver({badge(5, "situps", 10)});
    EXPECT_EQ(delegate->badgeDetailViewController(), overlay);
    EXPECT_EQ(overlay->carouselData().size(), 2u);
    runFor(20);

    // A close from any other badge screen changes nothing.
    auto stranger = BadgeDetailViewController::loadFromNib();
    delegate->badgeDetailViewControllerDidFinished(*stranger);
    EXPECT_EQ(delegate->badgeDetailViewController(), overlay);
    overlay->buttonToFinishController(nullptr);
    runFor(1.1);
    EXPECT_FALSE(delegate->badgeDetailContainerView());

    // During a workout nothing is shown, nor kept for later.
    auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    ASSERT_TRUE(home);
    UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    user.setTrainingsPlanLevel(1);
    user.setTutorialShown(true);
    home->updateTrainingStats(false);
    runFor(1);
    ASSERT_TRUE(driver->tap(home->startTrainingButton()));
    runFor(1);
    ASSERT_TRUE(home->isWorkoutActive());
    handOver({badge(6, "situps", 5)});
    EXPECT_FALSE(delegate->badgeDetailViewController());
}

TEST_F(NewBadgeRulesTest, onATabletTheOverlayLiesInFrontOfEverythingAndGoesAtOnce) {
    launchOn(device::DeviceProfile::tablet());
    handOver({badge(1, "situps", 5)});
    auto overlay = delegate->badgeDetailViewController();
    ASSERT_TRUE(overlay);
    // On the window, in front of whatever it shows (not in the tabs' view, which a screen
    // presented over the tabs takes out of the window).
    auto container = delegate->badgeDetailContainerView();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->superview(), delegate->window());
    EXPECT_EQ(overlay->view()->frame(), (ui::Rect{{0, 0}, {780, 1024}}));
    EXPECT_EQ(overlay->view()->superview(), container);
    EXPECT_TRUE(overlay->isShownInFront());
    runFor(16);
    const std::filesystem::path dir = testsupport::pictureFolder("ui");
    EXPECT_TRUE(driver->screenshot((dir / "NewBadgeOverlay-tablet.png").string(), 1.0));
    overlay->buttonToFinishController(nullptr);
    EXPECT_FALSE(overlay->view()->superview()) << "at once on tablets";
    EXPECT_FALSE(container->superview());
    EXPECT_FALSE(delegate->badgeDetailContainerView());
    EXPECT_FALSE(delegate->badgeDetailViewController());
}

} // namespace
