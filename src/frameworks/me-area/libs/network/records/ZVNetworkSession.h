#pragma once
#include "frameworks/me-area/libs/network/ZVNetworkObject.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkCadence.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkElevation.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRate.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkLocation.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSensorHardwareInfo.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSpeed.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkStep.h"

#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A sport session on its way to or from the web service: the summary, optional sample
// series, the sensors behind them and the application's own data. Times are milliseconds
// (since 1970 for points in time), distances metres, speeds metres per second. The indexes
// weather, feeling and surface count from 0, -1 meaning not recorded; so do the heart-rate
// and cadence figures.
class ZVNetworkSession : public ZVNetworkObject {
public:
    // ---- Reading the session objects of the service's answers (ZVNetworkSessionResponseParsing.cpp) ----

    // A new session from one session object of an answer; none when it is no object. Traces
    // are decoded; a trace that cannot be decoded leaves its series none.
    static std::shared_ptr<ZVNetworkSession> networkSessionFromResponseDictionary(const core::Value& object);
    // "vendor", "connectionType", "name" and "firmwareVersion" of a "sensor" object.
    static ZVNetworkSensorHardwareInfo sensorHardwareInfoForDictionary(const core::Dictionary& dictionary);

    // ---- The session as a workout of this application (ZVNetworkSessionRizareWorkout.cpp) ----

    // 1 pull-ups, 2 push-ups, 3 sit-ups, 4 squats from the sport type; 0 for any other.
    int workoutType() const;
    core::Date startDate() const;
    core::Date endDate() const;
    // The "sets" list of the "fitness" object of the extended data; none when "fitness" is
    // no object (or holds no list).
    const core::Array* sets() const;
    size_t numberOfSets() const;
    // Of the set entries that are objects; other entries count as nothing.
    int totalRepetitions() const;
    // Seconds: the sum of the set durations.
    double totalDuration() const;
    // Seconds between start and end that are not set time.
    double totalPause() const;
    // "trainingPlanKey" ("situps_<goal>"); none without one.
    std::optional<std::string> trainingPlan() const;
    int trainingPlanDay() const;
    int trainingPlanLevel() const;
    // The entry's figures (duration in milliseconds); 0 when the entry is no object. The
    // index must be below numberOfSets().
    int64_t durationOfSetAtIndex(size_t index) const;
    int repetitionsOfSetAtIndex(size_t index) const;
    int repetitionsGoalOfSetAtIndex(size_t index) const;

    // ---- Fields ----

    // The service's id; 0 while never uploaded.
    uint64_t globalSessionId() const { return _globalSessionId; }
    void setGlobalSessionId(uint64_t v) { _globalSessionId = v; }
    // Entered by hand: decides which upload call carries the session.
    bool manuallyEntered() const { return _manuallyEntered; }
    void setManuallyEntered(bool v) { _manuallyEntered = v; }
    int64_t updatedOnServerAt() const { return _updatedOnServerAt; }
    void setUpdatedOnServerAt(int64_t v) { _updatedOnServerAt = v; }
    // 0 when the session is not deleted.
    int64_t deletedOnServerAt() const { return _deletedOnServerAt; }
    void setDeletedOnServerAt(int64_t v) { _deletedOnServerAt = v; }
    int32_t weather() const { return _weather; }
    void setWeather(int32_t v) { _weather = v; }
    int32_t feeling() const { return _feeling; }
    void setFeeling(int32_t v) { _feeling = v; }
    int32_t surface() const { return _surface; }
    void setSurface(int32_t v) { _surface = v; }
    std::optional<double> temperature() const { return _temperature; }
    void setTemperature(std::optional<double> v) { _temperature = v; }
    // The service's sport type id.
    int32_t sportType() const { return _sportType; }
    void setSportType(int32_t v) { _sportType = v; }
    int32_t kCal() const { return _kCal; }
    void setKCal(int32_t v) { _kCal = v; }
    const std::optional<std::string>& note() const { return _note; }
    void setNote(std::optional<std::string> v) { _note = std::move(v); }
    int64_t startUnixTimestamp() const { return _startUnixTimestamp; }
    void setStartUnixTimestamp(int64_t v) { _startUnixTimestamp = v; }
    int64_t endUnixTimestamp() const { return _endUnixTimestamp; }
    void setEndUnixTimestamp(int64_t v) { _endUnixTimestamp = v; }
    // Active and paused time.
    int32_t duration() const { return _duration; }
    void setDuration(int32_t v) { _duration = v; }
    int32_t pause() const { return _pause; }
    void setPause(int32_t v) { _pause = v; }
    float distance() const { return _distance; }
    void setDistance(float v) { _distance = v; }
    int32_t avgHeartRate() const { return _avgHeartRate; }
    void setAvgHeartRate(int32_t v) { _avgHeartRate = v; }
    int32_t maxHeartRate() const { return _maxHeartRate; }
    void setMaxHeartRate(int32_t v) { _maxHeartRate = v; }
    int32_t avgCadence() const { return _avgCadence; }
    void setAvgCadence(int32_t v) { _avgCadence = v; }
    int32_t maxCadence() const { return _maxCadence; }
    void setMaxCadence(int32_t v) { _maxCadence = v; }
    int32_t totalCrankRevolutions() const { return _totalCrankRevolutions; }
    void setTotalCrankRevolutions(int32_t v) { _totalCrankRevolutions = v; }
    int32_t upwardInMeter() const { return _upwardInMeter; }
    void setUpwardInMeter(int32_t v) { _upwardInMeter = v; }
    int32_t downwardInMeter() const { return _downwardInMeter; }
    void setDownwardInMeter(int32_t v) { _downwardInMeter = v; }
    int32_t stepCount() const { return _stepCount; }
    void setStepCount(int32_t v) { _stepCount = v; }
    float avgStepFrequencyInStepsPerMinute() const { return _avgStepFrequencyInStepsPerMinute; }
    void setAvgStepFrequencyInStepsPerMinute(float v) { _avgStepFrequencyInStepsPerMinute = v; }
    float maxStepFrequencyInStepsPerMinute() const { return _maxStepFrequencyInStepsPerMinute; }
    void setMaxStepFrequencyInStepsPerMinute(float v) { _maxStepFrequencyInStepsPerMinute = v; }
    // Read-only: nothing sets it, so it reads 0.
    float avgSpeed() const { return _avgSpeed; }
    float maxSpeed() const { return _maxSpeed; }
    void setMaxSpeed(float v) { _maxSpeed = v; }
    int32_t wheelCircumference() const { return _wheelCircumference; }
    void setWheelCircumference(int32_t v) { _wheelCircumference = v; }

