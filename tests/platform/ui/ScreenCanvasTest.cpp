#include "ControllerTestSupport.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"

#include <cstring>

using namespace ui;

namespace {

class ScreenCanvasTest : public ui_test::ControllerTest {
protected:
    // The canvas holds, byte for byte, the picture renderScreen draws of the screen now.
    static ::testing::AssertionResult samePicture(const ScreenCanvas& canvas, double scale) {
        auto picture = Renderer::renderScreen(scale);
        if (canvas.pixelWidth() != picture->pixelWidth() || canvas.pixelHeight() != picture->pixelHeight())
            return ::testing::AssertionFailure()
                   << "canvas " << canvas.pixelWidth() << "x" << canvas.pixelHeight() << ", picture "
                   << picture->pixelWidth() << "x" << picture->pixelHeight();
        const size_t rowBytes = static_cast<size_t>(picture->pixelWidth()) * 4;
        for (int y = 0; y < picture->pixelHeight(); ++y)
            if (std::memcmp(canvas.data() + static_cast<size_t>(y) * static_cast<size_t>(canvas.stride()),
                            picture->data() + static_cast<size_t>(y) * static_cast<size_t>(picture->stride()),
                            rowBytes) != 0)
                return ::testing::AssertionFailure() << "row " << y << " differs";
        return ::testing::AssertionSuccess();
    }
};

// Frame after frame in the same pixels: nothing of an earlier frame stays behind (a window
// that moved away, a label that changed, a half-transparent view), and the pixels are made
// again only for a new size or scale.
TEST_F(ScreenCanvasTest, eachFrameIsTheScreensPictureInPixelsKeptBetweenFrames) {
    window->setBackgroundColor(Color::rgb255(37, 37, 41));
    window->makeKeyAndVisible();
    auto label = Label::create({20, 40, 200, 30});
    label->setText("12 sit-ups");
    label->setTextColor(Color::whiteColor());
    window->addSubview(label);
    auto veil = View::create({40, 100, 120, 120});
    veil->setBackgroundColor(Color::rgb255(255, 212, 0));
    veil->setAlpha(0.5);
    veil->layer()->setCornerRadius(12);
    window->addSubview(veil);
    // A second window, smaller than the screen, over the first.
    auto popup = Window::create({60, 300, 200, 100});
    popup->setBackgroundColor(Color::rgb255(200, 40, 40));
    popup->setWindowLevel(1);
    popup->setHidden(false);

    ScreenCanvas canvas;
    canvas.render(2.0);
    EXPECT_TRUE(samePicture(canvas, 2.0));

    label->setText("13 sit-ups");
    popup->setFrame({100, 20, 150, 80});
    veil->removeFromSuperview();
    canvas.render(2.0);
    EXPECT_TRUE(samePicture(canvas, 2.0));
    // The window's clear now: where it stood is black again.
    window->setBackgroundColor(Color::clearColor());
    popup->setHidden(true);
    canvas.render(2.0);
    EXPECT_TRUE(samePicture(canvas, 2.0));
    EXPECT_EQ(canvas.allocations(), 1u);

    canvas.render(1.0);
    EXPECT_TRUE(samePicture(canvas, 1.0));
    EXPECT_EQ(canvas.allocations(), 2u);
    // Landscape: another size.
    Screen::setInterfaceOrientation(device::kOrientationLandscapeLeft);
    canvas.render(1.0);
    EXPECT_EQ(canvas.pixelWidth(), 480);
    EXPECT_EQ(canvas.pixelHeight(), 320);
    EXPECT_EQ(canvas.allocations(), 3u);
    // A scale that is no whole number (a window made smaller for the display).
    canvas.render(0.97);
    EXPECT_TRUE(samePicture(canvas, 0.97));
}

} // namespace
