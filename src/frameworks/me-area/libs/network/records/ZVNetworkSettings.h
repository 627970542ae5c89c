#pragma once
#include "core/Value.h"

// Two switches the web service sets for the application.
class ZVNetworkSettings {
public:
    ZVNetworkSettings() = default;
    // The settings answer: each key read when present, else its default.
    explicit ZVNetworkSettings(const core::Dictionary* settingsDictionary);

    // Show the rating prompt; true unless the service says otherwise.
    bool showRateDialog() const { return _showRateDialog; }
    void setShowRateDialog(bool v) { _showRateDialog = v; }
    // Offer the cross-promotion screen; false unless the service says otherwise.
    bool enableCrossPromoScreen() const { return _enableCrossPromoScreen; }
    void setEnableCrossPromoScreen(bool v) { _enableCrossPromoScreen = v; }

private:
    bool _showRateDialog = true;
    bool _enableCrossPromoScreen = false;
};
