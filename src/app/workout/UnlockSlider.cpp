#include "app/workout/UnlockSlider.h"
