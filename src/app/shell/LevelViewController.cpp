/*
 * Builds a centred row of level buttons for the current user's plan and turns a press on one of
 * them into a notification that carries the chosen plan. The work is spread over the life of the
 * view, and each stage needs the one before: the buttons are created when the view loads, sized
 * and centred before its first appearance, and added with a fade once it has appeared. With no
 * database or no user the row stays empty, and the later stages then do nothing.
 */
#include "app/shell/LevelViewController.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/shell/LevelButtonViewController.h"
#include "app/shell/RizareAppDelegate.h"
#include "common/ZVLocalization.h"
#include "core/Format.h"
#include "core/NotificationCenter.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "sdk/Analytics.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(LevelViewController, "LevelViewController")

void LevelViewController::registerMembers(ui::ClassBuilder<LevelViewController>& c) {
    c.outlet("topLabel", &LevelViewController::_topLabel)
        .property(
            "captionLabel", [](const LevelViewController& self) { return self._captionLabel.lock(); },
            [](LevelViewController& self, std::shared_ptr<ui::Label> label) { self._captionLabel = label; })
        .method("levelSelected:", &LevelViewController::levelSelected)
        .method("settingsButtonPressed:", &LevelViewController::settingsButtonPressed);
}

namespace {

// Used both for the widest allowed button and for the step between centres, so the fitted row and
// the placed row agree.
constexpr double kButtonSpacing = 3;

// Shown under the buttons, in the user's language.
constexpr char kSlogan[] = "GET YOUR BODY IN SHAPE!";

} // namespace

std::shared_ptr<LevelViewController> LevelViewController::loadFromNib() {
    return std::make_shared<LevelViewController>();
}

void LevelViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    navigationItem()->setHidesBackButton(true);
    view()->setBackgroundColor(ui::Color::rgb255(255, 212, 0));

    auto strings = ZVLocalization::sharedLocalization();
    if (_topLabel) {
        _topLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(26)));
        _topLabel->setText(strings->localizedStringWithKeyComment("Choose your level", "choose your level"));
        UI::makeRoomForAccents(*_topLabel);
    }

    auto delegate = app();
    const auto& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    std::vector<TrainingsPlanEntity> plans;
    std::vector<LevelEntity> completed;
    const std::string planName = user.trainingsPlan().value_or("");
    if (delegate && delegate->database() && user) {
        plans = delegate->database()->allTrainingsPlans(planName);
        completed = delegate->database()->completedTrainingsPlansForUser(user);
    }

    _levelButtons.clear();
    // Each caption starts one above the maximum of the level before: maxima of 5, 10 and 20 give
    // "1-5", "6-10" and "11-20". The ranges join up only if the plans come in ascending order of
    // their maximum.
    int previousMaximum = 0;
    auto self = sharedAs<LevelViewController>();
    for (const auto& plan : plans) {
        auto button = LevelButtonViewController::loadFromNib();
        _levelButtons.push_back(button);
        // The button keeps its target as a weak pointer, so this screen owning its buttons makes
        // no ownership cycle.
        button->setTarget(self);
        // Must be spelled exactly as the method is registered in registerMembers, colon included.
        button->setAction("levelSelected:");
        button->setTrainingsPlan(plan);
        button->setIsEnabled(true);
        const bool isCompleted =
            std::any_of(completed.begin(), completed.end(), [&](const LevelEntity& record) {
                auto recordPlan = record.trainingsPlan();
                // A level number is unique only within a plan, so the name has to match as well;
                // records without a plan are passed over.
                return recordPlan && recordPlan.name().value_or("") == planName &&
                       recordPlan.level() == plan.level();
            });
        button->setIsCompleted(isCompleted);
        const int maximum = plan.maximumNumberOfRepetitions();
        button->setBottomLabelText(
            core::format("%d-%d %@", previousMaximum + 1, maximum, LocalizedExercisePlural()));
        previousMaximum = maximum;
        button->updateUI();
    }

    if (_topLabel) RizareWhiteLabelOnOrangeAppearance(_topLabel);
    if (auto caption = _captionLabel.lock()) {
        caption->setText(localized(kSlogan, "slogan under the level buttons, in capitals"));
        caption->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(26)));
        caption->setTextColor(ui::Color(0.933, 0.745, 0));
        // Measures the text in its font, so it follows both; the layout pass later moves only the
        // centre and keeps this size.
        caption->sizeToFit();
    }
    sdk::Analytics::shared().logPageView();
}

