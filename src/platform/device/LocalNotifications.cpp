/*
 * Keeps a list of notifications sorted by fire date, mirrors it in a JSON file and hands each one
 * to a handler when it is due. A single run loop timer waits for the front of the list, so a
 * change to the list is followed by save() and arm(). When the timer fires, deliverDue() takes out
 * what is due, saves, sets the timer for the rest and only then calls the handler. create() reads
 * the file back and drops what came due in the meantime.
 */
#include "device/LocalNotifications.h"

#include "core/Clock.h"
#include "core/Console.h"
#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/RunLoop.h"
#include "core/Shown.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace device {

namespace {

using nlohmann::json;

// User info holds plain values; dates are tagged so that they come back as dates. Objects
// cannot be stored and are left out.
json toJson(const core::Value& v) {
    switch (v.type()) {
    case core::Value::Type::Bool:
        return *v.asBool();
    case core::Value::Type::Integer:
        return *v.asInt();
    case core::Value::Type::Double:
        return *v.asDouble();
    case core::Value::Type::String:
        return *v.asString();
    case core::Value::Type::Date:
        return json{{"$date", v.asDate()->timeIntervalSince1970()}};
    case core::Value::Type::Array: {
        json a = json::array();
        for (const auto& e : *v.asArray())
            a.push_back(toJson(e));
        return a;
    }
    case core::Value::Type::Dictionary: {
        json o = json::object();
        // An object held directly in a dictionary loses its key here.
        for (const auto& [k, e] : *v.asDictionary()) {
            if (e.type() != core::Value::Type::Object) o[k] = toJson(e);
        }
        return o;
    }
    // An object inside an array ends up here and becomes null, so the elements after it keep their
    // index.
    default:
        return nullptr;
    }
}

core::Value fromJson(const json& j) {
    if (j.is_boolean()) return j.get<bool>();
    // Integers are tested before is_number(), which is true for them as well and would turn them
    // into doubles.
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_array()) {
        core::Array a;
        for (const auto& e : j)
            a.push_back(fromJson(e));
        return a;
    }
    if (j.is_object()) {
        // Only an object whose sole key is "$date" with a number becomes a date; with a second key
        // beside it, it stays a dictionary.
        if (j.size() == 1 && j.contains("$date") && j["$date"].is_number())
            return core::Date(j["$date"].get<double>());
        core::Dictionary d;
        for (auto it = j.begin(); it != j.end(); ++it)
            d[it.key()] = fromJson(it.value());
        return d;
    }
    return {};
}

