#pragma once
#include "core/Value.h"

#include <optional>
#include <string>

// Reads style files: YAML through libyaml, every mapping a dictionary, every sequence an array
// and every scalar a text (numbers, flags and nulls stay texts; an empty value is "").
struct ZVStyleSheetLoader {
    // Every document of the file (each a dictionary, an array or a text); none when the file
    // cannot be read or has a YAML error anywhere.
    static std::optional<core::Array> loadYamlFile(const std::string& path);
    // The same for text in memory.
    static std::optional<core::Array> loadYamlString(const std::string& text);
};
