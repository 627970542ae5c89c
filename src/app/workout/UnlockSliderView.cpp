#include "app/workout/UnlockSliderView.h"
