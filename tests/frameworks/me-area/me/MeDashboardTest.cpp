// The Me tab's root and the profile photo: the not-logged-in screen for the local user, its
// button asking the shell for the login flow, the switch to the Me screen after a login, the
// settings button, and a photo taken from the library and uploaded (under the upload's limit,
// and put back when the upload fails).
#include "MeScreensFixture.h"

#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "core/FileSystem.h"
#include "sdk/ImagePickerController.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"

#include <random>

namespace {

class MeDashboardTest : public MeScreensTest {
protected:
    std::shared_ptr<ZVMNotLoggedInViewController> notLoggedInScreen() const {
        return std::dynamic_pointer_cast<ZVMNotLoggedInViewController>(
            module->meDashboardViewController()->topViewController());
    }

    // A noisy photo that compresses badly: several megabytes as JPEG at full quality.
    static std::shared_ptr<ui::Image> largePhoto(int width, int height) {
        ui::ImageContext context(ui::Size{double(width), double(height)}, true, 1.0);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> shade(0, 1);
        auto& g = context.context();
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) {
                g.setFillColor(ui::Color(shade(random), shade(random), shade(random), 1));
                g.fillRect(ui::Rect{{double(x), double(y)}, {2, 2}});
            }
        return context.image();
    }

    // The photo library with one picture.
    void putPhotoInLibrary(const ui::Image& photo) {
        std::string folder = sdk::ImagePickerController::photoLibraryFolder();
        core::FileSystem::createDirectories(folder);
        ASSERT_TRUE(photo.writeJPEG(folder + "/beach.jpg", 1.0));
    }

    // Photo button, "Choose Photo", the first picture.
    void choosePhotoFromLibrary() {
        auto screen = meScreen();
        ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("photo")));
        loop().runFor(0.5);
        ASSERT_TRUE(driver->tap(driver->findByText("Choose Photo")));
        loop().runFor(1);
        auto picker = std::dynamic_pointer_cast<sdk::ImagePickerController>(
            screen->navigationController()->presentedViewController());
        ASSERT_TRUE(picker);
        ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("beach.jpg")));
        loop().runFor(1);
    }
};

TEST_F(MeDashboardTest, aLocalUserIsAskedToLogInAndTheMeScreenFollowsTheLogin) {
    startModule();
    ASSERT_TRUE(module->shouldPresentLoginViewController());
    showDashboard();
    auto screen = notLoggedInScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), "You are not logged in");
    EXPECT_EQ(screen->titleLabel()->font().pointSize(), 30);
    EXPECT_EQ(screen->loginOrSingupButton()->titleForState(ui::ControlState::Normal), "Login");
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), module->settingsButton());
    EXPECT_FALSE(module->meDashboardViewController()->navigationBar()->isTranslucent());

    ASSERT_TRUE(driver->tap(driver->findByText("Login")));
    EXPECT_EQ(shell->calls, std::vector<std::string>{"login"});

    // The login flow hands back the account: the tab's root becomes the Me screen, which
    // loads and synchronises when it appears.
    auto flowUser = ZVDatabaseUser::defaultTransientUser();
    flowUser->setGlobalId(kUserId);
    flowUser->setEmail(std::string(kEmail));
    flowUser->setPassword(std::string(kPassword));
    flowUser->setImageURLString(std::string("https://images.example.invalid/anna.jpg"));
    module->loginModuleViewControllerDidFinishWithUser(nullptr, flowUser);
    loop().runFor(3);
    auto me = meScreen();
    ASSERT_TRUE(me);
    EXPECT_EQ(module->meDashboardViewController()->viewControllers().size(), 1u);
    EXPECT_EQ(me->navigationItem()->rightBarButtonItem(), module->settingsButton());
    EXPECT_EQ(syncRequests(), 1u);
    EXPECT_EQ(me->badgeCategories().size(), 4u);

    // Reminded later: back to the not-logged-in screen.
    module->loginModuleViewControllerDidFinishWithUser(nullptr, nullptr);
    loop().runFor(1);
    EXPECT_TRUE(notLoggedInScreen());
}

TEST_F(MeDashboardTest, onATabletTheNotLoggedInHeadlineIsLarger) {
    useDevice(device::DeviceProfile::tablet());
    startModule();
    showDashboard();
    ASSERT_TRUE(notLoggedInScreen());
    EXPECT_EQ(notLoggedInScreen()->titleLabel()->font().pointSize(), 46);
}

