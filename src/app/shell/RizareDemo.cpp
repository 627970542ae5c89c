#include "app/shell/RizareDemo.h"

#include "app/database/RizareDatabase.h"
#include "app/database/RizareSetEntity.h"
#include "app/database/RizareWorkoutEntity.h"
#include "app/framework/FrameworkManager.h"
#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/StartUpViewController.h"
#include "app/shell/TrainingSettingsViewController.h"
#include "app/shell/TrainingsPlanTableViewController.h"
#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"

#include "core/Console.h"
#include "core/DateFormat.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Shown.h"
#include "device/Application.h"
#include "device/MotionSource.h"
#include "store/Context.h"
#include "store/Predicate.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Object.h"
#include "ui/TabBar.h"
#include "ui/TableView.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>

namespace {

constexpr double kSampleInterval = 0.02;
constexpr double kAmplitudeDegrees = 60;
// Lying still after the count-down and after each pause before the next repetitions, so that
// a set's first repetition never falls into the count-down or the pause.
constexpr double kSetStartMargin = 1.5;
constexpr double kAfterPauseMargin = 1.5;
constexpr double kStillEnd = 8.0;
// The workout screen starts the sensors, begins its five-second count-down a second later.
constexpr double kCountdownSeconds = 6.0;

} // namespace

RizareDemo::RizareDemo(std::string outputFolder, double scale, std::shared_ptr<const device::Trace> trace)
    : _output(std::move(outputFolder))
    , _scale(scale)
    , _givenTrace(std::move(trace))
    , _givenDay(_givenTrace ? planDayOf(*_givenTrace) : std::nullopt) {}

RizareDemo::~RizareDemo() = default;

namespace {

constexpr char kReportName[] = "report.txt";
constexpr char kDayTraceName[] = "day.trace";

// The steps that shot() is given, each a picture "<number>-<step>.png"; "minute-<n>" as well.
constexpr std::string_view kPictureSteps[] = {
    "start-up",      "launch-notice",     "workout-tab",   "login",         "terms",
    "level-chooser", "level-chosen",      "tutorial",      "training-plan", "training-plan-day",
    "count-down",    "first-set",         "day-done",      "no-summary",    "summary",
    "outcome",       "reminder-question", "outcome-later", "home",          "history"};
constexpr std::string_view kMinuteStep = "minute-";

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool RizareDemo::isFileOfARun(std::string_view name) {
    if (name == kReportName || name == kDayTraceName) return true;
    // Numbered from 01 on: two digits at least.
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash < 2 || !allDigits(name.substr(0, dash)) ||
        !name.ends_with(".png"))
        return false;
    const std::string_view step = name.substr(dash + 1, name.size() - dash - 1 - 4);
    if (step.starts_with(kMinuteStep)) return allDigits(step.substr(kMinuteStep.size()));
    return std::find(std::begin(kPictureSteps), std::end(kPictureSteps), step) != std::end(kPictureSteps);
}

std::string RizareDemo::reportPath() const {
    return _output + "/" + kReportName;
}

namespace {

constexpr char kPlanDayComment[] = "plan level ";

// A whole number above 0 at the start of `text`, which it leaves after it.
std::optional<int> leadingNumber(std::string_view& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value <= 0) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

} // namespace

std::optional<RizareDemo::PlanDay> RizareDemo::planDayOf(const device::Trace& trace) {
    // "plan level L day D", exactly; any other comment is the trace's description.
    for (std::string_view comment : trace.comments) {
        if (!comment.starts_with(kPlanDayComment)) continue;
        comment.remove_prefix(std::strlen(kPlanDayComment));
        const std::optional<int> level = leadingNumber(comment);
        if (!level || !comment.starts_with(" day ")) continue;
        comment.remove_prefix(5);
        const std::optional<int> day = leadingNumber(comment);
        if (day && comment.empty()) return PlanDay{*level, *day};
    }
    return std::nullopt;
}

