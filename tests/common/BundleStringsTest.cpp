/*
 * Checks the parser of strings tables on text held in memory, then the choice of a language folder
 * and single lookups in a package written to disk. The package tests write one table per language
 * first, because folder choice and lookups both depend on which folders exist. A lookup that finds
 * no key, table or folder here still returns text: the given value, or else the key.
 */
#include "common/BundleStrings.h"

#include "PackageFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(BundleStringsFormat, EntriesEscapesAndComments) {
    std::string error;
    // The byte order mark in front must not end up in the first key. \U takes four hex digits in
    // either case: 00e9 becomes the UTF-8 bytes C3 A9 and 20AC becomes E2 82 AC, while quotes
    // already in UTF-8 pass through unchanged.
    auto table = BundleStrings::parse("\xEF\xBB\xBF/* translators: greeting */\n"
                                      "\"Hello\" = \"Hallo\";\n"
                                      "// a line comment\n"
                                      "\"Say \\\"hi\\\"\"=\"Sag \\\"hallo\\\"\\n\\tnow\\\\\" ;\n"
                                      "  \"Caf\\U00e9\" = \"\xE2\x80\x98quoted\xE2\x80\x99 \\U20AC\";",
                                      &error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table["Hello"], "Hallo");
    EXPECT_EQ(table["Say \"hi\""], "Sag \"hallo\"\n\tnow\\");
    EXPECT_EQ(table["Caf\xC3\xA9"], "\xE2\x80\x98quoted\xE2\x80\x99 \xE2\x82\xAC");
}

TEST(BundleStringsFormat, ASyntaxErrorKeepsTheEntriesBeforeIt) {
    const struct {
        const char* text;
        size_t kept;
        const char* error;
    } cases[] = {
        {"\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", 1, "line 3: expected \";\""},
        {"\"a\" = \"1\";\n\"b\" \"2\";", 1, "line 2: expected \"=\""},
        {"\"a\" = \"1\";\nb = \"2\";", 1, "line 2: expected a quoted key"},
        {"\"a\" = \"1\";\n\"b\" = \"2", 1, "unterminated text"},
        {"\"a\" = \"1\"; /* open", 1, "unterminated comment"},
        {"\"a\" = \"\\q\";", 0, "unknown escape \\q"},
        {"\"a\" = \"\\U12\";", 0, "bad \\U escape"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto table = BundleStrings::parse(c.text, &error);
        EXPECT_EQ(table.size(), c.kept) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

class BundleStringsTest : public PackageTest {};

TEST_F(BundleStringsTest, TheLanguageFolderFollowsThePreferredLanguagesWithEnglishLast) {
    writeStrings(package, "en", "\"Day\" = \"Day\"; \"Night\" = \"Night\";");
    writeStrings(package, "de", "\"Day\" = \"Tag\";");
    writeStrings(package, "pt-BR", "\"Day\" = \"Dia\";");
    EXPECT_EQ(BundleStrings::localizations(package), (std::vector<std::string>{"de", "en", "pt-BR"}));

    // de-AT has no folder and falls back to de, ja has none so the next language is tried, and the
    // underscore in pt_BR matches a hyphen. A language that reads as a path selects no folder and
    // ends at English.
    const struct {
        std::vector<std::string> languages;
        const char* folder;
    } cases[] = {
        {{"de"}, "de"},       {{"de-AT"}, "de"}, {{"ja", "de"}, "de"}, {{"pt-BR"}, "pt-BR"},
        {{"pt_BR"}, "pt-BR"}, {{"fr"}, "en"},    {{"../de"}, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleStrings::preferredLocalization(package, c.languages), c.folder)
            << c.languages.front();

    setLanguages({"de-AT"});
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(package, "Day", "", ""), "Tag");
    // The chosen table lacks the key: the value, or the key itself for an empty value.
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(package, "Night", "", ""), "Night");
    // The English table does hold Night, so getting MISSING shows that a key absent from the
    // chosen table is not looked up in English.
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(package, "Night", "MISSING", ""), "MISSING");
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(package, "Day", "", "Other"), "Day");
    // A table name holding a path is not followed to the German table, which would have given Tag.
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(package, "Day", "", "../de.lproj/Localizable"),
              "Day");
}

TEST_F(BundleStringsTest, NoFolderForTheLanguagesAndNoEnglish) {
    writeStrings(package, "de", "\"Day\" = \"Tag\";");
    EXPECT_EQ(BundleStrings::preferredLocalization(package, {"fr"}), std::nullopt);
    // No languages are set in this test, so the key comes back only while those left by the
    // fixture do not lead to de.
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(package, "Day", "", ""), "Day");
    EXPECT_EQ(BundleStrings::localizedStringForKeyValueTable(root.file("nowhere"), "Day", "", ""), "Day");
}

} // namespace
