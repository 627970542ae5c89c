// The Me screen's "Choose Photo" over an empty picture folder: the picker says, in the user's
// language, that there are no pictures and which folder it shows; with a picture there it shows
// the picture and says nothing. Pictures of it on a phone and a tablet (build/ui/Me-PhotoPicker-*).
// Over a folder that holds more than pictures (a sparse file of 64 GiB, a picture whose header
// lies, a progressive JPEG whose header declares more than one decode may take, a FIFO, a link
// to a device) it offers the one real picture, which becomes the photo; and while the picker
// reads the folder the window answers.
#include "MeScreensFixture.h"

#include "common/ZVLocalization.h"
#include "core/FileSystem.h"
#include "sdk/ImagePickerController.h"
#include "support/HeldQueue.h"
#include "support/OutsidePictures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

struct Case {
    const char* device;
    device::DeviceProfile profile;
    const char* language;
    const char* locale;
    const char* noPictures;
    const char* cancel;
};

class MePhotoPickerTest : public MeScreensTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        MeScreensTest::SetUp();
        useDevice(GetParam().profile);
        core::Locale::setCurrentIdentifier(std::string(GetParam().locale));
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
    }

    // The photo button, then "Choose Photo" in the user's language: the picker that comes.
    // On a phone it covers the screen, on a tablet it shows in a popover.
    std::shared_ptr<sdk::ImagePickerController> choosePhoto() {
        EXPECT_TRUE(driver->tap(driver->findByAccessibilityLabel("photo")));
        loop().runFor(0.5);
        EXPECT_TRUE(driver->tap(driver->findByText(localized("Choose Photo", "Choose Photo"))));
        loop().runFor(1);
        auto shown = driver->findAll([](const ui::View& v) {
            return std::dynamic_pointer_cast<sdk::ImagePickerController>(v.viewController()) != nullptr;
        });
        return shown.empty()
                   ? nullptr
                   : std::dynamic_pointer_cast<sdk::ImagePickerController>(shown.front()->viewController());
    }
    // The picker's message as it shows: none while it is hidden.
    std::shared_ptr<ui::Label> shownMessage() const {
        auto found = driver->findAll(
            [](const ui::View& v) { return v.accessibilityIdentifier() == "emptyPhotoLibrary"; });
        return found.empty() ? nullptr : std::dynamic_pointer_cast<ui::Label>(found.front());
    }
    std::string picture(const std::string& what) const {
        return std::string("Me-PhotoPicker-") + what + "-" + GetParam().device + "-" + GetParam().language;
    }
};

TEST_P(MePhotoPickerTest, anEmptyFolderIsNamedInTheUsersLanguage) {
    showLoggedInMeTab();
    const std::string folder = sdk::ImagePickerController::photoLibraryFolder();
    ASSERT_FALSE(core::FileSystem::exists(folder));

    auto picker = choosePhoto();
    ASSERT_TRUE(picker) << driver->dump();
    EXPECT_TRUE(picker->photoPaths().empty());
    auto message = shownMessage();
    ASSERT_TRUE(message) << "the empty picker says nothing\n" << driver->dump();
    const std::string text = message->text();
    EXPECT_EQ(text.rfind(GetParam().noPictures, 0), 0u) << text;
    EXPECT_NE(text.find(folder), std::string::npos) << text;
    // The whole text shows in the page, the folder's name included.
    EXPECT_LE(message->sizeThatFits({message->bounds().width(), 0}).height, message->bounds().height());
    EXPECT_TRUE(driver->findByText(GetParam().cancel)) << driver->dump();
    MeScreensTest::picture(picture("Empty"));
    picker->cancel();
    loop().runFor(1);

    // A picture in the folder: the grid shows it and the message has gone.
    core::FileSystem::createDirectories(folder);
    ASSERT_TRUE(ui::Image::fromColor(ui::Color::rgb255(250, 175, 0), {120, 90})
                    ->writeJPEG(folder + "/beach.jpg", 1.0));
    picker = choosePhoto();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->photoPaths().size(), 1u);
    EXPECT_FALSE(shownMessage());
    EXPECT_TRUE(driver->findByAccessibilityLabel("beach.jpg"));
    MeScreensTest::picture(picture("OnePicture"));
    picker->cancel();
    loop().runFor(1);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MePhotoPickerTest,
    testing::Values(Case{"phone", device::DeviceProfile::phone(), "en", "en_US", "No Pictures", "Cancel"},
                    Case{"phone", device::DeviceProfile::phone(), "de", "de_DE", "Keine Bilder", "Abbrechen"},
                    Case{"tablet", device::DeviceProfile::tablet(), "de", "de_DE", "Keine Bilder",
                         "Abbrechen"}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.device) + "_" + info.param.language;
    });

class MePhotoFolderTest : public MeScreensTest {
protected:
    void SetUp() override {
        MeScreensTest::SetUp();
        folder = sdk::ImagePickerController::photoLibraryFolder();
        core::FileSystem::createDirectories(folder);
    }
    void TearDown() override {
        sdk::ImagePickerController::setLoadingQueue(nullptr);
        MeScreensTest::TearDown();
    }

