// The login flow's widgets: the step indicator's geometry and progress, the large button's
// layout and touch feedback, the time-zone independent birthday dates, the sliding
// transition of the flow's stack, the icon-and-text view and the module's plain user record.
#include "frameworks/me-area/login/ZVLoginUserModel.h"
#include "frameworks/me-area/login/widgets/ZVAlignedContentView.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"
#include "frameworks/me-area/login/widgets/ZVNavigationControllerTransition.h"
#include "frameworks/me-area/login/widgets/ZVStepProgressView.h"
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "support/ManualClockFixture.h"

#include "core/Calendar.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Text.h"
#include "ui/Window.h"

#include <cmath>
#include <functional>

namespace {

// Each test builds one widget or record by itself, without the login flow, and compares frames,
// colours, pictures or dates with values worked out by hand. Time moves only when a test runs the
// fixture's loop, so a slide can be examined halfway. The tests share nothing but that fixture and
// the process-wide default time zone, which the birthday test changes and puts back.
core::DateComponents ymd(int year, int month, int day) {
    core::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    return components;
}

class LoginWidgetsTest : public ManualClockTest {
protected:
    // Views lay out on the next turn of the loop.
    void TearDown() override {
        // This has to come before the base class's part, while the loop is still there to run
        // layouts left waiting.
        loop().runFor(1);
        ManualClockTest::TearDown();
    }
};

TEST_F(LoginWidgetsTest, stepIndicatorSpacesTheStepsAndFillsTheBarToTheActiveOne) {
    auto normal = ui::Image::fromColor(ui::Color::grayColor(), {24, 24});
    auto highlighted = ui::Image::fromColor(ui::Color::whiteColor(), {24, 24});
    auto steps = ZVStepProgressView::create({20, 48, 280, 25}, 5, normal, highlighted);
    steps->setStepLabelsActiveColor(ui::Color::blackColor());
    steps->setStepLabelsInactiveColor(ui::Color::whiteColor());
    // 280 points shared by 5 steps give 56 each, and each picture sits in the middle of its share:
    // step i is centred at 56 * i + 28.
    EXPECT_EQ(steps->segmentWidth(), 56);
    ASSERT_EQ(steps->stepImageViews().size(), 5u);
    const double centres[] = {28, 84, 140, 196, 252};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(steps->stepImageViews()[i]->frame().midX(), centres[i]) << i;
        EXPECT_EQ(steps->stepImageViews()[i]->frame().y(), 1) << i; // round(12.5 - 12)
        EXPECT_EQ(steps->stepLabels()[i]->text(), std::to_string(i + 1));
    }
    // The bar spans the full width and is centred in height: (25 - 8) / 2 is 8.5, rounded to 9.
    EXPECT_EQ(steps->progressView()->frame(), ui::Rect(0, 9, 280, 8));

    steps->setActiveStepIndex(2);
    EXPECT_FLOAT_EQ(steps->progressView()->progress(), 0.5f); // (112 + 28) / 280
    for (size_t i = 0; i < 5; ++i) {
        // Steps already passed stay lit together with the active one, so index 2 lights three
        // pictures.
        const bool active = i <= 2;
        EXPECT_EQ(steps->stepImageViews()[i]->isHighlighted(), active) << i;
        EXPECT_EQ(steps->stepLabels()[i]->textColor(),
                  active ? ui::Color::blackColor() : ui::Color::whiteColor());
    }
    // Going back shrinks the bar again. It ends at the middle of the first step, 28 / 280, and so
    // is not empty even at index 0.
    steps->setActiveStepIndex(0);
    EXPECT_FLOAT_EQ(steps->progressView()->progress(), 0.1f);
}

