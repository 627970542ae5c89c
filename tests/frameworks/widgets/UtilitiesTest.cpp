/*
 * Exercises the small helpers for device facts, images, colours, layer positions, bounce
 * animations, paths, gradients and view capture. Tests that depend on the device choose a profile
 * first through useDevice, which also clears the image cache. Numeric helpers are compared with
 * values worked out by hand, and drawing helpers are judged by reading single pixels back from the
 * finished image. Because rounding and gradient steps shift colours slightly, most pixel checks
 * allow a tolerance.
 */
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/Utilities/ColorUtils.h"
#include "frameworks/widgets/Utilities/CoreAnimationUtils.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/Drawing.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "frameworks/widgets/Utilities/LayerGeometry.h"
#include "frameworks/widgets/Utilities/ViewUtils.h"
#include "ui/Animation.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Path.h"

#include <algorithm>
#include <cmath>

namespace {

using widgets_test::WidgetsTest;
using Kind = ui::Path::Element::Kind;

class UtilitiesTest : public WidgetsTest {};

TEST_F(UtilitiesTest, DeviceFacts) {
    struct Case {
        device::DeviceProfile profile;
        bool pad, tall, retina;
    };
    // A tall phone whose idiom is unspecified. It must still count as tall and double resolution,
    // so those two answers cannot depend on the idiom being a phone.
    device::DeviceProfile unknown = device::DeviceProfile::tallPhone();
    unknown.idiom = device::UserInterfaceIdiom::Unspecified;
    const std::vector<Case> cases = {
        {device::DeviceProfile::phone(2), false, false, true},
        {device::DeviceProfile::tallPhone(2), false, true, true},
        {device::DeviceProfile::tablet(1), true, false, false},
        {unknown, false, true, true},
    };
    for (const auto& c : cases) {
        useDevice(c.profile);
        EXPECT_EQ(DeviceUtils::isIPad(), c.pad);
        EXPECT_EQ(DeviceUtils::isIPhone5(), c.tall);
        EXPECT_EQ(DeviceUtils::isDoubleResolutionDevice(), c.retina);
    }
}

TEST_F(UtilitiesTest, TallPhoneImages) {
    // Packaged: "default_bg" with its "-568h" variant, "app_logo" without one.
    useDevice(device::DeviceProfile::tallPhone());
    // The name is given with its extension, so the helper has to place the "-568h" suffix before
    // ".png". The height of 568 proves that the variant was chosen.
    auto tall = ImageUtils::iphone5AwareImageNamed("default_bg.png");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), ui::Size(320, 568));
    // Without a tall variant the lookup must fall back to the plain image instead of returning
    // null.
    ASSERT_TRUE(ImageUtils::iphone5AwareImageNamed("app_logo"));
    useDevice(device::DeviceProfile::tablet());
    // The same name now gives the plain 480-point image. The cache was cleared by useDevice, so
    // the tall image loaded earlier cannot be handed back.
    EXPECT_EQ(ImageUtils::iphone5AwareImageNamed("default_bg.png")->size(), ui::Size(320, 480));
    useDevice(device::DeviceProfile::phone());
    EXPECT_EQ(ImageUtils::iphone5AwareImageNamed("default_bg")->size(), ui::Size(320, 480));
    // No landscape variant: the plain image.
    device::Device::current().setInterfaceOrientation(device::kOrientationLandscapeLeft);
    EXPECT_EQ(ImageUtils::rotationAwareImageNamed("default_bg.png")->size(), ui::Size(320, 480));
    // The orientation is global device state, so it is put back to portrait for whatever runs
    // next.
    device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
}

