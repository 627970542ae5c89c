/*
 * Keeps the list of voices as the storage reports it, picks the current voice from it, and carries
 * a voice pack from its URL to its installed and recorded state. _voices is a snapshot and
 * _currentVoice a cache into it, so whatever changes the stored voices or the chosen one reloads
 * the first and resets the second. Unpacking may run on another thread and hands its outcome to
 * the main thread, where the store and the list are updated. Outdated voices are looked for at
 * start and after a change of the store, and the user's answer to the prompt goes out as a
 * notification.
 */
#include "VoiceManager.h"

#include "LanguageWordGender.h"
#include "StorageAdapter.h"
#include "Voice.h"
#include "VoicePackInstaller.h"
#include "ZVFramework.h"
#include "ZVFrameworkSettings.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "frameworks/widgets/WidgetStrings.h"

#include <mutex>

namespace {

constexpr char kAssetBaseUrlKey[] = "voicePackAssetBaseUrl";

// The presenter is shared by all managers and may be set from any thread, hence the mutex.
struct SharedHooks {
    std::mutex mutex;
    std::function<void(const VoiceUpdateAlert&)> alertPresenter;
};

SharedHooks& hooks() {
    static SharedHooks h;
    return h;
}

// May be null; the callers check it before use.
std::shared_ptr<ZVStorageDelegate> storage() {
    return ZVFramework::sharedZVFramework()->storage();
}

// Needs a base that ends in "/", as assetBaseUrl() returns it. A voice "anna" with the file
// "anna_v3.zip" gives the base, then "voices/ios" with the framework's extension directly
// attached, then "/anna/anna_v3.zip".
std::string packUrl(const std::string& base, const Voice& voice, const std::string& file) {
    return base + "voices/ios" + ZVFramework::sharedZVFramework()->vfbVoicesDownloadURLExtension() + "/" +
           voice.systemName() + "/" + file;
}

} // namespace

std::shared_ptr<VoiceManager> VoiceManager::create() {
    // init() runs only once the shared_ptr owns the manager: inside the constructor
    // weak_from_this() would still be empty, and the update prompt queued by init() would never
    // find its manager.
    std::shared_ptr<VoiceManager> manager(new VoiceManager());
    manager->init();
    return manager;
}

VoiceManager::~VoiceManager() = default;

void VoiceManager::init() {
    // Must come before checkForVoicesToUpdate(), which searches the loaded list.
    reloadVoices();
    initializeLanguages();
    _settingsChangedObservation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyVoiceSettingsChanged, nullptr,
        [this](const core::Notification&) { notifyVoiceSettingsChanged(); });
    _storageChangedObservation = core::NotificationCenter::defaultCenter().addObserver(
        StorageAdapterVoicesDidChangeNotification, nullptr,
        [this](const core::Notification&) { storageDidChange(); });
    checkForVoicesToUpdate();
}

void VoiceManager::initializeLanguages() {
    _genderWordDictionary = LanguageWordGender::tablesByLanguage();
}

void VoiceManager::reloadVoices() {
    auto store = storage();
    _voices = store ? store->allVoices() : VoiceList{};
}

// The result is cached, the fallback to the first voice included, so the chosen id is not looked
// up again until _currentVoice is reset.
std::shared_ptr<Voice> VoiceManager::currentVoice() {
    if (_currentVoice) return _currentVoice;
    if (_voices.empty()) return nullptr;
    int wanted = _settings ? _settings->vfbVoiceId() : 0;
    for (const auto& voice : _voices) {
        if (voice && voice->voiceId() == wanted) return _currentVoice = voice;
    }
    return _currentVoice = _voices.front();
}

VoiceList VoiceManager::locallyAvaialableVoices() const {
    VoiceList list;
    for (const auto& voice : _voices)
        if (voice && voice->isAvailableLocally()) list.push_back(voice);
    return list;
}

VoiceList VoiceManager::downloadableVoices() const {
    VoiceList list;
    for (const auto& voice : _voices)
        if (voice && !voice->isAvailableLocally()) list.push_back(voice);
    return list;
}

