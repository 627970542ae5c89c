#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVDatabaseGamificationData;
class ZVDatabaseGamificationDataValue;
class ZVNetworkGamificationData;
class ZVNetworkGamificationDataValue;

// Writes the web service's gamification records into the stored ones. The network library
// knows nothing of the store, so this lives beside the module that uses it.
struct ZVNetworkGamificationDataDatabase {
    // Copies the network item into the stored one (identity always, content and state when
    // the network item has them). True when the item has just become fulfilled: the stored
    // item was not fulfilled before and the network state says it is.
    static bool writeNetworkDataIntoDatabaseData(const ZVNetworkGamificationData& networkData,
                                                 ZVDatabaseGamificationData& databaseData);

    // The stored codes of the service's texts; exact texts only, anything else (or none) is 0.
    static int16_t entityTypeForString(const std::optional<std::string>& text);
    static int16_t resourceTypeForString(const std::optional<std::string>& text);
    static int16_t groupTypeForString(const std::optional<std::string>& text);
    static int16_t stateForString(const std::optional<std::string>& text);
    static int16_t relatedResourceTypeForString(const std::optional<std::string>& text);

    // New stored value records, one per network value; none for none.
    static std::optional<std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>>
    databaseValuesForNetworkValues(const std::optional<std::vector<ZVNetworkGamificationDataValue>>& values);
    // A new stored value record with the network value's type and value.
    static std::shared_ptr<ZVDatabaseGamificationDataValue>
    databaseGamificationDataValue(const ZVNetworkGamificationDataValue& value);
};