device::Trace RizareDemo::makeDayTrace(const std::vector<PlannedSet>& sets, double countdownSeconds,
                                       std::optional<PlanDay> day) {
    const double cycle = kRepetitionPeriod + kRepetitionRest;
    // Windows of repetitions: start time and count.
    std::vector<std::pair<double, int>> windows;
    double t = countdownSeconds + kSetStartMargin;
    int expected = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        int n = std::max(0, sets[i].repetitions);
        windows.emplace_back(t, n);
        expected += n;
        double end = t + n * cycle - kRepetitionRest;
        t = i + 1 < sets.size() ? end + sets[i].pauseSeconds + kAfterPauseMargin : end + kStillEnd;
    }
    const double total = t;

    device::Trace trace;
    trace.header.interval = kSampleInterval;
    // The phone is upright until the sensors start; then the user turns it to landscape and
    // lays it on the chest, and at the end takes it upright again.
    trace.header.orientation = device::kOrientationPortrait;
    trace.expectedCount = expected;
    trace.comments = {"SYNTHETIC sit-up trace of one plan day, generated (not recorded on a device)",
                      core::format("%zu sets, period %g s, rest %g s, count-down %g s", sets.size(),
                                   kRepetitionPeriod, kRepetitionRest, countdownSeconds)};
    // Laid out from the start of the sensors, not from the end of the count-down: a replay needs
    // to know which day it is, and trains it as that day.
    if (day) trace.comments.push_back(core::format("%s%d day %d", kPlanDayComment, day->level, day->day));
    const double amplitude = kAmplitudeDegrees * std::numbers::pi / 180.0;
    const double w = 2.0 * std::numbers::pi / kRepetitionPeriod;
    const long samples = std::lround(std::floor(total / kSampleInterval));
    trace.events.push_back(
        device::TraceEvent::orientationAt(kSampleInterval, device::kOrientationLandscapeLeft));
    for (long k = 1; k <= samples; ++k) {
        double at = std::round(k * kSampleInterval * 1e5) / 1e5;
        double theta = 0;
        for (const auto& [start, count] : windows) {
            double u = at - start;
            if (u < 0 || u >= count * cycle - kRepetitionRest) continue;
            double within = std::fmod(u, cycle);
            if (within < kRepetitionPeriod) theta = amplitude * 0.5 * (1.0 - std::cos(w * within));
        }
        trace.events.push_back(
            device::TraceEvent::accelerationAt(at, {std::sin(theta), 0.0, -std::cos(theta)}));
        trace.events.push_back(device::TraceEvent::deviceMotionAt(at, {-theta, 0.0, 0.0}));
    }
    trace.events.push_back(device::TraceEvent::orientationAt(trace.duration(), device::kOrientationPortrait));
    return trace;
}

// ---------------------------------------------------------------------------------------------

void RizareDemo::shot(const std::string& name) {
    char file[128];
    std::snprintf(file, sizeof file, "%02d-%s.png", ++_shots, name.c_str());
    std::shared_ptr<ui::Image> picture = _driver ? _driver->screenshot(_scale) : nullptr;
    const std::vector<uint8_t> png = picture ? picture->pngData() : std::vector<uint8_t>();
    std::string reason = "it could not be drawn";
    if (!png.empty() &&
        writeOutput(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &reason))
        note(std::string("  picture ") + file);
    else
        note(std::string("  picture ") + file + " could not be written: " + reason);
}

bool RizareDemo::writeOutput(const std::string& name, std::string_view bytes, std::string* reason) {
    // Made new beside the name and renamed over it: a link planted there is replaced by
    // nothing and followed nowhere, a second name of a file there keeps its bytes.
    const std::string path = _output + "/" + name;
    std::string why;
    if (core::FileSystem::writeAtomically(path, bytes, 0644, &why)) return true;
    ++_unwritten;
    core::Console::error(core::format("rizare: the output folder %s cannot be used: %s: %s",
                                      core::shown(_output).c_str(), core::shown(path).c_str(),
                                      core::shown(why).c_str()));
    if (reason) *reason = std::move(why);
    return false;
}

void RizareDemo::note(const std::string& line) {
    _report.push_back(line);
    print(line);
}

