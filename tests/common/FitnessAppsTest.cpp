#include "common/FitnessApps.h"

#include "PackageFixture.h"

#include "core/Config.h"
#include "core/Locale.h"
#include "core/Log.h"

#include <gtest/gtest.h>

namespace {

class FitnessAppsTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        core::Config::shared().setValues(core::Dictionary{{"webPortalBaseUrl", "http://portal.test"},
                                                          {"webShopBaseUrl", "http://shop.test/fitness"}});
    }
    void TearDown() override {
        core::Config::shared().setValues({});
        PackageTest::TearDown();
    }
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
    EXPECT_EQ(FitnessApps::familyForMember(0), "pullups");
    EXPECT_EQ(FitnessApps::familyForMember(1), "rizares");
    EXPECT_EQ(FitnessApps::familyForMember(3), "squats");
    EXPECT_EQ(FitnessApps::familyForMember(4), std::nullopt);
    EXPECT_EQ(FitnessApps::familyForMember(-1), std::nullopt);
}

TEST_F(FitnessAppsTest, DisplayNameInEachEdition) {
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
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaign(std::nullopt), "");
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaignContent(std::nullopt, "settings"), "");
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaign("invite_friends"),
              "?utm_source=situps_pro&utm_medium=iphone&utm_campaign=invite_friends");
    EXPECT_EQ(FitnessApps::utmQueryStringForCampaignContent("shop", "settings"),
              "?utm_source=situps_pro&utm_medium=iphone&utm_campaign=shop&utm_content=settings");
}

TEST_F(FitnessAppsTest, LinksOnTheConfiguredBases) {
    EXPECT_EQ(FitnessApps::downloadUrlCampaign(true, std::nullopt), "http://portal.test/apps/situps/pro");
    EXPECT_EQ(FitnessApps::downloadUrlCampaign(false, "invite_friends"),
              "http://portal.test/apps/situps/"
              "lite?utm_source=situps_pro&utm_medium=iphone&utm_campaign=invite_friends");
    EXPECT_EQ(FitnessApps::downloadUrlForMemberProCampaign(3, true, "cross_promo_screen"),
              "http://portal.test/apps/squats/"
              "pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=cross_promo_screen");
    EXPECT_EQ(FitnessApps::downloadUrlForZelvorCampaign(false, std::nullopt),
              "http://portal.test/apps/zelvor/lite");
    EXPECT_EQ(FitnessApps::rateUrl(), "http://portal.test/apps/rate/iphone/situps/"
                                      "pro?utm_source=situps_pro&utm_medium=iphone&utm_campaign=rate");
    EXPECT_EQ(FitnessApps::shopUrlForCampaignContent("shop", "settings"),
              "http://shop.test/"
              "fitness?utm_source=situps_pro&utm_medium=iphone&utm_campaign=shop&utm_content=settings");
    EXPECT_EQ(FitnessApps::shopUrlForCampaign(std::nullopt), "http://shop.test/fitness");
}

TEST_F(FitnessAppsTest, WithoutConfiguredBasesThereAreNoLinks) {
    core::Config::shared().setValues({});
    core::LogCapture log;
    EXPECT_EQ(FitnessApps::rateUrl(), "");
    EXPECT_EQ(FitnessApps::downloadUrlCampaign(true, "rate"), "");
    EXPECT_EQ(FitnessApps::shopUrlForCampaign("shop"), "");
    EXPECT_TRUE(log.contains("webPortalBaseUrl"));
}

TEST_F(FitnessAppsTest, RewardsOnlyWithAmericanEnglish) {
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