    // Sample series; none when the session carries no such series.
    const std::optional<std::vector<ZVNetworkLocation>>& locationArray() const { return _locationArray; }
    void setLocationArray(std::optional<std::vector<ZVNetworkLocation>> v) { _locationArray = std::move(v); }
    const std::optional<std::vector<ZVNetworkHeartRate>>& heartRateArray() const { return _heartRateArray; }
    void setHeartRateArray(std::optional<std::vector<ZVNetworkHeartRate>> v) {
        _heartRateArray = std::move(v);
    }
    const std::optional<std::vector<ZVNetworkCadence>>& cadenceArray() const { return _cadenceArray; }
    void setCadenceArray(std::optional<std::vector<ZVNetworkCadence>> v) { _cadenceArray = std::move(v); }
    const std::optional<std::vector<ZVNetworkSpeed>>& speedArray() const { return _speedArray; }
    void setSpeedArray(std::optional<std::vector<ZVNetworkSpeed>> v) { _speedArray = std::move(v); }
    const std::optional<std::vector<ZVNetworkStep>>& stepArray() const { return _stepArray; }
    void setStepArray(std::optional<std::vector<ZVNetworkStep>> v) { _stepArray = std::move(v); }
    const std::optional<std::vector<ZVNetworkElevation>>& elevationArray() const { return _elevationArray; }
    void setElevationArray(std::optional<std::vector<ZVNetworkElevation>> v) {
        _elevationArray = std::move(v);
    }

    // Heart-rate zone bounds in rising order: lower bound of zone 1, the bounds between the
    // zones 1|2 ... 4|5, upper bound of zone 5.
    int32_t heartRateZoneBegin() const { return _heartRateZoneBegin; }
    void setHeartRateZoneBegin(int32_t v) { _heartRateZoneBegin = v; }
    int32_t heartRateZone12() const { return _heartRateZone12; }
    void setHeartRateZone12(int32_t v) { _heartRateZone12 = v; }
    int32_t heartRateZone23() const { return _heartRateZone23; }
    void setHeartRateZone23(int32_t v) { _heartRateZone23 = v; }
    int32_t heartRateZone34() const { return _heartRateZone34; }
    void setHeartRateZone34(int32_t v) { _heartRateZone34 = v; }
    int32_t heartRateZone45() const { return _heartRateZone45; }
    void setHeartRateZone45(int32_t v) { _heartRateZone45 = v; }
    int32_t heartRateZoneEnd() const { return _heartRateZoneEnd; }
    void setHeartRateZoneEnd(int32_t v) { _heartRateZoneEnd = v; }
    // Cadence zone bounds in rising order (four zones).
    int32_t cadenceZoneBegin() const { return _cadenceZoneBegin; }
    void setCadenceZoneBegin(int32_t v) { _cadenceZoneBegin = v; }
    int32_t cadenceZone12() const { return _cadenceZone12; }
    void setCadenceZone12(int32_t v) { _cadenceZone12 = v; }
    int32_t cadenceZone23() const { return _cadenceZone23; }
    void setCadenceZone23(int32_t v) { _cadenceZone23 = v; }
    int32_t cadenceZone34() const { return _cadenceZone34; }
    void setCadenceZone34(int32_t v) { _cadenceZone34 = v; }
    int32_t cadenceZoneEnd() const { return _cadenceZoneEnd; }
    void setCadenceZoneEnd(int32_t v) { _cadenceZoneEnd = v; }

