#include "app/workout/SetCountView.h"
#include "app/workout/FixedWidthDigitsCounterView.h"
#include "app/workout/StopButton.h"
#include "app/workout/TutorialViewController.h"
#include "app/workout/UnlockSlider.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutSetsCountView.h"

#include <gtest/gtest.h>

TEST(SetCountViewTest, HeadersCompile) {
    SUCCEED();
}