    // The photo button, then "Choose Photo": the picker presented over the Me screen.
    std::shared_ptr<sdk::ImagePickerController> choosePhoto() {
        EXPECT_TRUE(driver->tap(driver->findByAccessibilityLabel("photo")));
        loop().runFor(0.5);
        EXPECT_TRUE(driver->tap(driver->findByText("Choose Photo")));
        loop().runFor(1);
        return std::dynamic_pointer_cast<sdk::ImagePickerController>(
            meScreen()->navigationController()->presentedViewController());
    }

    std::string folder;
};

TEST_F(MePhotoFolderTest, onlyTheRealPictureIsOfferedAndItBecomesThePhoto) {
    const std::string beach = folder + "/beach.jpg";
    ASSERT_TRUE(ui::Image::fromColor(ui::Color::rgb255(250, 175, 0), {300, 200})->writeJPEG(beach, 1.0));
    const std::vector<uint8_t> jpeg = ui::Image::fromColor(ui::Color::blueColor(), {8, 8})->jpegData(0.9);
    const std::vector<uint8_t> png = ui::Image::fromColor(ui::Color::blueColor(), {8, 8})->pngData();
    // As `truncate -s 64G` leaves it, after a picture's first bytes.
    ASSERT_TRUE(testsupport::writeSparse(folder + "/huge.jpg", jpeg, uint64_t{64} << 30));
    ASSERT_TRUE(
        testsupport::writeBytes(folder + "/liar.png", testsupport::declaringSize(png, 100000, 100000)));
    // Within the pixel bound, but its coefficients would take 768,000,000 bytes besides its pixels.
    ASSERT_TRUE(testsupport::writeBytes(
        folder + "/scans.jpg", testsupport::declaringSize(testsupport::progressiveJpeg(), 16000, 16000)));
    ASSERT_TRUE(testsupport::makeFifo(folder + "/pipe.jpg"));
    std::filesystem::create_symlink("/dev/zero", folder + "/zero.jpg");
    showLoggedInMeTab();

    auto picker = choosePhoto();
    ASSERT_TRUE(picker) << driver->dump();
    EXPECT_EQ(picker->photoPaths(), std::vector<std::string>{beach});
    EXPECT_TRUE(driver->findByAccessibilityLabel("beach.jpg"));
    for (const char* skipped : {"huge.jpg", "liar.png", "scans.jpg", "pipe.jpg", "zero.jpg"})
        EXPECT_FALSE(driver->findByAccessibilityLabel(skipped)) << skipped;
    EXPECT_TRUE(
        driver->findAll([](const ui::View& v) { return v.accessibilityIdentifier() == "emptyPhotoLibrary"; })
            .empty());
    picture("Me-PhotoPicker-OutsideFiles");

    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("beach.jpg")));
    loop().runFor(1);
    EXPECT_FALSE(meScreen()->navigationController()->presentedViewController()) << "the picker went";
    ASSERT_TRUE(meScreen()->userImageView()->image());
    EXPECT_EQ(meScreen()->userImageView()->image()->size(), (ui::Size{200, 200}));
    EXPECT_EQ(fake.requestsTo("/users/4242/avatar").size(), 1u);
}

TEST_F(MePhotoFolderTest, theWindowAnswersWhileThePickerReadsTheFolder) {
    const std::string beach = folder + "/beach.jpg";
    ASSERT_TRUE(ui::Image::fromColor(ui::Color::rgb255(250, 175, 0), {300, 200})->writeJPEG(beach, 1.0));
    auto held = std::make_shared<testsupport::HeldQueue>();
    sdk::ImagePickerController::setLoadingQueue(held);
    showLoggedInMeTab();

    // The picker is up at once, its folder still being read: nothing listed, and no claim that
    // the folder is empty. Its Cancel answers.
    std::weak_ptr<sdk::ImagePickerController> first = choosePhoto();
    ASSERT_TRUE(first.lock());
    EXPECT_TRUE(first.lock()->photoPaths().empty());
    EXPECT_TRUE(first.lock()->emptyLibraryLabel()->superview()->isHidden());
    EXPECT_GE(held->heldCount(), 1u);
    ASSERT_TRUE(driver->tap(driver->findByText("Cancel")));
    loop().runFor(1);
    EXPECT_FALSE(meScreen()->navigationController()->presentedViewController());
    EXPECT_FALSE(first.lock()) << "the picker went";

    // So does the Me screen: the photo button offers the picker again. Once the reading is
    // let go, the new picker lists the picture, and what was read for the first one is dropped.
    auto second = choosePhoto();
    ASSERT_TRUE(second);
    held->release();
    loop().runFor(1);
    EXPECT_EQ(second->photoPaths(), std::vector<std::string>{beach});
    EXPECT_TRUE(driver->findByAccessibilityLabel("beach.jpg"));
    second->cancel();
    loop().runFor(1);
}

} // namespace
