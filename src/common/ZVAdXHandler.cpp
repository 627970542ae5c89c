/*
 * Connects the application to an attribution tracker and keeps one optional default handler behind
 * a mutex. Constructing a handler configures its tracker and decides from the user defaults
 * whether this launch is an upgrade, so the tracker is set up before the first report can reach
 * it. Events then pass straight through to the tracker. An opened URL takes a longer path: its
 * query is cut out, split into pairs and decoded, and only a usable deep-link value lets the URL
 * reach the tracker.
 */
#include "common/ZVAdXHandler.h"

#include "sdk/AttributionTracker.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/Format.h"
#include "core/UserDefaults.h"

#include <mutex>
#include <optional>

namespace {

// Guards gDefaultHandler. Callers receive their own shared_ptr, so a handler in use survives being
// replaced or dropped.
std::mutex gDefaultMutex;
std::shared_ptr<ZVAdXHandler> gDefaultHandler;

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Walks the text one sequence at a time: the lead byte gives the number of continuation bytes and
// the top bits of the code point, and each continuation byte adds six bits. For C3 A9, 3 shifted
// by six plus 0x29 gives 233. Empty text is valid.
bool isValidUTF8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the text; this also keeps the loop below
        // within bounds.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond the last code point are not UTF-8.
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The index is the number of continuation bytes. C0 80 decodes to 0, below the 0x80 that
        // two bytes must reach, and is refused.
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// "+" as a blank, then percent escapes as bytes of UTF-8 text; none when an escape is bad or
// the bytes are no UTF-8.
std::optional<std::string> decodeQueryValue(const std::string& value) {
    // One pass over the raw text, so an escaped plus ("%2B") comes out as "+" and is not turned
    // into a blank.
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // An escape needs two more characters; "%4" at the end makes the whole value bad.
            if (i + 2 >= value.size()) return std::nullopt;
            const int high = hexDigit(value[i + 1]);
            const int low = hexDigit(value[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // One escape gives one byte, not one character: "%C3" is 12 * 16 + 3 = 195. Hence the
            // UTF-8 check waits until all bytes are together.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

// The query of a URL: after the first "?", up to a "#".
std::string queryOfURL(const std::string& url) {
    // The fragment is cut off first, so a "?" that appears only after "#" does not start a query.
    const size_t fragment = url.find('#');
    const std::string beforeFragment = url.substr(0, fragment);
    const size_t question = beforeFragment.find('?');
    return question == std::string::npos ? std::string() : beforeFragment.substr(question + 1);
}

} // namespace

void ZVAdXHandler::enableTracking(bool enabled) {
    // Built before the lock is taken, so callers of defaultHandler() do not wait for the tracker's
    // setup.
    std::shared_ptr<ZVAdXHandler> handler = enabled ? std::make_shared<ZVAdXHandler>() : nullptr;
    std::lock_guard lock(gDefaultMutex);
    gDefaultHandler = std::move(handler);
}

std::shared_ptr<ZVAdXHandler> ZVAdXHandler::defaultHandler() {
    std::lock_guard lock(gDefaultMutex);
    return gDefaultHandler;
}

ZVAdXHandler::ZVAdXHandler()
    : ZVAdXHandler(sdk::AttributionTracker::create()) {}

ZVAdXHandler::ZVAdXHandler(std::shared_ptr<sdk::AttributionTracker> tracker)
    : _tracker(std::move(tracker)) {
    // The other members use _tracker without a null test, so a missing one is replaced here.
    if (!_tracker) _tracker = sdk::AttributionTracker::createWithCollector(std::nullopt);
    const core::Config& config = core::Config::shared();
    _tracker->setURLScheme(core::format("ad.%@", core::Bundle::main()->bundleIdentifier()));
    _tracker->setClientKey(config.string("attribution.clientKey"));
    // The cast makes the argument match the "%d" of the format.
    _tracker->setStoreIdentifier(
        core::format("%d", static_cast<int>(config.integer("attribution.storeIdentifier"))));

    auto& defaults = core::UserDefaults::standard();
    // An earlier version left its settings behind, or an earlier launch its marker.
    const bool upgrade = !defaults.objectForKey(kLaunchMarkerDefaultsKey).isNull() ||
                         !defaults.objectForKey(kIsMetricDefaultsKey).isNull();
    // Written only after both keys were read; a marker set earlier would make even a first launch
    // count as an upgrade.
    defaults.setBoolForKey(true, kLaunchMarkerDefaultsKey);
    defaults.synchronize();
    _tracker->setUpgrade(upgrade);
}

void ZVAdXHandler::reportAppOpen() {
    _tracker->reportAppOpen();
}

void ZVAdXHandler::sendEvent(const std::string& event) {
    _tracker->sendEvent(event, {});
}

void ZVAdXHandler::sendEventWithData(const std::string& event, const std::string& data) {
    _tracker->sendEvent(event, data);
}

bool ZVAdXHandler::handleOpenUrl(const std::string& url) {
    const auto parameters = parseQueryString(queryOfURL(url));
    const auto it = parameters.find(kDeepLinkQueryKey);
    // A deep-link value that fails to decode is absent from the map too, so such a URL is neither
    // reported nor claimed.
    if (it == parameters.end()) return false;
    // Sent before the tracker handles the URL, so the launch is reported even when the tracker
    // then answers false.
    _tracker->sendEvent("DeepLinkLaunch", it->second);
    return _tracker->handleOpenURL(url);
}

std::map<std::string, std::string> ZVAdXHandler::parseQueryString(const std::string& query) {
    std::map<std::string, std::string> result;
    size_t start = 0;
    // "<=" lets an empty query or a trailing "&" yield one empty part, which has no "=" and is
    // skipped. After the last part, start is size() + 1 and the loop ends.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals != std::string::npos) {
            // Decoded after splitting, so an escaped "&" or "=" stays inside its value. The key is
            // kept as written.
            if (auto value = decodeQueryValue(part.substr(equals + 1)))
                result[part.substr(0, equals)] = *value;
        }
        start = end + 1;
    }
    return result;
}
