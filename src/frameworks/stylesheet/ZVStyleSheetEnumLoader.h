#pragma once
#include <cstdint>
#include <map>
#include <string>

using ZVStyleSheetEnums = std::map<std::string, int32_t>;

// The enumeration names that style files may write for numbers (alignments, control states,
// bar metrics), with their values.
struct ZVStyleSheetEnumLoader {
    static ZVStyleSheetEnums loadSupportedEnums();
};
