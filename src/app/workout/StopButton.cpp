#include "app/workout/StopButton.h"
