/*
 * Checks a sample screen loaded from a layout in three ways: as a text dump against a golden, as
 * rendered pixels, and by driving it with simulated taps. The fixture puts the layout's root view
 * in a new 320 by 480 window before a test body runs, so what one test changes in the views does
 * not reach the next. Pixel checks read the picture written at double scale, while taps and frames
 * are in points.
 */
#include "GoldenSupport.h"
#include "UiTestSupport.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Renderer.h"
#include "ui/SegmentedControl.h"
#include "ui/ViewDump.h"
#include "ui/Window.h"

#include <fstream>
#include <sstream>

using namespace ui;

namespace {

using ui_test::expectGolden;

class SampleScreenTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 320, 480});
        // A null root fails the ASSERT below, and GoogleTest then skips the test body, so the
        // tests use root without checking it again.
        root = Layout::firstObjectOfClass<View>("SampleScreen");
        ASSERT_TRUE(root);
        window->addSubview(root);
        window->makeKeyAndVisible();
        runPending();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<View> root;
};

TEST_F(SampleScreenTest, DumpMatchesTheGolden) {
    expectGolden("SampleScreen.txt", ViewDump::dump(*window));
}

TEST_F(SampleScreenTest, RendersAtBothScales) {
    auto png1 = outputDir() / "SampleScreen.png";
    auto png2 = outputDir() / "SampleScreen@2x.png";
    ASSERT_TRUE(Renderer::writePNG(*window, 1.0, png1.string()));
    ASSERT_TRUE(Renderer::writePNG(*window, 2.0, png2.string()));
    auto img = Image::fromFile(png2.string());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 640);
    EXPECT_EQ(img->pixelHeight(), 960);
    using ui_test::near;
    // Positions are pixels of the double-scale picture: (90, 860) below is the point (45, 430).
    EXPECT_TRUE(near(img->pixelAt(4, 4), 1, 212 / 255.0, 0));                     // header
    EXPECT_TRUE(near(img->pixelAt(4, 400), 37 / 255.0, 37 / 255.0, 41 / 255.0));  // background
    EXPECT_TRUE(near(img->pixelAt(90, 860), 1, 212 / 255.0, 0));                  // start button
    EXPECT_TRUE(near(img->pixelAt(82, 834), 37 / 255.0, 37 / 255.0, 41 / 255.0)); // its rounded corner
    // The big record number is drawn in its colour somewhere in its label.
    bool yellowText = false;
    // The scan covers points 120 to 200 across and 100 to 190 down, the full height of the label
    // framed (20,100,280,90). The flag stops the outer loop once a row has matched.
    for (int y = 200; y < 380 && !yellowText; ++y)
        for (int x = 240; x < 400; ++x)
            if (near(img->pixelAt(x, y), 1, 204 / 255.0, 0, 1, 0.05)) yellowText = true;
    EXPECT_TRUE(yellowText);
    // Scale 1 shows the same picture at half the size.
    auto small = Renderer::renderView(*window, 1.0);
    // Drawing at scale 1 and shrinking the larger picture smooth edges differently, so the
    // difference is bounded and not required to be zero.
    EXPECT_LT(small->meanDifference(*img->resized({320, 480}, 1.0)), 12);
}

TEST_F(SampleScreenTest, DrivenLikeAPerson) {
    AutomationDriver driver(window);
    // Stopped, the spinner is hidden, so the driver cannot see it; the test can.
    EXPECT_FALSE(driver.findByClass<ActivityIndicatorView>());
    std::shared_ptr<ActivityIndicatorView> spinner;
    // Only direct children of root are searched, so the spinner must not be nested deeper in the
    // layout.
    for (auto& s : root->subviews())
        if (auto a = std::dynamic_pointer_cast<ActivityIndicatorView>(s)) spinner = a;
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isAnimating());
    ASSERT_TRUE(driver.findByAccessibilityLabel("start"));
    EXPECT_TRUE(driver.tap(driver.findByText("START")));
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(driver.tap(driver.findByAccessibilityLabel("record")));
    EXPECT_FALSE(spinner->isAnimating());
    auto period = driver.findByClass<SegmentedControl>();
    ASSERT_TRUE(period);
    EXPECT_EQ(driver.findByText("Month"), period);
    EXPECT_TRUE(driver.tapAt({250, 236}));
    EXPECT_EQ(period->selectedSegmentIndex(), 2);
    // A covered view cannot be tapped.
    auto cover = View::create({0, 400, 320, 80});
    window->addSubview(cover);
    // The cover spans y 400 to 480, which includes the button around (45, 430).
    EXPECT_FALSE(driver.tap(driver.findByText("START")));
    cover->removeFromSuperview();
    // Hidden views are not found.
    driver.findByText("SIT-UPS")->setHidden(true);
    EXPECT_FALSE(driver.findByText("SIT-UPS"));
    driver.wait(1.0);
    EXPECT_NE(driver.dump().find("Label frame=(20,100,280,90)"), std::string::npos);
    EXPECT_TRUE(driver.screenshot((outputDir() / "SampleScreen-driven.png").string(), 1.0));
}

} // namespace
