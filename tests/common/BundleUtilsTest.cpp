/*
 * Loads layout objects by class and audio players by name from a package that each test fills
 * itself. The fixture points the process-wide resource root at that package, so files must be
 * written before the loaders are called. Requests that cannot be met give null, and for layouts
 * the log must also name the class and the layout.
 */
#include "common/BundleUtils.h"

#include "PackageFixture.h"

#include "core/Log.h"
#include "device/AudioPlayer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A short mono 16-bit PCM WAV file of silence.
std::string silentWav(uint32_t samples = 800, uint32_t rate = 8000) {
    // WAV numbers are stored lowest byte first, so the bytes are picked out by shifting and do not
    // depend on the host's byte order.
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    auto le16 = [](uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // Two bytes per mono sample: 800 samples give 1600 data bytes, and the RIFF size is 1636
    // because it leaves out the first eight bytes of the file.
    const uint32_t dataBytes = samples * 2;
    return "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
           le32(rate * 2) + le16(2) + le16(16) + "data" + le32(dataBytes) + std::string(dataBytes, '\0');
}

class BundleUtilsTest : public PackageTest {
protected:
    // The base class goes first because it provides the package path, and the old root is saved
    // before it is replaced.
    void SetUp() override {
        PackageTest::SetUp();
        previousRoot = ui::Resources::root();
        ui::Resources::setRoot(package);
    }
    void TearDown() override {
        // The root is put back before the base class cleans up, so it does not outlive the package
        // it points to.
        ui::Resources::setRoot(previousRoot);
        PackageTest::TearDown();
    }
    std::string previousRoot;
};

TEST_F(BundleUtilsTest, TheFirstTopLevelObjectOfTheClassOrASubclass) {
    // The plain view stands before both labels, so the label request has to skip an object of the
    // wrong class and then stop at the first match.
    writeFile(package + "/layouts/Cells.layout", "View #plain frame=0,0,10,10\n"
                                                 "Label #one frame=0,0,10,10\n"
                                                 "  text = \"one\"\n"
                                                 "Label #two frame=0,0,10,10\n"
                                                 "  text = \"two\"\n");
    auto label = BundleUtils::loadNibNamedOfTypeWithOwner<ui::Label>("Cells", nullptr);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "one");
    auto view = BundleUtils::loadNibNamedOfTypeWithOwner("Cells", ui::View::staticClassInfo(), nullptr);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->className(), "View");

    // The capture has to exist before the failing calls whose messages it collects. A plain View
    // does not satisfy a request for ImageView, since a match must be of that class or derived
    // from it.
    core::LogCapture log;
    EXPECT_EQ(BundleUtils::loadNibNamedOfTypeWithOwner<ui::ImageView>("Cells", nullptr), nullptr);
    EXPECT_TRUE(log.contains("failed to load ImageView in Cells"));
    EXPECT_EQ(BundleUtils::loadNibNamedOfTypeWithOwner<ui::Label>("NoSuchLayout", nullptr), nullptr);
    EXPECT_TRUE(log.contains("failed to load Label in NoSuchLayout"));
}

TEST_F(BundleUtilsTest, PreparedPlayersForPackagedSounds) {
    writeFile(package + "/sounds/beep.wav", silentWav());
    writeFile(package + "/completed.wav", silentWav());
    writeFile(package + "/sounds/broken.wav", "not a sound");
    auto player = BundleUtils::audioPlayerForDelegate("sounds/beep.wav", {});
    ASSERT_TRUE(player);
    EXPECT_EQ(player->path(), package + "/sounds/beep.wav");
    // 800 samples at 8000 per second last 0.1 s.
    EXPECT_NEAR(player->duration(), 0.1, 1e-3);
    EXPECT_TRUE(BundleUtils::audioPlayerForDelegate("completed.wav", {}));
    EXPECT_EQ(BundleUtils::audioPlayerForDelegate("sounds/missing.wav", {}), nullptr);
    EXPECT_EQ(BundleUtils::audioPlayerForDelegate("sounds/broken.wav", {}), nullptr);
    // Stepping out of the package and back in is refused, although completed.wav itself loads by
    // its plain name.
    EXPECT_EQ(BundleUtils::audioPlayerForDelegate("../package/completed.wav", {}), nullptr);
}

} // namespace
