/*
 * Declares the application's settings as abstract interfaces, layered so that a module can be
 * handed just the part it needs. The application implements the combined interface at the bottom
 * once, and the same object then serves as each of the narrower ones. The audio-session module,
 * for example, stores it as its own small base and sees a single getter. Values are reached only
 * through virtual calls, so how and where they are stored is left to the implementation.
 */
#pragma once

// The settings the audio-session module reads.
class ZVAudioSessionModuleSettings {
public:
    // Makes the destructors of the derived interfaces virtual too, so the voice-feedback interface
    // need not declare one.
    virtual ~ZVAudioSessionModuleSettings() = default;
    // Set: the application's sounds mix with other audio; clear: they lower it.
    virtual bool vfbPauseMusic() const = 0;
};

// The settings of the voice-feedback module.
class ZVVoiceFeedbackSettings : public ZVAudioSessionModuleSettings {
public:
    // Getters are const and setters are not, so code holding a const reference can read but not
    // change. A new pure virtual here must be implemented by every concrete settings class before
    // it compiles again.
    virtual bool isMetric() const = 0;
    virtual void setIsMetric(bool value) = 0;
    virtual bool vfbEnabled() const = 0;
    virtual void setVfbEnabled(bool value) = 0;
    // A plain int: the interface sets no range and no value for "no voice chosen", so callers
    // cannot assume either.
    virtual int vfbVoiceId() const = 0;
    virtual void setVfbVoiceId(int value) = 0;
    virtual bool vfbShortFeedbackEnabled() const = 0;
    virtual void setVfbShortFeedbackEnabled(bool value) = 0;
    virtual bool vfbSessionSummaryEnabled() const = 0;
    virtual void setVfbSessionSummaryEnabled(bool value) = 0;
    // The interface fixes neither unit nor range for this interval or the distance below;
    // implementation and callers have to agree on them.
    virtual int vfbTimeBetweenFeedback() const = 0;
    virtual void setVfbTimeBetweenFeedback(int value) = 0;
    virtual int vfbDistanceBetweenFeedback() const = 0;
    virtual void setVfbDistanceBetweenFeedback(int value) = 0;
    virtual bool vfbTouchEnabled() const = 0;
    virtual void setVfbTouchEnabled(bool value) = 0;
    virtual bool vfbPlayBeepOnDistanceInterval() const = 0;
    virtual void setVfbPlayBeepOnDistanceInterval(bool value) = 0;
    // vfbPauseMusic() comes from ZVAudioSessionModuleSettings.
    virtual void setVfbPauseMusic(bool value) = 0;
    // The switches from here on are independent of each other and of vfbEnabled(): nothing in the
    // interface combines them, so a caller that needs both conditions must ask for both.
    virtual bool vfbSayDistance() const = 0;
    virtual void setVfbSayDistance(bool value) = 0;
    virtual bool vfbSayTime() const = 0;
    virtual void setVfbSayTime(bool value) = 0;
    virtual bool vfbSayPace() const = 0;
    virtual void setVfbSayPace(bool value) = 0;
    virtual bool vfbSaySpeed() const = 0;
    virtual void setVfbSaySpeed(bool value) = 0;
    virtual bool vfbSayKCal() const = 0;
    virtual void setVfbSayKCal(bool value) = 0;
    virtual bool vfbSayWorkout() const = 0;
    virtual void setVfbSayWorkout(bool value) = 0;
    virtual bool vfbSayHeartrate() const = 0;
    virtual void setVfbSayHeartrate(bool value) = 0;
    virtual bool vfbSayCadence() const = 0;
    virtual void setVfbSayCadence(bool value) = 0;
    virtual bool vfbSayCompetitionInterval() const = 0;
    virtual void setVfbSayCompetitionInterval(bool value) = 0;
    virtual bool vfbSayWorkoutEvents() const = 0;
    virtual void setVfbSayWorkoutEvents(bool value) = 0;
    virtual bool vfbSayCompetitionEvents() const = 0;
    virtual void setVfbSayCompetitionEvents(bool value) = 0;
    virtual bool vfbSaySystemEvents() const = 0;
    virtual void setVfbSaySystemEvents(bool value) = 0;
    virtual bool vfbSayGPSValid() const = 0;
    virtual void setVfbSayGPSValid(bool value) = 0;
    virtual bool vfbSayHeartrateZoneEvents() const = 0;
    virtual void setVfbSayHeartrateZoneEvents(bool value) = 0;
    virtual bool vfbSayCadenceZoneEvents() const = 0;
    virtual void setVfbSayCadenceZoneEvents(bool value) = 0;
    virtual bool vfbSayWorkoutIntervalTargets() const = 0;
    virtual void setVfbSayWorkoutIntervalTargets(bool value) = 0;
    virtual bool vfbSayTrainingEvents() const = 0;
    virtual void setVfbSayTrainingEvents(bool value) = 0;
};

// The settings of the internet-reachability module.
class ZVInternetReachabilitySettings {
public:
    // This interface shares no base with the voice-feedback settings, so it needs its own virtual
    // destructor. A function of the same name added to both would make calls through
    // ZVFrameworkSettings ambiguous.
    virtual ~ZVInternetReachabilitySettings() = default;
    virtual bool isInternetReachable() const = 0;
    virtual void setIsInternetReachable(bool value) = 0;
};

// Everything the framework and its modules read of the application's settings.
class ZVFrameworkSettings : public ZVVoiceFeedbackSettings, public ZVInternetReachabilitySettings {
public:
    // ZVFramework reads this once, after creating the modules, and posts kNotifyPowerSavingEnabled
    // when it is set; that code does not pick up a later change.
    virtual bool usePowerSavingMode() const = 0;
    virtual void setUsePowerSavingMode(bool value) = 0;
    virtual bool isCelsius() const = 0;
    virtual void setIsCelsius(bool value) = 0;
};
