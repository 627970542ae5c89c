/*
 * Describes one voice row: its identity, its language, the version of its clips and where they can
 * be found. Values pass straight through to the shared row under the attribute names of the model.
 * Numbers and flags without a value read as 0 or false, while the two texts keep "none" as a state
 * of its own.
 */
#pragma once
#include "app/database/StoreEntity.h"

// One voice of the spoken feedback.
class VoiceEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "VoiceEntity";

    VoiceEntity() = default;
    explicit VoiceEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    int voiceId() const { return integer("voiceId"); }
    void setVoiceId(int value) { setValue("voiceId", value); }
    // Display name.
    std::optional<std::string> name() const { return text("name"); }
    // None is written as an empty value, which is different from storing an empty text.
    void setName(std::optional<std::string> value) { setValue("name", optionalValue(value)); }
    // The folder of the voice's clips.
    std::optional<std::string> systemName() const { return text("systemName"); }
    void setSystemName(std::optional<std::string> value) { setValue("systemName", optionalValue(value)); }
    // 0 English, 1 German, 2 Spanish, 3 Italian, 4 French.
    int language() const { return integer("language"); }
    // A row without a language reads as 0 and so looks the same as an English one. The number is
    // stored without a range check.
    void setLanguage(int value) { setValue("language", value); }
    // Clip pack version.
    int version() const { return integer("version"); }
    void setVersion(int value) { setValue("version", value); }
    // Held separately from isAvailableLocally; setting one flag leaves the other unchanged.
    bool isBuiltIn() const { return flag("isBuiltIn"); }
    void setIsBuiltIn(bool value) { setValue("isBuiltIn", value); }
    bool isAvailableLocally() const { return flag("isAvailableLocally"); }
    void setIsAvailableLocally(bool value) { setValue("isAvailableLocally", value); }
};
