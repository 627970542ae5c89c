// The photo picker's page over an empty folder names the folder as messages show a name from
// outside: control characters and direction marks in it come out as \xNN, so that they can
// neither break the text nor turn it around.
#include "sdk/ImagePickerController.h"

#include "platform/core/TempDataRoot.h"
#include "platform/ui/UiTestSupport.h"

#include "ui/Label.h"

#include <gtest/gtest.h>

namespace {

class ImagePickerControllerTest : public ui_test::UiTest {
protected:
    void TearDown() override {
        sdk::ImagePickerController::setPhotoLibraryFolder({});
        UiTest::TearDown();
    }
    TempDataRoot root;
};

TEST_F(ImagePickerControllerTest, anEmptyFolderIsNamedWithItsControlsWrittenOut) {
    // A line feed, an escape and a right-to-left override in the folder's name.
    sdk::ImagePickerController::setPhotoLibraryFolder(root.path() + "/Bilder\n\x1b[2J\xe2\x80\xaegpj.exe");
    auto picker = sdk::ImagePickerController::create();
    ASSERT_TRUE(picker->photoPaths().empty());
    const std::string text = picker->emptyLibraryLabel()->text();
    const std::string shown = root.path() + "/Bilder\\x0a\\x1b[2J\\xe2\\x80\\xaegpj.exe";
    ASSERT_GE(text.size(), shown.size());
    EXPECT_EQ(text.substr(text.size() - shown.size()), shown) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos);
}

} // namespace
