/*
 * Checks small helpers: e-mail syntax, SHA-1, version numbers, metric units, the stored identifier
 * and sorting by key. There is no fixture, so a test that changes the process-wide locale or
 * device profile puts it back itself in its last lines.
 */
#include "common/ZVHelper.h"
#include "common/SystemTools.h"

#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "device/Device.h"
#include "platform/core/TempDataRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ZVHelper, EmailSyntax) {
    // The top-level domain takes two to four letters: "de" and "info" pass, while "c" and "abcde"
    // do not. Blanks are not trimmed, so one at either end makes the address invalid.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"anna@example.com", true},
        {"Anna.Maria_99%x+tag-1@mail.example-host.co", true},
        {"a@b.de", true},
        {"x@host.info", true},
        {"x@host.museum", false},     // top-level domain of six letters
        {"x@host.abcde", false},      // five
        {"x@host.c", false},          // one
        {"x@localhost", false},       // no dot after the at sign
        {"x@.com", false},            // nothing before the dot
        {" anna@example.com", false}, // blank before
        {"anna@example.com ", false}, // blank after
        {"an na@example.com", false},
        {"anna@exa@mple.com", false},
        {"@example.com", false},
        {"anna@example.c0m", false},
        {"anna@example.com.", false},
        {"anna@example..com", true}, // the pattern allows it
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVHelper::isEmailValid(std::string(c.text)), c.valid) << c.text;
    EXPECT_FALSE(ZVHelper::isEmailValid(std::nullopt));
    // A long pasted text is answered, not a crash.
    EXPECT_FALSE(ZVHelper::isEmailValid(std::string(1'000'000, 'a') + "@"));
    // Length alone is no reason to refuse: with a proper domain the long name is valid.
    EXPECT_TRUE(ZVHelper::isEmailValid(std::string(100'000, 'a') + "@example.com"));
}

TEST(ZVHelper, Sha1OfTheUtf8Bytes) {
    // The digest is written as 40 lower-case hexadecimal digits, two for each of its 20 bytes.
    // Empty text has a digest too and is no special case.
    EXPECT_EQ(ZVHelper::sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(ZVHelper::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ZVHelper::sha1("http://127.0.0.1/badge.png"), "474d1d3d985e66da5989b832b096aeed5805bcdc");
    // "ü" is digested as its two UTF-8 bytes.
    EXPECT_EQ(ZVHelper::sha1("\xC3\xBC"), "94a759fd37735430753c7b6b80684306d80ea16e");
}

TEST(ZVHelper, SystemVersionAsNumber) {
    // The value is ten times the major number plus the minor one, and further parts are dropped:
    // "10.3.1" gives 103 and "6.1.6" gives 61. A missing minor part counts as 0, and text without
    // a number gives 0.
    const struct {
        const char* version;
        float value;
    } cases[] = {{"7.0", 70}, {"6.1", 61},     {"6.1.6", 61}, {"7.0.4", 70},
                 {"8", 80},   {"10.3.1", 103}, {"", 0},       {"beta", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ZVHelper::versionAsFloat(c.version), c.value) << c.version;

    // A copy taken before any change; the last line of the test restores the device from it.
    device::DeviceProfile saved = device::Device::current().profile();
    device::DeviceProfile profile = saved;
    for (const char* version : {"6.1", "7.0", "7.1.2"}) {
        profile.systemVersion = version;
        device::Device::current().setProfile(profile);
        EXPECT_EQ(SystemTools::isiOS7OrHigher(), std::string(version) != "6.1") << version;
    }
    // Relies on the loop's last version, "7.1.2", still being set: 7 * 10 + 1.
    EXPECT_EQ(ZVHelper::iOSVersionAsFloat(), 71.0f);
    profile.multitaskingSupported = false;
    device::Device::current().setProfile(profile);
    EXPECT_FALSE(ZVHelper::isBackgroundSupported());
    device::Device::current().setProfile(saved);
}

TEST(ZVHelper, MetricByTheCurrentLocale) {
    core::Locale::setCurrentIdentifier("en_US");
    EXPECT_FALSE(ZVHelper::currentLocaleUsesMetric());
    core::Locale::setCurrentIdentifier("de_DE");
    EXPECT_TRUE(ZVHelper::currentLocaleUsesMetric());
    // Removes the override, so that later tests do not run with a German locale.
    core::Locale::setCurrentIdentifier(std::nullopt);
}

TEST(ZVHelper, UniqueIdentifierIsMadeOnceAndKept) {
    // A fresh data root holds no identifier yet, so the first call has to make one.
    TempDataRoot root;
    const std::string id = ZVHelper::uniqueIdentifier();
    ASSERT_EQ(id.size(), 36u);
    for (size_t i = 0; i < id.size(); ++i) {
        // The form is 8-4-4-4-12 digits, which puts the hyphens at 8, 13, 18 and 23 and makes 36
        // characters. The digits must be upper case.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(id[i], '-');
        } else {
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) && !std::islower(id[i])) << id;
        }
    }
    EXPECT_EQ(ZVHelper::uniqueIdentifier(), id);
    EXPECT_EQ(core::UserDefaults::standard().stringForKey(ZVHelper::kUniqueIdentifierKey), id);

    // A restart reads the user defaults file again.
    core::Folders::setDataRoot(root.path());
    EXPECT_EQ(ZVHelper::uniqueIdentifier(), id);

    // Switches to a second, empty data root, where no identifier is stored, so a new one is made.
    // It is declared last and therefore destroyed before the first root.
    TempDataRoot otherInstall;
    EXPECT_NE(ZVHelper::uniqueIdentifier(), id);
}

// An element for the sort that offers its values by key. An unknown key gives a null value, not an
// error.
struct Badge {
    std::string name;
    core::Value order;
    core::Value valueForKey(const std::string& key) const {
        if (key == "name") return name;
        if (key == "order") return order;
        return {};
    }
};

TEST(ZVHelper, SortedByKeyAscendingOrDescendingKeepingEqualsInOrder) {
    auto badge = [](std::string name, core::Value order) {
        return std::make_shared<Badge>(Badge{std::move(name), std::move(order)});
    };
    // A null order counts as the lowest: first when ascending, last when descending. "a" and "a2"
    // tie at 1.5 and keep their input order both ways, so the descending result is not simply the
    // ascending one reversed. Whole and fractional numbers are compared by value.
    const std::vector<std::shared_ptr<Badge>> badges = {
        badge("c", 3), badge("a", 1.5), badge("none", nullptr), badge("b", 2), badge("a2", 1.5)};
    auto names = [](const std::vector<std::shared_ptr<Badge>>& list) {
        std::string out;
        for (const auto& b : list)
            out += b->name + " ";
        return out;
    };
    EXPECT_EQ(names(ZVHelper::sortedArrayWithArrayPropertyKeyAscending(badges, "order", true)),
              "none a a2 b c ");
    EXPECT_EQ(names(ZVHelper::sortedArrayWithArrayPropertyKeyAscending(badges, "order", false)),
              "c b a a2 none ");
    EXPECT_EQ(names(ZVHelper::sortedArrayWithArrayPropertyKeyAscending(badges, "name", true)),
              "a a2 b c none ");
    EXPECT_EQ(names(badges), "c a none b a2 ") << "the input is not changed";

    // Dictionaries by a dotted key path.
    std::vector<core::Value> items = {
        core::Dictionary{{"state", core::Dictionary{{"reached", core::Date(20)}}}},
        core::Dictionary{{"state", core::Dictionary{{"reached", core::Date(10)}}}}};
    // The path is followed through the nested dictionary. The later date comes first in the input,
    // so an unsorted result would fail the check.
    auto sorted = ZVHelper::sortedArrayWithArrayPropertyKeyAscending(items, "state.reached", true);
    EXPECT_EQ(sorted[0]["state"]["reached"].asDate(), core::Date(10));
}

} // namespace
