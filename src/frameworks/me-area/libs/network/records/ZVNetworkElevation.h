#pragma once
#include "core/Date.h"

#include <cstdint>
#include <optional>

// One elevation sample of a session.
class ZVNetworkElevation {
public:
    std::optional<core::Date> timestamp() const { return _timestamp; }
    void setTimestamp(std::optional<core::Date> v) { _timestamp = v; }
    // Metres.
    float elevation() const { return _elevation; }
    void setElevation(float v) { _elevation = v; }
    int32_t sourceType() const { return _sourceType; }
    void setSourceType(int32_t v) { _sourceType = v; }
    // The elevation tile set used (carried, written to no trace).
    int32_t tileSetId() const { return _tileSetId; }
    void setTileSetId(int32_t v) { _tileSetId = v; }
    // Milliseconds since the session began.
    int32_t sessionDuration() const { return _sessionDuration; }
    void setSessionDuration(int32_t v) { _sessionDuration = v; }
    // Metres since the session began.
    float sessionDistance() const { return _sessionDistance; }
    void setSessionDistance(float v) { _sessionDistance = v; }

private:
    std::optional<core::Date> _timestamp;
    float _elevation = 0;
    int32_t _sourceType = 0;
    int32_t _tileSetId = 0;
    int32_t _sessionDuration = 0;
    float _sessionDistance = 0;
};
