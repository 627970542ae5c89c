/*
 * Follows import lines from one style file to the next and returns the names in loading order.
 * parseImports calls itself for each import; _seenFiles stops repeated files and cycles, while
 * _importFilesDict collects the names already placed.
 */
#include "frameworks/stylesheet/ZVStyleSheetImportReader.h"

#include "frameworks/stylesheet/FileLineReader.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"

#include <filesystem>

namespace {

constexpr char kImportPrefix[] = "#import ";
constexpr size_t kImportPrefixLength = 8;

std::string trimBlanksAndTabs(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Different spellings of one path give one identity; if the path cannot be resolved, its text
// serves instead.
std::string identityOf(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

} // namespace

std::optional<std::string> ZVStyleSheetImportReader::importNameOfLine(const std::string& line) {
    // The prefix includes the blank, so a bare "#import" is no import line.
    if (line.compare(0, kImportPrefixLength, kImportPrefix) != 0) return std::nullopt;
    std::string rest = line.substr(kImportPrefixLength);
    size_t hash = rest.find('#');
    if (hash == std::string::npos) return rest;
    return trimBlanksAndTabs(rest.substr(0, hash));
}

std::optional<std::vector<std::string>> ZVStyleSheetImportReader::parseImports(const std::string& name) {
    if (_importFilesDict.count(name)) return std::nullopt;
    auto path = ZVStyleSheetTools::getFullFilePath(name);
    if (!path) return std::nullopt;
    // Marked before reading, so when a imports b and b imports a, the inner visit to a ends at
    // once.
    if (!_seenFiles.insert(identityOf(*path)).second) return std::nullopt;

    std::vector<std::string> result;
    if (auto reader = FileLineReader::create(*path)) {
        while (auto line = reader->readTrimmedLine()) {
            auto imported = importNameOfLine(*line);
            if (!imported || _importFilesDict.count(*imported)) continue;
            auto names = parseImports(*imported);
            if (!names) continue;
            // If a imports b and c, and b imports c, the result is c, b, a: c is placed through b,
            // and a's own line for it is skipped.
            for (auto& n : *names) {
                _importFilesDict[n] = n;
                result.push_back(n);
            }
        }
    }
    result.push_back(name);
    return result;
}
