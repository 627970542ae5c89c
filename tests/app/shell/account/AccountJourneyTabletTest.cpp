// The whole road with an account on a tablet (see AccountJourney.h).
// A process of its own (see AccountFixture.h and the CMakeLists).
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
