// The README and the pages in docs/ as a reader follows them: every relative link names a file
// of the source tree (and a heading of it, where the link names one), the README's tables name
// every option and variable that `rizare --help` prints, which ends by pointing to them, and
// the two say the same values for each option, whose help keeps to the width of the help's
// paragraphs; the pages' tables name every environment variable and configuration key that the
// program's sources read, themselves or through a library call that reads it for them.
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
#include <utility>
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

// The options of the README's table and of the help, each with the values it takes as written
// after its name ("phone|tall-phone|tablet", "DIR"; none for a flag).
using OptionValues = std::map<std::string, std::string>;

// "| `--device phone\|tablet` | ...", "| `-h`, `--help` | ...", "| `URL` (or `-- URL`) | ...".
OptionValues readmeOptions(const std::string& readme) {
    OptionValues options;
    const std::regex span("`([^`]+)`");
    for (const std::string& line : linesOf(readme)) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::string cell = line.substr(0, line.find(" |", 2));
        for (std::sregex_iterator m(cell.begin(), cell.end(), span), end; m != end; ++m) {
            std::string text = std::regex_replace((*m)[1].str(), std::regex(R"(\\\|)"), "|");
            const size_t blank = text.find(' ');
            const std::string name = text.substr(0, blank);
            // The end of the options ("-- URL") is no option of its own.
            if (name == "--" || (name[0] != '-' && name != "URL")) continue;
            options[name] = blank == std::string::npos ? "" : text.substr(blank + 1);
        }
    }
    return options;
}

// "  --scale 1|2               pixels per point...", "  -h,--help   Print...", an entry too long
// for its column on a line of its own: the entry's first part, up to two blanks.
OptionValues helpOptions(const std::string& help) {
    OptionValues options;
    std::string section;
    for (const std::string& line : linesOf(help)) {
        if (!line.empty() && line[0] != ' ') section = line;
        if (section != "Options:" && section != "Positionals:") continue;
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        std::string entry = line.substr(2, line.find("  ", 2) == std::string::npos ? std::string::npos
                                                                                   : line.find("  ", 2) - 2);
        const size_t blank = entry.find(' ');
        const std::string value = blank == std::string::npos ? "" : entry.substr(blank + 1);
        std::istringstream names(entry.substr(0, blank));
        for (std::string name; std::getline(names, name, ',');)
            options[name] = value;
    }
    return options;
}

TEST(DocumentationProcess, TheReadmesOptionsAreTheHelpsWithTheSameValues) {
    Scratch scratch;
    const Outcome help = run(scratch, "help", {"--help"});
    ASSERT_TRUE(help.exited && help.status == 0) << help.err;
    const OptionValues fromHelp = helpOptions(help.out);
    const OptionValues fromReadme = readmeOptions(readFile(kSourceDir / "README.md"));
    for (const char* expected : {"--help", "-h", "--scale", "--headless", "URL"}) {
        EXPECT_EQ(fromHelp.count(expected), 1u) << expected << " was not read from the help:\n" << help.out;
        EXPECT_EQ(fromReadme.count(expected), 1u) << expected << " was not read from the README";
    }
    for (const auto& [name, value] : fromHelp) {
        const auto found = fromReadme.find(name);
        if (found == fromReadme.end())
            ADD_FAILURE() << name << " is in the help but not in the README's table of options";
        else
            EXPECT_EQ(found->second, value) << "the values of " << name << ": the README's, then the help's";
    }
    for (const auto& [name, value] : fromReadme)
        EXPECT_EQ(fromHelp.count(name), 1u)
            << name << " is in the README's table of options but not in the help";
}

// A terminal as wide as the help's own paragraphs shows its entries without breaking their words:
// no line of an option, variable or status (one that starts with blanks) is wider than the widest
// line of those paragraphs (the description, the data folder, the statuses).
TEST(DocumentationProcess, TheHelpsEntriesKeepToTheWidthOfItsParagraphs) {
    Scratch scratch;
    const Outcome help = run(scratch, "help", {"--help"});
    ASSERT_TRUE(help.exited && help.status == 0) << help.err;
    const std::vector<std::string> lines = linesOf(help.out);
    size_t width = 0;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] != ' ') width = std::max(width, line.size());
    ASSERT_GT(width, 60u) << help.out;
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), width) << "wider than the help's paragraphs (" << width << " columns):\n"
                                      << line;
}

