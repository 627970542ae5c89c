/*
 * Turns phrases of text into lists of audio commands and queues them to be spoken one after
 * another. Texts arrive as notifications, pass the enabled check and the priority check, and are
 * then split into words; each word becomes a clip or the commands of a number, and the clip files
 * are looked up in the current voice before the list reaches the say queue. While the high
 * priority lock is on, texts of priority 0 wait in a list that unlocking speaks in order of
 * arrival. Settings must be set first, as the module counts as disabled without them.
 */
#include "VoiceFeedbackModule.h"

#include "LanguageWordGender.h"
#include "TextNumbers.h"
#include "Voice.h"
#include "VoiceFeedbackSayOperation.h"
#include "VoiceManager.h"
#include "ZVFrameworkSettings.h"
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Lock.h"
#include "core/Log.h"
#include "core/OperationQueue.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace {

// Returned by reference so that creating and resetting change the same pointer; callers hold the
// class lock.
std::shared_ptr<VoiceFeedbackModule>& sharedInstance() {
    static std::shared_ptr<VoiceFeedbackModule> instance;
    return instance;
}

} // namespace

std::shared_ptr<VoiceFeedbackModule> VoiceFeedbackModule::sharedVoiceFeedbackModule() {
    std::lock_guard lock(core::classLock<VoiceFeedbackModule>());
    if (!sharedInstance()) {
        sharedInstance().reset(new VoiceFeedbackModule());
        // Runs while the class lock is held, so no other thread can obtain the module before its
        // queue and voice manager exist.
        sharedInstance()->init();
    }
    return sharedInstance();
}

void VoiceFeedbackModule::resetSharedInstance() {
    // A phrase being spoken plays on: its operation needs nothing of the module.
    std::lock_guard lock(core::classLock<VoiceFeedbackModule>());
    // Drops only this reference: whoever still holds the module keeps it alive, observations
    // included, while the next request creates a second one.
    sharedInstance().reset();
}

ZVModuleClass VoiceFeedbackModule::moduleClass() {
    return {"VoiceFeedbackModule", &VoiceFeedbackModule::activateModule,
            [] { return std::static_pointer_cast<ZVModule>(sharedVoiceFeedbackModule()); }};
}

VoiceFeedbackModule::~VoiceFeedbackModule() = default;

void VoiceFeedbackModule::init() {
    _sayOperationQueue = core::OperationQueue::create("VoiceFeedbackModule.sayOperationQueue");
    _sayOperationQueue->setMaxConcurrentOperationCount(1);
    _voiceManager = VoiceManager::create();

    auto& center = core::NotificationCenter::defaultCenter();
    // The module lives as long as the observations it owns, so the handlers may use `this`.
    _observations.push_back(
        center.addObserver(kNotifyVoiceFeedbackTextWithObject, nullptr, [this](const core::Notification& n) {
            if (!isEnabled()) return;
            const std::string* text = n.userObject().asString();
            if (!text) return;
            // Priority 0 makes these texts wait while the queue is locked.
            handleTextWithPriority({{"vfbText", *text}, {"priority", 0}});
        }));
    _observations.push_back(
        center.addObserver(kNotifyVoiceFeedbackTextWithObjectAndPriority, nullptr,
                           [this](const core::Notification& n) { handleTextWithPriority(n.userInfo); }));
    _observations.push_back(
        center.addObserver(kNotifyVoiceFeedbackCustomCheering, nullptr, [this](const core::Notification& n) {
            const std::string* path = n.userObject().asString();
            if (path) sayCustomCheering(*path);
        }));
    _observations.push_back(
        center.addObserver(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts, nullptr,
                           [this](const core::Notification&) { lockForHighPriorityTexts(); }));
    _observations.push_back(
        center.addObserver(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts, nullptr,
                           [this](const core::Notification&) { unlockForHighPriorityTexts(); }));
}

void VoiceFeedbackModule::setSettings(std::shared_ptr<ZVFrameworkSettings> settings) {
    // Copied here and moved on the next line; in the other order this field would end up null.
    _settings = settings;
    _voiceManager->setSettings(std::move(settings));
}

bool VoiceFeedbackModule::isEnabled() const {
    return _settings && _settings->vfbEnabled();
}

void VoiceFeedbackModule::handleTextWithPriority(const core::Dictionary& userInfo) {
    if (!isEnabled()) return;
    auto text = userInfo.find("vfbText");
    if (text == userInfo.end() || !text->second.asString()) return;
    auto priority = userInfo.find("priority");
    // A missing priority counts as 0, the kind that a lock holds back.
    int64_t value = priority == userInfo.end() ? 0 : priority->second.intOr(0);
    sayTextWithPriority(*text->second.asString(), static_cast<int>(value));
}

// At level 0 no unsigned value is smaller, so everything is spoken at once. At level 1 only
// priority 0 waits: 1 passes, and -1 passes as 4294967295.
void VoiceFeedbackModule::sayTextWithPriority(const std::string& text, int priority) {
    // Compared unsigned: a negative priority counts as very high and is never held back.
    if (static_cast<uint32_t>(priority) < static_cast<uint32_t>(_currentVFBPriority)) {
        if (!_vfbQueueDuringLock) _vfbQueueDuringLock.emplace();
        _vfbQueueDuringLock->push_back(text);
        return;
    }
    say(text);
}

void VoiceFeedbackModule::lockForHighPriorityTexts() {
    // A level, not a count: two locks in a row are undone by a single unlock.
    _currentVFBPriority = 1;
}

void VoiceFeedbackModule::unlockForHighPriorityTexts() {
    _currentVFBPriority = 0;
    auto held = std::move(_vfbQueueDuringLock);
    // Moving from an optional leaves it engaged, so without this reset the next unlock would still
    // find a list.
    _vfbQueueDuringLock.reset();
    if (!held) return;
    for (const auto& text : *held)
        say(text);
}