namespace {

// The texts of RIZARE_DEMO_STOP_AFTER, one a line, each until a line of the demonstration
// has contained it.
std::vector<std::string>& stopTexts() {
    static std::vector<std::string> texts = [] {
        std::vector<std::string> found;
        const char* value = std::getenv("RIZARE_DEMO_STOP_AFTER");
        std::string_view rest = value ? value : "";
        while (!rest.empty()) {
            const size_t end = std::min(rest.find('\n'), rest.size());
            if (end > 0) found.emplace_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        return found;
    }();
    return texts;
}

} // namespace

void RizareDemo::print(const std::string& line) {
    core::Console::out(line);
    std::vector<std::string>& texts = stopTexts();
    const auto stop = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
        return line.find(text) != std::string::npos;
    });
    if (stop == texts.end()) return;
    texts.erase(stop);
    // Every thread of the process holds here until SIGCONT.
    std::raise(SIGSTOP);
}

// A shown view of that class, or the view of a shown controller of that class.
std::shared_ptr<ui::View> RizareDemo::findClass(const std::string& namePart) const {
    auto all = _driver->findAll([&](const ui::View& view) {
        if (view.className().find(namePart) != std::string::npos) return true;
        auto controller = std::dynamic_pointer_cast<ui::Object>(view.viewController());
        return controller && controller->className().find(namePart) != std::string::npos;
    });
    return all.empty() ? nullptr : all.front();
}

// The first shown view with that identifier (a layout gives it; several views may share it,
// as the level chooser's buttons do, the first is the one of level 1).
std::shared_ptr<ui::View> RizareDemo::findIdentifier(const std::string& identifier) const {
    auto all =
        _driver->findAll([&](const ui::View& view) { return view.accessibilityIdentifier() == identifier; });
    return all.empty() ? nullptr : all.front();
}

bool RizareDemo::tapIdentifier(const std::string& identifier) {
    auto view = findIdentifier(identifier);
    return view && _driver->tap(view);
}

bool RizareDemo::answerAlert(const std::string& picture, bool acceptOffer) {
    std::shared_ptr<ui::AlertView> alert = ui::AlertView::visibleAlert();
    if (!alert) return false;
    // Past the alert's fade-in.
    _driver->wait(0.5);
    shot(picture);
    // An alert without a title says what it is in its message.
    note("  alert: " + (alert->title().empty() ? alert->message() : alert->title()));
    int index = acceptOffer && alert->firstOtherButtonIndex() >= 0 ? alert->firstOtherButtonIndex()
                                                                   : alert->cancelButtonIndex();
    if (index < 0) index = alert->firstOtherButtonIndex();
    auto button = alert->buttonAtIndex(index);
    if (!button || !_driver->tap(button)) alert->dismissWithClickedButtonIndex(index, false);
    _driver->wait(1.0);
    return true;
}

// A workout stored here is numbered after every one stored before, whoever's it is (a
// downloaded one has no number): those numbered after the largest number at the start are the
// demonstration's, whichever user was current when.
std::vector<RizareWorkoutEntity> RizareDemo::trainedWorkouts() const {
    std::vector<RizareWorkoutEntity> trained;
    // A store the launch could not use is not tried again (another program may hold it: each
    // try waits for it).
    if (!_delegate || !_delegate->database()) return trained;
    std::shared_ptr<store::Context> context = _delegate->managedObjectContext();
    if (!context) return trained;
    store::FetchRequest request = _delegate->database()->fetchRequestForEntityPredicate(
        RizareWorkoutEntity::kEntityName,
        store::Predicate::compare("localSessionId", store::Predicate::Op::Greater, _lastWorkoutBefore));
    request.sortDescriptors = {{"localSessionId", true}};
    for (std::shared_ptr<store::Object>& row : context->fetch(request))
        trained.emplace_back(std::move(row));
    return trained;
}

// The workouts of the user the demonstration trained as that it did not train: the ones stored
// before, and those the launch's sync brought from the web service.
int RizareDemo::workoutsBefore() const {
    UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!_delegate || !_delegate->database() || !user) return 0;
    int count = 0;
    for (const RizareWorkoutEntity& workout : _delegate->database()->workoutsForUser(user))
        count += workout.localSessionId() <= _lastWorkoutBefore;
    return count;
}

