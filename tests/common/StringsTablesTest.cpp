// The application's strings tables: every key that code looks up is in the English table,
// every language has the same keys, and translated formats keep the English placeholders.
#include "common/BundleStrings.h"

#include "core/FileSystem.h"
#include "core/Format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// English is in the list too: compared with itself, it still has its texts checked for being
// empty.
const char* const kLanguages[] = {"en", "de", "es", "it", "fr"};
// The lookups whose first argument is a key.
const char* const kLookups[] = {"localizedStringWithKeyComment(", "localizedStringWithKeyCommentTable(",
                                "localizedFormatWithKeyComment("};

// Without the variable the result is empty, and the paths built from it begin at "/resources" and
// "/src".
std::string sourceDir() {
    const char* dir = std::getenv("RIZARE_SOURCE_DIR");
    return dir ? dir : "";
}

// A file that cannot be read or parsed is recorded as a failure, but the test goes on with
// whatever the parser returned. ASSERT macros are no choice here, as they need a function
// returning void.
BundleStrings::Table table(const std::string& language) {
    std::string path = sourceDir() + "/resources/strings/" + language + ".lproj/Localizable.strings";
    auto text = core::FileSystem::readFile(path);
    EXPECT_TRUE(text) << path;
    std::string error;
    auto parsed = BundleStrings::parse(text.value_or(""), &error);
    EXPECT_TRUE(error.empty()) << path << ": " << error;
    return parsed;
}

// Reads a C++ string literal (and literals that follow it, which the compiler joins) at `i`.
std::optional<std::string> literalAt(const std::string& code, size_t i) {
    // Stays nullopt until a literal has been read, which keeps "no literal here" apart from an
    // empty key.
    std::optional<std::string> out;
    while (true) {
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
            ++i;
        if (code.compare(i, 2, "u8") == 0) i += 2;
        // Anything but a quote ends the reading: the comma after a key, or the name of a variable.
        // In the second case nothing was read and the result is nullopt.
        if (i >= code.size() || code[i] != '"') return out;
        std::string text;
        for (++i; i < code.size() && code[i] != '"'; ++i) {
            // The backslash is taken together with the character after it, so an escaped quote
            // does not end the literal. \n and \t become control characters; otherwise the
            // character stands for itself.
            if (code[i] == '\\' && i + 1 < code.size()) {
                char e = code[++i];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                text += code[i];
            }
        }
        ++i;
        // Adjacent literals are joined with nothing between them: "Say " followed by "hi" gives
        // "Say hi".
        out = out.value_or("") + text;
    }
}

// Every literal key passed to a lookup in the code under src/.
std::map<std::string, std::string> keysUsedInCode() {
    std::map<std::string, std::string> keys; // key -> where
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir() + "/src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::string code = core::FileSystem::readFile(entry.path().string()).value_or("");
        // Each lookup text ends in its parenthesis, so the shorter name does not also match inside
        // the one ending in "Table(".
        for (const char* lookup : kLookups) {
            for (size_t at = code.find(lookup); at != std::string::npos; at = code.find(lookup, at + 1)) {
                // Declarations and calls with a variable are found as well, but no quote follows
                // their parenthesis, so they add no key. A key used in several places keeps the
                // first file found, since emplace does not replace.
                if (auto key = literalAt(code, at + std::string(lookup).size()))
                    keys.emplace(*key, entry.path().filename().string());
            }
        }
    }
    return keys;
}

TEST(StringsTables, EveryLanguageHasTheEnglishKeysAndKeepsTheirPlaceholders) {
    const auto english = table("en");
    // Without this floor, an empty English table would leave the loop over its keys with nothing
    // to compare.
    EXPECT_GT(english.size(), 100u);
    for (const char* language : kLanguages) {
        const auto translated = table(language);
        for (const auto& [key, text] : english) {
            auto it = translated.find(key);
            if (it == translated.end()) {
                ADD_FAILURE() << language << " lacks \"" << key << "\"";
                // The iterator points at no entry, so the checks below must not use it.
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << language << ": \"" << key << "\"";
            EXPECT_TRUE(core::placeholdersMatch(it->second, text))
                << language << ": \"" << it->second << "\" does not take the arguments of \"" << text << "\"";
            // Keys are format texts themselves, such as "Day %d", so the English text has to take
            // the same arguments as its key.
            EXPECT_TRUE(core::placeholdersMatch(text, key)) << "en: \"" << key << "\"";
        }
        // The other direction: the loop above finds missing keys, this one finds extra ones, and
        // together they make the key sets equal.
        for (const auto& [key, text] : translated)
            EXPECT_TRUE(english.count(key)) << language << " has \"" << key << "\", which English lacks";
    }
}

TEST(StringsTables, EveryKeyLookedUpInCodeIsInTheEnglishTable) {
    const auto english = table("en");
    // Only keys written as literals at the call are covered; a key that arrives in a variable is
    // not seen by the scan.
    const auto used = keysUsedInCode();
    for (const auto& [key, file] : used)
        EXPECT_TRUE(english.count(key))
            << file << " looks up \"" << key << "\", which resources/strings/en.lproj lacks";
}

TEST(StringsTables, TheScannerFindsLiteralKeys) {
    const std::string code = "a->localizedStringWithKeyComment(\"Day %d\", \"x\");\n"
                             "b.localizedFormatWithKeyComment(\n  \"Say \\\"hi\\\"\" \" twice\", \"\", 1);\n"
                             "c.localizedStringWithKeyComment(key, \"\");";
    EXPECT_EQ(literalAt(code, code.find('(') + 1), "Day %d");
    // Points just behind the parenthesis, at a line break, so the blanks before the literal have
    // to be skipped too.
    size_t second =
        code.find("localizedFormatWithKeyComment(") + std::string("localizedFormatWithKeyComment(").size();
    EXPECT_EQ(literalAt(code, second), "Say \"hi\" twice");
    // The last parenthesis belongs to the call with a variable, which has no literal key.
    EXPECT_EQ(literalAt(code, code.rfind('(') + 1), std::nullopt);
}

} // namespace
