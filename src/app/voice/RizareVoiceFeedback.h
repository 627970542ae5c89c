#pragma once
#include <string>

// The application's only entry to speech. Turns workout events into phrase texts made of
// clip words ("5 sitUps toGo0") and hands them to the voice-feedback module; knows no
// voices, files or audio. Main thread only.
class RizareVoiceFeedback {
public:
    RizareVoiceFeedback() = delete;

    // Cleared: no phrase leaves the front end (speech is on until the launch sets it).
    static void setEnabled(bool enabled);
    // The current voice's language, 0 English .. 4 French; only the to-go phrase depends on it.
    static void setLanguage(int language);

    static void say(const std::string& text);
    // "#7": a number without the closing pause.
    static void sayNumber(int n);
    static void sayRizaresToGo(int n);
    static void sayRizaresToBeatYourRecord(int n);
    static void sayCongratsYouveSetANewRecord();
    static void sayRestNow();
    static void sayGetReady();
    static void sayGo();
    // Speak a random message and return its display text (English; callers localize it),
    // also when speech is off.
    static std::string sayRandomMotivation();
    static std::string sayRandomPushMessage();

    // The sender of the phrase notifications: stands for this class.
    static const void* classObject();
};
