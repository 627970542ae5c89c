// Signing up after training without an account: the account takes over what was trained and
// uploads it.
#include "app/database/RizareWorkoutEntity.h"
#include "app/shell/AccountFixture.h"

namespace account_test {
namespace {

using AccountSignUpTest = AccountTest;

TEST_F(AccountSignUpTest, signingUpHandsTheAnonymousWorkoutsToTheAccountAndUploadsThem) {
    launchApp();
    ASSERT_TRUE(loginFlow());
    // Trained before signing up: a free training and a level chosen.
    UserEntity anonymous = currentUser();
    ASSERT_TRUE(anonymous.isAnonymousUser());
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({10, 12}), TrainingsDayEntity()));
    anonymous.setTrainingsPlanLevel(2);
    anonymous.setLastCompletedTrainingsPlanDay(3);
    ASSERT_TRUE(delegate->database()->save());
    runFor(6);
    ASSERT_EQ(delegate->database()->anonymousWorkouts().size(), 1u);
    // Nothing is uploaded without an account.
    EXPECT_TRUE(service->requestsTo("/runsessions/uploadManual").empty());

    ASSERT_NO_FATAL_FAILURE(registerEmailAndNames());
    ASSERT_NO_FATAL_FAILURE(finishRegistration());

    // Logged in: the account's user is current and owns what was trained before.
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    UserEntity user = currentUser();
    ASSERT_TRUE(user);
    EXPECT_FALSE(user.isAnonymousUser());
    EXPECT_EQ(user.globalId(), 1000);
    EXPECT_EQ(user.trainingsPlanLevel(), 2);
    EXPECT_EQ(user.lastCompletedTrainingsPlanDay(), 3);
    EXPECT_TRUE(delegate->database()->anonymousWorkouts().empty());
    EXPECT_EQ(delegate->database()->workoutsForUser(user).size(), 1u);
    EXPECT_TRUE(delegate->isListeningToUserAuthenticationFailure());
    EXPECT_TRUE(TermsOfServiceViewController::acceptedTermsOfService());
    // ... and uploaded it.
    // (The first try may be asked for a login first: the registration logged nobody in.)
    size_t uploaded = 0;
    for (const auto& request : service->requestsTo("/runsessions/uploadManual"))
        uploaded += request.answeredStatus == 200 ? 1 : 0;
    EXPECT_EQ(uploaded, 1u);
    EXPECT_EQ(delegate->meModule()->currentUser()->globalId(), 1000u);
    // The password went to the service and the secret store only.
    EXPECT_EQ(service->accountWithEmail("nina@example.com")->password, "s3cret!");
    EXPECT_FALSE(defaultsHold("s3cret!"));
}

} // namespace
} // namespace account_test
