/*
 * Pins what the app says about itself as family member 2: its family, display names, campaign
 * links, reward offer and sample leaderboards. The fixture adds two base URLs to the package
 * test's empty package, so the link tests can compare complete URLs. Configuration, bundle path
 * and locale are shared by the whole process. A test that needs other conditions overwrites them
 * directly, and TearDown clears them again.
 */
#include "common/FitnessApps.h"

#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"

#include "PackageFixture.h"

#include "core/Config.h"
#include "core/Locale.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class FitnessAppsTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        // The portal base is a bare host, to which links add "/apps/...". The shop base already
        // ends in a path, so a shop query has to follow "fitness" directly.
        core::Config::shared().setValues(core::Dictionary{{"webPortalBaseUrl", "http://portal.test"},
                                                          {"webShopBaseUrl", "http://shop.test/fitness"}});
    }
    void TearDown() override {
        // The configuration outlives the fixture; emptied here, the two bases cannot reach a later
        // test.
        core::Config::shared().setValues({});
        PackageTest::TearDown();
    }
    // The name goes into the JSON text as it is, without escaping, so it must contain no quote or
    // backslash.
    void setDisplayName(const std::string& name) {
        writeFile(package + "/Info.json", "{\"CFBundleDisplayName\": \"" + name + "\"}");
        core::Bundle::setMainBundlePath(package); // read the information file again
    }
};

TEST_F(FitnessAppsTest, FamilyIdentity) {
    EXPECT_EQ(FitnessApps::currentMember(), 2);
    EXPECT_EQ(FitnessApps::currentMemberSportType(), 64);
    EXPECT_EQ(FitnessApps::currentMemberBadgeCategory(), "situps");
    EXPECT_EQ(FitnessApps::currentMemberFamily(), "situps");
    // Member numbers start at 0 and the families end at 3. Numbers on either side, 4 and -1, give
    // nullopt instead of a default family.
    EXPECT_EQ(FitnessApps::familyForMember(0), "pullups");
    EXPECT_EQ(FitnessApps::familyForMember(1), "rizares");
    EXPECT_EQ(FitnessApps::familyForMember(3), "squats");
    EXPECT_EQ(FitnessApps::familyForMember(4), std::nullopt);
    EXPECT_EQ(FitnessApps::familyForMember(-1), std::nullopt);
}

TEST_F(FitnessAppsTest, DisplayNameInEachEdition) {
    // The suffix counts in different letter cases, but only after a blank: "Rizare pro" keeps its
    // spelling in the pro edition and is cut to "Rizare" in the free one, while "Rizarepro" is a
    // plain name and becomes "Rizarepro PRO". An empty name still gets the suffix with its leading
    // blank.
    const struct {
        const char* name;
        const char* pro;
        const char* free;
    } cases[] = {
        {"Rizare", "Rizare PRO", "Rizare"},          {"Rizare PRO", "Rizare PRO", "Rizare"},
        {"Rizare pro", "Rizare pro", "Rizare"},      {"Rizare Pro", "Rizare Pro", "Rizare"},
        {"Rizarepro", "Rizarepro PRO", "Rizarepro"}, {"", " PRO", ""},
    };
    for (const auto& c : cases) {
        setDisplayName(c.name);
        EXPECT_EQ(FitnessApps::displayName(), c.name);
        EXPECT_EQ(FitnessApps::displayName(true), c.pro) << c.name;
        EXPECT_EQ(FitnessApps::displayName(false), c.free) << c.name;
    }
}

TEST_F(FitnessAppsTest, CampaignQueries) {
    // Without a campaign there is no query at all, not even a "?". Content alone does not start
    // one, so the result can be appended to a URL unconditionally.
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaign(std::nullopt), "");
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaignContent(std::nullopt, "settings"), "");
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaign("invite_friends"),
              "?utm_source=situps_pro&utm_medium=iphone&utm_campaign=invite_friends");
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaignContent("shop", "settings"),
              "?utm_source=situps_pro&utm_medium=iphone&utm_campaign=shop&utm_content=settings");
}

TEST_F(FitnessAppsTest, LinksOnTheConfiguredBases) {
    // The flag picks the last path part: true gives "pro", false gives "lite".
    EXPECT_EQ(FitnessApps::downloadUrlCampaign(true, std::nullopt), "http://portal.test/apps/situps/pro");
    EXPECT_EQ(FitnessApps::downloadUrlCampaign(false, "invite_friends"),
              "http://portal.test/apps/situps/"
              "lite?utm_source=situps_pro&utm_medium=iphone&utm_campaign=invite_friends");
    // The path names the target, member 3, while utm_source still names the app that shows the
    // link, member 2.
    EXPECT_EQ(FitnessApps::downloadUrlForMemberProCampaign(3, true, "cross_promo_screen"),
              "http://portal.test/apps/squats/"
              "pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=cross_promo_screen");
    EXPECT_EQ(FitnessApps::downloadUrlForZelvorCampaign(false, std::nullopt),
              "http://portal.test/apps/zelvor/lite");
    // The caller passes no campaign here: the link brings its own, "rate".
    EXPECT_EQ(FitnessApps::rateUrl(), "http://portal.test/apps/rate/iphone/situps/"
                                      "pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=rate");
    EXPECT_EQ(FitnessApps::shopUrlForCampaignContent("shop", "settings"),
              "http://shop.test/"
              "fitness?utm_source=situps_pro&utm_medium=iphone&utm_campaign=shop&utm_content=settings");
    EXPECT_EQ(FitnessApps::shopUrlForCampaign(std::nullopt), "http://shop.test/fitness");
}

