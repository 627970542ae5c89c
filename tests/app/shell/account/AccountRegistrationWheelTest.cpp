// The registration's pickers turned with the mouse wheel in the window: the birthday, the
// weight and the height move a row a notch, and what they show is what is stored.
#include "app/shell/AccountFixture.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"

#include "host/WindowInput.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/PickerView.h"

#include <cmath>

namespace account_test {
namespace {

using AccountRegistrationWheelTest = AccountTest;

// Turns the wheel over the middle of a picker's component, as the window does.
bool turn(ui::PickerView& picker, int component, int notches) {
    const ui::Rect column = picker.convertRectToView(picker.rectForComponent(component), nullptr);
    return host::scrollWheel({column.midX(), column.midY()}, {0, notches * host::kWheelNotch});
}

TEST_F(AccountRegistrationWheelTest, theWheelTurnsTheBirthdayWeightAndHeightPickers) {
    launchApp();
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    ASSERT_NO_FATAL_FAILURE(registerEmailAndNames());

    // The birthday: month, day and year wheels; the default (13 years ago) is too young.
    auto info = stepAs<ZVRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    auto birthday = info->birthdayPicker;
    ASSERT_TRUE(birthday);
    auto& wheels = *birthday->pickerView();
    const core::Calendar& calendar = core::Calendar::current();
    // It starts a day short of 13 years ago, which the step refuses until an earlier date is
    // picked.
    const core::Date thirteenYearsAgo =
        calendar.dateByAdding(core::CalendarUnit::Year, -13, core::Date::now());
    EXPECT_GT(birthday->date(), thirteenYearsAgo);
    EXPECT_LT(birthday->date().timeIntervalSinceDate(thirteenYearsAgo), 2 * 86400.0);
    next();
    EXPECT_EQ(step(), info);
    EXPECT_EQ(info->errorMsgLabel->text(), "You must be older than 13.");
    const int shownYear = *calendar.components(birthday->date()).year;
    const int shownMonth = *calendar.components(birthday->date()).month;
    EXPECT_TRUE(turn(wheels, 2, -2));
    runFor(0.5);
    EXPECT_EQ(*calendar.components(birthday->date()).year, shownYear - 2);
    EXPECT_TRUE(turn(wheels, 0, shownMonth == 1 ? 1 : -1));
    runFor(0.5);
    EXPECT_NE(*calendar.components(birthday->date()).month, shownMonth);
    // As if picked by hand: stored at once, and old enough now.
    ASSERT_TRUE(info->user()->birthday());
    EXPECT_EQ(*calendar.components(*info->user()->birthday()).year, shownYear - 2);
    next();

    // The weight: whole kilograms, tenths, unit.
    auto weight = stepAs<ZVRegisterUserCalcViewController>();
    ASSERT_TRUE(weight) << "the birthday step stayed: " << info->errorMsgLabel->text();
    auto& weights = *weight->weightPicker;
    const float before = weight->user()->weightInKg();
    EXPECT_TRUE(turn(weights, 0, 1));
    EXPECT_NEAR(weight->user()->weightInKg(), before + 1, 1e-4);
    EXPECT_TRUE(turn(weights, 1, 3));
    EXPECT_NEAR(weight->user()->weightInKg(), before + 1.3, 1e-4);
    EXPECT_TRUE(turn(weights, 0, -2));
    EXPECT_NEAR(weight->user()->weightInKg(), before - 0.7, 1e-4);
    // Down to pounds; one more notch is past the last unit and leaves it.
    EXPECT_TRUE(turn(weights, 2, 1));
    EXPECT_FALSE(weight->user()->usesMetricSystem());
    EXPECT_FALSE(turn(weights, 2, 1));
    EXPECT_EQ(weights.selectedRowInComponent(2), 1);
    EXPECT_TRUE(turn(weights, 2, -1));
    EXPECT_TRUE(weight->user()->usesMetricSystem());
    next();

    // The height in centimetres: a notch is a centimetre.
    auto height = stepAs<ZVRegisterHeightViewController>();
    ASSERT_TRUE(height);
    runFor(0.5);
    const float shownHeight = height->heightInCm();
    EXPECT_TRUE(turn(*height->heightPicker, 0, 3));
    EXPECT_FLOAT_EQ(height->heightInCm(), shownHeight + 3);
    EXPECT_TRUE(height->canGoNext());
    EXPECT_FLOAT_EQ(height->user()->heightInCm(), shownHeight + 3);
}

} // namespace
} // namespace account_test