TEST_F(LoginWidgetsTest, largeButtonLaysOutItsPartsAndShowsThePressedPictureWhileTouched) {
    auto normal = ui::Image::fromColor(ui::Color::redColor(), {10, 10});
    auto pressed = ui::Image::fromColor(ui::Color::blueColor(), {10, 10});
    // The false asks for no subtitle label; the shorter overload used further down creates one.
    auto button = ZVLargeButton::create({0, 0, 300, 66}, normal, pressed, nullptr, false, nullptr, "");
    EXPECT_EQ(button->backgroundImageView()->frame(), ui::Rect(38, 12, 244, 44));
    EXPECT_EQ(button->iconImageView()->frame(), ui::Rect(20, 0, 75, 66));
    // The title takes half the height, 33 of 66, and is centred at 16.5. It starts at 75 although
    // the icon's frame reaches to 95, so the two frames overlap by 20 points.
    EXPECT_EQ(button->titleLabel()->frame(), ui::Rect(75, 16.5, 203, 33));
    EXPECT_NEAR(button->textFont().pointSize(), 27.39, 1e-9);
    EXPECT_FALSE(button->subTitleLabel());
    // Bottom to top: background, icon, title, the button that takes the touches.
    ASSERT_EQ(button->subviews().size(), 4u);
    EXPECT_EQ(button->subviews().back(), button->button());

    auto withSubtitle = ZVLargeButton::create({0, 0, 300, 66}, normal, pressed, nullptr, nullptr, "");
    ASSERT_TRUE(withSubtitle->subTitleLabel());
    EXPECT_EQ(withSubtitle->subviews().front(), withSubtitle->subTitleLabel());
    // 39.6 - 26.4 puts the title at 13.2 instead of 16.5, moving it up when there is a subtitle.
    EXPECT_NEAR(withSubtitle->titleLabel()->frame().y(), 66 * 0.6 - 66 * 0.4, 1e-9);
    // The order matters: setTextColor also recolours the subtitle, so the green set first is lost.
    // A caller who wants a subtitle colour of its own has to set it last.
    withSubtitle->setSubtitleTextColor(ui::Color::greenColor());
    withSubtitle->setTextColor(ui::Color::whiteColor());
    EXPECT_EQ(withSubtitle->subTitleLabel()->textColor(), ui::Color::whiteColor());

    // A finger down shows the pressed picture; leaving the button gives the normal one back.
    button->button()->sendActionsForControlEvents(ui::ControlEvent::TouchDown);
    EXPECT_EQ(button->backgroundImageView()->image(), pressed);
    button->button()->sendActionsForControlEvents(ui::ControlEvent::TouchDragExit);
    EXPECT_EQ(button->backgroundImageView()->image(), normal);
    // Leaving the button has already restored the normal picture, so a second press is needed;
    // without it the check after TouchUpInside would pass even if that event did nothing.
    button->button()->sendActionsForControlEvents(ui::ControlEvent::TouchDown);
    button->button()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(button->backgroundImageView()->image(), normal);
}

TEST_F(LoginWidgetsTest, birthdaysAreKeptAsTheirCalendarDayInUTC) {
    // This default holds for the whole process and is what the conversion goes by, since the
    // helper is given only a date.
    core::Calendar::setDefaultTimeZoneId("Europe/Berlin"); // two hours east of UTC in summer
    core::Calendar berlin("Europe/Berlin");
    core::Date localMidnight = *berlin.dateFromComponents(ymd(1990, 7, 14));
    // Berlin's midnight is 22:00 UTC on 13 July, so read in UTC the unconverted date would fall a
    // day early. The conversion moves it to 00:00 UTC on 14 July.
    core::Date independent = ZViOS7Helper::timeZoneIndependentDateFromDate(localMidnight);
    // 02:00 in Berlin, which is midnight UTC of the same day.
    EXPECT_EQ(independent.timeIntervalSince1970() - localMidnight.timeIntervalSince1970(), 7200);
    core::DateComponents utc = core::Calendar("UTC").components(independent);
    EXPECT_EQ(utc.year, 1990);
    EXPECT_EQ(utc.month, 7);
    EXPECT_EQ(utc.day, 14);
    EXPECT_EQ(utc.hour, 0);
    EXPECT_EQ(ZViOS7Helper::dateFromTimeZoneIndependentDate(independent), localMidnight);
    // Fractions of a second are dropped.
    EXPECT_EQ(ZViOS7Helper::timeZoneIndependentDateFromDate(localMidnight.addingTimeInterval(0.75)),
              independent);
    // Left in place, Berlin would remain the default for later tests in the same process.
    core::Calendar::setDefaultTimeZoneId(std::nullopt);
}

