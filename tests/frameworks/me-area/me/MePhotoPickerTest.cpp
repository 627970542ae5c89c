// The Me screen's "Choose Photo" over an empty picture folder: the picker says, in the user's
// language, that there are no pictures and which folder it shows; with a picture there it shows
// the picture and says nothing. Pictures of it on a phone and a tablet (build/ui/Me-PhotoPicker-*).
#include "MeScreensFixture.h"

#include "common/ZVLocalization.h"
#include "core/FileSystem.h"
#include "sdk/ImagePickerController.h"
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

} // namespace