// A missing key or a value that is no string gives an empty string, where get() on the wrong type
// would throw.
std::string text(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<LocalNotificationCenter> LocalNotificationCenter::create(std::string storagePath) {
    auto center =
        std::shared_ptr<LocalNotificationCenter>(new LocalNotificationCenter(std::move(storagePath)));
    // Loading and arming wait until the shared_ptr exists, because arm() uses weak_from_this(),
    // which is empty inside the constructor.
    center->load();
    center->arm();
    return center;
}

LocalNotificationCenter::~LocalNotificationCenter() {
    if (_timer) _timer->invalidate();
}

void LocalNotificationCenter::setDeliveryHandler(DeliveryHandler handler) {
    _handler = std::move(handler);
}

void LocalNotificationCenter::scheduleLocalNotification(const LocalNotification& notification) {
    // Everything in the list must have a date, since sorting, saving and arming dereference it
    // unchecked.
    if (!notification.fireDate) return;
    // upper_bound places a notification behind those with the same date: 20 added to 10, 20, 30
    // goes in just before 30, so equal dates are delivered in the order they were scheduled.
    auto at = std::upper_bound(_scheduled.begin(), _scheduled.end(), notification,
                               [](const auto& a, const auto& b) { return *a.fireDate < *b.fireDate; });
    _scheduled.insert(at, notification);
    save();
    arm();
}

std::vector<LocalNotification> LocalNotificationCenter::scheduledLocalNotifications() const {
    return _scheduled;
}

void LocalNotificationCenter::cancelLocalNotification(const LocalNotification& notification) {
    // Removes the first equal entry only; a notification scheduled twice stays in the list once.
    auto it = std::find(_scheduled.begin(), _scheduled.end(), notification);
    if (it == _scheduled.end()) return;
    _scheduled.erase(it);
    save();
    arm();
}

void LocalNotificationCenter::cancelAllLocalNotifications() {
    _scheduled.clear();
    save();
    // With the list empty, this only drops the timer.
    arm();
}

void LocalNotificationCenter::load() {
    if (_path.empty()) return;
    // Never through a link, and only a regular file.
    std::string reason;
    const auto contents = core::DataFile::read(_path, kMaxFileBytes, &reason);
    if (!contents) {
        if (!reason.empty())
            core::Console::error(core::format("Local notifications: cannot use %s: %s",
                                              core::shown(_path).c_str(), core::shown(reason).c_str()));
        return;
    }
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    json document = json::parse(*contents, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        core::Console::error(
            core::format("Local notifications: unreadable list %s ignored", core::shown(_path).c_str()));
        return;
    }
    double now = core::now();
    bool dropped = false;
    for (const auto& item : document) {
        if (!item.is_object() || !item.contains("fireDate") || !item["fireDate"].is_number()) continue;
        LocalNotification n;
        n.fireDate = core::Date(item["fireDate"].get<double>());
        n.timeZone = text(item, "timeZone");
        n.alertBody = text(item, "alertBody");
        n.alertAction = text(item, "alertAction");
        n.soundName = text(item, "soundName");
        if (auto it = item.find("userInfo"); it != item.end() && it->is_object()) {
            core::Value info = fromJson(*it);
            if (const auto* d = info.asDictionary()) n.userInfo = *d;
        }
        // Dates up to and including now are logged but not given to the handler.
        if (n.fireDate->timeIntervalSince1970() <= now) {
            core::Console::error(core::format("Local notification fired while not running: %s",
                                              core::shown(n.alertBody).c_str()));
            dropped = true;
            continue;
        }
        _scheduled.push_back(std::move(n));
    }
    // The file may hold any order, while arm() and deliverDue() look only at the front; the stable
    // sort keeps equal dates in file order.
    std::stable_sort(_scheduled.begin(), _scheduled.end(),
                     [](const auto& a, const auto& b) { return *a.fireDate < *b.fireDate; });
    // Rewritten so that the dropped ones are not reported again at the next start.
    if (dropped) save();
}

void LocalNotificationCenter::save() const {
    // Without a path the list lives in memory only.
    if (_path.empty()) return;
    json document = json::array();
    for (const auto& n : _scheduled) {
        json item = {{"fireDate", n.fireDate->timeIntervalSince1970()},
                     {"timeZone", n.timeZone},
                     {"alertBody", n.alertBody},
                     {"alertAction", n.alertAction},
                     {"soundName", n.soundName},
                     {"userInfo", toJson(core::Value(n.userInfo))}};
        document.push_back(std::move(item));
    }
    // Written beside and renamed, so a crash leaves the old list or the new one, never half;
    // a link in the list's place is neither followed nor replaced.
    std::string reason;
    if (!core::FileSystem::writeAtomically(_path, document.dump(), 0644, &reason))
        core::Console::error(core::format("Local notifications: cannot write %s: %s",
                                          core::shown(_path).c_str(), core::shown(reason).c_str()));
}

void LocalNotificationCenter::arm() {
    if (_timer) {
        _timer->invalidate();
        _timer.reset();
    }
    if (_scheduled.empty()) return;
    // With the front due at 100 and the clock at 97.5 the timer waits 2.5 s; at 103 the delay
    // would be -3 and is raised to 0, so an overdue notification still goes out through the run
    // loop.
    double delay = _scheduled.front().fireDate->timeIntervalSince1970() - core::now();
    // The weak pointer keeps a waiting timer from holding the center alive.
    _timer = core::RunLoop::main().after(std::max(delay, 0.0), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deliverDue();
    });
}

void LocalNotificationCenter::deliverDue() {
    _timer.reset();
    double now = core::now();
    std::vector<LocalNotification> due;
    // At 100, with dates 99, 100 and 101, the first two are taken and arm() then waits for 101.
    while (!_scheduled.empty() && _scheduled.front().fireDate->timeIntervalSince1970() <= now) {
        due.push_back(std::move(_scheduled.front()));
        _scheduled.erase(_scheduled.begin());
    }
    if (!due.empty()) save();
    arm();
    // The due ones sit in a local list by now, so a handler may schedule or cancel without
    // disturbing this loop; cancelling one of them here no longer stops it. If no handler is set,
    // they are gone all the same.
    for (const auto& n : due) {
        if (_handler) _handler(n);
    }
}

} // namespace device