// ---- what the sources read ------------------------------------------------------------------

struct Source {
    std::string path; // below src/
    std::string text; // comments blanked out, positions kept
};

// The text with its comments replaced by blanks (line ends kept), string and character
// literals left as they are.
std::string withoutComments(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    const auto blank = [&out](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < text.size()) {
        if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            blank(i, end);
            i = end == std::string::npos ? text.size() : end;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (text.compare(i, 2, "R\"") == 0 &&
                   (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            const size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            i = end == std::string::npos ? text.size() : end + close.size();
        } else if (text[i] == '"' ||
                   (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            const char quote = text[i++];
            while (i < text.size() && text[i] != quote && text[i] != '\n')
                i += text[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

const std::vector<Source>& sources() {
    static const std::vector<Source> all = [] {
        std::vector<Source> found;
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "src")) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            found.push_back({entry.path().lexically_relative(kSourceDir / "src").string(),
                             withoutComments(readFile(entry.path()))});
        }
        return found;
    }();
    return all;
}

bool isIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The arguments of the call whose "(" is at `open`, each as written.
std::vector<std::string> argumentsAt(const std::string& text, size_t open) {
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t start = i++;
            while (i < text.size() && text[i] != c)
                i += text[i] == '\\' ? 2 : 1;
            current += text.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') {
            if (depth-- == 0) break;
        }
        if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    arguments.push_back(current);
    for (std::string& argument : arguments) {
        argument.erase(0, argument.find_first_not_of(" \t\n"));
        argument.erase(argument.find_last_not_of(" \t\n") + 1);
    }
    return arguments;
}

// Where `name(` is called (the position of its "("), as a whole name, not a part of one.
std::vector<size_t> callsOf(const std::string& text, const std::string& name) {
    std::vector<size_t> calls;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (at > 0 && isIdentifierCharacter(text[at - 1])) continue;
        size_t open = at + name.size();
        while (open < text.size() && (text[open] == ' ' || text[open] == '\n'))
            ++open;
        if (open < text.size() && text[open] == '(') calls.push_back(open);
    }
    return calls;
}

size_t lineOf(const std::string& text, size_t position) {
    return static_cast<size_t>(std::count(text.begin(), text.begin() + position, '\n')) + 1;
}

// What a source reads: each name with where it is read ("core/Folders.cpp:37").
using Reads = std::map<std::string, std::set<std::string>>;

// Finds the texts that an argument of a reading call names: string literals, constants of the
// sources (`constexpr char kName[] = "..."`), local variables and loop variables set from
// them, and the parameters of a function that hands them on, through the calls of that
// function. A text that is made of pieces ("accounts." + type) counts up to its first piece
// that is not known, without a separator at its end.
class ReadNames {
public:
    explicit ReadNames(std::regex wanted)
        : _wanted(std::move(wanted)) {
        const std::regex constant(
            R"re(constexpr\s+(?:const\s+)?(?:char|std::string_view|auto)\s*\*?\s*(\w+)\s*(?:\[\])?\s*=\s*"([^"]*)")re");
        for (const Source& source : sources())
            for (const std::string& line : linesOf(source.text)) {
                if (line.find("constexpr") == std::string::npos) continue;
                for (std::sregex_iterator m(line.begin(), line.end(), constant), end; m != end; ++m)
                    _constants[(*m)[1]].push_back({source.path, (*m)[2]});
            }
    }

    // Each argument at `index` of the calls of `function` in every source.
    void readBy(const std::string& function, size_t index) {
        for (const Source& source : sources())
            for (size_t open : callsOf(source.text, function)) {
                const std::vector<std::string> arguments = argumentsAt(source.text, open);
                if (index >= arguments.size() || isDeclaration(arguments)) continue;
                add(source, open, arguments[index], 0);
            }
    }

    void add(const std::string& name, const std::string& where) { reads[name].insert(where); }

    // What `argument` of the call at `at` names.
    void read(const Source& source, size_t at, const std::string& argument) { add(source, at, argument, 0); }

    Reads reads;
    // Arguments whose texts could not be found: the scan would miss what they read.
    std::vector<std::string> unknown;

private:
    struct Constant {
        std::string path;
        std::string value;
    };

    static bool isDeclaration(const std::vector<std::string>& arguments) {
        return std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
            return a.find("const ") != std::string::npos || a.find("char*") != std::string::npos ||
                   a.find("std::string&") != std::string::npos ||
                   a.find("std::string_view ") != std::string::npos;
        });
    }

    void add(const Source& source, size_t at, const std::string& expression, int depth) {
        const std::string where = source.path + ":" + std::to_string(lineOf(source.text, at));
        std::set<std::string> names;
        if (!resolve(source, at, expression, depth, names)) {
            unknown.push_back(where + ": " + expression);
            return;
        }
        for (const std::string& name : names)
            if (std::regex_match(name, _wanted)) reads[name].insert(where);
    }

    // The texts `expression` may be; false when one of its ways cannot be told.
    bool resolve(const Source& source, size_t at, std::string expression, int depth,
                 std::set<std::string>& names) {
        expression.erase(0, expression.find_first_not_of(" \t\n"));
        expression.erase(expression.find_last_not_of(" \t\n") + 1);
        if (depth > 6 || expression.empty()) return false;
        // A list of alternatives ({"webservice.baseURL", "webservice.host"}), or a choice.
        if (expression.front() == '{') {
            bool known = true;
            for (const std::string& item : argumentsAt(expression, 0))
                known = resolve(source, at, item, depth + 1, names) && known;
            return known;
        }
        if (const size_t question = topLevel(expression, '?'); question != std::string::npos) {
            const std::string choices = expression.substr(question + 1);
            const size_t colon = topLevel(choices, ':');
            if (colon == std::string::npos) return false;
            const bool first = resolve(source, at, choices.substr(0, colon), depth + 1, names);
            return resolve(source, at, choices.substr(colon + 1), depth + 1, names) && first;
        }
        // Pieces joined with "+": known up to the first that is not.
        std::vector<std::string> pieces;
        for (size_t start = 0;;) {
            const size_t plus = topLevel(expression.substr(start), '+');
            pieces.push_back(expression.substr(start, plus == std::string::npos ? std::string::npos : plus));
            if (plus == std::string::npos) break;
            start += plus + 1;
        }
        if (pieces.size() == 1) {
            std::string piece = unwrapped(pieces.front());
            if (piece.size() >= 2 && piece.front() == '"') {
                names.insert(piece.substr(1, piece.size() - 2));
                return true;
            }
            return resolveName(source, at, piece, depth, names);
        }
        std::string joined;
        for (const std::string& piece : pieces) {
            const std::string text = unwrapped(piece);
            std::set<std::string> one;
            if (text.size() >= 2 && text.front() == '"')
                one.insert(text.substr(1, text.size() - 2));
            else if (!isIdentifierCharacter(text.front()) || !constantValues(source, text, one))
                break;
            if (one.size() != 1) break;
            joined += *one.begin();
        }
        while (!joined.empty() && joined.back() == '.')
            joined.pop_back();
        if (joined.empty()) return false;
        names.insert(joined);
        return true;
    }

    // Where `c` stands outside brackets and literals; npos where it does not.
    static size_t topLevel(const std::string& text, char c) {
        int depth = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"') {
                for (++i; i < text.size() && text[i] != '"'; i += text[i] == '\\' ? 2 : 1) {
                }
                continue;
            }
            if (text[i] == '(' || text[i] == '{' || text[i] == '[') ++depth;
            if (text[i] == ')' || text[i] == '}' || text[i] == ']') --depth;
            // "::" is no choice's colon.
            if (depth == 0 && text[i] == c &&
                !(c == ':' && ((i + 1 < text.size() && text[i + 1] == ':') || (i > 0 && text[i - 1] == ':'))))
                return i;
        }
        return std::string::npos;
    }

    // "std::string(kName)" -> "kName"; "(x)" -> "x".
    static std::string unwrapped(std::string piece) {
        piece.erase(0, piece.find_first_not_of(" \t\n"));
        piece.erase(piece.find_last_not_of(" \t\n") + 1);
        for (const char* wrapper : {"std::string(", "std::string_view(", "("})
            if (piece.rfind(wrapper, 0) == 0 && piece.back() == ')')
                return unwrapped(piece.substr(std::string(wrapper).size(),
                                              piece.size() - std::string(wrapper).size() - 1));
        return piece;
    }

    // The value of the constant `piece` names ("kName", "Class::kName"): the one of this source,
    // of its header, of the class named, else each of that name. False when it names none.
    bool constantValues(const Source& source, const std::string& piece, std::set<std::string>& names) const {
        static const std::regex qualified(R"((?:(\w+)::)*(\w+))");
        std::smatch m;
        if (!std::regex_match(piece, m, qualified)) return false;
        const std::string owner = m[1], name = m[2];
        const auto found = _constants.find(name);
        if (found == _constants.end()) return false;
        const std::string stem = fs::path(source.path).replace_extension().string();
        for (const std::string& preferred :
             {source.path, stem + ".h", owner.empty() ? std::string() : owner + ".h"}) {
            for (const Constant& c : found->second)
                if (!preferred.empty() && (c.path == preferred || fs::path(c.path).filename() == preferred)) {
                    names.insert(c.value);
                    return true;
                }
        }
        for (const Constant& c : found->second)
            names.insert(c.value);
        return true;
    }

    bool resolveName(const Source& source, size_t at, const std::string& piece, int depth,
                     std::set<std::string>& names) {
        if (constantValues(source, piece, names)) return true;
        const std::string& name = piece;
        if (!std::all_of(name.begin(), name.end(), isIdentifierCharacter)) return false;
        // The nearest binding of the name before the read: a variable set, a loop's variable,
        // or a parameter of the function around it.
        const std::string before = source.text.substr(0, at);
        const std::regex assigned("\\b" + name + "\\s*=\\s*([^;=][^;]*);");
        const std::regex loop("for\\s*\\([^:;()]*\\b" + name + "\\s*:\\s*(\\{[^}]*\\})\\s*\\)");
        const std::regex parameter("\\b(\\w+)\\s*\\(([^()]*\\b" + name +
                                   ")\\s*(?:,[^()]*)?\\)\\s*(?:const\\s*)?\\{");
        size_t best = std::string::npos;
        std::string bound;
        enum class Kind { None, Value, Parameter } kind = Kind::None;
        std::string function;
        size_t index = 0;
        for (const auto& [pattern, isParameter] :
             {std::pair{&assigned, false}, {&loop, false}, {&parameter, true}}) {
            for (std::sregex_iterator it(before.begin(), before.end(), *pattern), end; it != end; ++it) {
                const size_t position = static_cast<size_t>(it->position(0));
                if (best != std::string::npos && position < best) continue;
                best = position;
                if (isParameter) {
                    kind = Kind::Parameter;
                    function = (*it)[1];
                    const std::string parameters = (*it)[2];
                    index = static_cast<size_t>(std::count(parameters.begin(), parameters.end(), ','));
                } else {
                    kind = Kind::Value;
                    bound = (*it)[1];
                }
            }
        }
        if (kind == Kind::Value) return resolve(source, best, bound, depth + 1, names);
        if (kind != Kind::Parameter || _handingOn.count(function)) return kind == Kind::Parameter;
        // The function hands the name on: what its callers give it is read. A function
        // declared in a header is called from other sources too.
        _handingOn.insert(function);
        const std::regex declared("\\b" + function + "\\s*\\([^()]*\\b" + name + "\\b[^()]*\\)\\s*;");
        bool shared = false;
        for (const Source& other : sources())
            if (other.path.ends_with(".h") && other.text.find(function) != std::string::npos &&
                std::regex_search(other.text, declared))
                shared = true;
        for (const Source& other : sources()) {
            if (!shared && &other != &source) continue;
            for (size_t open : callsOf(other.text, function)) {
                const std::vector<std::string> arguments = argumentsAt(other.text, open);
                if (index >= arguments.size() || isDeclaration(arguments)) continue;
                add(other, open, arguments[index], depth + 1);
            }
        }
        return true;
    }

    std::regex _wanted;
    std::map<std::string, std::vector<Constant>> _constants;
    std::set<std::string> _handingOn;
};

