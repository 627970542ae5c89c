/*
 * Turns a key into text in the user's language from files on disk. A lookup first picks a language
 * folder, then gets that folder's parsed table, and falls back to the caller's value or the key
 * itself. The folder is chosen afresh on each lookup, but a parsed table stays in a process-wide
 * cache keyed by its path, so later edits to a file that was already read go unseen. Tables are
 * const once cached, so callers read them without the mutex, which guards only the map.
 */
#include "common/BundleStrings.h"

#include "core/Utf8.h"

#include "core/FileSystem.h"
#include "core/Locale.h"
#include "core/Log.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {

constexpr char kStringsFolder[] = "strings";

// Names that stay inside their folder: no separators, no "..", not empty.
bool isPlainName(std::string_view name) {
    // These names become parts of a path. A NUL is refused too, since system calls take the path
    // as a C string and would stop there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass over the text with a single cursor, so an object serves for one run. It holds only a
// view: the text must outlive it.
class Parser {
public:
    explicit Parser(std::string_view text)
        : _s(text) {
        if (_s.starts_with("\xEF\xBB\xBF")) _s.remove_prefix(3); // byte-order mark
    }

    BundleStrings::Table run(std::string* error) {
        BundleStrings::Table table;
        while (true) {
            if (!skipBlanksAndComments()) return fail(table, error);
            if (_i >= _s.size()) return table;
            std::string key, value;
            if (!quoted(key)) return fail(table, error, "a quoted key");
            if (!skipBlanksAndComments()) return fail(table, error);
            if (!take('=')) return fail(table, error, "\"=\"");
            if (!skipBlanksAndComments()) return fail(table, error);
            if (!quoted(value)) return fail(table, error, "a quoted value");
            if (!skipBlanksAndComments()) return fail(table, error);
            if (!take(';')) return fail(table, error, "\";\"");
            // Reached only after the semicolon, so an entry cut short is not kept. A repeated key
            // takes its last value.
            table[std::move(key)] = std::move(value);
        }
    }

private:
    // A problem noted by a helper is more exact than the expected token and wins over it. The
    // table comes back with the entries read so far.
    BundleStrings::Table& fail(BundleStrings::Table& table, std::string* error,
                               const char* expected = nullptr) {
        if (error) {
            *error =
                "line " + std::to_string(line()) + ": " +
                (_problem.empty() ? std::string("expected ") + (expected ? expected : "text") : _problem);
        }
        return table;
    }

    // Counts the newlines before the cursor, so the number depends on where reading stopped: an
    // unterminated comment is reported at its opening, unterminated text at the last line of the
    // file.
    size_t line() const {
        return 1 + static_cast<size_t>(
                       std::count(_s.begin(), _s.begin() + static_cast<std::ptrdiff_t>(_i), '\n'));
    }

    bool take(char c) {
        if (_i < _s.size() && _s[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }

    // False on an unterminated block comment.
    bool skipBlanksAndComments() {
        while (_i < _s.size()) {
            char c = _s[_i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++_i;
            } else if (_s.substr(_i, 2) == "//") {
                size_t end = _s.find('\n', _i);
                _i = end == std::string_view::npos ? _s.size() : end + 1;
            } else if (_s.substr(_i, 2) == "/*") {
                size_t end = _s.find("*/", _i + 2);
                if (end == std::string_view::npos) {
                    _problem = "unterminated comment";
                    return false;
                }
                _i = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Without an opening quote this returns false and sets no problem, which lets run() name what
    // it expected; later failures set their own. Line breaks inside the quotes are kept as they
    // are.
    bool quoted(std::string& out) {
        if (!take('"')) return false;
        while (_i < _s.size()) {
            char c = _s[_i++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves the loop and counts as unterminated text.
            if (_i >= _s.size()) break;
            char e = _s[_i++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
            case '\\':
            case '\'':
                out += e;
                break;
            case 'U':
            case 'u': {
                uint32_t cp = 0;
                // Exactly four hex digits are needed. For 00e9 the value goes 0, 0, 14, then 14 *
                // 16 + 9 = 233, which is appended as UTF-8.
                for (int k = 0; k < 4; ++k) {
                    int h = _i < _s.size() ? hexValue(_s[_i]) : -1;
                    if (h < 0) {
                        _problem = "bad \\U escape";
                        return false;
                    }
                    cp = cp * 16 + static_cast<uint32_t>(h);
                    ++_i;
                }
                core::appendUtf8(out, cp);
                break;
            }
            default:
                _problem = std::string("unknown escape \\") + e;
                return false;
            }
        }
        _problem = "unterminated text";
        return false;
    }

    std::string_view _s;
    size_t _i = 0;
    std::string _problem;
};

struct TableCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const BundleStrings::Table>> tables;
};

TableCache& cache() {
    static TableCache* c = new TableCache; // shared with threads that may outlive statics
    return *c;
}

std::string stringsFolder(const std::string& bundlePath) {
    return core::FileSystem::join(bundlePath, kStringsFolder);
}

} // namespace

BundleStrings::Table BundleStrings::parse(std::string_view text, std::string* error) {
    return Parser(text).run(error);
}

std::vector<std::string> BundleStrings::localizations(const std::string& bundlePath) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(stringsFolder(bundlePath), ec);
    if (ec) return out;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        // 6 is the length of ".lproj"; a folder called just that has no language and is skipped.
        // "de.lproj" gives "de".
        if (name.size() > 6 && name.ends_with(".lproj") && entry.is_directory(ec))
            out.push_back(name.substr(0, name.size() - 6));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string>
BundleStrings::preferredLocalization(const std::string& bundlePath,
                                     const std::vector<std::string>& preferredLanguages) {
    // Looked at on every lookup (a few folder checks, no listing), so a bundle is read as it is.
    auto has = [&bundlePath](const std::string& name) {
        return isPlainName(name) && core::FileSystem::isDirectory(
                                        core::FileSystem::join(stringsFolder(bundlePath), name + ".lproj"));
    };
    for (const std::string& language : preferredLanguages) {
        // "de-AT": the folder de-AT (or de_AT), else the language's own folder de.
        std::string hyphened = language, underscored = language;
        std::replace(hyphened.begin(), hyphened.end(), '_', '-');
        std::replace(underscored.begin(), underscored.end(), '-', '_');
        // Cuts at the first separator of either kind: "zh-Hant-TW" falls back to "zh", with no try
        // at "zh-Hant". All forms of one language are tried before the next preferred one.
        std::string base = language.substr(0, language.find_first_of("-_"));
        for (const std::string& candidate : {hyphened, underscored, base}) {
            if (has(candidate)) return candidate;
        }
    }
    if (has(kDevelopmentLanguage)) return std::string(kDevelopmentLanguage);
    return std::nullopt;
}

std::shared_ptr<const BundleStrings::Table> BundleStrings::table(const std::string& bundlePath,
                                                                 const std::string& language,
                                                                 const std::string& tableName) {
    if (!isPlainName(language) || !isPlainName(tableName)) return nullptr;
    std::string path = core::FileSystem::join(
        core::FileSystem::join(stringsFolder(bundlePath), language + ".lproj"), tableName + ".strings");
    TableCache& c = cache();
    {
        // The lock is released before the file is read and parsed, so a slow read does not hold up
        // lookups of other tables.
        std::lock_guard lock(c.mutex);
        if (auto it = c.tables.find(path); it != c.tables.end()) return it->second;
    }
    auto text = core::FileSystem::readFile(path);
    // A missing file is not cached, so the next lookup tries to read it again.
    if (!text) return nullptr;
    std::string error;
    auto parsed = std::make_shared<const Table>(parse(*text, &error));
    // A table with a syntax error is still cached with its good entries, so later lookups use them
    // without parsing or warning again.
    if (!error.empty()) core::logWarning("Strings", "%@: %@", path, error);
    std::lock_guard lock(c.mutex);
    // Two threads may have parsed the same file at once. emplace keeps the first table, and both
    // return that one.
    return c.tables.emplace(path, std::move(parsed)).first->second;
}

std::string BundleStrings::localizedStringForKeyValueTable(const std::string& bundlePath,
                                                           const std::string& key, const std::string& value,
                                                           const std::string& tableName) {
    const std::string& name = tableName.empty() ? std::string(kDefaultTable) : tableName;
    if (auto language = preferredLocalization(bundlePath, core::Locale::preferredLanguages())) {
        // Only the chosen language is searched: a key missing from "de" is not looked up in "en".
        // A key present with empty text returns that empty text, not the fallback.
        if (auto strings = table(bundlePath, *language, name)) {
            if (auto it = strings->find(key); it != strings->end()) return it->second;
        }
    }
    return value.empty() ? key : value;
}
