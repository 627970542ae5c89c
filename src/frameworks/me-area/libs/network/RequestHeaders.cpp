/*
 * Builds the header texts that tell the web service about the moment of a request and the device
 * it comes from. setDeviceHeaders gathers them from the device, the current locale and the user
 * defaults and writes them into the request, using the locale and identifier functions that can
 * also be called on their own. The identifier is the one thing stored here: it is created on first
 * use and read back from the user defaults afterwards.
 */
#include "frameworks/me-area/libs/network/RequestHeaders.h"

#include "core/Crypto.h"
#include "core/Date.h"
#include "core/DateFormat.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "device/Device.h"

#include <mutex>

namespace zvnetwork_detail {

namespace {

constexpr char kUniqueIdentifierKey[] = "uniqueIdentifierForThisAppInstall";
constexpr char kCustomizationTokenKey[] = "X-Customization-Token";

// A missing value is written the way the platform writes a missing object.
std::string orNull(const std::string& text) {
    return text.empty() ? std::string("(null)") : text;
}

} // namespace

std::string requestDateString() {
    // Built once on first use, also when several threads arrive together, and shared by later
    // calls.
    static const core::DateFormatter formatter =
        core::DateFormatter::withPattern("yyyy.MM.dd HH:mm:ss", "en");
    return formatter.string(core::Date::now());
}

// The same rules as the common utilities' LocaleZelvorLocale::zelvorLocale and
// ZVHelper::uniqueIdentifier (which sit in a layer above this library): the service and the
// gamification module must see one text and one identifier.
std::string zelvorLocale() {
    std::string language;
    // A non-empty language list in the user defaults wins over the system's preferred languages.
    auto languages = core::UserDefaults::standard().stringArrayForKey(core::kAppleLanguagesKey);
    if (languages && !languages->empty()) {
        language = languages->front();
    } else {
        language = core::Locale::preferredLanguages().front();
    }
    // Keeps the part before the first separator: "en-GB" and "en_US" both give "en". Without a
    // separator the search returns npos and substr keeps the whole text.
    language = language.substr(0, language.find_first_of("-_"));
    return core::format("%@-%@", language, core::Locale::current().countryCode());
}

std::string uniqueIdentifier() {
    static std::mutex mutex;
    // Held from the read to the write, so that two threads on a new install cannot each create an
    // identifier.
    std::lock_guard lock(mutex);
    core::UserDefaults& defaults = core::UserDefaults::standard();
    // An empty stored text counts as missing and is replaced.
    if (auto stored = defaults.stringForKey(kUniqueIdentifierKey); stored && !stored->empty()) return *stored;
    std::string identifier = core::uuidString();
    defaults.setObjectForKey(core::Value(identifier), kUniqueIdentifierKey);
    defaults.synchronize();
    return identifier;
}

bool isSafeHeaderValue(std::string_view value) {
    // The unsigned type matters: as negative signed chars, bytes from 0x80 up would fall below
    // 0x20 and UTF-8 text would be refused.
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

void setDeviceHeaders(net::Request& request, bool withDeviceToken) {
    device::Device& device = device::Device::current();
    request.setHeader("X-Device-Vendor", "Apple");
    request.setHeader("X-Device-Name", device.machine());
    request.setHeader("X-Device-Firmware",
                      core::format("%@ %@", device.systemName(), device.systemVersion()));
    request.setHeader("X-Screen-Pixels", device.scale() == 2.0 ? "640x960" : "320x480");
    // Without a carrier the header is left out. With one, empty parts are written as "(null)", so
    // the text keeps its three parts.
    if (std::optional<device::Carrier> carrier = device.carrier()) {
        request.setHeader("X-Carrier", core::format("%@;MCC=%@;MNC=%@", orNull(carrier->name),
                                                    orNull(carrier->mobileCountryCode),
                                                    orNull(carrier->mobileNetworkCode)));
    }
    request.setHeader("X-Locale", zelvorLocale());
    if (withDeviceToken) request.setHeader("X-Device-Token", uniqueIdentifier());
    // The token is checked because it comes from stored data; one with control characters is left
    // out and the other headers stay set.
    if (auto token = core::UserDefaults::standard().stringForKey(kCustomizationTokenKey);
        token && !token->empty() && isSafeHeaderValue(*token)) {
        request.setHeader("X-Customization-Token", *token);
    }
}

} // namespace zvnetwork_detail
