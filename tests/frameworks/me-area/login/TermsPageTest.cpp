// The terms page starts with its heading right under the navigation bar, whichever way it is
// opened: from the terms line of the registration's last step (a stack with a see-through bar)
// and from "Remind Me Later" (an opaque bar). Pictures in English and German
// (build/ui/Terms-*.png); the packaged page itself is in English.
#include "LoginFlowFixture.h"

#include "frameworks/me-area/login/TermsOfServiceButtonView.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"

#include "core/Calendar.h"
#include "support/PictureFolder.h"
#include "ui/DatePicker.h"
#include "ui/NavigationBar.h"
#include "ui/ScrollView.h"
#include "ui/WebView.h"

#include <cstdlib>
#include <filesystem>

namespace login_test {
namespace {

struct Language {
    const char* name;
    const char* language;
    const char* locale;
};
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

class TermsPageTest : public LoginFlowTest, public testing::WithParamInterface<Language> {
protected:
    const char* language() const override { return GetParam().language; }
    const char* localeId() const override { return GetParam().locale; }

    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui");
        EXPECT_TRUE(
            driver->screenshot((dir / ("Terms-" + name + "-" + GetParam().name + ".png")).string(), 2.0));
    }

    // The page scrolled as far up as it goes: its top lies under nothing of the bar.
    void expectPageTopBelowBar(TermsOfServiceViewController& terms, const char* how) {
        ASSERT_TRUE(terms.webview) << how;
        auto stack = terms.navigationController();
        ASSERT_TRUE(stack) << how;
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !terms.webview->isLoading(); }, 10)) << how;
        auto scroll = terms.webview->scrollView();
        ASSERT_TRUE(scroll) << how;
        scroll->setContentOffset({0, -scroll->contentInset().top}, false);
        const auto bar = stack->navigationBar();
        const double barBottom = bar->convertRectToView(bar->bounds(), nullptr).maxY();
        EXPECT_GE(scroll->convertPointToView({0, 0}, nullptr).y, barBottom) << how;
        EXPECT_EQ(terms.webview->title(), "Terms of Service") << how << ": the packaged page";
    }
};

TEST_P(TermsPageTest, thePageBeginsWithItsHeadingUnderTheBar) {
    // From the terms line of the registration's last step, for reading only.
    show();
    tap(start()->emailButton);
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    email->emailTextField->setText("nina@example.com");
    email->passwordTextField->setText("s3cret!");
    email->repeatPasswordTextField->setText("s3cret!");
    next();
    runFor(1);
    auto names = stepAs<ZVRegisterNameViewController>();
    ASSERT_TRUE(names);
    names->firstNameTextField->setText("Nina");
    names->lastNameTextField->setText("Neu");
    next();
    auto info = stepAs<ZVRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    info->birthdayPicker->setDate(*core::Calendar::current().dateFromComponents(ymd(1990, 5, 17)));
    next();
    next();
    auto height = stepAs<ZVRegisterHeightViewController>();
    ASSERT_TRUE(height && height->termsOfServiceButtonView());
    tap(height->termsOfServiceButtonView()->button());
    runFor(1);
    auto reading = presentedOnTop<TermsOfServiceViewController>();
    ASSERT_TRUE(reading);
    ASSERT_FALSE(reading->shouldDisplayAcceptButton());
    expectPageTopBelowBar(*reading, "from the terms line");
    picture("line");
    reading->cancelButtonPressed();
    runFor(1);
    back();
    back();
    back();
    back();
    back();

    // From "Remind Me Later", to accept.
    ASSERT_EQ(flow->navController()->topViewController(), start());
    tap(start()->ltButton);
    runFor(1);
    auto accepting = presentedOnTop<TermsOfServiceViewController>();
    ASSERT_TRUE(accepting);
    ASSERT_TRUE(accepting->shouldDisplayAcceptButton());
    expectPageTopBelowBar(*accepting, "from Remind Me Later");
    picture("later");
}

INSTANTIATE_TEST_SUITE_P(Languages, TermsPageTest,
                         testing::Values(Language{"en", "en", "en_US"}, Language{"de", "de", "de_DE"}),
                         [](const testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace login_test
