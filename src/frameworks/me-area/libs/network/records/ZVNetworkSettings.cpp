/*
 * Starts from the defaults in the class and lets the settings dictionary override each switch
 * separately, one key per switch.
 */
#include "frameworks/me-area/libs/network/records/ZVNetworkSettings.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

using namespace zvnetwork_detail;

ZVNetworkSettings::ZVNetworkSettings(const core::Dictionary* settingsDictionary) {
    readBool(settingsDictionary, "showRateDialog", _showRateDialog);
    readBool(settingsDictionary, "enableCrossPromoScreen", _enableCrossPromoScreen);
}
