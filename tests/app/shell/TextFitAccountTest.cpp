// The account's screens on every device in every language: the registration's steps with the
// messages each can show, the Me screen of a logged-in user, and the leaderboard's landing page
// and full board: every text fits as the fixture checks it.
#include "TextFitFixture.h"

#include "common/ZVLocalization.h"
#include "core/Calendar.h"
#include "core/Config.h"
#include "core/UserDefaults.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "frameworks/me-area/login/ZVLoginStartViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TextField.h"

namespace {

// Walks the registration, the Me screen and the leaderboards through the running application,
// checking the fit and taking a picture at the stops. The helpers look controllers up from the
// delegate at each call, so none of them keeps a pointer across a relaunch. The registration and
// Me tests prepare their state first (configuration, or a stored user) and then relaunch, so that
// the application starts with it; the leaderboard test uses the application as the fixture left
// it.
class TextFitAccountTest : public textfit::TextFitTest {
protected:
    // Null when the window's root is some other controller. next() uses the result unchecked, so
    // it may be called only while the flow is the root.
    std::shared_ptr<ZVLoginModuleViewController> loginFlow() const {
        return std::dynamic_pointer_cast<ZVLoginModuleViewController>(
            delegate->window()->rootViewController());
    }
    // The cast makes this a check of position too: the result is null unless the current step is a
    // T. An index of -1 is refused before the cast to size_t, which would turn it into a huge
    // number.
    template <class T> std::shared_ptr<T> step() const {
        auto flow = loginFlow();
        if (!flow) return nullptr;
        const int index = flow->currentViewControllerIndex();
        const auto& steps = flow->registerViewControllers();
        return index >= 0 && index < static_cast<int>(steps.size())
                   ? std::dynamic_pointer_cast<T>(steps[static_cast<size_t>(index)])
                   : nullptr;
    }
    // A failed tap leaves only this function, as ASSERT returns from the function it stands in;
    // the caller goes on, and its next step<T>() assertion has to notice.
    void next() {
        ASSERT_TRUE(driver->tap(loginFlow()->nextButton));
        runFor(1);
    }
    // The step's error line showing each of its messages, as Next left it.
    void expectStepFits(const std::string& where) { expectFits(*delegate->window(), where); }
    // Not a mere lookup: it switches the window to that tab and lets it run for a second. Null
    // when the tab holds something other than a navigation controller.
    std::shared_ptr<ui::NavigationController> tab(int index) const {
        auto tabs = delegate->tabBarController();
        tabs->setSelectedIndex(index);
        runFor(1);
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(index));
    }
};

TEST_P(TextFitAccountTest, theRegistrationSteps) {
    // A web service that the application can call, at an address where nothing answers: the
    // check of the address fails, which lets the registration go on.
    core::Config::shared().setValues({{"webservice.baseURL", std::string("http://127.0.0.1:9")},
                                      {"webservice.appSecret", std::string("secret")}});
    relaunch();
    delegate->showLoginView();
    runFor(2);
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    ASSERT_TRUE(driver->tap(flow->startViewController()->emailButton));
    runFor(1);

    auto email = step<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    expectStepFits("e-mail step");
    struct Entry {
        const char *address, *password, *repeated;
    };
    // Each entry has one flaw, so that each is turned down for its own reason: passwords that
    // differ, a password of three letters given twice alike, and an address without an @.
    for (const Entry& entry : {Entry{"nina@example.com", "abcdef", "abcdeg"},
                               Entry{"nina@example.com", "abc", "abc"}, Entry{"nina", "abcdef", "abcdef"}}) {
        email->emailTextField->setText(entry.address);
        email->passwordTextField->setText(entry.password);
        email->repeatPasswordTextField->setText(entry.repeated);
        next();
        // Compares the object, not just its type: the flow must still be on this step, or the
        // label read next would not be the one in the window.
        ASSERT_EQ(step<ZVRegisterEmailViewController>(), email);
        expectStepFits("e-mail step: " + email->errorLabel->text());
    }
    // The web service's answer for an address it knows.
    email->errorLabel->setText(localized("A user with this email address already exists.",
                                         "A user with this email address already exists."));
    expectStepFits("e-mail step: " + email->errorLabel->text());
    picture("register-email");
    // Only the address needs replacing, since the last entry left two equal passwords, "abcdef",
    // in their fields.
    email->emailTextField->setText("nina@example.com");
    next();
    // With the second in next(), three seconds for the address check to fail and the flow to move
    // on.
    runFor(2);

    auto names = step<ZVRegisterNameViewController>();
    ASSERT_TRUE(names);
    next();
    expectStepFits("names step: " + names->errorLabel->text());
    // The last name goes in first, so the step is checked in two incomplete states: nothing typed,
    // then the first name alone missing.
    names->lastNameTextField->setText("M\u00fcller-L\u00fcdenscheidt");
    next();
    expectStepFits("names step: " + names->errorLabel->text());
    picture("register-names");
    names->firstNameTextField->setText("J\u00fcrgen");
    next();

    auto info = step<ZVRegisterUserInfoViewController>();
    ASSERT_TRUE(info);
    next();
    expectStepFits("gender and birthday step: " + info->errorMsgLabel->text());
    picture("register-birthday");
    core::DateComponents birthday;
    birthday.year = 1990;
    birthday.month = 5;
    birthday.day = 17;
    // 17 May 1990 is a real date, so the optional is dereferenced directly. The test sets no
    // gender; the birthday is all it adds before the flow has to reach the weight step.
    info->birthdayPicker->setDate(*core::Calendar::current().dateFromComponents(birthday));
    next();

    ASSERT_TRUE(step<ZVRegisterUserCalcViewController>());
    expectStepFits("weight step");
    picture("register-weight");
    next();

    // The last step, with the terms line.
    ASSERT_TRUE(step<ZVRegisterHeightViewController>());
    // Next is not pressed here, so the test ends without completing the registration.
    expectStepFits("height step");
    picture("register-height");
}

