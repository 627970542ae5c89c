/*
 * Style files are written into the fixture's temporary folder, loaded, and the resulting
 * variables, styles and merged style objects compared with the expected text. Two tests also parse
 * YAML strings directly through the loader, and one calls the logger by itself. The order of calls
 * matters in places: a lookup with getStyleObject can change what stylesDict holds, and a log
 * capture has to exist before the load whose line it should see.
 */
#include "StyleSheetTestSupport.h"
#include "core/Log.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetLoader.h"
#include "frameworks/stylesheet/ZVStyleSheetLogger.h"

namespace {

using style_test::StyleFilesTest;

class StyleSheetLoadTest : public StyleFilesTest {
protected:
    // Returns a marker for a value that holds no string, so a null or a container can't pass for
    // the genuine empty string that a key such as "d:" produces.
    static std::string text(const core::Value& v) { return v.asString() ? *v.asString() : "<not a text>"; }
};

TEST_F(StyleSheetLoadTest, EveryScalarIsTextAndOnlyTheFirstDocumentCounts) {
    // Scalars keep their spelling: "yes" does not become a boolean, "~" stays a tilde instead of
    // null, and "0x10" is not turned into 16.
    auto docs = ZVStyleSheetLoader::loadYamlString("a: 12\nb: yes\nc: ~\nd:\ne: [1, 0x10]\n---\nsecond: 1\n");
    ASSERT_TRUE(docs);
    ASSERT_EQ(docs->size(), 2u);
    const core::Value& first = (*docs)[0];
    EXPECT_EQ(text(first["a"]), "12");
    EXPECT_EQ(text(first["b"]), "yes");
    EXPECT_EQ(text(first["c"]), "~");
    EXPECT_EQ(text(first["d"]), "");
    EXPECT_EQ(text(first["e"][1]), "0x10");

    // The string loader returns both documents, while the style sheet takes styles from the first
    // alone, so "Two" never appears.
    write("two.yaml", "One: {alpha: 1}\n---\nTwo: {alpha: 1}\n");
    ZVStyleSheet sheet(dir + "/two.yaml");
    EXPECT_TRUE(sheet.stylesDict().count("One"));
    EXPECT_FALSE(sheet.stylesDict().count("Two"));
}

TEST_F(StyleSheetLoadTest, AnchorsAndAliasesShareValues) {
    auto docs = ZVStyleSheetLoader::loadYamlString("base: &b {alpha: 0.5}\ncopy: *b\n");
    ASSERT_TRUE(docs);
    EXPECT_EQ(text((*docs)[0]["copy"]["alpha"]), "0.5");
}

TEST_F(StyleSheetLoadTest, ASyntaxErrorAnywhereVoidsTheFile) {
    EXPECT_FALSE(ZVStyleSheetLoader::loadYamlString("a: [1, 2\n"));
    EXPECT_FALSE(ZVStyleSheetLoader::loadYamlString("a: 1\n---\nb: [unclosed\n"));
    EXPECT_FALSE(ZVStyleSheetLoader::loadYamlString("a: *nowhere\n"));
    // The first document here is valid, yet the error after the separator drops "$lost" and "Lost"
    // as well. The importing file still counts, which leaves one variable and one style.
    write("broken.yaml", "$lost: 1\nLost: {alpha: 1}\n---\n: : [\n");
    write("top.yaml", "#import broken\n$kept: 2\nKept: {alpha: 1}\n");
    ZVStyleSheet sheet(dir + "/top.yaml");
    EXPECT_EQ(sheet.variablesDict().size(), 1u);
    EXPECT_EQ(sheet.stylesDict().size(), 1u);
    EXPECT_TRUE(sheet.stylesDict().count("Kept"));
}

TEST_F(StyleSheetLoadTest, LaterFilesWinPerVariableAndPerProperty) {
    write("base.yaml", "$color: 0x000000\n$only: base\n"
                       "Button: {alpha: 0.5, hidden: no, layer.cornerRadius: 2}\n"
                       "Listed: [{alpha: 0.1}, {hidden: yes}]\n");
    // Merging works per property: alpha goes from 0.5 to 1, hidden and layer.cornerRadius survive
    // from the base, and tag is added. "Listed" shows the same for styles given as lists, where
    // 0.9 replaces 0.1 and hidden remains.
    write("top.yaml", "#import base\n$color: 0xffffff\n"
                      "Button: {alpha: 1, tag: 7}\n"
                      "Listed: [{alpha: 0.9}]\n");
    ZVStyleSheet sheet(dir + "/top.yaml");
    EXPECT_EQ(text(sheet.variablesDict().at("$color")), "0xffffff");
    EXPECT_EQ(text(sheet.variablesDict().at("$only")), "base");
    core::Value button = sheet.getStyleObject("Button");
    EXPECT_EQ(text(button["alpha"]), "1");
    EXPECT_EQ(text(button["hidden"]), "no");
    EXPECT_EQ(text(button["layer.cornerRadius"]), "2");
    EXPECT_EQ(text(button["tag"]), "7");
    core::Value listed = sheet.getStyleObject("Listed");
    EXPECT_EQ(text(listed["alpha"]), "0.9");
    EXPECT_EQ(text(listed["hidden"]), "yes");
}

TEST_F(StyleSheetLoadTest, SequenceFormsAreConvertedAfterAllFiles) {
    write("seq.yaml", "- $gap: 4\n"
                      "- Twice: [{alpha: 0.2}, 7, {}, {alpha: 0.8}, {hidden: yes}]\n"
                      "- not a mapping\n");
    ZVStyleSheet sheet(dir + "/seq.yaml");
    EXPECT_EQ(text(sheet.variablesDict().at("$gap")), "4");
    // Checked before getStyleObject is called, so the conversion from list to dictionary is shown
    // to come from the load and not from the lookup. The 7 and the empty mapping add nothing, and
    // the later alpha wins, leaving alpha 0.8 and hidden.
    ASSERT_TRUE(sheet.stylesDict().at("Twice").asDictionary());
    core::Value twice = sheet.getStyleObject("Twice");
    EXPECT_EQ(twice.size(), 2u);
    EXPECT_EQ(text(twice["alpha"]), "0.8");
}

TEST_F(StyleSheetLoadTest, EmptyAndTextStyles) {
    write("s.yaml", "Empty:\nWords: some text\n");
    ZVStyleSheet sheet(dir + "/s.yaml");
    core::Value empty = sheet.getStyleObject("Empty");
    ASSERT_TRUE(empty.asDictionary());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(sheet.getStyleObject("Empty").asDictionary());
    // The order is the point here: the text entry is present after loading, the lookup answers
    // null, and that lookup also removes the entry. An empty style instead becomes an empty
    // dictionary and stays one on a second lookup.
    EXPECT_TRUE(sheet.stylesDict().count("Words"));
    EXPECT_TRUE(sheet.getStyleObject("Words").isNull());
    EXPECT_FALSE(sheet.stylesDict().count("Words"));
    EXPECT_TRUE(sheet.getStyleObject("Missing").isNull());
}

TEST_F(StyleSheetLoadTest, LoadLogsItsCountsAndReplacesEverything) {
    write("a.yaml", "$one: 1\n$two: 2\n$three: 3\nA: {}\nB: {}\n");
    write("b.yaml", "Solo: {}\n");
    // Must be created before the sheet, because the constructor already loads the file and logs.
    core::LogCapture log;
    ZVDefaultStyleSheet sheet(dir + "/a.yaml");
    // The text compared stops at the bracket, since the elapsed time differs between runs.
    EXPECT_TRUE(log.contains("Style > parsed 3 variables and 2 styles ("));
    EXPECT_EQ(sheet.configurationFilename(), dir + "/a.yaml");
    // A bare name finds b.yaml in the package folder, and configurationFilename keeps the name as
    // given, without folder or extension.
    sheet.loadContentsOfFile("b");
    EXPECT_EQ(sheet.configurationFilename(), "b");
    EXPECT_EQ(sheet.variablesDict().size(), 0u);
    EXPECT_EQ(sheet.stylesDict().size(), 1u);
    // A missing file still counts as a load: it is logged with zero counts and empties the
    // variables and styles, while the enum table keeps its entries.
    sheet.loadContentsOfFile(dir + "/missing.yaml");
    EXPECT_TRUE(log.contains("Style > parsed 0 variables and 0 styles ("));
    ASSERT_TRUE(sheet.enumsDict());
    EXPECT_EQ(sheet.enumsDict()->size(), 24u);
}

TEST_F(StyleSheetLoadTest, LoadLineFormat) {
    core::LogCapture log;
    ZVStyleSheetLogger::defaultLogger().logLoad(3, 10, 2.5);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Style > parsed 3 variables and 10 styles (2.5 ms)"}));
}

// A plain text root and an empty file are both harmless to the importing file, whose own style is
// the single one counted.
TEST_F(StyleSheetLoadTest, FilesWithoutAMappingOrSequenceRootContributeNothing) {
    write("text.yaml", "just words\n");
    write("empty.yaml", "");
    write("top.yaml", "#import text\n#import empty\nTop: {}\n");
    ZVStyleSheet sheet(dir + "/top.yaml");
    EXPECT_EQ(sheet.stylesDict().size(), 1u);
}

} // namespace
