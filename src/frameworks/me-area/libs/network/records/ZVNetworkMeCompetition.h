#pragma once
#include "core/Value.h"

#include <cstdint>
#include <optional>

// A competition the user takes part in on the web service.
class ZVNetworkMeCompetition {
public:
    ZVNetworkMeCompetition() = default;
    explicit ZVNetworkMeCompetition(const core::Dictionary* competitionDictionary);

    // "id"
    std::optional<int64_t> competitionId() const { return _competitionId; }
    void setCompetitionId(std::optional<int64_t> v) { _competitionId = v; }
    int32_t statusId() const { return _statusId; }
    void setStatusId(int32_t v) { _statusId = v; }

private:
    std::optional<int64_t> _competitionId;
    int32_t _statusId = 0;
};
