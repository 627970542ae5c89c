// The README and the pages in docs/ as a reader follows them: every relative link names a file
// of the source tree (and a heading of it, where the link names one), and the README's tables
// name every option and variable that `rizare --help` prints, which ends by pointing to them.
#include "RizareProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

const fs::path kSourceDir = RIZARE_SOURCE_DIR;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text a reader sees as text: fenced code blocks are left out, and so are code spans (which
// may run over a line's end), whose brackets and parentheses are no links.
std::string prose(const std::string& text) {
    std::string kept;
    bool inFence = false;
    for (const std::string& line : linesOf(text)) {
        if (line.rfind("```", 0) == 0) {
            inFence = !inFence;
            continue;
        }
        if (!inFence) kept += line + "\n";
    }
    std::string shown;
    for (size_t i = 0; i < kept.size();) {
        if (kept[i] != '`') {
            shown += kept[i++];
            continue;
        }
        // A span opens with a run of backticks and closes with a run of the same length.
        const size_t after = kept.find_first_not_of('`', i);
        const size_t run = (after == std::string::npos ? kept.size() : after) - i;
        const std::string fence(run, '`');
        size_t close = kept.find(fence, i + run);
        // A longer run closes nothing.
        while (close != std::string::npos && close + run < kept.size() && kept[close + run] == '`')
            close = kept.find(fence, kept.find_first_not_of('`', close));
        if (close == std::string::npos) {
            shown += fence;
            i += run;
            continue;
        }
        i = close + run;
    }
    return shown;
}

// A heading's anchor as the repository's web pages make it: lower case, spaces as hyphens,
// punctuation left out; a second heading of the same text gets "-1".
std::set<std::string> anchorsOf(const fs::path& page) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    bool inFence = false;
    for (const std::string& line : linesOf(readFile(page))) {
        if (line.rfind("```", 0) == 0) inFence = !inFence;
        if (inFence || line.empty() || line[0] != '#') continue;
        std::string title = line.substr(line.find_first_not_of('#'));
        std::string anchor;
        for (char c : title) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
                anchor += static_cast<char>(std::tolower(u));
            else if (c == ' ')
                anchor += '-';
        }
        anchor.erase(0, anchor.find_first_not_of('-'));
        const int count = seen[anchor]++;
        anchors.insert(count == 0 ? anchor : anchor + "-" + std::to_string(count));
    }
    return anchors;
}

std::vector<fs::path> documentationPages() {
    std::vector<fs::path> pages{kSourceDir / "README.md"};
    for (const auto& entry : fs::directory_iterator(kSourceDir / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    return pages;
}

TEST(DocumentationProcess, EveryRelativeLinkNamesAFileAndHeadingThatExist) {
    const std::regex link(R"(\]\(([^)\s]+)[^)]*\))");
    const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    int links = 0;
    for (const fs::path& page : documentationPages()) {
        const std::string text = prose(readFile(page));
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            const std::string target = (*m)[1];
            if (std::regex_search(target, scheme)) continue;
            ++links;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path named = file.empty() ? page : (page.parent_path() / file).lexically_normal();
            const std::string where = page.filename().string() + ": " + target;
            if (!fs::exists(named)) {
                ADD_FAILURE() << where << " names no file";
                continue;
            }
            if (hash != std::string::npos && named.extension() == ".md") {
                EXPECT_EQ(anchorsOf(named).count(target.substr(hash + 1)), 1u)
                    << where << " names no heading of " << named.filename();
            }
        }
    }
    // The README links its reference pages and its pictures.
    EXPECT_GT(links, 10);
}

// What the README's tables name in their first column: "`--device phone\|tablet`" and the like.
std::string firstColumns(const std::string& readme) {
    std::string cells;
    for (const std::string& line : linesOf(readme))
        if (line.rfind("| `", 0) == 0) cells += line.substr(0, line.find(" |", 2)) + "\n";
    return cells;
}

TEST(DocumentationProcess, TheReadmeNamesWhatHelpPrintsAndHelpPointsToIt) {
    Scratch scratch;
    const Outcome help = run(scratch, "help", {"--help"});
    ASSERT_TRUE(help.exited && help.status == 0) << help.err;

    // "  -h,--help   Print...", "  --device phone|tablet", "  URL TEXT ...", "  RIZARE_AUDIO ...":
    // the first word of each entry of these sections.
    std::vector<std::string> names;
    std::string section;
    for (const std::string& line : linesOf(help.out)) {
        if (!line.empty() && line[0] != ' ') section = line;
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        if (section != "Options:" && section != "Positionals:" && section != "Environment:") continue;
        std::string word = line.substr(2, line.find(' ', 2) - 2);
        std::istringstream flags(word);
        for (std::string name; std::getline(flags, name, ',');)
            names.push_back(name);
    }
    for (const char* expected : {"--help", "--device", "--trace", "URL", "RIZARE_DATA_DIR"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
            << expected << " was not found in the help:\n"
            << help.out;

    const std::string cells = firstColumns(readFile(kSourceDir / "README.md"));
    for (const std::string& name : names)
        EXPECT_TRUE(std::regex_search(cells, std::regex("`" + name + "[` ]")))
            << name << " is in the help but in no table of the README";

    std::vector<std::string> lines = linesOf(help.out);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("README.md"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("docs/"), std::string::npos) << lines.back();
}

} // namespace
