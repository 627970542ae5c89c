#pragma once
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentBase.h"

class ZVNHeartRateMeasurementSocialMedia;

// The post content for a heart-rate measurement summary (post key "Health.heartRate.summary";
// its numbers are sent as decimal texts).
class ZVServerRequestSocialMediaPostContentForHeartRateSummary
    : public ZVServerRequestSocialMediaPostContentBase {
public:
    ZVServerRequestSocialMediaPostContentForHeartRateSummary(
        int32_t socialCommunityType, const std::optional<std::string>& userMessage,
        const ZVNHeartRateMeasurementSocialMedia& hrSummary);

    static core::Dictionary
    parametersForHeartRateSummary(const ZVNHeartRateMeasurementSocialMedia& hrSummary);
};