TEST_F(UtilitiesTest, OneColourImages) {
    useDevice(device::DeviceProfile::phone(2));
    auto image = ImageUtils::imageFromColor(ui::Color::rgb255(255, 212, 0, 0.5));
    // The size is one point, which at scale 2 makes two pixels a side. Pixel (1, 1) is therefore
    // the far corner, and checking it shows that the fill covers the whole image.
    EXPECT_EQ(image->size(), ui::Size(1, 1));
    EXPECT_EQ(image->pixelWidth(), 2);
    EXPECT_TRUE(ui_test::near(image->pixelAt(1, 1), 1, 212 / 255.0, 0, 0.5));
}

TEST_F(UtilitiesTest, ColourArithmetic) {
    ui::Color grey = ColorUtils::grayScale(ui::Color::redColor().withAlpha(0.5));
    // Pure red has no green or blue, so the grey value is the weight of red alone: 1 × 0.2989. The
    // alpha of 0.5 passes through unchanged.
    EXPECT_FLOAT_EQ(static_cast<float>(grey.red()), 0.2989f);
    EXPECT_EQ(grey.space(), ui::Color::Space::Gray);
    EXPECT_DOUBLE_EQ(grey.alpha(), 0.5);

    ui::Color white = ColorUtils::colorByChangingAlphaTo(ui::Color::whiteColor(), 0.3);
    EXPECT_EQ(white.space(), ui::Color::Space::RGB);
    EXPECT_TRUE(ui_test::near(white, 1, 1, 1, 0.3, 1e-9));
    ui::Color accent = ColorUtils::colorByChangingAlphaTo(ui::Color::rgb255(255, 212, 0), 0.07);
    EXPECT_TRUE(ui_test::near(accent, 1, 212 / 255.0, 0, 0.07, 1e-9));

    ui::Color c = ui::Color::rgb255(200, 100, 50, 0.8);
    // A factor of 1 is the identity. Smaller factors multiply the colour components and leave
    // alpha alone: 200, 100, 50 at 0.5 become 100, 50, 25, still with alpha 0.8.
    EXPECT_EQ(ColorUtils::colorDarkenedBy(c, 1.0), c);
    EXPECT_TRUE(
        ui_test::near(ColorUtils::colorDarkenedBy(c, 0.5), 100 / 255.0, 50 / 255.0, 25 / 255.0, 0.8, 1e-9));
    EXPECT_TRUE(
        ui_test::near(ColorUtils::colorDarkenedBy(ui::Color::white(0.5), 0.5), 0.25, 0.25, 0.25, 1, 1e-9));
}

TEST_F(UtilitiesTest, LayerPositionInAnAncestor) {
    auto root = ui::Layer::create();
    auto middle = ui::Layer::create();
    auto leaf = ui::Layer::create();
    root->setFrame({100, 100, 300, 300});
    middle->setFrame({10, 20, 100, 100});
    leaf->setFrame({1, 2, 5, 5});
    root->addSublayer(middle);
    middle->addSublayer(leaf);
    // Frame origins add up on the way to the ancestor, whose own origin is left out: 10 + 1 and 20
    // + 2 give (11, 22).
    EXPECT_EQ(LayerGeometry::positionRelativeTo(*leaf, root.get()), ui::Point(11, 22));
    EXPECT_EQ(LayerGeometry::positionRelativeTo(*leaf, middle.get()), ui::Point(1, 2));
    // With no ancestor the sum runs to the top and includes root's origin: 100 + 10 + 1 and 100 +
    // 20 + 2.
    EXPECT_EQ(LayerGeometry::positionRelativeTo(*leaf, nullptr), ui::Point(111, 122));
    auto stranger = ui::Layer::create();
    // A layer that is not an ancestor is never met on the way up, so the result equals the one for
    // null. Callers get no sign that the layers were unrelated.
    EXPECT_EQ(LayerGeometry::positionRelativeTo(*leaf, stranger.get()), ui::Point(111, 122));
}

