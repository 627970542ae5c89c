// The voices of the spoken feedback.
#include "app/database/RizareDatabase.h"

#include "common/ZVLocalization.h"
#include "frameworks/module-framework/Voice.h"
#include "store/Context.h"
#include "store/Predicate.h"

namespace {

struct BuiltInVoice {
    int voiceId;
    const char* nameKey;
    const char* systemName;
    int language;
};

// In the order they are written.
constexpr BuiltInVoice kBuiltInVoices[] = {
    {0, "Emma (English)", "en1", 0},     {1, "Lena (German)", "de1", 1},
    {100, "Lucía (Spanish)", "es1", 2},  {200, "Giulia (Italian)", "it1", 3},
    {300, "Camille (French)", "fr1", 4},
};
constexpr int kBuiltInVoiceVersion = 3;

} // namespace

void RizareDatabase::initializeVoices() {
    auto c = contextForWriting("built-in voices");
    if (!c) return;
    if (c->count(store::FetchRequest(VoiceEntity::kEntityName)).value_or(1) > 0) return;
    auto localization = ZVLocalization::sharedLocalization();
    for (const auto& builtIn : kBuiltInVoices) {
        auto row = createVoiceEntity();
        if (!row) return;
        row.setVoiceId(builtIn.voiceId);
        row.setName(localization->localizedStringWithKeyComment(builtIn.nameKey, "voice feedback voice"));
        row.setSystemName(std::string(builtIn.systemName));
        row.setLanguage(builtIn.language);
        row.setVersion(kBuiltInVoiceVersion);
        row.setIsBuiltIn(true);
        row.setIsAvailableLocally(true);
    }
    save();
}

std::vector<std::shared_ptr<Voice>> RizareDatabase::allVoices() {
    std::vector<std::shared_ptr<Voice>> voices;
    for (auto& object : fetch(store::FetchRequest(VoiceEntity::kEntityName))) {
        VoiceEntity row(std::move(object));
        auto voice = std::make_shared<Voice>();
        voice->setVoiceId(row.voiceId());
        voice->setName(row.name().value_or(""));
        voice->setSystemName(row.systemName().value_or(""));
        voice->setLanguage(row.language());
        voice->setIsBuiltIn(row.isBuiltIn());
        voice->setIsAvailableLocally(row.isAvailableLocally());
        voice->setVersion(row.version());
        voices.push_back(std::move(voice));
    }
    return voices;
}

void RizareDatabase::insertVoices(const std::vector<std::shared_ptr<Voice>>& voices) {
    for (const auto& voice : voices) {
        if (!voice) continue;
        auto row = createVoiceEntity();
        if (!row) return;
        row.setVoiceId(voice->voiceId());
        row.setName(voice->name());
        row.setSystemName(voice->systemName());
        row.setLanguage(voice->language());
        row.setIsBuiltIn(voice->isBuiltIn());
        row.setIsAvailableLocally(voice->isAvailableLocally());
        row.setVersion(voice->version());
    }
    save();
}

VoiceEntity RizareDatabase::createVoiceEntity() {
    auto c = contextForWriting("voice");
    if (!c) return {};
    VoiceEntity row(insert(c, VoiceEntity::kEntityName));
    if (row) save();
    return row;
}

VoiceEntity RizareDatabase::voiceWithId(int voiceId) {
    return VoiceEntity(fetchSingleResult(fetchRequestForEntityPredicate(
        VoiceEntity::kEntityName, store::Predicate::equal("voiceId", voiceId))));
}

void RizareDatabase::setVoiceLocallyAvailable(const Voice& voice) {
    if (auto row = voiceWithId(voice.voiceId())) row.setIsAvailableLocally(true);
    save();
}

void RizareDatabase::setVoiceVersion(const Voice& voice, int version) {
    if (auto row = voiceWithId(voice.voiceId())) row.setVersion(version);
    save();
}
