// The voices of the spoken feedback.
#include "app/database/RizareDatabase.h"

#include "common/ZVLocalization.h"
#include "frameworks/module-framework/Voice.h"
#include "store/Context.h"
#include "store/Predicate.h"

namespace {

// The name is a key for the localization, while the system name is stored unchanged.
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

// Writes the built-in voices into a store that has no voices at all, in one save. One existing
// voice of any kind is enough to leave the store alone.
bool RizareDatabase::initializeVoices() {
    auto c = contextForWriting("built-in voices");
    if (!c) return false;
    // A count that fails is taken as 1, so the voices are not written a second time when it is
    // unclear whether they are there.
    if (c->count(store::FetchRequest(VoiceEntity::kEntityName)).value_or(1) > 0) return true;
    auto localization = ZVLocalization::sharedLocalization();
    for (const auto& builtIn : kBuiltInVoices) {
        auto row = insertVoiceEntity(c);
        // One row that cannot be inserted gives up the whole set. A partly filled table would pass
        // the count above next time and never be completed.
        if (!row) return abandonWrite("built-in voices");
        row.setVoiceId(builtIn.voiceId);
        // The name is translated once, when the row is written. A later change of language does
        // not alter the stored text.
        row.setName(localization->localizedStringWithKeyComment(builtIn.nameKey, "voice feedback voice"));
        row.setSystemName(std::string(builtIn.systemName));
        row.setLanguage(builtIn.language);
        row.setVersion(kBuiltInVoiceVersion);
        row.setIsBuiltIn(true);
        row.setIsAvailableLocally(true);
    }
    return save();
}

// Fills new Voice objects from the rows, so changing a returned voice does not change the store.
// Missing texts become empty ones.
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

// Each voice gets a new row, even if its id is stored already. Null entries are skipped, and all
// rows share one save, so a failed insert abandons the whole list.
bool RizareDatabase::insertVoices(const std::vector<std::shared_ptr<Voice>>& voices) {
    auto c = contextForWriting("voices");
    if (!c) return false;
    for (const auto& voice : voices) {
        if (!voice) continue;
        auto row = insertVoiceEntity(c);
        if (!row) return abandonWrite("voices");
        row.setVoiceId(voice->voiceId());
        row.setName(voice->name());
        row.setSystemName(voice->systemName());
        row.setLanguage(voice->language());
        row.setIsBuiltIn(voice->isBuiltIn());
        row.setIsAvailableLocally(voice->isAvailableLocally());
        row.setVersion(voice->version());
    }
    return save();
}

// Only inserts the row. The caller has to open the write beforehand and save or abandon it
// afterwards.
VoiceEntity RizareDatabase::insertVoiceEntity(const std::shared_ptr<store::Context>& context) {
    return VoiceEntity(insert(context, VoiceEntity::kEntityName));
}

// The row is saved before any field is set, so a caller that fills it in has to save again.
VoiceEntity RizareDatabase::createVoiceEntity() {
    auto c = contextForWriting("voice");
    if (!c) return {};
    VoiceEntity row = insertVoiceEntity(c);
    if (!row) {
        abandonWrite("voice");
        return {};
    }
    if (!save()) return {};
    return row;
}

VoiceEntity RizareDatabase::voiceWithId(int voiceId) {
    return VoiceEntity(fetchSingleResult(fetchRequestForEntityPredicate(
        VoiceEntity::kEntityName, store::Predicate::equal("voiceId", voiceId))));
}

// Only the id of the given voice is used; its own availability flag is not read. An id that is not
// stored gives false.
bool RizareDatabase::setVoiceLocallyAvailable(const Voice& voice) {
    auto row = voiceWithId(voice.voiceId());
    if (!row) return false;
    row.setIsAvailableLocally(true);
    return save();
}

// The version comes from the parameter, not from the voice, which only serves to find the row.
bool RizareDatabase::setVoiceVersion(const Voice& voice, int version) {
    auto row = voiceWithId(voice.voiceId());
    if (!row) return false;
    row.setVersion(version);
    return save();
}
