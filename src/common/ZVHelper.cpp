/*
 * Answers small questions from the arguments alone (address syntax, value order, version text,
 * digest), from the device and locale, or from the user defaults. The character tests use fixed
 * ASCII ranges, so the address check does not vary with the locale. Comparing two values first
 * ranks their kinds and looks at their contents only when the ranks agree. The install identifier
 * is the one thing kept between calls, and a lock covers its reading and making.
 */
#include "common/ZVHelper.h"

#include "core/Crypto.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "device/Device.h"

#include <cmath>
#include <mutex>

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLocalPartChar(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool isDomainChar(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '-';
}

// Booleans, integers and doubles share a rank, so they compare with each other by value. Kinds not
// listed share the last rank.
int kindRank(core::Value::Type type) {
    switch (type) {
    case core::Value::Type::Null:
        return 0;
    case core::Value::Type::Bool:
    case core::Value::Type::Integer:
    case core::Value::Type::Double:
        return 1;
    case core::Value::Type::String:
        return 2;
    case core::Value::Type::Date:
        return 3;
    default:
        return 4;
    }
}

// Needs only "<", and gives -1, 0 or 1.
template <class N> int threeWay(N a, N b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool ZVHelper::isEmailValid(const std::optional<std::string>& text) {
    // The whole text must match [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}. Checked by hand
    // in one pass: a backtracking regex engine recurses per character and a long pasted text
    // could exhaust the stack.
    if (!text) return false;
    const std::string& s = *text;
    size_t at = s.find('@');
    if (at == std::string::npos || at == 0) return false;
    for (size_t i = 0; i < at; ++i) {
        if (!isLocalPartChar(s[i])) return false;
    }
    std::string_view domain = std::string_view(s).substr(at + 1);
    for (char c : domain) {
        if (!isDomainChar(c)) return false; // also rejects a second '@' and blanks
    }
    // Some split "<one or more domain chars>.<2 to 4 letters>" at the end.
    for (size_t tld = 2; tld <= 4; ++tld) {
        // The letters need a dot and at least one character before it. A longer ending needs more
        // still, so the loop can stop.
        if (domain.size() < tld + 2) break;
        std::string_view letters = domain.substr(domain.size() - tld);
        bool allLetters = std::all_of(letters.begin(), letters.end(), isAsciiLetter);
        // For "b.info" the endings "fo" and "nfo" have no dot before them; "info" does, and the
        // domain passes.
        if (allLetters && domain[domain.size() - tld - 1] == '.') return true;
    }
    return false;
}

int ZVHelper::compareValues(const core::Value& a, const core::Value& b) {
    int ka = kindRank(a.type());
    int kb = kindRank(b.type());
    // Beyond this line both values have the same rank, which the reads below rely on.
    if (ka != kb) return threeWay(ka, kb);
    switch (ka) {
    case 1:
        // Two values that are not doubles compare as integers, so no digits are lost in a
        // conversion; one double makes both compare as doubles.
        if (a.type() != core::Value::Type::Double && b.type() != core::Value::Type::Double)
            return threeWay(*a.asInt(), *b.asInt());
        return threeWay(*a.asDouble(), *b.asDouble());
    case 2:
        return threeWay(a.asString()->compare(*b.asString()), 0);
    case 3:
        return threeWay(*a.asDate(), *b.asDate());
    default:
        // Two nulls, or two values of the last rank, count as equal, so a stable sort leaves them
        // in their given order.
        return 0;
    }
}

bool ZVHelper::currentLocaleUsesMetric() {
    return core::Locale::current().usesMetricSystem();
}

float ZVHelper::versionAsFloat(std::string_view versionText) {
    // The leading number with at most one decimal point: "7.0.4" reads 7.0.
    size_t i = 0;
    while (i < versionText.size() && isAsciiDigit(versionText[i]))
        ++i;
    // Text that does not start with a digit, such as "v7", reads as 0.
    if (i == 0) return 0;
    size_t end = i;
    if (i < versionText.size() && versionText[i] == '.') {
        size_t j = i + 1;
        while (j < versionText.size() && isAsciiDigit(versionText[j]))
            ++j;
        // The scan stops at a second point or any other character. A bare "7." is accepted and
        // gives 70.
        end = j;
    }
    double value = 0;
    // Zero until the point is met, then the weight of the next decimal digit: "6.1" gives 6, then
    // 6 + 1 * 0.1.
    double scale = 0;
    for (size_t k = 0; k < end; ++k) {
        char c = versionText[k];
        if (c == '.') {
            scale = 0.1;
            continue;
        }
        if (scale == 0) {
            value = value * 10 + (c - '0');
        } else {
            value += (c - '0') * scale;
            scale /= 10;
        }
    }
    // Decimal fractions such as 0.1 are inexact in binary; rounding gives a whole number that
    // callers can compare exactly.
    return static_cast<float>(std::round(value * 10.0));
}

float ZVHelper::iOSVersionAsFloat() {
    return versionAsFloat(device::Device::current().systemVersion());
}

bool ZVHelper::isBackgroundSupported() {
    return device::Device::current().isMultitaskingSupported();
}

std::string ZVHelper::uniqueIdentifier() {
    // Callers on the network queue and on the main thread may ask at once; both must get the
    // one identifier that is kept.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    core::UserDefaults& defaults = core::UserDefaults::standard();
    // An empty stored text counts as none and is replaced.
    if (auto stored = defaults.stringForKey(kUniqueIdentifierKey); stored && !stored->empty()) return *stored;
    std::string identifier = core::uuidString();
    defaults.setObjectForKey(core::Value(identifier), kUniqueIdentifierKey);
    defaults.synchronize();
    return identifier;
}

std::string ZVHelper::sha1(std::string_view text) {
    return core::sha1Hex(text);
}