TEST_F(FitnessAppsTest, WithoutConfiguredBasesThereAreNoLinks) {
    core::Config::shared().setValues({});
    // The capture has to exist before the calls below, or the message about the missing base would
    // not be in it.
    core::LogCapture log;
    EXPECT_EQ(FitnessApps::rateUrl(), "");
    EXPECT_EQ(FitnessApps::downloadUrlCampaign(true, "rate"), "");
    EXPECT_EQ(FitnessApps::shopUrlForCampaign("shop"), "");
    EXPECT_TRUE(log.contains("webPortalBaseUrl"));
}

TEST_F(FitnessAppsTest, RewardsOnlyWithAmericanEnglish) {
    // Letter case and the separator, "_" or "-", do not matter, but both parts must match: "en_GB"
    // has the wrong country and a bare "en" has none.
    const struct {
        const char* locale;
        bool offered;
    } cases[] = {{"en_US", true},  {"EN_us", true},  {"en-US", true},
                 {"en_GB", false}, {"de_DE", false}, {"en", false}};
    for (const auto& c : cases) {
        core::Locale::setCurrentIdentifier(std::string(c.locale));
        EXPECT_EQ(FitnessApps::isSessionMAvailable(), c.offered) << c.locale;
    }
}

} // namespace

namespace {

// "First name, initial and full stop": "Lukas M."
bool isPersonName(const std::string& name) {
    // For "Lukas M." the blank is at 5 and the size is 8, which is 5 + 3. The size is compared
    // before name[space + 1] is read, so that index is in range. The first blank decides: "Anna
    // Maria K." has its blank at 4 but 13 characters, not 7, and fails.
    const size_t space = name.find(' ');
    return space != std::string::npos && space > 0 && name.size() == space + 3 && name[space + 1] != ' ' &&
           name.back() == '.';
}

TEST_F(FitnessAppsTest, SampleLeaderboardsOfTwelveEntries) {
    core::Bundle::setMainBundlePath(""); // the application's own package: it names the entrants
    // Held by reference because the address is compared with that of a later call, which a copy
    // would not allow.
    const auto& repetitions = FitnessApps::repetitionLeaderboardDummySlots();
    const auto& records = FitnessApps::recordLeaderboardDummySlots();
    ASSERT_EQ(repetitions.size(), 12u);
    ASSERT_EQ(records.size(), 12u);
    // Both score lists fall from first to last, so the entry at index i has rank i + 1.
    const float repetitionScores[] = {36045, 34054, 30123, 28654, 25987, 22753,
                                      20456, 19897, 19012, 18998, 17856, 17652};
    const float recordScores[] = {456, 450, 439, 438, 430, 425, 420, 413, 410, 404, 400, 399};
    std::set<std::string> repetitionNames;
    int reused = 0;
    for (size_t i = 0; i < 12; ++i) {
        const int number = static_cast<int>(i) + 1;
        // The first element spells out std::pair so that the type of the list can be deduced; the
        // braces after it then convert to that type.
        for (const auto& [slot, score] :
             {std::pair{repetitions[i], repetitionScores[i]}, {records[i], recordScores[i]}}) {
            EXPECT_EQ(slot->rank(), number);
            EXPECT_EQ(slot->entryNumber(), number) << "rows show their entry number";
            EXPECT_EQ(slot->globalUserId(), static_cast<uint64_t>(number));
            EXPECT_FLOAT_EQ(slot->score(), score);
            EXPECT_FALSE(slot->isMe());
            // "First name, initial and full stop."
            EXPECT_TRUE(isPersonName(slot->name())) << slot->name();
        }
        // A set drops duplicates, so its final size of 12 shows that no repetition entrant appears
        // twice.
        repetitionNames.insert(repetitions[i]->name());
    }
    // A loop of its own, because the set must hold all twelve names before a record name can be
    // looked up in it.
    for (size_t i = 0; i < 12; ++i) {
        if (!repetitionNames.count(records[i]->name())) continue;
        ++reused;
        EXPECT_NE(records[i]->name(), repetitions[i]->name()) << "reused at another place";
    }
    EXPECT_EQ(repetitionNames.size(), 12u);
    EXPECT_EQ(reused, 7);
    EXPECT_EQ(repetitions[0]->name(), "Lukas M.");
    EXPECT_EQ(records[0]->name(), "Emma T.");
    // Made once and kept.
    EXPECT_EQ(&FitnessApps::repetitionLeaderboardDummySlots(), &repetitions);
    EXPECT_EQ(FitnessApps::repetitionLeaderboardDummySlots()[3], repetitions[3]);

    // The id needs more than 32 bits: cut to 32 it would be 2, so the last check notices a
    // narrowing on the way.
    auto slot = FitnessApps::leaderboardSlotWithNameRankScoreGlobalUserId("Ada L.", 3, 512, 0x100000002LL);
    EXPECT_EQ(slot->name(), "Ada L.");
    EXPECT_EQ(slot->rank(), 3);
    EXPECT_FLOAT_EQ(slot->score(), 512.0f);
    EXPECT_EQ(slot->globalUserId(), 0x100000002ULL);
}

} // namespace
