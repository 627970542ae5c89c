/*
 * A loading view is driven through its states and checked for text, icon, spinner and fade, while
 * a simulated connection going down and up overrides the state from outside. Connection changes
 * reach the view as notifications, so the fixture keeps a reachability monitor running during a
 * test and lets pending work run after a change. Timed runs advance the fade. The second fixture
 * checks where a hairline view places its line for different scales, system versions and frame
 * shapes.
 */
#include "frameworks/widgets/Views/LoadingView.h"
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ViewDump.h"

namespace {

using widgets_test::WidgetsTest;

class LoadingViewTest : public WidgetsTest {
protected:
    // The base setup runs first and the monitor starts on top of it; TearDown goes the other way
    // round, stopping the monitor before the base cleans up.
    void SetUp() override {
        WidgetsTest::SetUp();
        monitor = net::Reachability::reachabilityForInternetConnection();
        monitor->startNotifier();
    }
    void TearDown() override {
        monitor->stopNotifier();
        WidgetsTest::TearDown();
    }
    // Changes the connection and lets the monitor's notification arrive.
    void setReachable(bool reachable) {
        // The order counts: the simulated status is set, refresh makes the monitor look at it, and
        // runPending delivers the resulting notification. Without the last step a view would still
        // show its old state.
        net::Reachability::setSimulatedStatus(reachable ? net::NetworkStatus::ReachableViaWiFi
                                                        : net::NetworkStatus::NotReachable);
        net::Reachability::refresh();
        runPending();
    }
    std::shared_ptr<net::Reachability> monitor;
};

TEST_F(LoadingViewTest, StatesShowTheirContent) {
    auto view = LoadingView::create({0, 0, 320, 400});
    // This state has its own message, set beforehand so that the last case can find it.
    view->setServiceNotAvailableText("Down for maintenance");
    EXPECT_EQ(view->state(), LoadingView::kStateIdle);
    EXPECT_EQ(view->label()->text(), "");
    EXPECT_FALSE(view->imageView()->image());
    // One state with the text, icon and spinner expected for it.
    struct Case {
        int32_t state;
        std::string text;
        bool image;
        bool spinning;
    };
    const std::vector<Case> cases = {
        {LoadingView::kStateLoading, "Loading...", true, true},
        {LoadingView::kStateNoData, "No data available", true, false},
        {LoadingView::kStateNoConnection, "No connection to the internet", true, false},
        {LoadingView::kStateServiceNotAvailable, "Down for maintenance", true, false},
    };
    for (const auto& c : cases) {
        view->setState(c.state);
        EXPECT_EQ(view->state(), c.state);
        EXPECT_EQ(view->label()->text(), c.text);
        EXPECT_EQ(static_cast<bool>(view->imageView()->image()), c.image);
        EXPECT_EQ(view->activityIndicatorView()->isAnimating(), c.spinning);
        // The fade starts from zero for each new state, even when the view was fully visible in
        // the one before, and takes 0.25 seconds.
        EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0);
        runFor(0.25);
        EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1);
    }
    // The loop ended in the service-not-available state, which therefore uses the icon named for a
    // missing connection.
    EXPECT_EQ(view->imageView()->image()->name(), "no_connection_bg_icon");
    // Going idle hides the view at once, without a fade. The extra second shows that nothing left
    // over from an earlier fade brings it back.
    view->setState(LoadingView::kStateIdle);
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    runFor(1);
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
}

TEST_F(LoadingViewTest, FadeInTakesAQuarterSecondAndIsNotRestarted) {
    auto view = LoadingView::create({0, 0, 320, 400});
    view->setState(LoadingView::kStateNoData);
    // Half of the fade's duration. The wide bounds leave room for an easing curve, where the
    // opacity halfway need not be exactly 0.5.
    runFor(0.125);
    double halfway = view->presentationAlpha();
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.8);
    // Setting the same state again must leave the running fade alone; a restart would put the
    // opacity back to 0, and the remaining 0.125 seconds would not be enough to reach 1.
    view->setState(LoadingView::kStateNoData);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), halfway);
    runFor(0.125);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1);
}

TEST_F(LoadingViewTest, FollowsReachability) {
    auto view = LoadingView::create({0, 0, 320, 400});
    view->setState(LoadingView::kStateNoData);
    // Losing the connection replaces whatever state is showing, here the no-data one.
    setReachable(false);
    EXPECT_EQ(view->state(), LoadingView::kStateNoConnection);
    EXPECT_EQ(view->label()->text(), "No connection to the internet");
    // Loading is refused while offline.
    view->setState(LoadingView::kStateLoading);
    EXPECT_EQ(view->state(), LoadingView::kStateNoConnection);
    setReachable(true);
    // Coming back online leads to idle; the earlier no-data state is not restored.
    EXPECT_EQ(view->state(), LoadingView::kStateIdle);
    EXPECT_DOUBLE_EQ(view->alpha(), 0);

    // A view made while offline starts in the no-connection state.
    setReachable(false);
    auto offline = LoadingView::create({0, 0, 320, 400});
    EXPECT_EQ(offline->state(), LoadingView::kStateNoConnection);
    runFor(0.25);
    EXPECT_DOUBLE_EQ(offline->alpha(), 1);
    // A released view no longer listens.
    offline.reset();
    // Nothing is asserted afterwards: the step passes if the change can be delivered once the view
    // is gone. It also leaves the simulated status, which belongs to the class and not to the
    // fixture, reachable.
    setReachable(true);
}

