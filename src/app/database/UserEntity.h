#pragma once
#include "app/database/StoreEntity.h"

class LevelEntity;

// The user id of the anonymous local user (nobody logged in).
inline constexpr int ANONYMOUS_USER_ID = 1;

// One local user: account data, the place in the training plan and the completed levels.
class UserEntity : public StoreEntity {
public:
    static constexpr char kEntityName[] = "UserEntity";

    UserEntity() = default;
    explicit UserEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    // 1 for the anonymous user, from 2 upward for users of accounts.
    int userId() const { return integer("userId"); }
    void setUserId(int value) { setValue("userId", value); }
    // The web service's user id; -1 until the account's id is known.
    int64_t globalId() const { return integer64("globalId"); }
    void setGlobalId(int64_t value) { setValue("globalId", value); }
    std::optional<std::string> email() const { return text("email"); }
    void setEmail(std::optional<std::string> value) { setValue("email", optionalValue(value)); }
    std::optional<std::string> firstname() const { return text("firstname"); }
    void setFirstname(std::optional<std::string> value) { setValue("firstname", optionalValue(value)); }
    std::optional<std::string> lastname() const { return text("lastname"); }
    void setLastname(std::optional<std::string> value) { setValue("lastname", optionalValue(value)); }
    std::optional<core::Date> birthday() const { return date("birthday"); }
    void setBirthday(std::optional<core::Date> value) { setValue("birthday", optionalValue(value)); }
    bool genderIsMale() const { return flag("genderIsMale"); }
    void setGenderIsMale(bool value) { setValue("genderIsMale", value); }
    float heightInCm() const { return floating("heightInCm"); }
    void setHeightInCm(float value) { setValue("heightInCm", value); }
    // 0 when unknown.
    float weightInKg() const { return floating("weightInKg"); }
    void setWeightInKg(float value) { setValue("weightInKg", value); }
    bool isFacebookUser() const { return flag("isFacebookUser"); }
    void setIsFacebookUser(bool value) { setValue("isFacebookUser", value); }
    bool isLocal() const { return flag("isLocal"); }
    void setIsLocal(bool value) { setValue("isLocal", value); }
    bool isConnectedToMyFitnessPal() const { return flag("isConnectedToMyFitnessPal"); }
    void setIsConnectedToMyFitnessPal(bool value) { setValue("isConnectedToMyFitnessPal", value); }
    bool tutorialShown() const { return flag("tutorialShown"); }
    void setTutorialShown(bool value) { setValue("tutorialShown", value); }

    // The plan family the user trains ("Vorar").
    std::optional<std::string> trainingsPlan() const { return text("trainingsPlan"); }
    void setTrainingsPlan(std::optional<std::string> value) {
        setValue("trainingsPlan", optionalValue(value));
    }
    // The level being trained; 0 while none is chosen.
    int trainingsPlanLevel() const { return integer("trainingsPlanLevel"); }
    void setTrainingsPlanLevel(std::optional<int> value) {
        setValue("trainingsPlanLevel", optionalValue(value));
    }
    // The last completed day of the current level; the day to train next is this + 1.
    int lastCompletedTrainingsPlanDay() const { return integer("lastCompletedTrainingsPlanDay"); }
    void setLastCompletedTrainingsPlanDay(std::optional<int> value) {
        setValue("lastCompletedTrainingsPlanDay", optionalValue(value));
    }
    // The day last failed; 0 once a day is passed again.
    int lastCanceledTrainingsPlanDay() const { return integer("lastCanceledTrainingsPlanDay"); }
    void setLastCanceledTrainingsPlanDay(std::optional<int> value) {
        setValue("lastCanceledTrainingsPlanDay", optionalValue(value));
    }
    std::optional<core::Date> trainingsDayCanceledOrCompletedOn() const {
        return date("trainingsDayCanceledOrCompletedOn");
    }
    void setTrainingsDayCanceledOrCompletedOn(std::optional<core::Date> value) {
        setValue("trainingsDayCanceledOrCompletedOn", optionalValue(value));
    }
    // When the next day is due; none after the last day of a level.
    std::optional<core::Date> nextTraining() const { return date("nextTraining"); }
    void setNextTraining(std::optional<core::Date> value) { setValue("nextTraining", optionalValue(value)); }

    std::vector<LevelEntity> completedLevels() const;
    void addCompletedLevel(const LevelEntity& level);

    // Only user id 1 is the anonymous user.
    bool isAnonymousUser() const { return userId() == ANONYMOUS_USER_ID; }
    // First and last name joined by a blank (an absent name counts as empty).
    std::string fullName() const;
};
