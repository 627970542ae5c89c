// Each account syncs its own workouts: what one account trained elsewhere comes down only to
// that account, and an upload lands with the account that sent it, also when another account
// logs in on the same device afterwards.
#include "app/database/RizareWorkoutEntity.h"
#include "app/server/RizareServer.h"
#include "app/shell/AccountFixture.h"

#include "support/Wait.h"

#include <algorithm>

namespace account_test {
namespace {

constexpr uint64_t kBenId = 5353;
constexpr char kBenEmail[] = "ben@example.com";
constexpr char kBenPassword[] = "battery staple";

class AccountSessionsTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        if (repeatSkipped()) return;
        fakews::Account ben;
        ben.globalId = kBenId;
        ben.email = kBenEmail;
        ben.password = kBenPassword;
        ben.userData = {{"firstName", "Ben"}, {"lastName", "Brandt"}};
        service->addAccount(ben);
        // Each has trained once on another device: Anna 10 sit-ups, Ben 14.
        service->setSyncSessions(kAnnaId, {sessionFromElsewhere(7001, 1767100000000, 10)});
        service->setSyncSessions(kBenId, {sessionFromElsewhere(8001, 1767200000000, 14)});
    }

    // A sit-up session of one set.
    static fakews::Json sessionFromElsewhere(int64_t id, int64_t start, int repetitions) {
        return fakews::sitUpSession(id, start,
                                    {{{"repetitions", std::to_string(repetitions)},
                                      {"repetitionsGoal", "0"},
                                      {"duration", "40000"}}});
    }

    // The e-mail login on the flow's login screen, then the sync it starts, to its end.
    void logInAs(const std::string& email, const std::string& password) {
        auto login = loginScreen();
        ASSERT_TRUE(login);
        const size_t syncs = service->requestsTo("/runsessions/v2/sync").size();
        login->emailTextField->setText(email);
        login->passwordTextField->setText(password);
        next();
        ASSERT_EQ(currentUser().email(), std::optional<std::string>(email));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                auto server = delegate->server();
                return service->requestsTo("/runsessions/v2/sync").size() > syncs && !server->isUploading() &&
                       !server->isDownloadActive();
            },
            "the login's sync"));
        delegate->tabBarController()->dismissViewControllerAnimated(false); // the level chooser
        runFor(1);
    }

    // The service ids of a user's stored workouts, in ascending order.
    std::vector<int64_t> storedSessionIds(const UserEntity& user) const {
        std::vector<int64_t> ids;
        for (const RizareWorkoutEntity& workout : delegate->database()->workoutsForUser(user))
            ids.push_back(workout.globalSessionId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The ids of an account's sessions on the service, in ascending order.
    std::vector<int64_t> serviceSessionIds(uint64_t account) const {
        std::vector<int64_t> ids;
        for (const fakews::Json& session : service->syncSessions(account))
            ids.push_back(session.value("id", int64_t(0)));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(AccountSessionsTest, eachAccountDownloadsAndUploadsOnlyItsOwnWorkouts) {
    launchApp();
    ASSERT_NO_FATAL_FAILURE(logInAs(kAnnaEmail, kAnnaPassword));
    UserEntity anna = currentUser();
    ASSERT_EQ(anna.globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_EQ(storedSessionIds(anna), (std::vector<int64_t>{7001}));

    // Anna trains here: her workout goes up to her account only.
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({5}), TrainingsDayEntity()));
    runFor(6);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return delegate->database()->localWorkoutsForUser(anna).empty() &&
                   !delegate->server()->isUploading();
        },
        "Anna's upload"));
    const std::vector<int64_t> annasIds = storedSessionIds(anna);
    ASSERT_EQ(annasIds.size(), 2u);
    EXPECT_EQ(serviceSessionIds(kAnnaId), annasIds);
    EXPECT_EQ(serviceSessionIds(kBenId), (std::vector<int64_t>{8001}));

    // Anna logs out and Ben logs in on the same device: he gets his workout and none of hers,
    // and nothing of hers goes up to his account.
    delegate->logout();
    runFor(2);
    ASSERT_NO_FATAL_FAILURE(closeSettingsAskingForLogin());
    runFor(1);
    ASSERT_NO_FATAL_FAILURE(logInAs(kBenEmail, kBenPassword));
    UserEntity ben = currentUser();
    ASSERT_EQ(ben.globalId(), static_cast<int64_t>(kBenId));
    EXPECT_EQ(storedSessionIds(ben), (std::vector<int64_t>{8001}));
    EXPECT_EQ(storedSessionIds(anna), annasIds);
    EXPECT_EQ(serviceSessionIds(kBenId), (std::vector<int64_t>{8001}));
    EXPECT_EQ(serviceSessionIds(kAnnaId), annasIds);
}

} // namespace
} // namespace account_test
