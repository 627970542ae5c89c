// The whole road with an account on a tablet (see AccountJourney.h).
#include "AccountJourney.h"

namespace account_test {
namespace {

class AccountJourneyTabletTest : public JourneyTest {
protected:
    device::DeviceProfile profile() const override { return device::DeviceProfile::tablet(); }
    std::string deviceName() const override { return "tablet"; }
};

TEST_F(AccountJourneyTabletTest, logInTrainUploadLeaderboardHistorySettingsLogOut) {
    journey();
}

} // namespace
} // namespace account_test