// The names in code spans of the pages' tables: "| `RIZARE_AUDIO` | ...", "| `mail.from` (`mail.smtpURL`,
// ...".
std::set<std::string> namedInTables() {
    std::set<std::string> named;
    const std::regex span("`([^`]+)`");
    for (const fs::path& page : documentationPages())
        for (const std::string& line : linesOf(readFile(page))) {
            if (line.rfind("|", 0) != 0) continue;
            for (std::sregex_iterator m(line.begin(), line.end(), span), end; m != end; ++m) {
                const std::string text = (*m)[1];
                named.insert(text.substr(0, text.find_first_of(" =")));
            }
        }
    return named;
}

void expectNamed(const Reads& reads, const char* what) {
    const std::set<std::string> named = namedInTables();
    for (const auto& [name, where] : reads)
        EXPECT_EQ(named.count(name), 1u) << "the " << what << " " << name << " is read (" << *where.begin()
                                         << ") but no table of the README or docs/ names it";
}

TEST(DocumentationProcess, TheTablesNameEveryVariableThatTheProgramReads) {
    ReadNames variables(std::regex("[A-Z][A-Z0-9_]*"));
    variables.readBy("getenv", 0);
    variables.readBy("secure_getenv", 0);
    // Library calls that read variables for the program, which then uses what they found: the
    // program reads those variables as much as through its own getenv.
    const std::pair<const char*, std::vector<const char*>> libraryReads[] = {
        {"temp_directory_path", {"TMPDIR"}},
        // The X library's authority file: XAUTHORITY, else the file in HOME.
        {"XauFileName", {"XAUTHORITY", "HOME"}},
    };
    for (const auto& [call, names] : libraryReads)
        for (const Source& source : sources())
            for (size_t open : callsOf(source.text, call))
                for (const char* name : names)
                    variables.add(name, source.path + ":" + std::to_string(lineOf(source.text, open)));
    EXPECT_TRUE(variables.unknown.empty())
        << "cannot tell what these read: " << ::testing::PrintToString(variables.unknown);
    for (const char* expected : {"RIZARE_DATA_DIR", "RIZARE_DISPLAY_TIMEOUT", "LC_ALL", "LC_MESSAGES",
                                 "XCOMPOSEFILE", "TMPDIR", "XAUTHORITY", "RIZARE_RESOURCES_DIR"})
        EXPECT_EQ(variables.reads.count(expected), 1u) << expected << " was not found among the reads";
    expectNamed(variables.reads, "variable");
}

