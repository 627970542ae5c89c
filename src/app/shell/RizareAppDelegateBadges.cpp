// New badges over the whole window: the badge screen in its new-badge mode, shown after an
// upload brought badges of this application, and taken away when the user closes it.
#include "app/shell/RizareAppDelegate.h"

#if __has_include("app/shell/MainViewController.h")
#include "app/shell/MainViewController.h"
#define RIZARE_HAS_WORKOUT_HOME 1
#endif
#include "common/FitnessApps.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "core/Date.h"
#include "ui/Window.h"

namespace {

// Badges older than this (seconds) are not announced any more.
constexpr double kNewBadgeAge = 600;
constexpr double kTabletFadeDuration = 0.5;
constexpr double kPhoneFadeDuration = 1.0;
constexpr ui::Rect kTabletOverlayFrame{{0, 0}, {780, 1024}};

} // namespace

void RizareAppDelegate::meModuleDisplayNewBadgesViewControllerWithNewBadges(
    ZVMeModule&, const std::shared_ptr<BadgeDetailViewController>& controller,
    const ZVMGamificationBadges& badges) {
    const core::Date now = core::Date::now();
    const std::string category = FitnessApps::currentMemberBadgeCategory();
    ZVMGamificationBadges selected;
    for (const auto& badge : badges) {
        if (!badge) continue;
        auto awarded = badge->stateReachedAwarded();
        if (awarded && now.timeIntervalSinceDate(*awarded) < kNewBadgeAge &&
            badge->categoryName() == category)
            selected.push_back(badge);
    }
#ifdef RIZARE_HAS_WORKOUT_HOME
    if (auto home = std::dynamic_pointer_cast<MainViewController>(_mainController);
        home && home->isWorkoutActive())
        return;
#endif
    if (selected.empty()) return;
    if (_badgeDetailViewController) {
        _badgeDetailViewController->addGamificationDataItems(selected);
        return;
    }
    auto mainWindow = window();
    auto root = mainWindow ? mainWindow->rootViewController() : nullptr;
    if (!controller || !root) return;

    _badgeDetailViewController = controller;
    controller->setDelegate(std::static_pointer_cast<BadgeDetailViewControllerDelegate>(shared_from_this()));
    controller->setNewBadgeAchieved(true);
    controller->setGamificationDataItems(selected);
    controller->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
    auto view = controller->view();
    auto finish = [controller, root](bool) {
        controller->endAppearanceTransition();
        controller->didMoveToParentViewController(root.get());
    };
    // Over everything the window shows now, on either device: a screen presented over the
    // tabs (Settings, a picker over it) or a popover must not hide the badge, nor take its
    // clicks. In a clear container laid on the window, as screens put up later are; on the
    // tablet at its own frame.
    const bool tablet = DeviceUtils::isIPad();
    auto container = ui::View::create(mainWindow->bounds());
    container->setBackgroundColor(ui::Color::clearColor());
    container->setOpaque(false);
    container->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    mainWindow->addSubview(container);
    _badgeDetailContainerView = container;
    view->setFrame(tablet ? kTabletOverlayFrame : ui::Rect{{0, 0}, container->bounds().size});
    controller->beginAppearanceTransition(true, true);
    view->setAlpha(0);
    container->addSubview(view);
    ui::View::animate(
        tablet ? kTabletFadeDuration : kPhoneFadeDuration, [view] { view->setAlpha(1); }, finish);
}

void RizareAppDelegate::badgeDetailViewControllerDidFinished(BadgeDetailViewController& controller) {
    auto overlay = _badgeDetailViewController;
    if (!overlay || overlay.get() != &controller) return;
    auto key = ui::Window::keyWindow();
    auto root = key ? key->rootViewController() : nullptr;
    overlay->willMoveToParentViewController(root.get());
    if (DeviceUtils::isIPad()) {
        overlay->view()->removeFromSuperview();
        overlay->removeFromParentViewController();
        if (_badgeDetailContainerView) _badgeDetailContainerView->removeFromSuperview();
        _badgeDetailContainerView.reset();
    } else {
        auto container = _badgeDetailContainerView;
        std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
        overlay->beginAppearanceTransition(false, true);
        auto view = overlay->view();
        ui::View::animate(
            kPhoneFadeDuration, [view] { view->setAlpha(0); },
            [overlay, view, container, weakSelf](bool) {
                overlay->endAppearanceTransition();
                view->removeFromSuperview();
                overlay->removeFromParentViewController();
                if (container) container->removeFromSuperview();
                auto self = weakSelf.lock();
                if (self && self->_badgeDetailContainerView == container)
                    self->_badgeDetailContainerView.reset();
            });
    }
    overlay->setDelegate({});
    _badgeDetailViewController.reset();
}
