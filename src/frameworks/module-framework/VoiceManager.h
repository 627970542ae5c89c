#pragma once
#include "VoiceFeedbackNotifications.h"
#include "ZipExtractor.h"
#include "core/NotificationCenter.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LanguageWordGender;
class Voice;
class ZVVoiceFeedbackSettings;

using VoiceList = std::vector<std::shared_ptr<Voice>>;

// The update prompt the manager asks the application to show, its texts in the user's
// language. The application hands the tapped button's index to `answer` (0 "Update Later",
// 1 "Update Now"), which passes it on to the manager that asked.
struct VoiceUpdateAlert {
    std::string title;
    std::string message;
    std::string cancelButtonTitle;
    std::string otherButtonTitle;
    std::function<void(int buttonIndex)> answer;
};

// Knows the voices and the current one, builds the pack URLs, unpacks downloaded packs and
// offers to update outdated ones. Lives on the main thread except for unzipping.
class VoiceManager : public std::enable_shared_from_this<VoiceManager> {
public:
    // Loads the voices, builds the word-gender tables, observes voice-setting changes and
    // changes of the store behind the storage, and looks for voices to update.
    static std::shared_ptr<VoiceManager> create();
    ~VoiceManager();

    // The voice chosen in the settings, else the first voice; none when there are no
    // voices at all.
    std::shared_ptr<Voice> currentVoice();
    VoiceList voices() const { return _voices; }
    VoiceList locallyAvaialableVoices() const;
    VoiceList downloadableVoices() const;

    // Where packs come from: the configuration's "voicePackAssetBaseUrl", an https URL
    // ending in "/". Without one (or with another scheme) nothing can be downloaded.
    static std::optional<std::string> assetBaseUrl();
    // The full pack; none without an asset base.
    std::optional<std::string> downloadURLForVoice(const Voice& voice) const;
    // The update archives from the voice's version up to the newest, in order.
    std::vector<std::string> updateURLsForVoice(const Voice& voice) const;

    // Unpacks the archive `zipName` lying in the voice's folder into that folder and deletes
    // the archive. The folder changes in one step, once every entry is written and checked
    // (VoicePackInstaller): archives with absolute paths, ".." parts, links, bad CRCs or past
    // the size limits are refused, and the voice keeps its files and its version. On success
    // the voice is marked available (and, with `installedVersion`, recorded at that pack
    // version) on the main thread; on failure *failureText (when given) tells the user why,
    // in his language. May run on any thread.
    bool unzipVoiceFromZip(const std::shared_ptr<Voice>& voice, const std::string& zipName,
                           std::optional<int> installedVersion = std::nullopt,
                           std::string* failureText = nullptr);
    // Why a pack was not installed, as the user reads it.
    static std::string unpackFailureText(const ZipExtractor::Result& result);
    // Marks the voice available, reloads the list and forgets the current voice. Main thread.
    void finishedDownloadingVoice(const Voice& voice, std::optional<int> installedVersion = std::nullopt);

    VoiceList findVoicesThatNeedUpdates() const;
    void checkForVoicesToUpdate();
    void askToUpdateVoices(VoiceList voices);
    // The prompt's answer: 1 ("Update Now") asks for the update, anything else waits.
    void alertViewClickedButtonAtIndex(int buttonIndex);
    // Shows the update prompt; the application sets it (nothing is shown without it).
    static void setAlertPresenter(std::function<void(const VoiceUpdateAlert&)> presenter);

    void notifyVoiceSettingsChanged();
    // The store behind the storage changed (StorageAdapterVoicesDidChangeNotification): the
    // voices are read again, the current voice is found anew, and outdated voices of that
    // store are offered for update, as at start-up.
    void storageDidChange();
    // The word genders of the current voice's language; none for an unknown language.
    std::shared_ptr<LanguageWordGender> currentLanguageWordGender();

    std::shared_ptr<ZVVoiceFeedbackSettings> settings() const { return _settings; }
    void setSettings(std::shared_ptr<ZVVoiceFeedbackSettings> settings) { _settings = std::move(settings); }
    const VoiceList& voicesToUpdate() const { return _voicesToUpdate; }
    void setVoicesToUpdate(VoiceList voices) { _voicesToUpdate = std::move(voices); }

private:
    VoiceManager() = default;
    void init();
    void reloadVoices();
    void initializeLanguages();

    VoiceList _voices;
    std::shared_ptr<Voice> _currentVoice;
    VoiceList _voicesToUpdate;
    std::map<int, std::shared_ptr<LanguageWordGender>> _genderWordDictionary;
    std::shared_ptr<ZVVoiceFeedbackSettings> _settings;
    core::Observation _settingsChangedObservation;
    core::Observation _storageChangedObservation;
};
