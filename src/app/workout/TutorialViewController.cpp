#include "app/workout/TutorialViewController.h"