    using SensorInfo = std::optional<ZVNetworkSensorHardwareInfo>;
    const SensorInfo& heartRateSensorHardwareInfo() const { return _heartRateSensorHardwareInfo; }
    void setHeartRateSensorHardwareInfo(SensorInfo v) { _heartRateSensorHardwareInfo = std::move(v); }
    const SensorInfo& strideSensorHardwareInfo() const { return _strideSensorHardwareInfo; }
    void setStrideSensorHardwareInfo(SensorInfo v) { _strideSensorHardwareInfo = std::move(v); }
    const SensorInfo& cadenceSensorHardwareInfo() const { return _cadenceSensorHardwareInfo; }
    void setCadenceSensorHardwareInfo(SensorInfo v) { _cadenceSensorHardwareInfo = std::move(v); }
    const SensorInfo& speedSensorHardwareInfo() const { return _speedSensorHardwareInfo; }
    void setSpeedSensorHardwareInfo(SensorInfo v) { _speedSensorHardwareInfo = std::move(v); }

    // The application's own data that travels with the session.
    const std::optional<core::Dictionary>& extendedData() const { return _extendedData; }
    void setExtendedData(std::optional<core::Dictionary> v) { _extendedData = std::move(v); }

private:
    uint64_t _globalSessionId = 0;
    bool _manuallyEntered = false;
    int64_t _updatedOnServerAt = 0;
    int64_t _deletedOnServerAt = 0;
    int32_t _weather = 0;
    int32_t _feeling = 0;
    int32_t _surface = 0;
    std::optional<double> _temperature;
    int32_t _sportType = 0;
    int32_t _kCal = 0;
    std::optional<std::string> _note;
    int64_t _startUnixTimestamp = 0;
    int64_t _endUnixTimestamp = 0;
    int32_t _duration = 0;
    int32_t _pause = 0;
    float _distance = 0;
    int32_t _avgHeartRate = 0;
    int32_t _maxHeartRate = 0;
    int32_t _avgCadence = 0;
    int32_t _maxCadence = 0;
    int32_t _totalCrankRevolutions = 0;
    int32_t _upwardInMeter = 0;
    int32_t _downwardInMeter = 0;
    int32_t _stepCount = 0;
    float _avgStepFrequencyInStepsPerMinute = 0;
    float _maxStepFrequencyInStepsPerMinute = 0;
    float _avgSpeed = 0;
    float _maxSpeed = 0;
    int32_t _wheelCircumference = 0;
    std::optional<std::vector<ZVNetworkLocation>> _locationArray;
    std::optional<std::vector<ZVNetworkHeartRate>> _heartRateArray;
    std::optional<std::vector<ZVNetworkCadence>> _cadenceArray;
    std::optional<std::vector<ZVNetworkSpeed>> _speedArray;
    std::optional<std::vector<ZVNetworkStep>> _stepArray;
    std::optional<std::vector<ZVNetworkElevation>> _elevationArray;
    int32_t _heartRateZoneBegin = 0;
    int32_t _heartRateZone12 = 0;
    int32_t _heartRateZone23 = 0;
    int32_t _heartRateZone34 = 0;
    int32_t _heartRateZone45 = 0;
    int32_t _heartRateZoneEnd = 0;
    int32_t _cadenceZoneBegin = 0;
    int32_t _cadenceZone12 = 0;
    int32_t _cadenceZone23 = 0;
    int32_t _cadenceZone34 = 0;
    int32_t _cadenceZoneEnd = 0;
    SensorInfo _heartRateSensorHardwareInfo;
    SensorInfo _strideSensorHardwareInfo;
    SensorInfo _cadenceSensorHardwareInfo;
    SensorInfo _speedSensorHardwareInfo;
    std::optional<core::Dictionary> _extendedData;
};
