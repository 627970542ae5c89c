#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationDataContent.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationDataState.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One badge or record of the user as the web service keeps it: identity, content and state.
class ZVNetworkGamificationData {
public:
    ZVNetworkGamificationData() = default;
    // One element of the "badges" or "records" list of a gamification answer.
    explicit ZVNetworkGamificationData(const core::Dictionary& item);

    // The item list under the key of an answer: none when it is missing or empty; elements
    // that are no objects are skipped.
    static std::optional<std::vector<ZVNetworkGamificationData>>
    listFromAnswer(const core::Dictionary* answer, const std::string& key);

    const std::optional<std::string>& entityType() const { return _entityType; }
    void setEntityType(std::optional<std::string> v) { _entityType = std::move(v); }
    int64_t entityId() const { return _entityId; }
    void setEntityId(int64_t v) { _entityId = v; }
    const std::optional<std::string>& resourceType() const { return _resourceType; }
    void setResourceType(std::optional<std::string> v) { _resourceType = std::move(v); }
    int64_t resourceId() const { return _resourceId; }
    void setResourceId(int64_t v) { _resourceId = v; }
    std::optional<core::Date> resourceTimestamp() const { return _resourceTimestamp; }
    void setResourceTimestamp(std::optional<core::Date> v) { _resourceTimestamp = v; }
    std::optional<core::Date> resourceVersionCreated() const { return _resourceVersionCreated; }
    void setResourceVersionCreated(std::optional<core::Date> v) { _resourceVersionCreated = v; }
    // None when the item had no (or an empty) "content" / "state" object.
    const std::optional<ZVNetworkGamificationDataContent>& content() const { return _content; }
    void setContent(std::optional<ZVNetworkGamificationDataContent> v) { _content = std::move(v); }
    const std::optional<ZVNetworkGamificationDataState>& state() const { return _state; }
    void setState(std::optional<ZVNetworkGamificationDataState> v) { _state = std::move(v); }

    // A debugging text: type, id, title, fulfilment, category, group and values.
    std::string description() const;

private:
    std::optional<std::string> _entityType;
    int64_t _entityId = 0;
    std::optional<std::string> _resourceType;
    int64_t _resourceId = 0;
    std::optional<core::Date> _resourceTimestamp;
    std::optional<core::Date> _resourceVersionCreated;
    std::optional<ZVNetworkGamificationDataContent> _content;
    std::optional<ZVNetworkGamificationDataState> _state;
};