// For "#run 5 km" the mark is removed and the words are "run", "5" and "km"; "5" is turned into
// number commands using the gender of "km", and no pause follows. Without the mark the same list
// ends with a pause.
AudioCommandList VoiceFeedbackModule::commandsForPhraseInVoice(const std::string& phrase, const Voice& voice,
                                                               const LanguageWordGender* genders) {
    std::string_view text = phrase;
    bool closingPause = true;
    // Tested before blanks are trimmed, so in " #run" the mark stays part of the word and the
    // closing pause is kept.
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
        closingPause = false;
    }
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    std::vector<std::string> words;
    // Only spaces separate words, and a run of them yields no empty word: in "a  b" the search
    // from index 2 ends at 2 and is skipped, then "b" is taken from 3. A tab inside the phrase
    // stays within its word.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A phrase without words says nothing (not even its pause).
    if (words.empty()) return {};

    AudioCommandList commands;
    for (size_t i = 0; i < words.size(); ++i) {
        std::optional<std::string> next;
        if (i + 1 < words.size()) next = words[i + 1];
        auto more = processWordWithNextWordForLanguage(words[i], next, voice.language(), genders);
        commands.insert(commands.end(), more.begin(), more.end());
    }
    if (closingPause) commands.push_back(AudioCommand::audioCommandAsPause());

    // Done once the list is complete, so that clips produced for numbers and the closing pause get
    // their files too. Commands of other types keep what they have.
    auto bundle = core::Bundle::main();
    for (const auto& command : commands) {
        if (command->type() == AudioCommandTypeClip)
            command->setSoundFilePath(voice.soundFilePathForText(command->audioText()));
        else if (command->type() == AudioCommandTypePause && bundle)
            command->setSoundFilePath(bundle->pathForResource("pause", "mp3"));
    }
    return commands;
}

// An empty result means that nothing was queued and no notification to disable the music was
// posted.
AudioCommandList VoiceFeedbackModule::say(const std::string& phrase) {
    // Without any voice there is nothing to speak with.
    auto voice = _voiceManager->currentVoice();
    if (!voice) return {};
    // The files are looked up here, on the thread that owns the voice list, so that the say
    // operation never reads the list while it may be reloaded.
    auto genders = _voiceManager->currentLanguageWordGender();
    AudioCommandList commands = commandsForPhraseInVoice(phrase, *voice, genders.get());
    if (commands.empty()) return {};
    logMissingClips(commands, *voice);
    enqueue(commands);
    return commands;
}

// The phrase is spoken without a clip the voice lacks; the log names each such clip once, so
// that a voice pack short of a word is found without a line per phrase.
void VoiceFeedbackModule::logMissingClips(const AudioCommandList& commands, const Voice& voice) {
    for (const auto& command : commands) {
        if (command->type() != AudioCommandTypeClip) continue;
        const auto& path = command->soundFilePath();
        if (path && core::FileSystem::exists(*path)) continue;
        // The key includes the voice, so a word missing from two voices is logged once for each.
        // Clips that exist were skipped above and don't enter the set.
        if (!_missingClipsLogged.insert(voice.systemName() + "/" + command->audioText()).second) continue;
        core::logWarning("VoiceFeedback",
                         "the voice %@ has no clip \"%@\"; its phrases are spoken without it",
                         voice.systemName(), command->audioText());
    }
}

// Bypasses the voice, the word splitting and the priority lock: the path itself is the file to
// play, and it joins the queue even while texts are held back.
void VoiceFeedbackModule::sayCustomCheering(const std::string& path) {
    auto command = AudioCommand::audioCommandWithAudioText(path);
    command->setType(AudioCommandTypeCustomSound);
    command->setSoundFilePath(path);
    enqueue({command});
}

void VoiceFeedbackModule::enqueue(AudioCommandList commands) {
    _sayOperationQueue->addOperation(VoiceFeedbackSayOperation::initWithAudioCommands(std::move(commands)));
    core::NotificationCenter::defaultCenter().post(kNotifyDisableMusic, this);
}

AudioCommandList VoiceFeedbackModule::processWordWithNextWord(const std::string& word,
                                                              const std::optional<std::string>& nextWord) {
    auto voice = _voiceManager->currentVoice();
    auto genders = _voiceManager->currentLanguageWordGender();
    // Without a voice the language falls back to 0.
    return processWordWithNextWordForLanguage(word, nextWord, voice ? voice->language() : 0, genders.get());
}

AudioCommandList
VoiceFeedbackModule::processWordWithNextWordForLanguage(const std::string& word,
                                                        const std::optional<std::string>& nextWord,
                                                        int language, const LanguageWordGender* genders) {
    if (textDoubleValue(word) != 0) {
        // The number agrees with the word after it; without a gender table it is masculine.
        int gender = genders ? genders->genderForWord(nextWord) : WordGenderMale;
        return processNumberForLanguage(language, word, gender);
    }
    // Zero fails the test above just as plain words do, so it is recognized by its first
    // character. "0" and "0.00" are both spoken as "0", whereas "0.5" has already been handled as
    // a nonzero number.
    if (!word.empty() && word.front() == '0') return processNumberForLanguage(language, "0", WordGenderMale);
    return {AudioCommand::audioCommandWithAudioText(word)};
}

// For callers that already know the gender, so no following word is looked up.
AudioCommandList VoiceFeedbackModule::processNumberNextWordGender(const std::string& number, int gender) {
    auto voice = _voiceManager->currentVoice();
    return processNumberForLanguage(voice ? voice->language() : 0, number, gender);
}
