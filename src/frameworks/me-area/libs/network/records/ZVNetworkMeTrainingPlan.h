/*
 * Carries a plan's two ids and its status from the dictionary constructor or the setters to the
 * code that reads them.
 */
#pragma once
#include "core/Value.h"

#include <cstdint>
#include <optional>

// A training plan of the user on the web service.
class ZVNetworkMeTrainingPlan {
public:
    ZVNetworkMeTrainingPlan() = default;
    explicit ZVNetworkMeTrainingPlan(const core::Dictionary* trainingPlanDictionary);

    // "id"
    std::optional<int32_t> trainingsPlanId() const { return _trainingsPlanId; }
    void setTrainingsPlanId(std::optional<int32_t> v) { _trainingsPlanId = v; }
    std::optional<int64_t> referenceId() const { return _referenceId; }
    void setReferenceId(std::optional<int64_t> v) { _referenceId = v; }
    int32_t statusId() const { return _statusId; }
    void setStatusId(int32_t v) { _statusId = v; }

private:
    // Optional, so an id of 0 stays distinct from no id; this one has 32 bits while the reference
    // id has 64.
    std::optional<int32_t> _trainingsPlanId;
    std::optional<int64_t> _referenceId;
    int32_t _statusId = 0;
};
