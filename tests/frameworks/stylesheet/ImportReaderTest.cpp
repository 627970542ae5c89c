/*
 * Covers how a style sheet's import lines are turned into an ordered list of files. A file's
 * imports come before the file itself, so the top sheet stands last, and each file is listed once.
 * An import that can't be found is skipped, whereas a top sheet that can't be found gives no list.
 */
#include "StyleSheetTestSupport.h"
#include "frameworks/stylesheet/ZVStyleSheetImportReader.h"

namespace {

using style_test::StyleFilesTest;
using Names = std::vector<std::string>;

class ImportReaderTest : public StyleFilesTest {
protected:
    std::optional<Names> imports(const std::string& top) {
        return ZVStyleSheetImportReader().parseImports(top);
    }
};

TEST_F(ImportReaderTest, ImportLineNames) {
    struct Case {
        std::string line;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"#import colors", "colors"},
        {"#import colors # shared palette", "colors"},
        {"#import \tcolors\t#", "colors"},
        // Without a comment the rest stands as written, blanks included.
        {"#import  colors", " colors"},
        {"#importcolors", std::nullopt},
        {"#include colors", std::nullopt},
        {"# import colors", std::nullopt},
        {"key: value", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVStyleSheetImportReader::importNameOfLine(c.line), c.name) << c.line;
}

TEST_F(ImportReaderTest, DepthFirstWithFirstPlaceKeptAndTopLast) {
    write("base.yaml", "$a: 1\n");
    write("colors.yaml", "#import base\n");
    write("buttons.yaml", "#import base   # again: keeps its first place\n#import colors\n");
    write("top.yaml", "\t #import colors\nStyle: {}\n# a comment line\n#import buttons\n#import missing\n");
    // colors brings in base first, then itself; buttons finds both already listed and adds only
    // its own name.
    EXPECT_EQ(imports("top"), (Names{"base", "colors", "buttons", "top"}));
    // The top file by its path is named as given.
    EXPECT_EQ(imports(dir + "/top.yaml"), (Names{"base", "colors", "buttons", dir + "/top.yaml"}));
}

TEST_F(ImportReaderTest, CrLfFilesImportLikeLfFiles) {
    write("a.yaml", "");
    write("b.yaml", "");
    write("lf.yaml", "#import a\n#import b\n");
    write("crlf.yaml", "#import a\r\n#import b\r\n");
    // A CR left on the name would make the lookup of "a" miss, so the list would lose its imports.
    EXPECT_EQ(imports("crlf"), (Names{"a", "b", "crlf"}));
    EXPECT_EQ(imports("lf"), (Names{"a", "b", "lf"}));
}

TEST_F(ImportReaderTest, CyclesEndWithEveryFileOnce) {
    write("self.yaml", "#import self\n");
    EXPECT_EQ(imports("self"), (Names{"self"}));
    write("a.yaml", "#import b\n");
    write("b.yaml", "#import a\n");
    // a is already being read when b imports it, so it isn't entered again, and b finishes first.
    EXPECT_EQ(imports("a"), (Names{"b", "a"}));
    // The same file under two names is still read once.
    write("c.yaml", "#import " + dir + "/c.yaml\n");
    // Files are told apart by what they resolve to, not by the text of the import.
    EXPECT_EQ(imports("c"), (Names{"c"}));
}

TEST_F(ImportReaderTest, UnresolvedTopGivesNone) {
    EXPECT_EQ(imports("nowhere"), std::nullopt);
}

} // namespace