void LevelViewController::fitButtonWidths() {
    // The plan may have more levels than one row of the layout's buttons holds on
    // this screen.
    const auto n = static_cast<double>(_levelButtons.size());
    // There are n + 1 gaps, one at each edge and one between neighbours. On a width of 320 with
    // five buttons this is (320 - 18) / 5 = 60.4, floored to 60. The list must not be empty
    // because of the division; viewWillAppear checks that first.
    const double available = std::floor((view()->bounds().width() - kButtonSpacing * (n + 1)) / n);
    for (const auto& button : _levelButtons) {
        auto v = button->view();
        auto f = v->frame();
        if (f.width() <= available) continue;
        f.size.width = available;
        v->setFrame(f);
    }
}

void LevelViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    // The row is placed once; later appearances keep it.
    if (_didLayoutButtons || _levelButtons.empty()) return;
    _didLayoutButtons = true;
    // Shown upright over the whole screen: the view has that size, even before its
    // presentation lays it out and while the window still turns back from a landscape workout.
    const auto portrait = ui::Screen::portraitSize();
    // Comes before fitButtonWidths and the centring below, as both read the view's bounds.
    view()->setFrame({0, 0, portrait.width, portrait.height});
    fitButtonWidths();
    const auto n = static_cast<double>(_levelButtons.size());
    const double w = _levelButtons.front()->view()->frame().width();
    const auto bounds = view()->bounds();
    // The first button's width stands for the whole row. With four buttons of 70 on a width of 320
    // the step is 73 and the first centre 51, so the row runs from 16 to 305 and leaves about the
    // same margin on both sides.
    const double step = std::round(w + kButtonSpacing);
    const double firstX =
        std::round((bounds.width() - step * n - kButtonSpacing) * 0.5 + kButtonSpacing + w * 0.5);
    for (size_t i = 0; i < _levelButtons.size(); ++i)
        _levelButtons[i]->view()->setCenter({firstX + step * static_cast<double>(i), bounds.height() * 0.5});
}

void LevelViewController::viewDidAppear(bool animated) {
    RizareViewController::viewDidAppear(animated);
    for (const auto& button : _levelButtons) {
        auto v = button->view();
        // A button already in the view is skipped, so that returning to this screen does not fade
        // it in again.
        if (v->superview()) continue;
        v->setAlpha(0);
        // Needed again although viewDidLoad called it, because that call has no effect on a button
        // whose view did not exist yet. Asking for the view above has created it.
        button->updateUI();
        auto host = view();
        ui::View::animate(0.5, [host, v] {
            host->addSubview(v);
            v->setAlpha(1);
        });
    }
}

void LevelViewController::viewDidLayoutSubviews() {
    RizareViewController::viewDidLayoutSubviews();
    auto caption = _captionLabel.lock();
    if (!caption || _levelButtons.empty()) return;
    const auto bounds = view()->bounds();
    const double lastBottom = _levelButtons.back()->view()->frame().maxY();
    // Halfway between the row and the lower edge: a row ending at 300 in a view 480 high puts the
    // caption's centre at 390.
    caption->setCenter({bounds.midX(), lastBottom + (bounds.maxY() - lastBottom) * 0.5});
}

void LevelViewController::levelSelected(const std::shared_ptr<LevelButtonViewController>& button) {
    if (!button || std::find(_levelButtons.begin(), _levelButtons.end(), button) == _levelButtons.end())
        return;
    // A copy of its own, since the notification carries its address and the analytics call reads
    // it after the observers have run.
    const TrainingsPlanEntity plan = button->trainingsPlan();
    core::Dictionary userInfo;
    userInfo["sender"] = core::Value::fromObject(button->view());
    core::NotificationCenter::defaultCenter().post(LevelScreenDidSelectLevelNotification, &plan, userInfo);
    sdk::Analytics::shared().logEvent("TrainingsPlan.Selected",
                                      {{"TrainingsPlan", plan.name().value_or("")}, {"Level", plan.level()}});
}