TEST(DocumentationProcess, TheTablesNameEveryConfigurationKeyThatTheProgramReads) {
    ReadNames keys(std::regex("[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*"));
    // The readers of the shared configuration, or of a reference to it named config (its
    // reportRefused() names a key that one of them read).
    const auto before = [](const std::string& text, size_t end) {
        const size_t last = text.find_last_not_of(" \n", end - 1);
        return last == std::string::npos ? 0 : last + 1;
    };
    for (const Source& source : sources())
        for (const char* accessor :
             {"required", "requiredOneOf", "string", "integer", "number", "boolean", "value", "has"})
            for (size_t open : callsOf(source.text, accessor)) {
                const std::string& text = source.text;
                size_t end = before(text, open - std::string(accessor).size());
                if (end == 0 || text[end - 1] != '.') continue;
                end = before(text, end - 1);
                const std::string shared = "Config::shared()", named = "config";
                const bool isShared =
                    end >= shared.size() && text.compare(end - shared.size(), shared.size(), shared) == 0;
                const bool isNamed = end > named.size() &&
                                     text.compare(end - named.size(), named.size(), named) == 0 &&
                                     !isIdentifierCharacter(text[end - named.size() - 1]);
                if (isShared || isNamed) keys.read(source, open, argumentsAt(text, open).front());
            }
    EXPECT_TRUE(keys.unknown.empty())
        << "cannot tell what these read: " << ::testing::PrintToString(keys.unknown);
    for (const char* expected :
         {"webservice.baseURL", "webservice.appSecret", "mail.smtpURL", "facebook.graphURL", "twitter.apiURL",
          "webPortalBaseUrl", "accounts.denied"})
        EXPECT_EQ(keys.reads.count(expected), 1u) << expected << " was not found among the reads";
    expectNamed(keys.reads, "configuration key");
}

} // namespace