TEST_F(LoadingViewTest, LoadingTextShowsAtOnce) {
    auto view = LoadingView::create({0, 0, 320, 400});
    view->setState(LoadingView::kStateNoData);
    // The loading text is written to the label right away, even though the state is no-data,
    // whereas the no-connection text below is only stored and leaves the label as it is.
    view->setLoadingText("Fetching the leaderboard");
    EXPECT_EQ(view->label()->text(), "Fetching the leaderboard");
    view->setNoConnectionText("Offline");
    EXPECT_EQ(view->label()->text(), "Fetching the leaderboard");
    // No value means an empty text, not a return to the default "Loading...", as entering the
    // loading state confirms.
    view->setLoadingText(std::nullopt);
    EXPECT_EQ(view->label()->text(), "");
    view->setState(LoadingView::kStateLoading);
    EXPECT_EQ(view->label()->text(), "");
}

TEST_F(LoadingViewTest, LayoutCentresTheIcon) {
    auto view = LoadingView::create({0, 0, 320, 400});
    // The icon is centred both ways: (320 - 150) / 2 = 85 and (400 - 150) / 2 = 125. The label
    // follows directly below at 125 + 150 = 275, and the spinner 50 points further down.
    EXPECT_EQ(view->imageView()->frame(), ui::Rect(85, 125, 150, 150));
    EXPECT_EQ(view->label()->frame(), ui::Rect(10, 275, 300, 50));
    EXPECT_EQ(view->activityIndicatorView()->frame(), ui::Rect(10, 325, 300, 50));
    // A height of 500 moves the three views down by half of the extra 100 points and keeps their
    // sizes.
    view->setFrame({0, 0, 320, 500});
    EXPECT_EQ(view->imageView()->frame(), ui::Rect(85, 175, 150, 150));
    EXPECT_EQ(view->label()->frame().y(), 325);
    EXPECT_EQ(view->activityIndicatorView()->frame().y(), 375);

    useDevice(device::DeviceProfile::tablet());
    auto tablet = LoadingView::create({0, 0, 768, 600});
    // The icon is 1.7 times the phone's 150 points.
    EXPECT_EQ(tablet->imageView()->frame().size, ui::Size(255, 255));
}

class HairlineTest : public WidgetsTest {};

TEST_F(HairlineTest, OneDevicePixel) {
    struct Case {
        device::DeviceProfile device;
        std::string version;
        ui::Rect frame;
        bool disableAdjustment;
        ui::Rect line;
    };
    auto phone2 = device::DeviceProfile::phone(2);
    auto phone1 = device::DeviceProfile::phone(1);
    // The line is one device pixel thick, 0.5 points at scale 2, and is shifted by one pixel
    // unless the adjustment is disabled. The shift is not an alignment to the far edge: in a view
    // 2 points wide it sits at 0.5, not 1.5. Under version 6.1, or in a 10 by 10 view, the line
    // fills the whole frame.
    const std::vector<Case> cases = {
        {phone2, "7.1", {0, 10, 320, 1}, false, {0, 0.5, 320, 0.5}},
        {phone2, "7.1", {0, 10, 320, 1}, true, {0, 0, 320, 0.5}},
        {phone2, "6.1", {0, 10, 320, 1}, false, {0, 0, 320, 1}},
        {phone2, "7.1", {0, 0, 10, 10}, false, {0, 0, 10, 10}},
        {phone2, "7.1", {5, 0, 2, 40}, false, {0.5, 0, 0.5, 40}},
        {phone1, "7.1", {0, 0, 320, 2}, false, {0, 1, 320, 1}},
    };
    for (const auto& c : cases) {
        // Copied because the cases are const and the version has to be changed. The profile is
        // applied before the view is created, since scale and version decide the line's frame.
        auto profile = c.device;
        profile.systemVersion = c.version;
        useDevice(profile);
        auto view = ZVHairlineView::create(c.frame);
        view->setDisableOriginAdjustment(c.disableAdjustment);
        EXPECT_EQ(view->hairline()->frame(), c.line)
            << ui::ViewDescription::rect(c.frame) << " " << c.version;
    }
}

TEST_F(HairlineTest, BackgroundColourColoursTheLine) {
    auto view = ZVHairlineView::create({0, 0, 320, 1});
    view->setBackgroundColor(ui::Color::rgb255(255, 212, 0));
    // The colour is passed on to the line and the view itself stays clear; otherwise its full
    // point of height would be painted instead of one pixel.
    EXPECT_TRUE(view->backgroundColor().isClear());
    EXPECT_EQ(view->hairline()->backgroundColor(), ui::Color::rgb255(255, 212, 0));
    // Resizing must stretch the line along with the view and keep the colour it was given.
    view->setFrame({0, 0, 200, 1});
    EXPECT_EQ(view->hairline()->frame().width(), 200);
    EXPECT_EQ(view->hairline()->autoresizingMask(), ui::Autoresizing::FlexibleWidth);
    EXPECT_EQ(view->hairline()->backgroundColor(), ui::Color::rgb255(255, 212, 0));
}

} // namespace
