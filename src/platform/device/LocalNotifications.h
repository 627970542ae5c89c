#pragma once
#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Timer;
}

namespace device {

inline constexpr char kDefaultNotificationSoundName[] = "default";

struct LocalNotification {
    std::optional<core::Date> fireDate;
    // Name of the time zone whose wall clock the fire date follows (the device's zone when
    // scheduled); empty for a fixed moment.
    std::string timeZone;
    std::string alertBody;
    std::string alertAction;
    std::string soundName; // kDefaultNotificationSoundName or a file name; empty: silent
    core::Dictionary userInfo;

    bool operator==(const LocalNotification&) const = default;
};

// The scheduled local notifications of the application, kept in a file under the data root
// so that they survive a restart. A notification whose time comes while the application runs
// is taken off the list and handed to the delivery handler on the main thread; one whose
// time passed while the application was not running was the system's to show, and is
// dropped when the list is loaded. A list larger than kMaxFileBytes is not read. Main thread
// only.
class LocalNotificationCenter : public std::enable_shared_from_this<LocalNotificationCenter> {
public:
    static constexpr uint64_t kMaxFileBytes = 16 * 1024 * 1024;
    using DeliveryHandler = std::function<void(const LocalNotification&)>;

    // storagePath empty: kept in memory only.
    static std::shared_ptr<LocalNotificationCenter> create(std::string storagePath);
    ~LocalNotificationCenter();

    void setDeliveryHandler(DeliveryHandler handler);

    // Without a fire date nothing is scheduled.
    void scheduleLocalNotification(const LocalNotification& notification);
    std::vector<LocalNotification> scheduledLocalNotifications() const;
    void cancelLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();

    const std::string& storagePath() const { return _path; }

private:
    explicit LocalNotificationCenter(std::string path)
        : _path(std::move(path)) {}
    void load();
    void save() const;
    void arm();
    void deliverDue();

    std::string _path;
    std::vector<LocalNotification> _scheduled; // by fire date, then order of scheduling
    DeliveryHandler _handler;
    std::shared_ptr<core::Timer> _timer;
};

} // namespace device
