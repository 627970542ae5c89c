// Pictures of every screen of the login flow on a phone, a tall phone and a tablet, and on a
// phone in German (build/ui/Login-*.png), for a person to look at. The checks keep the parts of
// each screen on the screen and clear of the flow's header and bar.
#include "LoginFlowFixture.h"

#include "frameworks/me-area/login/TermsOfServiceButtonView.h"
#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"

#include "support/PictureFolder.h"
#include "ui/DatePicker.h"
#include "ui/PickerView.h"
#include "ui/Screen.h"
#include "ui/SegmentedControl.h"

#include <cstdlib>
#include <filesystem>

namespace login_test {
namespace {

// One test walks a single running flow from the start screen through terms, login and sign-up to
// the moment of registering, and each Device row repeats that walk with its own profile and
// language. Every screen is reached from the one before it, so the steps cannot be reordered. A
// step is fetched by its expected type and asserted before use, which ends the walk where it went
// wrong. Wrong input is entered on purpose before some pictures so that the messages are laid out
// too.
struct Device {
    const char* name;
    device::DeviceProfile profile;
    const char* language;
    const char* locale;
};

class LoginScreenPicturesTest : public LoginFlowTest, public testing::WithParamInterface<Device> {
protected:
    device::DeviceProfile profile() const override { return GetParam().profile; }
    const char* language() const override { return GetParam().language; }
    const char* localeId() const override { return GetParam().locale; }

