/*
 * Leaves the case mapping to core::TextCase and returns its result.
 */
#include "common/StringUtils.h"

#include "core/TextCase.h"

std::string StringUtils::localizedUppercaseString(std::string_view text) {
    return core::TextCase::upper(text);
}