TEST_F(UtilitiesTest, BounceValues) {
    struct Case {
        double duration;
        size_t count;
    };
    // The counts fit 50 values per second with a ceiling of 50: 0.5 s gives 25, 2.0 s stays at 50,
    // and 0.01 s gives half a value, which is cut to none.
    for (auto c : std::vector<Case>{{0.5, 25}, {2.0, 50}, {1.0, 50}, {0.01, 0}}) {
        auto values =
            CoreAnimationUtils::bouncingValuesForStartValueMaxBounceNumberOfBouncesDampingFactorDuration(
                100, 20, 2, 0.5f, c.duration);
        ASSERT_EQ(values.size(), c.count) << c.duration;
        // Very short durations produce no values, and calling front() on an empty vector is
        // undefined.
        if (values.empty()) continue;
        EXPECT_FLOAT_EQ(values.front(), 100);
        for (float v : values) {
            EXPECT_GE(v, 100);
            EXPECT_LE(v, 120);
            EXPECT_EQ(v, std::trunc(v)); // whole displacements
        }
        // The curve is sampled and cut to whole numbers, so it may miss the full height of 120 by
        // a little; 117 is accepted.
        EXPECT_GE(*std::max_element(values.begin(), values.end()), 117) << c.duration;
    }
    // Two bounces: the values come back to the start between them, then rise less high.
    auto v = CoreAnimationUtils::bouncingValuesForStartValueMaxBounceNumberOfBouncesDampingFactorDuration(
        0, 40, 2, 0.5f, 1.0);
    // One second gives 50 values for two bounces, so the first bounce fills indices 0 to 24 and
    // the second starts at 25. With damping 0.5 the second peak must be lower, but still above the
    // start.
    auto peak = std::max_element(v.begin(), v.begin() + 25);
    auto secondPeak = std::max_element(v.begin() + 25, v.end());
    EXPECT_LT(*secondPeak, *peak);
    EXPECT_GT(*secondPeak, 0);
    EXPECT_TRUE(CoreAnimationUtils::bouncingValuesForStartValueMaxBounceNumberOfBouncesDampingFactorDuration(
                    0, 40, 0, 0.5f, 1.0)
                    .empty());

    // The short form takes no bounce count or damping and returns a ready keyframe animation. Half
    // a second again yields 25 values, beginning at the start value 50.
    auto animation =
        CoreAnimationUtils::bounceAnimationForKeyPathStartValueMaxBounceDuration("position.y", 50, 10, 0.5);
    EXPECT_EQ(animation->keyPath, "position.y");
    EXPECT_EQ(animation->timing, ui::TimingFunction::Linear);
    EXPECT_DOUBLE_EQ(animation->duration, 0.5);
    EXPECT_TRUE(animation->removedOnCompletion);
    ASSERT_EQ(animation->values.size(), 25u);
    EXPECT_EQ(animation->values.front(), ui::Variant(50.0));
}

// Reduces a path to the kinds of its elements, in order, so that a test can check how it opens and
// closes without looking at coordinates.
std::vector<Kind> kinds(const ui::Path& p) {
    std::vector<Kind> out;
    for (auto& e : p.elements())
        out.push_back(e.kind);
    return out;
}

