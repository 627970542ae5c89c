#include "app/workout/WorkoutSetsCountView.h"
