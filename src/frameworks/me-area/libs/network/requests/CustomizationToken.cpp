#include "frameworks/me-area/libs/network/requests/CustomizationToken.h"

#include "frameworks/me-area/libs/network/RequestHeaders.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkPromotion.h"

#include "core/UserDefaults.h"

namespace zvnetwork_detail {

void storeCustomizationTokenOfPromotion(const std::optional<ZVNetworkPromotion>& promotion) {
    if (!promotion) return;
    const std::optional<std::string>& token = promotion->customizationToken();
    // A token with control characters could end the header line it is sent in.
    if (!token || token->empty() || !isSafeHeaderValue(*token)) return;
    core::UserDefaults& defaults = core::UserDefaults::standard();
    defaults.setObjectForKey(core::Value(*token), kCustomizationTokenDefaultsKey);
    defaults.synchronize();
}

} // namespace zvnetwork_detail
