/*
 * Passes the library's own error texts to the shared log as errors.
 */
#include "frameworks/me-area/libs/network/NetworkLog.h"

#include "core/Log.h"

namespace zvnetwork_detail {

void reportProgrammerError(std::string_view text) {
    core::Log::write(core::LogLevel::Error, "Network", text);
}

} // namespace zvnetwork_detail
