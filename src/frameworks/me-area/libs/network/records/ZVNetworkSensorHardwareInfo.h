/*
 * Describes a sensor by four independent texts; ZVNetworkSession holds one such optional
 * description each for heart rate, stride, cadence and speed.
 */
#pragma once
#include <optional>
#include <string>

// The sensor behind one sample series.
class ZVNetworkSensorHardwareInfo {
public:
    const std::optional<std::string>& vendor() const { return _vendor; }
    void setVendor(std::optional<std::string> v) { _vendor = std::move(v); }
    const std::optional<std::string>& connectionType() const { return _connectionType; }
    void setConnectionType(std::optional<std::string> v) { _connectionType = std::move(v); }
    const std::optional<std::string>& name() const { return _name; }
    void setName(std::optional<std::string> v) { _name = std::move(v); }
    const std::optional<std::string>& firmwareVersion() const { return _firmwareVersion; }
    void setFirmwareVersion(std::optional<std::string> v) { _firmwareVersion = std::move(v); }

private:
    // Each text may be none by itself, so a sensor can have a name but no firmware version; none
    // also differs from an empty text.
    std::optional<std::string> _vendor;
    std::optional<std::string> _connectionType;
    std::optional<std::string> _name;
    std::optional<std::string> _firmwareVersion;
};
