/*
 * Checks how a text is looked up: first in a downloaded bundle, then in the package, and at last
 * the key itself is the answer. The fixture writes the package's English and German tables and
 * leaves the download path empty, so each test writes the download it needs. Whether a download
 * counts is settled when the service is created, so the order of writing and create() matters. The
 * language, in contrast, may change between two lookups of the same service.
 */
#include "common/ZVLocalization.h"

#include "PackageFixture.h"

#include "core/Folders.h"
#include "core/Log.h"

#include <gtest/gtest.h>

namespace {

class ZVLocalizationTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        // The English texts equal their keys, so an English answer from the package looks the same
        // as a missing key; the German table tells the two apart.
        writeStrings(package, "en",
                     "\"Cancel\" = \"Cancel\"; \"Day %d\" = \"Day %d\"; \"Only here\" = \"Only here\";");
        writeStrings(package, "de",
                     "\"Cancel\" = \"Abbrechen\"; \"Day %d\" = \"Tag %d\"; \"Only here\" = \"Nur hier\";");
        downloaded = core::FileSystem::join(core::Folders::documentsDirectory(), "Localization.bundle");
    }

    // The path where a new service looks for a download by default. SetUp() only works out the
    // name and creates nothing there.
    std::string downloaded;
};

TEST_F(ZVLocalizationTest, WithoutADownloadedBundleThePackageAnswersAndAMissingKeyIsItself) {
    auto strings = ZVLocalization::create();
    EXPECT_FALSE(strings->bundleExists());
    EXPECT_EQ(strings->localizationBundle(), nullptr);
    EXPECT_EQ(strings->localizationBundlePath(), downloaded);
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", "Cancel"), "Cancel");
    EXPECT_EQ(strings->localizedStringWithKeyComment("Not translated", "x"), "Not translated");
    // There is no "de-AT" table, so the region is dropped and "de" is used before the next
    // language, "en". The service created earlier follows the change.
    setLanguages({"de-AT", "en"});
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", "Cancel"), "Abbrechen");
    EXPECT_EQ(strings->localizedStringWithKeyCommentTable("Cancel", "Cancel", std::nullopt), "Abbrechen");
    // No table stands for the default one, as the line above shows. A table that does not exist
    // yields the key, not the German text of the default table.
    EXPECT_EQ(strings->localizedStringWithKeyCommentTable("Cancel", "Cancel", "Other"), "Cancel");
}

TEST_F(ZVLocalizationTest, TheDownloadedBundleWinsAndFallsBackToThePackagePerKey) {
    writeStrings(downloaded, "en", "\"Cancel\" = \"Stop\"; \"Day %d\" = \"STR-NOT-FOUND\";");
    auto strings = ZVLocalization::create();
    EXPECT_TRUE(strings->bundleExists());
    ASSERT_NE(strings->localizationBundle(), nullptr);
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", ""), "Stop");
    EXPECT_EQ(strings->localizedStringWithKeyComment("Only here", ""), "Only here");
    // A text that reads like the marker counts as missing.
    EXPECT_EQ(strings->localizedStringWithKeyComment("Day %d", ""), "Day %d");
    // The download is asked first even when it lacks the language, so its English "Stop" beats the
    // package's "Abbrechen". "Only here" is missing from the download and therefore comes from the
    // package, in German.
    setLanguages({"de"});
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", ""), "Stop")
        << "the download has English only";
    EXPECT_EQ(strings->localizedStringWithKeyComment("Only here", ""), "Nur hier");
}

TEST_F(ZVLocalizationTest, ABundleAddedWhileRunningCountsFromTheNextStart) {
    auto running = ZVLocalization::create();
    writeStrings(downloaded, "en", "\"Cancel\" = \"Stop\";");
    // The path check looks at the disk now, while bundleExists() keeps the answer from creation,
    // when nothing was there.
    EXPECT_TRUE(running->localizationBundlePathExists());
    EXPECT_FALSE(running->bundleExists());
    EXPECT_EQ(running->localizedStringWithKeyComment("Cancel", ""), "Cancel");
    EXPECT_EQ(ZVLocalization::create()->localizedStringWithKeyComment("Cancel", ""), "Stop");
}

TEST_F(ZVLocalizationTest, AFileInPlaceOfTheBundleIsNoBundle) {
    writeFile(downloaded, "not a folder");
    auto strings = ZVLocalization::create();
    // Existence means only that something stands at the path. Opening it as a bundle fails, and
    // lookups go on with the package.
    EXPECT_TRUE(strings->bundleExists());
    EXPECT_EQ(strings->localizationBundle(), nullptr);
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", ""), "Cancel");
}