bool RizareDemo::ranThrough(const std::vector<RizareWorkoutEntity>& trained) const {
    if (!_skipped.empty()) return false;
    // A workout without repetitions is not stored; nothing is left to train in a complete plan.
    if (_planComplete || _expected == 0) return trained.empty();
    return trained.size() == 1 && (!_expected || trained.front().totalRepetitions() == *_expected);
}

// ---------------------------------------------------------------------------------------------

bool RizareDemo::run() {
    std::error_code ec;
    std::filesystem::create_directories(_output, ec);
    struct Step {
        const char* name;
        bool (RizareDemo::*run)();
    };
    const Step steps[] = {
        {"launch", &RizareDemo::launch},
        {"choose a level", &RizareDemo::chooseLevel},
        {"start the day", &RizareDemo::startTraining},
        {"train the day", &RizareDemo::train},
        {"Stop & Save", &RizareDemo::stopAndSave},
        {"summary", &RizareDemo::summary},
        {"outcome", &RizareDemo::outcome},
    };
    bool going = true;
    for (const Step& step : steps) {
        if (_planComplete) {
            note(std::string("step: ") + step.name + ": not needed (the plan is complete)");
            continue;
        }
        if (!going) {
            _skipped.push_back(step.name);
            note(std::string("step: ") + step.name + ": skipped (an earlier step could not run)");
            continue;
        }
        note(std::string("step: ") + step.name);
        if (!(this->*step.run)()) {
            _skipped.push_back(step.name);
            going = false;
        }
    }
    // The report and the run's result are told from the same workouts.
    const std::vector<RizareWorkoutEntity> trained = trainedWorkouts();
    writeReport(trained);
    device::MotionSource::useNone();
    return ranThrough(trained);
}

bool RizareDemo::launch() {
    _delegate = RizareAppDelegate::create();
    device::Application& application = device::Application::shared();
    application.setDelegate(_delegate);
    application.finishLaunching();
    application.becomeActive();
    if (!_delegate->window()) {
        note("  no window");
        return false;
    }
    _driver = std::make_unique<ui::AutomationDriver>(_delegate->window());
    // Workouts already in the data folder are not the demonstration's, whoever's they are: the
    // account a data folder is logged in with becomes current only at the end of the launch.
    if (_delegate->database())
        _lastWorkoutBefore = static_cast<int>(
            _delegate->database()
                ->maxValueOfOfTypeForEntityNameFilter("localSessionId", store::AttributeType::Integer32,
                                                      RizareWorkoutEntity::kEntityName, std::nullopt)
                .value_or(0));
    // Near the end of the start-up animation: the logo has almost slid into place.
    _driver->wait(0.9);
    shot("start-up");
    // What the launch had to tell (a store that could not be read, say) comes first.
    while (answerAlert("launch-notice", false)) {
    }
    if (!passScreensBeforeTheTabs()) return false;
    _driver->wait(0.5);
    shot("workout-tab");
    return true;
}

bool RizareDemo::passScreensBeforeTheTabs() {
    auto root = [this] { return _delegate->window()->rootViewController(); };
    auto startUpGone = [&] {
        std::shared_ptr<ui::ViewController> startUp = _delegate->startUpViewController();
        return root() && root() != startUp;
    };
    if (!_driver->waitUntil(startUpGone, 5)) {
        note("  the start-up screen stayed");
        return false;
    }
    if (_driver->waitUntil([&] { return root() == _delegate->tabBarController(); }, 1)) return true;
    // The first launch's login flow: postponed.
    if (std::dynamic_pointer_cast<ZVLoginModuleViewController>(root())) {
        postponeLogin();
        if (_driver->waitUntil([&] { return root() == _delegate->tabBarController(); }, 5)) return true;
    }
    auto other = std::dynamic_pointer_cast<ui::Object>(root());
    note("  the screen " + (other ? other->className() : std::string("(none)")) +
         " came before the tabs, and the demonstration has no step for it");
    return false;
}

