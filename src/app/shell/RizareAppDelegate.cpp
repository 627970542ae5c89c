#include "app/shell/RizareAppDelegate.h"

#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"

namespace {
std::weak_ptr<RizareAppDelegate> gSharedAppDelegate;
std::string gExerciseSingular, gExercisePlural, gTutorialTitle, gTutorialDescription;
} // namespace

const std::string& LocalizedExerciseSingular() {
    return gExerciseSingular;
}
const std::string& LocalizedExercisePlural() {
    return gExercisePlural;
}
const std::string& LocalizedTutorialTitle() {
    return gTutorialTitle;
}
const std::string& LocalizedTutorialDescription() {
    return gTutorialDescription;
}

std::shared_ptr<RizareAppDelegate> RizareAppDelegate::sharedAppDelegate() {
    return gSharedAppDelegate.lock();
}
std::shared_ptr<RizareAppDelegate> app() {
    return RizareAppDelegate::sharedAppDelegate();
}

std::shared_ptr<RizareAppDelegate> RizareAppDelegate::create() {
    std::shared_ptr<RizareAppDelegate> delegate(new RizareAppDelegate());
    gSharedAppDelegate = delegate;
    return delegate;
}

RizareAppDelegate::RizareAppDelegate() = default;
RizareAppDelegate::~RizareAppDelegate() = default;

std::optional<std::string> RizareAppDelegate::dataModelName() const {
    return std::string(RizareModel::kName);
}

std::shared_ptr<const store::Model> RizareAppDelegate::compiledModelNamed(const std::string& name) const {
    return name == RizareModel::kName ? RizareModel::model() : nullptr;
}

bool RizareAppDelegate::applicationDidFinishLaunchingWithOptions(device::Application&,
                                                                 const device::LaunchOptions&) {
    return true;
}
void RizareAppDelegate::performLaunchSetup() {}
void RizareAppDelegate::customizeAppearance() {}
void RizareAppDelegate::setupEventTracking() {}
void RizareAppDelegate::registerNotifications() {}
void RizareAppDelegate::notifiedStartUpViewDidFinish(const core::Notification&) {}
void RizareAppDelegate::showMainView() {}
void RizareAppDelegate::switchToViewController(const std::shared_ptr<ui::ViewController>&) {}
void RizareAppDelegate::logWorkoutForTrainingsDay(const std::shared_ptr<const LoggableWorkout>&,
                                                  const TrainingsDayEntity&) {}
void RizareAppDelegate::setNextTrainingReminder() {}
void RizareAppDelegate::clearNextTrainingReminder() {}
void RizareAppDelegate::setupAppirater() {}
void RizareAppDelegate::triggerAppRating() {}
std::optional<LevelProgress> RizareAppDelegate::currentLevelProgres() {
    return std::nullopt;
}
void RizareAppDelegate::syncSessions() {}
void RizareAppDelegate::setupTabBarIconsAndLabels() {}
