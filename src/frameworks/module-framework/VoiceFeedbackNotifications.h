#pragma once

// Names of the voice-feedback notifications (each value equals its name).

// A phrase to speak: user object the phrase text.
inline constexpr char kNotifyVoiceFeedbackTextWithObject[] = "kNotifyVoiceFeedbackTextWithObject";
// A phrase with a priority: user info "vfbText" and "priority".
inline constexpr char kNotifyVoiceFeedbackTextWithObjectAndPriority[] =
    "kNotifyVoiceFeedbackTextWithObjectAndPriority";
// A sound file to play as it stands: user object its path.
inline constexpr char kNotifyVoiceFeedbackCustomCheering[] = "kNotifyVoiceFeedbackCustomCheering";
inline constexpr char kNotifyLockVoiceFeedbackQueueForHighPriorityTexts[] =
    "kNotifyLockVoiceFeedbackQueueForHighPriorityTexts";
inline constexpr char kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts[] =
    "kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts";
// A clip of the current voice is missing: user object the word.
inline constexpr char kNotifyVoiceFeedbackFileNotFoundForText[] = "kNotifyVoiceFeedbackFileNotFoundForText";

// A phrase was queued / has ended (the audio session follows them).
inline constexpr char kNotifyDisableMusic[] = "kNotifyDisableMusic";
inline constexpr char kNotifyEnableMusic[] = "kNotifyEnableMusic";

// The chosen voice changed (voice picker); the voice manager then posts kNotifySettingsData.
inline constexpr char kNotifyVoiceSettingsChanged[] = "kNotifyVoiceSettingsChanged";
inline constexpr char kNotifySettingsData[] = "kNotifySettingsData";
// "Update Now" on the update prompt: user object the voices to update.
inline constexpr char kNotifyUpdateVoicesWithObject[] = "kNotifyUpdateVoicesWithObject";

inline constexpr char kNotifyAudioSessionBeginInterruption[] = "kNotifyAudioSessionBeginInterruption";
inline constexpr char kNotifyAudioSessionEndInterruption[] = "kNotifyAudioSessionEndInterruption";