std::optional<std::string> VoiceManager::assetBaseUrl() {
    auto base = core::Config::shared().required(kAssetBaseUrlKey, "Voice pack downloads are off");
    if (!base) return std::nullopt;
    // Packs are fetched over https only.
    if (base->rfind("https://", 0) != 0) {
        core::logWarning("VoiceManager", "voice pack downloads are off: the asset base is not an https URL");
        return std::nullopt;
    }
    // The prefix check has ruled out an empty string, so back() is valid here.
    if (base->back() != '/') base->push_back('/');
    return base;
}

std::optional<std::string> VoiceManager::downloadURLForVoice(const Voice& voice) const {
    auto base = assetBaseUrl();
    if (!base) return std::nullopt;
    // Named after the newest pack version, not the version the voice has now: with a newest
    // version of 3 the file ends in "_v3.zip".
    return packUrl(*base, voice,
                   voice.systemName() + "_v" + std::to_string(Voice::currentMaxVersion()) + ".zip");
}

std::vector<std::string> VoiceManager::updateURLsForVoice(const Voice& voice) const {
    std::vector<std::string> urls;
    auto base = assetBaseUrl();
    if (!base) return urls;
    // One archive for each step: version 1 with a newest version of 3 gives "_u1_2.zip" and then
    // "_u2_3.zip". A voice already at the newest version gets an empty list.
    for (int v = voice.version(); v + 1 <= Voice::currentMaxVersion(); ++v)
        urls.push_back(
            packUrl(*base, voice,
                    voice.systemName() + "_u" + std::to_string(v) + "_" + std::to_string(v + 1) + ".zip"));
    return urls;
}

bool VoiceManager::unzipVoiceFromZip(const std::shared_ptr<Voice>& voice, const std::string& zipName,
                                     std::optional<int> installedVersion, std::string* failureText) {
    if (!voice) return false;
    std::string folder = voice->path();
    std::string archive = core::FileSystem::join(folder, zipName);
    const ZipExtractor::Result result = VoicePackInstaller::install(folder, zipName);
    // The new files are in place at this point, but the caller may get true before the voice is
    // marked available. If the manager is gone by then, nothing is recorded.
    if (result) {
        // The voice list and the store belong to the main thread.
        core::runOnMain([weak = weak_from_this(), voice, installedVersion] {
            if (auto self = weak.lock()) self->finishedDownloadingVoice(*voice, installedVersion);
        });
    } else if (failureText) {
        *failureText = unpackFailureText(result);
    }
    // After a success the installer has already removed the archive along with the old folder.
    // After a failure the folder stays as it was, so the archive has to be deleted here, and
    // another try needs a new download.
    core::FileSystem::removeItem(archive);
    return static_cast<bool>(result);
}

std::string VoiceManager::unpackFailureText(const ZipExtractor::Result& result) {
    using Failure = ZipExtractor::Result::Failure;
    switch (result.failure) {
    case Failure::None:
        return {};
    case Failure::TooLarge:
        return WidgetStrings::localized("The downloaded pack is too large.",
                                        "a voice pack was not installed: it unpacks to too much");
    case Failure::NotWritten: {
        static constexpr char kFormat[] = "The pack could not be saved (%@).";
        const std::string translated = WidgetStrings::localized(
            kFormat, "a voice pack was not installed: the system's reason why it could not be written");
        // A translation that cannot take the reason gives way to the English format, so the user
        // still reads the reason.
        return core::formatChecked(translated, kFormat, result.reason)
            .value_or(core::format(kFormat, result.reason));
    }
    // Both share the text below the switch. Without a default label the compiler can warn when a
    // new Failure value is not handled.
    case Failure::Damaged:
    case Failure::Refused:
        break;
    }
    return WidgetStrings::localized(
        "The downloaded pack is damaged.",
        "a voice pack was not installed: the archive is damaged or not a voice pack");
}

void VoiceManager::finishedDownloadingVoice(const Voice& voice, std::optional<int> installedVersion) {
    if (auto store = storage()) {
        // A voice whose state could not be stored keeps its old state: the list below is read
        // from the store, so it offers the download (or the update) again, which repairs it.
        bool stored = store->setVoiceLocallyAvailable(voice);
        // The version is only ever raised, and only once the voice is stored as available: a voice
        // at 2 is recorded as 3 after pack 3, while pack 2 writes nothing.
        if (stored && installedVersion && *installedVersion > voice.version())
            stored = store->setVoiceVersion(voice, *installedVersion);
        if (!stored)
            core::logError("VoiceManager", "the voice %@ could not be marked as downloaded",
                           voice.systemName());
    }
    reloadVoices();
    // The cached voice may belong to the old list and carry its old state; the next currentVoice()
    // picks from the new one.
    _currentVoice.reset();
}