// Nobody has logged in on a first launch: the login flow comes; the demonstration trains
// without an account ("Remind Me Later", then the terms accepted).
void RizareDemo::postponeLogin() {
    _driver->wait(0.2);
    auto login =
        std::dynamic_pointer_cast<ZVLoginModuleViewController>(_delegate->window()->rootViewController());
    if (!login) return;
    _driver->wait(1.0);
    shot("login");
    auto start = login->startViewController();
    if (!start || !start->ltButton || !_driver->tap(start->ltButton)) {
        note("  no Remind Me Later on the login screen");
        return;
    }
    std::shared_ptr<TermsOfServiceViewController> terms;
    _driver->waitUntil(
        [&] {
            auto stack = login->navController() ? login->navController()->presentedViewController() : nullptr;
            auto shown = std::dynamic_pointer_cast<ui::NavigationController>(stack);
            terms = shown
                        ? std::dynamic_pointer_cast<TermsOfServiceViewController>(shown->topViewController())
                        : nullptr;
            return terms != nullptr;
        },
        3);
    if (!terms) return;
    _driver->wait(1.0);
    shot("terms");
    if (!terms->acceptButton || !_driver->tap(terms->acceptButton)) note("  the terms could not be accepted");
}

bool RizareDemo::chooseLevel() {
    if (std::optional<LevelProgress> progress = _delegate->currentLevelProgres()) {
        if (progress->trainingsDay() < progress->trainingsDaysTotal()) {
            note("  a level is chosen already");
            return true;
        }
        // Its last day is done: the chooser comes, as it did right after that day (a run that
        // ended there left it unanswered), and the next level is chosen.
        note(core::format("  level %u is done", progress->level()));
        if (!findClass("LevelViewController"))
            if (auto home = std::dynamic_pointer_cast<MainViewController>(_delegate->mainController()))
                home->showLevelChooser();
        return chooseNextLevel(static_cast<int>(progress->level()));
    }
    // START TRAINING without a level opens the level chooser (a step before the tabs may have
    // opened it already). On a busy machine the home screen may take a while to offer it.
    if (!findClass("LevelViewController") && !_driver->waitUntil(
                                                 [&] {
                                                     return findClass("LevelViewController") != nullptr ||
                                                            tapIdentifier("home.startTraining");
                                                 },
                                                 10)) {
        note("  no START TRAINING button on the screen");
        return false;
    }
    _driver->waitUntil([this] { return findClass("LevelViewController") != nullptr; }, 3);
    _driver->wait(0.5);
    std::shared_ptr<ui::View> first = findIdentifier("level.button");
    if (!first) {
        note("  no level chooser on the screen");
        return false;
    }
    // A trace of a plan day is trained in its level.
    if (_givenDay && _givenDay->level != 1) {
        std::shared_ptr<ui::View> shown = findClass("LevelViewController");
        auto chooser =
            shown ? std::dynamic_pointer_cast<LevelViewController>(shown->viewController()) : nullptr;
        first = nullptr;
        if (chooser)
            for (const auto& button : chooser->levelButtons())
                if (button && button->trainingsPlan() &&
                    static_cast<int>(button->trainingsPlan().level()) == _givenDay->level)
                    first = button->button();
        if (!first) {
            note(core::format("  the level chooser has no level %d, the trace's", _givenDay->level));
            return false;
        }
    }
    shot("level-chooser");
    _driver->tap(first);
    // The home screen dismisses the chooser with a cross-dissolve.
    if (!_driver->waitUntil([this] { return findClass("LevelViewController") == nullptr; }, 5)) {
        note("  the level chooser stayed on the screen");
        return false;
    }
    _driver->wait(0.5);
    shot("level-chosen");
    if (!_delegate->currentLevelProgres()) {
        note("  choosing a level did not give the user one");
        return false;
    }
    return true;
}

