/*
 * Gives typed access to one row of a stored workout's sets, pairing what was asked for with what
 * was done. Each getter and setter passes an attribute name as text to the base class, so that
 * text must match the model's spelling exactly. Nothing is cached here: a read after a write goes
 * back to the shared row.
 */
#pragma once
#include "app/database/StoreEntity.h"

class RizareWorkoutEntity;

// One set of a stored workout.
class RizareSetEntity : public StoreEntity {
public:
    // The model registers the entity under this same constant, so the constructor's name check and
    // the model agree.
    static constexpr char kEntityName[] = "RizareSetEntity";

    RizareSetEntity() = default;
    explicit RizareSetEntity(std::shared_ptr<store::Object> object)
        : StoreEntity(std::move(object), kEntityName) {}

    // Target repetitions.
    int repetitions() const { return integer("repetitions"); }
    void setRepetitions(int value) { setValue("repetitions", value); }
    int actualRepetitions() const { return integer("actualRepetitions"); }
    void setActualRepetitions(int value) { setValue("actualRepetitions", value); }
    // Planned and taken pause after the set, seconds.
    int pauseSeconds() const { return integer("pauseSeconds"); }
    void setPauseSeconds(int value) { setValue("pauseSeconds", value); }
    int actualPauseSeconds() const { return integer("actualPauseSeconds"); }
    void setActualPauseSeconds(int value) { setValue("actualPauseSeconds", value); }
    // Whole seconds.
    int duration() const { return integer("duration"); }
    void setDuration(int value) { setValue("duration", value); }
    // Reads false for an empty view too, so false alone does not prove that a set was stored.
    bool failed() const { return flag("failed"); }
    void setFailed(bool value) { setValue("failed", value); }

    // Defined in the source file, since the workout class is only declared here.
    RizareWorkoutEntity workout() const;
};
