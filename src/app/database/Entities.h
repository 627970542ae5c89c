#pragma once
// Every entity of the application store.
#include "app/database/LevelEntity.h"
#include "app/database/RizareSetEntity.h"
#include "app/database/RizareWorkoutEntity.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/database/TrainingsPlanEntity.h"
#include "app/database/TrainingsSetEntity.h"
#include "app/database/UserEntity.h"
#include "app/database/VoiceEntity.h"
