#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace device {

// Posted on the main thread when the proximity state changes while monitoring is on.
inline constexpr char kProximityStateDidChangeNotification[] = "UIDeviceProximityStateDidChangeNotification";
// Posted on the main thread when the device's (interface) orientation changes.
inline constexpr char kOrientationDidChangeNotification[] = "DeviceOrientationDidChangeNotification";

enum class UserInterfaceIdiom : int { Unspecified = -1, Phone = 0, Pad = 1 };

// Interface orientations in the platform's numbering.
enum InterfaceOrientation : int {
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

struct ScreenSize {
    double width = 0, height = 0; // points, portrait
    bool operator==(const ScreenSize&) const = default;
};

struct Carrier {
    std::string name, mobileCountryCode, mobileNetworkCode;
};

// The facts a device reports about itself. Chosen by the executable's options and by test
// fixtures; the three screens are those the layouts are made for.
struct DeviceProfile {
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    ScreenSize screen{320, 480};
    double scale = 2.0;
    std::string systemName = "Linux";
    std::string systemVersion = "7.1";
    std::string model = "Phone";      // generic model name
    std::string machine = "Phone1,1"; // hardware model identifier
    bool multitaskingSupported = true;
    bool cameraAvailable = false;

    static DeviceProfile phone(double scale = 2.0);     // 320 x 480
    static DeviceProfile tallPhone(double scale = 2.0); // 320 x 568
    static DeviceProfile tablet(double scale = 1.0);    // 768 x 1024
    // "phone", "tall-phone", "tablet"; none for other names.
    static std::optional<DeviceProfile> named(const std::string& name, double scale);
};

// The current device: facts, proximity sensor and orientation. Facts may be read from any
// thread; proximity and orientation belong to the main thread.
class Device {
public:
    static Device& current();

    DeviceProfile profile() const;
    void setProfile(DeviceProfile profile);

    UserInterfaceIdiom userInterfaceIdiom() const { return profile().idiom; }
    ScreenSize screenSize() const { return profile().screen; }
    double scale() const { return profile().scale; }
    std::string systemName() const { return profile().systemName; }
    std::string systemVersion() const { return profile().systemVersion; }
    std::string model() const { return profile().model; }
    std::string machine() const { return profile().machine; }
    bool isMultitaskingSupported() const { return profile().multitaskingSupported; }
    // No telephony here.
    std::optional<Carrier> carrier() const { return std::nullopt; }

    // Proximity: the state reads "near" only while monitoring is on; turning monitoring on
    // also starts the sensor source's clock (traces feed the sensor).
    void setProximityMonitoringEnabled(bool enabled);
    bool isProximityMonitoringEnabled() const;
    bool proximityState() const;
    // Sensor input (trace playback, tests): whether something is near the sensor.
    void setProximityDetected(bool near);

    int interfaceOrientation() const;
    void setInterfaceOrientation(int orientation);

private:
    Device() = default;
    mutable std::mutex _mutex;
    DeviceProfile _profile;
    bool _monitoring = false;
    bool _near = false;  // what the sensor sees
    bool _state = false; // what monitoring reports
    int _orientation = kOrientationPortrait;
};

} // namespace device
