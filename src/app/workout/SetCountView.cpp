#include "app/workout/SetCountView.h"
