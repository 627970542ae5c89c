#pragma once
// Internal to the network library.
#include <string_view>

namespace zvnetwork_detail {

// A programmer error (a call made in a state the library cannot serve): logged with its fixed
// text. The road then goes on as well as it can, so that every caller still hears back.
void reportProgrammerError(std::string_view text);

} // namespace zvnetwork_detail