bool RizareDemo::chooseNextLevel(int finishedLevel) {
    _driver->waitUntil([this] { return findClass("LevelViewController") != nullptr; }, 3);
    _driver->wait(0.5);
    std::shared_ptr<ui::View> shown = findClass("LevelViewController");
    auto chooser = shown ? std::dynamic_pointer_cast<LevelViewController>(shown->viewController()) : nullptr;
    if (!chooser) {
        note("  no level chooser on the screen");
        return false;
    }
    shot("level-chooser");
    std::shared_ptr<LevelButtonViewController> next;
    for (const auto& button : chooser->levelButtons())
        if (button && button->trainingsPlan() &&
            static_cast<int>(button->trainingsPlan().level()) == finishedLevel + 1)
            next = button;
    if (!next) {
        note(core::format("  the plan is complete: level %d was its last", finishedLevel));
        _planComplete = true;
        return true;
    }
    if (!next->button() || !_driver->tap(next->button())) {
        note(core::format("  the button of level %d could not be tapped", finishedLevel + 1));
        return false;
    }
    if (!_driver->waitUntil([this] { return findClass("LevelViewController") == nullptr; }, 5)) {
        note("  the level chooser stayed on the screen");
        return false;
    }
    _driver->wait(0.5);
    std::optional<LevelProgress> progress = _delegate->currentLevelProgres();
    if (!progress || static_cast<int>(progress->level()) != finishedLevel + 1) {
        note(core::format("  choosing level %d did not move the user there", finishedLevel + 1));
        return false;
    }
    note(core::format("  level %d chosen", finishedLevel + 1));
    shot("level-chosen");
    return true;
}

bool RizareDemo::startTraining() {
    std::shared_ptr<const device::Trace> trace = _givenTrace;
    // A given trace that names no plan day is not shaped to a day's sets and pauses: it is
    // trained as a free training, one set for as long as the repetitions come.
    const bool freeTraining = trace != nullptr && !_givenDay;
    if (freeTraining) {
        note(trace->expectedCount
                 ? core::format("  free training on the given trace, which expects %d repetitions",
                                *trace->expectedCount)
                 : std::string("  free training on the given trace, which gives no expected count"));
    } else {
        std::optional<LevelProgress> progress = _delegate->currentLevelProgres();
        if (!progress) return false;
        PlanDay next{static_cast<int>(progress->level()), progress->trainingsDay() + 1};
        if (_givenDay && next != *_givenDay) {
            note(core::format("  the plan's next day is level %d, day %d; the trace is of level %d, day %d",
                              next.level, next.day, _givenDay->level, _givenDay->day));
            if (!moveToTheTracesDay()) return false;
            progress = _delegate->currentLevelProgres();
            if (!progress) return false;
            next = {static_cast<int>(progress->level()), progress->trainingsDay() + 1};
        }
        TrainingsDayEntity day = _delegate->database()->trainingsDayInLevel(next.day, next.level);
        if (!day) {
            note("  the plan has no next day");
            return false;
        }
        std::vector<PlannedSet> sets;
        std::string plan;
        for (const TrainingsSetEntity& set : day.sets()) {
            if (set.repetitions() <= 0) continue;
            sets.push_back({set.repetitions(), set.pauseSeconds()});
            plan += core::format("%s%d (pause %d s)", plan.empty() ? "" : ", ", set.repetitions(),
                                 set.pauseSeconds());
        }
        note(core::format("  level %u, day %d: %s", progress->level(), day.day(), plan));
        if (trace) {
            note(
                trace->expectedCount
                    ? core::format("  trained on the given trace of that day, which expects %d repetitions",
                                   *trace->expectedCount)
                    : std::string("  trained on the given trace of that day, which gives no expected count"));
        } else {
            auto dayTrace = std::make_shared<device::Trace>(
                makeDayTrace(sets, kCountdownSeconds, PlanDay{next.level, day.day()}));
            writeOutput(kDayTraceName, dayTrace->toText());
            trace = dayTrace;
        }
    }
    _expected = trace->expectedCount;
    // A free training's trace plays from the end of the count-down, as with --trace in the
    // window; a day's trace is laid out from the moment the workout screen starts the sensors.
    _traceEnd = trace->duration() + (freeTraining ? kCountdownSeconds : 0.0);
    device::MotionSource::useTrace(trace, freeTraining ? device::MotionSource::Start::OnCue
                                                       : device::MotionSource::Start::WithFirstConsumer);

    if (!tapIdentifier(freeTraining ? "home.startWorkout" : "home.startTraining")) {
        note(freeTraining ? "  no SESSION / RECORD button on the screen"
                          : "  no START TRAINING button on the screen");
        return false;
    }
    _driver->wait(1.0);
    if (findClass("TutorialViewController")) {
        shot("tutorial");
        if (!tapIdentifier("tutorial.ok")) {
            note("  the tutorial has no OK button");
            return false;
        }
        _driver->wait(1.0);
    }
    // A plan day trains on the training screen, a free training on the workout screen.
    if (!_driver->waitUntil(
            [this] { return findClass("TrainingViewController") || findClass("WorkoutViewController"); },
            3)) {
        note("  no workout screen came");
        return false;
    }
    return true;
}

