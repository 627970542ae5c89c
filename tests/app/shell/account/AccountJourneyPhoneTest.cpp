// The whole road with an account on a phone (see AccountJourney.h).
#include "AccountJourney.h"

namespace account_test {
namespace {

class AccountJourneyPhoneTest : public JourneyTest {
protected:
    device::DeviceProfile profile() const override { return device::DeviceProfile::phone(); }
    std::string deviceName() const override { return "phone"; }
};

TEST_F(AccountJourneyPhoneTest, logInTrainUploadLeaderboardHistorySettingsLogOut) {
    journey();
}

} // namespace
} // namespace account_test