    void picture(const std::string& screen) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui");
        // The device's name keeps the runs from overwriting each other: the German phone writes
        // Login-1-start-phone_de.png. A profile with a scale of 2 or more is pictured at 2, a
        // smaller one at 1.
        EXPECT_TRUE(driver->screenshot((dir / ("Login-" + screen + "-" + GetParam().name + ".png")).string(),
                                       GetParam().profile.scale >= 2 ? 2.0 : 1.0));
    }
    // The view lies on the screen, between the flow's header and its bar (when they show).
    void expectBetweenHeaderAndBar(const std::shared_ptr<ui::View>& view, const char* what) {
        // This leaves only the helper, not the calling test: a missing view is reported and the
        // walk goes on.
        ASSERT_TRUE(view) << what;
        ui::Rect r = view->convertRectToView(view->bounds(), nullptr);
        const ui::Rect screen = ui::Screen::bounds();
        EXPECT_GE(r.minX(), 0) << what;
        EXPECT_LE(r.maxX(), screen.width()) << what;
        // Header and bar frames are taken unconverted, so the flow's view has to start at the
        // screen's origin. On a 320 by 480 screen the limits are 73 and 436 while both show; slid
        // away, they become 0 and 480, the screen's own edges.
        EXPECT_GE(r.minY(), flow->registerHeaderView()->frame().maxY()) << what;
        EXPECT_LE(r.maxY(), flow->buttonBarView->frame().y()) << what;
    }
};

TEST_P(LoginScreenPicturesTest, everyScreenOfTheFlow) {
    const ui::Rect screen = ui::Screen::bounds();
    show();
    picture("1-start");
    for (const auto& big : {start()->fbButton, start()->emailButton, start()->lgButton}) {
        ui::Rect r = big->convertRectToView(big->bounds(), nullptr);
        EXPECT_GE(r.minX(), 0);
        EXPECT_LE(r.maxX(), screen.width());
        EXPECT_LT(r.maxY(),
                  start()->ltButton->convertRectToView(start()->ltButton->bounds(), nullptr).minY());
        // The title fits its button.
        EXPECT_GE(big->titleLabel()->actualFontSize(), 12) << big->titleLabel()->text();
    }

    tap(start()->ltButton);
    runFor(2);
    picture("2-terms");
    auto terms = presentedOnTop<TermsOfServiceViewController>();
    ASSERT_TRUE(terms);
    EXPECT_LE(terms->acceptButton->convertRectToView(terms->acceptButton->bounds(), nullptr).maxY(),
              screen.height());
    // The terms have to be gone before the next tap, which is meant for the start screen beneath
    // them.
    terms->cancelButtonPressed();
    runFor(1);

    tap(start()->lgButton);
    picture("3-login");
    auto login = flow->loginViewController();
    EXPECT_LE(
        login->forgotPasswordButton->convertRectToView(login->forgotPasswordButton->bounds(), nullptr).maxY(),
        flow->buttonBarView->frame().y());
    // An address without a domain and a three-letter password keep the user on the login screen,
    // whose forgotten-password button is tapped next.
    login->emailTextField->setText("anna@");
    login->passwordTextField->setText("abc");
    flow->nextStep(nullptr);
    runFor(0.5);
    picture("4-login-error");
    tap(login->forgotPasswordButton);
    picture("5-forgot-password");
    auto reset = presentedOnTop<ZVForgotPasswordViewController>();
    ASSERT_TRUE(reset);
    reset->cancelButtonPressed(nullptr);
    runFor(1);
    back();

    tap(start()->emailButton);
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    email->emailTextField->setText("nina@example.com");
    // Both passwords are too short and also differ; the mismatch is the message that wins.
    email->passwordTextField->setText("abc");
    email->repeatPasswordTextField->setText("abd");
    flow->nextStep(nullptr);
    runFor(0.5);
    picture("6-step-email");
    expectBetweenHeaderAndBar(email->contentView, "e-mail step");
    email->passwordTextField->setText("s3cret!");
    email->repeatPasswordTextField->setText("s3cret!");
    // The extra second lets the answer of the address check arrive; only then does the names step
    // follow.
    next();
    runFor(1);

    auto names = stepAs<ZVRegisterNameViewController>();
    ASSERT_TRUE(names);
    // With the first name left empty, the step stays and fills its error label for the picture.
    names->lastNameTextField->setText("Neu");
    next();
    picture("7-step-names");
    expectBetweenHeaderAndBar(names->errorLabel, "names step");
    names->firstNameTextField->setText("Nina");
    next();

    auto info = stepAs<ZVRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    // The birthday first shown is too young, so going on untouched brings up the message.
    next();
    picture("8-step-gender-birthday");
    expectBetweenHeaderAndBar(info->birthdayPicker, "birthday wheels");
    expectBetweenHeaderAndBar(info->errorMsgLabel, "birthday message");
    info->birthdayPicker->setDate(*core::Calendar::current().dateFromComponents(ymd(1990, 5, 17)));
    next();

    auto weight = stepAs<ZVRegisterUserCalcViewController>();
    ASSERT_TRUE(weight);
    picture("9-step-weight");
    expectBetweenHeaderAndBar(weight->weightPicker, "weight wheels");
    next();

    auto height = stepAs<ZVRegisterHeightViewController>();
    ASSERT_TRUE(height);
    picture("10-step-height");
    expectBetweenHeaderAndBar(height->heightPicker, "height wheels");
    expectBetweenHeaderAndBar(height->termsOfServiceButtonView(), "terms line");
    // In feet and inches.
    height->heightPicker->selectRow(1, 1, false);
    // Selecting a row only moves the wheel; this call reports it as a user's turn would, and that
    // switches the unit.
    height->pickerViewDidSelectRow(*height->heightPicker, 1, 1);
    runFor(0.5);
    picture("11-step-height-feet");

    // No time is run between this call and the picture, so the request is still open and the
    // progress display visible.
    flow->nextStep(nullptr);
    picture("12-registering");
    EXPECT_TRUE(hud().isVisible());
    runFor(1);
}

// The last argument names each run after its device, so these names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Devices, LoginScreenPicturesTest,
    testing::Values(Device{"phone", device::DeviceProfile::phone(), "en", "en_US"},
                    Device{"tallphone", device::DeviceProfile::tallPhone(), "en", "en_US"},
                    Device{"tablet", device::DeviceProfile::tablet(), "en", "en_US"},
                    Device{"phone_de", device::DeviceProfile::phone(), "de", "de_DE"}),
    [](const testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });

} // namespace
} // namespace login_test