bool RizareDemo::moveToTheTracesDay() {
    // The next-training panel opens the training plan; a tap on a day makes it the next one.
    if (!tapIdentifier("home.trainingSettings")) {
        note("  no training plan to open on the screen");
        return false;
    }
    std::shared_ptr<TrainingSettingsViewController> settings;
    _driver->waitUntil(
        [&] {
            std::shared_ptr<ui::View> shown = findClass("TrainingSettingsViewController");
            settings =
                shown ? std::dynamic_pointer_cast<TrainingSettingsViewController>(shown->viewController())
                      : nullptr;
            return settings != nullptr;
        },
        3);
    std::shared_ptr<TrainingsPlanTableViewController> plan =
        settings ? settings->trainingsPlanTableController() : nullptr;
    std::shared_ptr<ui::TableView> table = plan ? plan->tableView() : nullptr;
    if (!table) {
        note("  no training plan came");
        return false;
    }
    _driver->wait(1.0);
    shot("training-plan");
    // A section a level, a row a day.
    int section = -1;
    for (size_t i = 0; i < plan->trainingsPlans().size(); ++i)
        if (static_cast<int>(plan->trainingsPlans()[i].level()) == _givenDay->level)
            section = static_cast<int>(i);
    const bool found = section >= 0 && _givenDay->day <= table->numberOfRowsInSection(section);
    std::shared_ptr<ui::TableViewCell> cell;
    if (found) {
        const ui::IndexPath row(section, _givenDay->day - 1);
        table->scrollToRowAtIndexPath(row, ui::TableViewScrollPosition::Middle, false);
        _driver->wait(0.5);
        cell = table->cellForRowAtIndexPath(row);
    }
    if (!found)
        note(core::format("  the training plan has no level %d, day %d", _givenDay->level, _givenDay->day));
    else if (!cell || !_driver->tap(cell))
        note(core::format("  level %d, day %d could not be tapped on the training plan", _givenDay->level,
                          _givenDay->day));
    // The ribbon moves to the day before the choice is stored.
    _driver->wait(1.0);
    shot("training-plan-day");
    // "Done", as its tap sends it.
    if (auto done = settings->navigationItem()->rightBarButtonItem()) done->sendAction();
    if (!_driver->waitUntil([this] { return findClass("TrainingSettingsViewController") == nullptr; }, 5)) {
        note("  the training plan stayed on the screen");
        return false;
    }
    _driver->wait(0.5);
    return found && cell;
}

bool RizareDemo::train() {
    // Pictures in the count-down, in the first set, and then every minute, until the trace
    // has played.
    _driver->wait(2.0);
    shot("count-down");
    _driver->wait(kCountdownSeconds + 5.0 - 2.0);
    shot("first-set");
    double played = kCountdownSeconds + 5.0;
    int minute = 1;
    while (played + 60 < _traceEnd) {
        _driver->wait(60);
        played += 60;
        shot(core::format("minute-%d", minute++));
    }
    _driver->wait(std::max(0.0, _traceEnd - played) + 1.0);
    shot("day-done");
    return true;
}

bool RizareDemo::stopAndSave() {
    auto slider = findIdentifier("workout.stopAndSave");
    if (!slider) {
        note("  no Stop & Save slider on the screen");
        return false;
    }
    ui::Rect frame = slider->convertRectToView(slider->bounds(), nullptr);
    double y = frame.origin.y + frame.size.height / 2;
    _driver->drag({frame.origin.x + 20, y}, {frame.origin.x + frame.size.width - 4, y}, 0.6, 20);
    _driver->wait(1.5);
    return true;
}

