#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Builds the ordered list of style files of one load from their "#import " lines: depth first,
// each file after the files it imports, every file once (at its first place), the top file
// last. One reader serves one load.
class ZVStyleSheetImportReader {
public:
    // The names to load, or none when the name is taken already or does not resolve.
    std::optional<std::vector<std::string>> parseImports(const std::string& name);

    const std::map<std::string, std::string>& importFilesDict() const { return _importFilesDict; }

    // The file name of an import line ("#import colors  # shared" -> "colors"); none for any
    // other line. The line is trimmed already.
    static std::optional<std::string> importNameOfLine(const std::string& trimmedLine);

private:
    std::map<std::string, std::string> _importFilesDict;
    // Resolved files whose imports are being read or were read: a file that imports itself,
    // directly or through others, or that two names resolve to, is read once.
    std::set<std::string> _seenFiles;
};
