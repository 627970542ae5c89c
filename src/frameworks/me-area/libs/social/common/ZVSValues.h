#pragma once
#include "core/Value.h"

#include <string>

// The text a request parameter is sent as: texts as they are, numbers in "." notation, flags
// as "true"/"false", lists and dictionaries as JSON; none (and objects) as the empty text.
std::string ZVSParameterText(const core::Value& value);
