/*
 * Holds one promotion: its campaign, feature dictionary, end date, status, texts and branding. The
 * constructor reads them from a service dictionary, with the nested branding object handed on to
 * ZVNPromocodeBranding, and the setters allow the same record to be put together by hand. The
 * class only stores: it does not compare the end date with the clock, nor does it send the token
 * itself.
 */
#pragma once
#include "frameworks/me-area/libs/network/records/ZVNPromocodeBranding.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// A promotion the service runs for the user or this installation. Its customization token is
// kept and sent with every later request.
class ZVNetworkPromotion {
public:
    ZVNetworkPromotion() = default;
    explicit ZVNetworkPromotion(const core::Dictionary* promotionDictionary);

    std::optional<int32_t> campaignId() const { return _campaignId; }
    void setCampaignId(std::optional<int32_t> v) { _campaignId = v; }
    const std::optional<core::Dictionary>& features() const { return _features; }
    void setFeatures(std::optional<core::Dictionary> v) { _features = std::move(v); }
    std::optional<core::Date> validTo() const { return _validTo; }
    void setValidTo(std::optional<core::Date> v) { _validTo = v; }
    int32_t statusCode() const { return _statusCode; }
    void setStatusCode(int32_t v) { _statusCode = v; }
    const std::optional<std::string>& welcomeMessage() const { return _welcomeMessage; }
    void setWelcomeMessage(std::optional<std::string> v) { _welcomeMessage = std::move(v); }
    const std::optional<std::string>& customizationToken() const { return _customizationToken; }
    void setCustomizationToken(std::optional<std::string> v) { _customizationToken = std::move(v); }
    const std::optional<ZVNPromocodeBranding>& branding() const { return _branding; }
    void setBranding(std::optional<ZVNPromocodeBranding> v) { _branding = std::move(v); }

private:
    std::optional<int32_t> _campaignId;
    // None means no feature object was given, which is distinct from an empty dictionary.
    std::optional<core::Dictionary> _features;
    std::optional<core::Date> _validTo;
    // Not optional, so a status never set and a status of 0 look the same.
    int32_t _statusCode = 0;
    std::optional<std::string> _welcomeMessage;
    std::optional<std::string> _customizationToken;
    std::optional<ZVNPromocodeBranding> _branding;
};