VoiceList VoiceManager::findVoicesThatNeedUpdates() const {
    VoiceList list;
    for (const auto& voice : _voices) {
        if (voice && voice->isAvailableLocally() && !voice->isBuiltIn() &&
            voice->version() < Voice::currentMaxVersion())
            list.push_back(voice);
    }
    return list;
}

void VoiceManager::checkForVoicesToUpdate() {
    auto list = findVoicesThatNeedUpdates();
    if (list.empty()) return;
    // The list is captured by value, so a reload before the prompt appears does not alter it.
    core::RunLoop::main().async([weak = weak_from_this(), list] {
        if (auto self = weak.lock()) self->askToUpdateVoices(list);
    });
}

void VoiceManager::askToUpdateVoices(VoiceList voices) {
    VoiceUpdateAlert alert;
    constexpr char kTitle[] = "%d Voices Need an Update";
    const int count = static_cast<int>(voices.size());
    // A translation whose placeholders do not take the count is not used as a format.
    alert.title = core::formatChecked(WidgetStrings::localized(kTitle, "Displayed when voice feedback voices "
                                                                       "need to be updated"),
                                      kTitle, count)
                      .value_or(core::format(kTitle, count));
    alert.message = WidgetStrings::localized(
        "You can update the voices now or later but you might not have the full voice feedback "
        "functionality available to you until you update. If you choose later you have to go to voice "
        "feedback settings and manually start the update.",
        "Ask the user if he wants to update voices now or later.");
    alert.cancelButtonTitle = WidgetStrings::localized("Update Later", "Update Later");
    alert.otherButtonTitle = WidgetStrings::localized("Update Now", "Update Now");
    alert.answer = [weak = weak_from_this()](int buttonIndex) {
        if (auto self = weak.lock()) self->alertViewClickedButtonAtIndex(buttonIndex);
    };
    // Stored before the presenter is called, because an answer given at once already reads this
    // list. A later prompt replaces it.
    _voicesToUpdate = std::move(voices);
    std::function<void(const VoiceUpdateAlert&)> presenter;
    {
        // The presenter is copied under the lock and called outside it, so it may call
        // setAlertPresenter() itself without a deadlock.
        std::lock_guard lock(hooks().mutex);
        presenter = hooks().alertPresenter;
    }
    if (presenter) presenter(alert);
}

void VoiceManager::alertViewClickedButtonAtIndex(int buttonIndex) {
    // With any other index the list stays, readable through voicesToUpdate().
    if (buttonIndex != 1) return;
    core::Array list;
    for (const auto& voice : _voicesToUpdate)
        list.push_back(core::Value::fromObject(voice));
    core::NotificationCenter::defaultCenter().post(kNotifyUpdateVoicesWithObject, this,
                                                   {{core::kUserObjectKey, core::Value(std::move(list))}});
    _voicesToUpdate.clear();
}

void VoiceManager::setAlertPresenter(std::function<void(const VoiceUpdateAlert&)> presenter) {
    std::lock_guard lock(hooks().mutex);
    hooks().alertPresenter = std::move(presenter);
}

// The reload and the reset come before the post, so that an observer of kNotifySettingsData asking
// for currentVoice() gets the newly chosen one.
void VoiceManager::notifyVoiceSettingsChanged() {
    reloadVoices();
    _currentVoice.reset();
    core::NotificationCenter::defaultCenter().post(kNotifySettingsData, this);
}

void VoiceManager::storageDidChange() {
    reloadVoices();
    _currentVoice.reset();
    checkForVoicesToUpdate();
}

std::shared_ptr<LanguageWordGender> VoiceManager::currentLanguageWordGender() {
    auto voice = currentVoice();
    if (!voice) return nullptr;
    // find() rather than operator[], which would add an empty entry for an unknown language.
    auto it = _genderWordDictionary.find(voice->language());
    return it == _genderWordDictionary.end() ? nullptr : it->second;
}
