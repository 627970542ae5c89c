#pragma once
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentBase.h"

#include <memory>
#include <utility>

class ZVNetworkFitnessEvent;

// The post content for a fitness event: level progress, a finished workout, a new record, an
// awarded badge or a statistic. Durations are sent in milliseconds, numbers as JSON numbers.
class ZVServerRequestSocialMediaPostContentForSession : public ZVServerRequestSocialMediaPostContentBase {
public:
    ZVServerRequestSocialMediaPostContentForSession(
        int32_t socialCommunityType, const std::optional<std::string>& userMessage,
        const std::shared_ptr<const ZVNetworkFitnessEvent>& fitnessEvent);

    // The event's post key ("Fitness.sessionCompleted"...) and parameters; the empty key and
    // no parameters for an event of another kind.
    static std::pair<std::string, core::Dictionary>
    postKeyAndParametersForFitnessEvent(const ZVNetworkFitnessEvent* event);

private:
    ZVServerRequestSocialMediaPostContentForSession(int32_t socialCommunityType,
                                                    const std::optional<std::string>& userMessage,
                                                    std::pair<std::string, core::Dictionary> post);
};
