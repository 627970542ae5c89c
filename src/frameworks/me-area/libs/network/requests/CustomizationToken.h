#pragma once
// Internal to the network library: the promotion's customization token, which the request
// road sends with every later request.
#include <optional>

class ZVNetworkPromotion;

namespace zvnetwork_detail {

inline constexpr char kCustomizationTokenDefaultsKey[] = "X-Customization-Token";

// Stores the promotion's token in the user defaults (written at once) when it is a non-empty
// text fit for a header line; otherwise the stored token stays as it was.
void storeCustomizationTokenOfPromotion(const std::optional<ZVNetworkPromotion>& promotion);

} // namespace zvnetwork_detail
