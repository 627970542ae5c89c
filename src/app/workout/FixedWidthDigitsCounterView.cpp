#include "app/workout/FixedWidthDigitsCounterView.h"