TEST_F(UtilitiesTest, RoundRectCorners) {
    ui::Rect r(10, 20, 100, 50);
    ui::Path square;
    // With no corner flagged the radius of 5 has no effect: the bounds equal the rectangle and its
    // square corners appear as ends of lines.
    AddRoundRect(square, r, 5, false, false, false, false);
    EXPECT_EQ(square.bounds(), r);
    std::vector<ui::Point> corners;
    for (auto& e : square.elements())
        if (e.kind == Kind::Line) corners.push_back(e.p);
    EXPECT_NE(std::find(corners.begin(), corners.end(), ui::Point(10, 20)), corners.end());
    EXPECT_NE(std::find(corners.begin(), corners.end(), ui::Point(110, 70)), corners.end());

    ui::Path round;
    AddRoundRect(round, r, 5, true, true, true, true);
    auto k = kinds(round);
    EXPECT_EQ(k.front(), Kind::Move);
    EXPECT_EQ(k.back(), Kind::Close);
    for (auto& e : round.elements())
        EXPECT_NE(e.p, ui::Point(10, 20)); // no square corner reached
    // Rounding trims the corners only, so the outline still touches the sides of the rectangle at
    // x = 10 and y = 70.
    ui::Rect b = round.bounds();
    EXPECT_NEAR(b.x(), 10, 1e-9);
    EXPECT_NEAR(b.maxY(), 70, 1e-9);

    // Flag order: (minX, maxY), (maxX, maxY), (maxX, minY), (minX, minY). Only the flagged
    // corner misses its square point.
    const ui::Point squareCorner[4] = {{10, 70}, {110, 70}, {110, 20}, {10, 20}};
    for (int flagged = 0; flagged < 4; ++flagged) {
        ui::Path p;
        // One corner is rounded per pass. With flagged == 3, for example, no line may end at (10,
        // 20), while the other three square points must be reached. A mixed-up flag order would
        // fail here, though not in the all-round case above.
        AddRoundRect(p, r, 5, flagged == 0, flagged == 1, flagged == 2, flagged == 3);
        for (int corner = 0; corner < 4; ++corner) {
            bool reached = false;
            for (auto& e : p.elements())
                reached = reached || (e.kind == Kind::Line && e.p == squareCorner[corner]);
            EXPECT_EQ(reached, corner != flagged) << "flag " << flagged << " corner " << corner;
        }
    }
}

TEST_F(UtilitiesTest, Gradients) {
    ui::ImageContext image({40, 40}, false, 1.0);
    auto& g = image.context();
    // The clip is limited to the left half for the first gradient and has to be undone before the
    // second, which is drawn at x 20 to 40 and would otherwise be cut away.
    g.save();
    g.clipToRect({0, 0, 20, 40});
    DrawLinearGradient(g, ui::Color::redColor(), ui::Color::blueColor(), {0, 0, 20, 40});
    g.restore();
    DrawDoubleLinearGradient(g, ui::Color::blackColor(), ui::Color::whiteColor(), {20, 10, 20, 20});
    auto out = image.image();
    EXPECT_TRUE(ui_test::near(out->pixelAt(5, 0), 1, 0, 0, 1, 0.05));
    EXPECT_TRUE(ui_test::near(out->pixelAt(5, 39), 0, 0, 1, 1, 0.05));
    // The double gradient covers y 10 to 30 and runs from black to white and back, so white is
    // expected at the middle, y = 20. Each half is only 10 pixels high, hence the wider tolerance
    // of 0.1.
    EXPECT_TRUE(ui_test::near(out->pixelAt(30, 20), 1, 1, 1, 1, 0.1));
    EXPECT_TRUE(ui_test::near(out->pixelAt(30, 10), 0, 0, 0, 1, 0.1));
    EXPECT_DOUBLE_EQ(out->pixelAt(30, 5).alpha(), 0); // outside the clip of the double gradient
    EXPECT_DOUBLE_EQ(out->pixelAt(30, 35).alpha(), 0);
}

TEST_F(UtilitiesTest, CaptureRendersTheViewAtScaleOne) {
    // The view sits at (50, 50), yet the image must begin at the view's own corner: its size is 30
    // by 20, and the child found at (15, 10) is placed relative to the view.
    auto view = ui::View::create({50, 50, 30, 20});
    view->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    auto child = ui::View::create({10, 5, 10, 10});
    child->setBackgroundColor(ui::Color::rgb255(255, 212, 0));
    view->addSubview(child);
    auto image = ViewUtils::capture(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 30);
    EXPECT_EQ(image->pixelHeight(), 20);
    EXPECT_TRUE(ui_test::near(image->pixelAt(2, 2), 37 / 255.0, 37 / 255.0, 41 / 255.0));
    EXPECT_TRUE(ui_test::near(image->pixelAt(15, 10), 1, 212 / 255.0, 0));
}

} // namespace
