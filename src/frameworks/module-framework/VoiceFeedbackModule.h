#pragma once
#include "AudioCommand.h"
#include "VoiceFeedbackNotifications.h"
#include "ZVFramework.h"
#include "core/NotificationCenter.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace core {
class OperationQueue;
}
class LanguageWordGender;
class Voice;
class VoiceManager;
class ZVVoiceFeedbackSettings;

// Turns phrase texts into spoken output: each phrase is cut into words, numbers are spelled
// in the current voice's language, every word becomes a clip of the current voice, and the
// phrase is queued as one say operation. Phrases are spoken one after another in arrival
// order; a priority lock holds ordinary phrases back while important ones are spoken.
class VoiceFeedbackModule : public ZVModule,
                            public ZVModuleDelegateReceiver,
                            public ZVModuleSettingsReceiver,
                            public std::enable_shared_from_this<VoiceFeedbackModule> {
public:
    static std::shared_ptr<VoiceFeedbackModule> sharedVoiceFeedbackModule();
    static void activateModule() {}
    static ZVModuleClass moduleClass();
    // Drops the shared module (tests); the next sharedVoiceFeedbackModule() makes a new one.
    static void resetSharedInstance();
    ~VoiceFeedbackModule() override;

    void setSettings(std::shared_ptr<ZVFrameworkSettings> settings) override;
    void setDelegate(std::weak_ptr<ZVFrameworkDelegate> delegate) override {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<VoiceManager> voiceManager() const { return _voiceManager; }
    std::shared_ptr<ZVVoiceFeedbackSettings> settings() const { return _settings; }
    std::shared_ptr<ZVFrameworkDelegate> delegate() const { return _delegate.lock(); }

    // Speaks the phrase at once, regardless of the enabled setting and the lock. Returns the
    // commands queued (none for an empty phrase or when there is no voice).
    AudioCommandList say(const std::string& text);
    // Holds the phrase back while the lock is above its priority, else speaks it.
    void sayTextWithPriority(const std::string& text, int priority);

    // The commands that speak a phrase in a voice: numbers spelled in the voice's language
    // with the gender its next word has there (`genders` of that language; none counts every
    // word male), every other word one clip, and a closing pause unless the phrase begins
    // with "#". Clips and the pause carry their files' paths (none where the voice or the
    // package lacks the file). No commands for a phrase without words.
    static AudioCommandList commandsForPhraseInVoice(const std::string& phrase, const Voice& voice,
                                                     const LanguageWordGender* genders);

    // The commands of one word: a number spelled with the gender of the next word, else the
    // word's clip.
    AudioCommandList processWordWithNextWord(const std::string& word,
                                             const std::optional<std::string>& nextWord);
    static AudioCommandList processWordWithNextWordForLanguage(const std::string& word,
                                                               const std::optional<std::string>& nextWord,
                                                               int language,
                                                               const LanguageWordGender* genders);
    // A number in the current voice's language.
    AudioCommandList processNumberNextWordGender(const std::string& number, int gender);

    // Number spelling per language (0 English, 1 German, 2 Spanish, 3 Italian, 4 French;
    // anything else is spelled as English).
    static AudioCommandList processNumberForLanguage(int language, const std::string& number, int gender);
    static AudioCommandList processNumberEnglishNextWordGender(const std::string& number, int gender);
    static AudioCommandList processNumberGermanNextWordGender(const std::string& number, int gender);
    static AudioCommandList processNumberSpanishNextWordGender(const std::string& number, int gender);
    static AudioCommandList processNumberItalianNextWordGender(const std::string& number, int gender);
    static AudioCommandList processNumberFrenchNextWordGender(const std::string& number, int gender);
    // The French form of 2..99: "21e" before a female word for 21, 31, 41, 51, 61 and 81.
    static std::shared_ptr<AudioCommand> processNumberFrenchGenderHelperNextWordGender(int n, int gender);

    const std::shared_ptr<core::OperationQueue>& sayOperationQueue() const { return _sayOperationQueue; }
    int currentVFBPriority() const { return _currentVFBPriority; }
    const std::optional<std::vector<std::string>>& vfbQueueDuringLock() const { return _vfbQueueDuringLock; }

private:
    VoiceFeedbackModule() = default;
    void init();
    void handleTextWithPriority(const core::Dictionary& userInfo);
    void lockForHighPriorityTexts();
    void unlockForHighPriorityTexts();
    void sayCustomCheering(const std::string& path);
    void enqueue(AudioCommandList commands);
    bool isEnabled() const;
    void logMissingClips(const AudioCommandList& commands, const Voice& voice);

    std::shared_ptr<core::OperationQueue> _sayOperationQueue;
    std::shared_ptr<VoiceManager> _voiceManager;
    std::shared_ptr<ZVVoiceFeedbackSettings> _settings;
    std::weak_ptr<ZVFrameworkDelegate> _delegate;
    int _currentVFBPriority = 0;
    std::optional<std::vector<std::string>> _vfbQueueDuringLock;
    std::vector<core::Observation> _observations;
    // "<voice>/<word>" of the missing clips already named in the log (main thread).
    std::set<std::string> _missingClipsLogged;
};