TEST_F(LoginWidgetsTest, transitionSlidesTheNewScreenInFromTheRightAndBackFromTheLeft) {
    struct Slide : ui::NavigationControllerDelegate {
        std::shared_ptr<ZVNavigationControllerTransition> transition =
            std::make_shared<ZVNavigationControllerTransition>();
        std::shared_ptr<ui::AnimatedTransitioning> navigationControllerAnimationControllerForOperation(
            ui::NavigationController&, ui::NavigationControllerOperation op, ui::ViewController&,
            ui::ViewController&) override {
            // One transition object serves both directions, so the flag is set for every
            // operation; otherwise a push after a pop would still slide backwards.
            transition->setReverse(op == ui::NavigationControllerOperation::Pop);
            return transition;
        }
    };
    auto slide = std::make_shared<Slide>();
    EXPECT_EQ(slide->transition->duration(), 0.4);
    auto window = ui::Window::create({0, 0, 320, 480});
    auto first = ui::ViewController::create();
    auto second = ui::ViewController::create();
    auto stack = ui::NavigationController::create(first);
    // Without a bar the screens fill the stack, which is why their final frames can be compared
    // with its bounds.
    stack->setNavigationBarHidden(true);
    stack->setDelegate(slide);
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    loop().runPending();

    stack->pushViewController(second, true);
    // The presentation frame is what is on display during the animation. At its start the new
    // screen lies just beyond the right edge of the 320 point window.
    EXPECT_EQ(second->view()->presentationFrame().x(), 320);
    EXPECT_EQ(first->view()->presentationFrame().x(), 0);
    loop().runFor(0.2);
    // Half of the 0.4 seconds has passed. Even motion would give 160; the margin of 40 leaves room
    // for an easing curve.
    EXPECT_NEAR(second->view()->presentationFrame().x(), 160, 40);
    EXPECT_LT(first->view()->presentationFrame().x(), 0);
    // At 0.5 seconds in total the slide is over, and the screen left behind has been taken out of
    // the view tree.
    loop().runFor(0.3);
    EXPECT_EQ(stack->topViewController(), second);
    EXPECT_EQ(second->view()->frame(), stack->view()->bounds());
    EXPECT_FALSE(first->view()->superview());

    stack->popViewControllerAnimated(true);
    EXPECT_EQ(first->view()->presentationFrame().x(), -320);
    loop().runFor(0.5);
    EXPECT_EQ(stack->topViewController(), first);
    EXPECT_EQ(first->view()->frame(), stack->view()->bounds());

    // A push during a running slide finishes it first; the late end of the old one changes
    // nothing.
    stack->pushViewController(second, true);
    // A quarter of the slide has run when the third screen is pushed. All three must be on the
    // stack afterwards, and the last must fill it.
    loop().runFor(0.1);
    auto third = ui::ViewController::create();
    stack->pushViewController(third, true);
    loop().runFor(1);
    EXPECT_EQ(stack->viewControllers().size(), 3u);
    EXPECT_EQ(third->view()->frame(), stack->view()->bounds());
    window->setHidden(true);
    loop().runFor(1);
}

} // namespace