bool RizareDemo::summary() {
    _driver->waitUntil([this] { return findClass("SessionSummary") != nullptr; }, 3);
    // Past the summary's entry animation.
    _driver->wait(4.0);
    if (!findClass("SessionSummary")) {
        // Nothing counted: the workout screen closes without a summary and nothing is stored.
        if (_expected == 0 && !findClass("WorkoutViewController")) {
            shot("no-summary");
            note("  no summary: nothing was counted, as the trace expects");
            return true;
        }
        shot("summary");
        note("  no summary came");
        return false;
    }
    shot("summary");
    if (!tapIdentifier("summary.close")) {
        note("  no button to close the summary");
        return false;
    }
    _driver->wait(1.0);
    return true;
}

bool RizareDemo::outcome() {
    shot("outcome");
    // The last day of a level brings the level chooser: the demonstration goes on with the
    // next level.
    if (_driver->waitUntil([this] { return findClass("LevelViewController") != nullptr; }, 1)) {
        std::optional<LevelProgress> progress = _delegate->currentLevelProgres();
        if (!progress) {
            note("  the level chooser came, but the user has no level");
            return false;
        }
        note(core::format("  level %u is done", progress->level()));
        if (!chooseNextLevel(static_cast<int>(progress->level()))) return false;
        if (_planComplete) {
            // The run trained its day; only nothing follows it.
            _planComplete = false;
            _driver->wait(1.0);
            return true;
        }
    }
    // After the first passed day of a level the home screen offers a training reminder (yes),
    // then says where its settings are.
    if (_driver->waitUntil([] { return ui::AlertView::visibleAlert() != nullptr; }, 2))
        answerAlert("reminder-question", true);
    // A failed day steps back after three seconds; the screen shows it then.
    _driver->wait(4.0);
    if (answerAlert("outcome-later", false))
        shot("home");
    else
        shot("outcome-later");
    // The day in the history.
    if (auto bar = _driver->findByClass<ui::TabBar>()) {
        ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        _driver->tapAt({frame.origin.x + frame.size.width / 8, frame.origin.y + frame.size.height / 2});
        _driver->wait(1.5);
        shot("history");
    }
    return true;
}

void RizareDemo::writeReport(const std::vector<RizareWorkoutEntity>& workouts) {
    note("result:");
    if (_expected) note(core::format("  repetitions expected by the trace: %d", *_expected));
    if (const int before = workoutsBefore(); before > 0)
        note(core::format("  workouts stored before the demonstration: %d (left out here)", before));
    if (workouts.empty()) note("  stored workouts: none");
    // It trains one at most: more is a fault of its own, and each is told.
    if (workouts.size() > 1) note(core::format("  stored workouts: %zu, not one", workouts.size()));
    for (const RizareWorkoutEntity& w : workouts) {
        std::string sets;
        for (const RizareSetEntity& s : w.sets())
            sets += core::format("%s%d", sets.empty() ? "" : " - ", s.actualRepetitions());
        note(core::format(
            "  repetitions counted and stored: %d%s", w.totalRepetitions(),
            _expected ? (w.totalRepetitions() == *_expected ? " (as expected)" : " (NOT as expected)") : ""));
        note(core::format("  stored workout: %d %s (%s), %d s training, %d s pause, %d kcal, %s",
                          w.sets().size(), w.sets().size() == 1 ? "set" : "sets", sets, w.duration(),
                          w.pause(), w.calories(), w.failed() ? "failed" : "passed"));
    }
    if (auto progress = _delegate ? _delegate->currentLevelProgres() : std::nullopt)
        note(core::format("  plan now: level %u, last completed day %d of %d", progress->level(),
                          progress->trainingsDay(), progress->trainingsDaysTotal()));
    for (const device::LocalNotification& reminder :
         device::Application::shared().scheduledLocalNotifications())
        if (reminder.userInfo.count(kNextTrainingReminderKey) && reminder.fireDate)
            note(
                "  training reminder scheduled for " +
                core::DateFormatter::withPattern("EEE d MMM yyyy HH:mm", "en_US").string(*reminder.fireDate));
    std::string skipped;
    for (const std::string& s : _skipped)
        skipped += (skipped.empty() ? "" : ", ") + s;
    note("  steps not run: " + (skipped.empty() ? std::string("none") : skipped));

    std::string text;
    for (const std::string& line : _report)
        text += line + '\n';
    writeOutput(kReportName, text);
}
