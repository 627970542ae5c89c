#pragma once
// Helpers for the request classes' JSON bodies.
#include "core/Value.h"

#include <string>

namespace zvnetwork_detail {

// Puts a text under the key; an empty text leaves the key out (the service reads a missing
// key as "not given", an empty one as a value).
inline void setIfNotEmpty(core::Dictionary& body, const std::string& key, const std::string& text) {
    if (!text.empty()) body[key] = core::Value(text);
}

} // namespace zvnetwork_detail