TEST_P(TextFitAccountTest, theMeScreen) {
    // A user logged in at an earlier run, with a long name.
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
    auto account = ZVDatabaseUser::createEntity();
    account->setGlobalId(4242);
    account->setEmail(std::string("juergen@example.com"));
    account->setPassword("s3cret!");
    account->setFirstname(std::string("J\u00fcrgen"));
    account->setLastname(std::string("M\u00fcller-L\u00fcdenscheidt"));
    core::DateComponents born;
    born.year = 1990;
    born.month = 9;
    born.day = 28;
    account->setBirthday(core::Calendar::current().dateFromComponents(born));
    // Saved before the relaunch, because the new run has to find the user in the store.
    ASSERT_TRUE(account->save());
    // The key takes the entity's objectId(), not the 4242 given to setGlobalId().
    core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                   ZVMeModule::kCurrentUserDefaultsKey);
    relaunch();
    // The level chooser that a user without a level meets first.
    delegate->tabBarController()->dismissViewControllerAnimated(false);
    runFor(1);
    auto me = tab(3);
    ASSERT_TRUE(me);
    // Without this check, the fit could pass on a different screen.
    ASSERT_TRUE(std::dynamic_pointer_cast<ZVMeViewController>(me->topViewController()));
    runFor(3);
    expectFits(*delegate->window(), "Me screen");
    picture("me");
}

TEST_P(TextFitAccountTest, theLeaderboards) {
    auto stack = tab(2);
    ASSERT_TRUE(stack);
    auto landing = std::dynamic_pointer_cast<LeaderboardOverviewViewController>(stack->topViewController());
    ASSERT_TRUE(landing);
    runFor(1);
    expectFits(*delegate->window(), "leaderboard landing page");
    picture("leaderboard-landing");

    landing->overallShowMore(nullptr);
    runFor(1);
    auto board = std::dynamic_pointer_cast<LeaderboardViewController>(stack->topViewController());
    ASSERT_TRUE(board);
    // The toggle follows each check, so "first" is the board as it opened and "other" the board
    // after one toggle.
    for (const char* which : {"first", "other"}) {
        expectFits(*delegate->window(), std::string("leaderboard, ") + which + " board");
        picture(std::string("leaderboard-") + which);
        board->toggleFriends(nullptr);
        runFor(1);
    }
}

// Runs each test above once for every value of textfit::cases(); caseName supplies the suffix that
// tells the runs apart, which must be unique.
INSTANTIATE_TEST_SUITE_P(Screens, TextFitAccountTest, ::testing::ValuesIn(textfit::cases()),
                         textfit::caseName);

} // namespace