TEST_F(ZVLocalizationTest, ANewBundlePathIsOpenedAtTheNextLookup) {
    writeStrings(downloaded, "en", "\"Cancel\" = \"Stop\";");
    std::string other = root.file("Other.bundle");
    writeStrings(other, "en", "\"Cancel\" = \"Halt\";");
    auto strings = ZVLocalization::create();
    // This lookup makes the service open the first bundle, so the next one proves that setting a
    // new path replaces a bundle already in use.
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", ""), "Stop");
    strings->setLocalizationBundlePath(other);
    EXPECT_EQ(strings->localizedStringWithKeyComment("Cancel", ""), "Halt");
}

TEST_F(ZVLocalizationTest, SubBundlesInTheDownloadAndInThePackage) {
    // The same order holds inside a sub-bundle, which is named without its ".bundle" ending:
    // "Post" is in both and the download wins, "Share" is only in the package, and "Other" is in
    // neither table and comes back as the key.
    writeStrings(package + "/socialResources.bundle", "en",
                 "\"Post\" = \"Post it\"; \"Share\" = \"Share it\";", "social");
    writeStrings(downloaded + "/socialResources.bundle", "en", "\"Post\" = \"Publish\";", "social");
    auto strings = ZVLocalization::create();
    EXPECT_EQ(strings->localizedStringWithKeyCommentTableBundle("Post", "", "social", "socialResources"),
              "Publish");
    EXPECT_EQ(strings->localizedStringWithKeyCommentTableBundle("Share", "", "social", "socialResources"),
              "Share it");
    EXPECT_EQ(strings->localizedStringWithKeyCommentTableBundle("Other", "", "social", "socialResources"),
              "Other");
    // A sub-bundle that neither has: no text at all.
    EXPECT_EQ(strings->localizedStringWithKeyCommentTableBundle("Post", "", "social", "missingResources"),
              std::nullopt);
    // Names from outside never leave their folder.
    EXPECT_EQ(
        strings->localizedStringWithKeyCommentTableBundle("Post", "", "social", "../package/socialResources"),
        std::nullopt);
}

TEST_F(ZVLocalizationTest, TranslatedFormatsAreUsedOnlyWithTheKeysPlaceholders) {
    // Only the first two entries are usable. The second swaps its arguments by position: with 4
    // and "5.3.", %2$@ takes the text and %1$d the number. The others ask for a number where the
    // key has an object, add %n, which in printf writes through a pointer, or leave out one of two
    // numbers.
    writeStrings(package, "fr",
                 "\"Day %d\" = \"Jour %d\";"
                 "\"Day %d (%@)\" = \"%2$@ : jour %1$d\";"
                 "\"Rate %@\" = \"Noter %d\";"
                 "\"%d Voices\" = \"%n%d voix\";"
                 "\"Level %d of %d\" = \"Niveau %d\";");
    setLanguages({"fr"});
    auto strings = ZVLocalization::create();
    EXPECT_EQ(strings->localizedFormatWithKeyComment("Day %d", "", 3), "Jour 3");
    EXPECT_EQ(strings->localizedFormatWithKeyComment("Day %d (%@)", "", 4, "5.3."), "5.3. : jour 4");
    // Wrong kind, a forbidden conversion, a missing argument: the English key is the format.
    EXPECT_EQ(strings->localizedFormatWithKeyComment("Rate %@", "", "Rizare"), "Rate Rizare");
    EXPECT_EQ(strings->localizedFormatWithKeyComment("%d Voices", "", 2), "2 Voices");
    EXPECT_EQ(strings->localizedFormatWithKeyComment("Level %d of %d", "", 2, 10), "Level 2 of 10");
    // Without a translation the key is still formatted, not returned with its placeholder.
    EXPECT_EQ(strings->localizedFormatWithKeyComment("Not in any table %d", "", 1), "Not in any table 1");
}

TEST(ZVLocalizationShared, OneServiceForEveryCaller) {
    EXPECT_EQ(ZVLocalization::sharedLocalization(), ZVLocalization::sharedLocalization());
    // Rules out that the two calls above are equal just because both return null.
    EXPECT_NE(ZVLocalization::sharedLocalization(), nullptr);
}

} // namespace