TEST_F(MeDashboardTest, aChosenPhotoIsShownAndUploadedUnderTheLimit) {
    showLoggedInMeTab();
    auto photo = largePhoto(1800, 1400);
    ASSERT_GE(photo->jpegData(1.0).size(), ZVMeViewController::kMaximumPhotoBytes)
        << "the photo must need scaling";
    putPhotoInLibrary(*photo);
    choosePhotoFromLibrary();

    auto screen = meScreen();
    EXPECT_FALSE(screen->navigationController()->presentedViewController()) << "the picker went";
    // The chosen square is shown at once, fitted into the frame.
    ASSERT_TRUE(screen->userImageView()->image());
    EXPECT_EQ(screen->userImageView()->image()->size(), (ui::Size{1400, 1400}));
    EXPECT_EQ(screen->userImageView()->frame().size, (ui::Size{80, 80}));

    ASSERT_EQ(fake.requestsTo("/users/4242/avatar").size(), 1u);
    auto avatar = records->snapshot().avatars.at(kUserId);
    EXPECT_LT(avatar.size(), ZVMeViewController::kMaximumPhotoBytes);
    auto uploaded = ui::Image::fromData(std::vector<uint8_t>(avatar.begin(), avatar.end()));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->pixelWidth(), uploaded->pixelHeight());
    EXPECT_LT(uploaded->pixelWidth(), 1400);
    // The account now has the address the service gave.
    auto address = screen->user()->imageURLString();
    ASSERT_TRUE(address);
    EXPECT_NE(address->find("images.example.invalid/avatars/4242/"), std::string::npos);
}

TEST_F(MeDashboardTest, aFailedUploadPutsThePreviousPhotoBackAndSaysSo) {
    showLoggedInMeTab();
    auto screen = meScreen();
    auto before = screen->userImageView()->image();
    putPhotoInLibrary(*largePhoto(300, 200));
    fake.addFault(fakews::Fault::withStatus(500, "/users/4242/avatar"));
    choosePhotoFromLibrary();
    EXPECT_EQ(screen->userImageView()->image(), before);
    EXPECT_FALSE(screen->user()->imageURLString());
    EXPECT_TRUE(driver->findByText("Your photo could not be uploaded. Please try again later."));
    ASSERT_TRUE(driver->tap(driver->findByText("OK")));
    loop().runFor(1);
}

// A photo from a large camera becomes a square of at most 2048 pixels a side before it is
// shown and sent, so that encoding it never holds the window.
TEST_F(MeDashboardTest, aLargePhotoIsShownAndSentAsASquareOfAtMost2048Pixels) {
    showLoggedInMeTab();
    putPhotoInLibrary(*ui::Image::fromColor(ui::Color::rgb255(30, 90, 160), {4000, 3000}, 1.0));
    choosePhotoFromLibrary();
    auto screen = meScreen();
    ASSERT_TRUE(screen->userImageView()->image());
    EXPECT_EQ(screen->userImageView()->image()->pixelWidth(), 2048);
    EXPECT_EQ(screen->userImageView()->image()->pixelHeight(), 2048);
    ASSERT_EQ(fake.requestsTo("/users/4242/avatar").size(), 1u);
    auto avatar = records->snapshot().avatars.at(kUserId);
    auto uploaded = ui::Image::fromData(std::vector<uint8_t>(avatar.begin(), avatar.end()));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->pixelWidth(), 2048);
    EXPECT_EQ(uploaded->pixelHeight(), 2048);
}

TEST_F(MeDashboardTest, withoutACameraTakePhotoDoesNothing) {
    showLoggedInMeTab();
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("photo")));
    loop().runFor(0.5);
    ASSERT_TRUE(driver->tap(driver->findByText("Take Photo")));
    loop().runFor(1);
    EXPECT_FALSE(meScreen()->navigationController()->presentedViewController());
}

TEST_F(MeDashboardTest, theSettingsButtonAsksTheShell) {
    showLoggedInMeTab();
    auto item = meScreen()->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item);
    item->sendAction();
    ASSERT_FALSE(shell->calls.empty());
    EXPECT_EQ(shell->calls.back(), "settings");
}

} // namespace
