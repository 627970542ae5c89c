#pragma once
// Internal to the network library: the texts of the request headers that describe the moment
// and the device.
#include "net/Request.h"

#include <string>
#include <string_view>

namespace zvnetwork_detail {

// Now as "yyyy.MM.dd HH:mm:ss" (English names, the device's time zone).
std::string requestDateString();

// "<language>-<country>": the first preferred language and the current locale's country.
std::string zelvorLocale();
// The per-install identifier, created once and kept in the user defaults.
std::string uniqueIdentifier();

// True when a header value from outside may be sent: no control characters, which could
// end the header line and smuggle in others.
bool isSafeHeaderValue(std::string_view value);

// X-Device-Vendor, X-Device-Name, X-Device-Firmware, X-Screen-Pixels, X-Carrier (when the
// platform knows a carrier), X-Locale, X-Device-Token (when asked for) and
// X-Customization-Token (when the user defaults hold one).
void setDeviceHeaders(net::Request& request, bool withDeviceToken);

} // namespace zvnetwork_detail
