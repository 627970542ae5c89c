// Logging in with e-mail: a wrong password told, then the account's tabs.
#include "app/shell/AccountFixture.h"

#include "core/Log.h"
#include "sdk/Analytics.h"

namespace account_test {
namespace {

using AccountEmailLoginTest = AccountTest;

TEST_F(AccountEmailLoginTest, anEmailLoginTellsAWrongPasswordAndThenBringsTheAccountsTabs) {
    // Every line logged on the way, debug lines included, is kept to look for the passwords.
    core::LogCapture log;
    const core::LogLevel level = core::Log::minimumLevel();
    core::Log::setMinimumLevel(core::LogLevel::Debug);
    const std::string wrongPassword = "wrong password";
    launchApp();
    logInWith(wrongPassword);
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
    closeAlert();
    EXPECT_TRUE(loginFlow());
    EXPECT_TRUE(currentUser().isAnonymousUser());

    logInWith(kAnnaPassword);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_EQ(delegate->meModule()->currentUser()->globalId(), kAnnaId);
    EXPECT_TRUE(delegate->isListeningToUserAuthenticationFailure());
    EXPECT_EQ(alert(), "");
    EXPECT_FALSE(defaultsHold(kAnnaPassword));
    // The login is counted, and what kind it was; the password is nowhere in it.
    auto events = core::FileSystem::readFile(sdk::Analytics::filePath());
    ASSERT_TRUE(events);
    EXPECT_NE(events->find(R"("name":"App.Login","parameters":{"LoginType":"Normal"})"), std::string::npos)
        << *events;
    EXPECT_EQ(events->find(kAnnaPassword), std::string::npos);
    core::Log::setMinimumLevel(level);
    for (const std::string& password : {wrongPassword, std::string(kAnnaPassword)})
        EXPECT_FALSE(log.contains(password)) << password;
}

} // namespace
} // namespace account_test