namespace {

// Where the icon of an icon-and-text view starts after each change; the text's label follows
// it after the gap and is five points wider than the text.
TEST_F(LoginWidgetsTest, alignedContentPlacesThePairLeftCentredOrRightAgainAfterEveryChange) {
    auto view = ZVAlignedContentView::create({0, 0, 200, 30});
    EXPECT_FALSE(view->icon());
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(view->alignment(), ZVAlignedContentView::AlignmentCenter);
    EXPECT_EQ(view->label()->textColor(), ui::Color::whiteColor());
    EXPECT_EQ(view->label()->font(), ui::Font::boldSystemFont(16));
    EXPECT_EQ(ZVAlignedContentView::iconLabelGap, 2);

    const auto icon = ui::Image::fromColor(ui::Color::redColor(), {20, 20});
    const auto wideIcon = ui::Image::fromColor(ui::Color::redColor(), {41, 20});
    // The measuring font has to be the label's own, checked above; with another one every expected
    // position below would be off.
    auto textWidth = [](const std::string& text) {
        return ui::TextMetrics::sizeWithFont(text, ui::Font::boldSystemFont(16)).width;
    };
    const double login = textWidth("Log in");
    const double longer = textWidth("Log in with e-mail");
    // The changes build on each other: every case alters the same view and keeps what earlier ones
    // set, so the order of the table is part of the test.
    struct Case {
        const char* what;
        std::function<void()> change;
        double iconLeft;
        double iconWidth;
        double textWidth;
    };
    // The gap of 2 counts even with neither icon nor text. The pair's width is icon + gap + text,
    // without the label's 5 extra points: a text 48 wide beside the 20 point icon makes 70, which
    // centred in 200 starts at 65.
    const Case cases[] = {
        {"no icon, empty text, centred", [] {}, 99, 0, 0}, // round(100 - 2 / 2)
        {"icon and text, centred",
         [&] {
             view->setIcon(icon);
             view->setText("Log in");
         },
         std::round(100 - (login + 22) / 2), 20, login},
        {"left", [&] { view->setAlignment(ZVAlignedContentView::AlignmentLeft); }, 0, 20, login},
        {"right", [&] { view->setAlignment(ZVAlignedContentView::AlignmentRight); }, 200 - (login + 22), 20,
         login},
        {"wider frame",
         [&] {
             // Only the width matters here, as positions are in the view's own coordinates and the
             // new origin does not enter them. The right alignment is still in force from the case
             // before.
             view->setFrame({10, 5, 300, 30});
         },
         300 - (login + 22), 20, login},
        {"longer text", [&] { view->setText("Log in with e-mail"); }, 300 - (longer + 22), 20, longer},
        {"wider icon, centred",
         [&] {
             // 41 + 2 makes the 43 in the expected value, and 150 is the middle of the widened
             // view.
             view->setIcon(wideIcon);
             view->setAlignment(ZVAlignedContentView::AlignmentCenter);
         },
         std::round(150 - (longer + 43) / 2), 41, longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const ui::Rect iconFrame = view->iconImageView()->frame();
        const ui::Rect labelFrame = view->label()->frame();
        EXPECT_DOUBLE_EQ(iconFrame.x(), c.iconLeft);
        EXPECT_DOUBLE_EQ(iconFrame.width(), c.iconWidth);
        // The label is measured from the icon's rounded position, so the gap stays exactly 2 after
        // rounding.
        EXPECT_DOUBLE_EQ(labelFrame.x(), c.iconLeft + c.iconWidth + 2);
        EXPECT_DOUBLE_EQ(labelFrame.width(), c.textWidth + 5);
        EXPECT_EQ(view->label()->text(), view->text());
        EXPECT_EQ(view->iconImageView()->image(), view->icon());
    }
    // The icon is drawn at its own size in the middle of its view rather than stretched to fill
    // it.
    EXPECT_EQ(view->iconImageView()->contentMode(), ui::ContentMode::Center);
}

TEST_F(LoginWidgetsTest, aNewLoginUserModelHasNoAccountAndNoBodyData) {
    const ZVLoginUserModel user;
    // The number fields for account, weight and height start at -1, so 0 is not their unset value;
    // gender does start at 0.
    EXPECT_EQ(user.globalID, -1);
    EXPECT_EQ(user.firstName, "");
    EXPECT_EQ(user.lastName, "");
    EXPECT_EQ(user.email, "");
    EXPECT_EQ(user.password, "");
    EXPECT_FALSE(user.birthday);
    EXPECT_FALSE(user.isFacebookUser);
    EXPECT_EQ(user.gender, 0);
    EXPECT_TRUE(user.isMetric);
    EXPECT_EQ(user.weight, -1.0f);
    EXPECT_EQ(user.height, -1.0f);
}

} // namespace
