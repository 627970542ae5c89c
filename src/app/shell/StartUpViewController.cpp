/*
 * Plays the launch animation and then announces its end. viewDidLoad sets the logo, viewWillAppear
 * moves it up by its own height and makes the indicator transparent, and viewDidAppear animates
 * both back and posts the notification when done. Both appearance methods check _animationStarted,
 * so showing the screen again neither shifts the logo nor posts a second time.
 */
#include "app/shell/StartUpViewController.h"

#include "app/shell/RizareAppDelegate.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"

#include "core/NotificationCenter.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(StartUpViewController, "StartUpViewController")

void StartUpViewController::registerMembers(ui::ClassBuilder<StartUpViewController>& c) {
    c.outlet("splashImageView", &StartUpViewController::splashImageView)
        .outlet("logoImageView", &StartUpViewController::logoImageView)
        .outlet("activityIndicator", &StartUpViewController::activityIndicator)
        .outlet("serverLabel", &StartUpViewController::serverLabel);
}

std::shared_ptr<StartUpViewController> StartUpViewController::loadFromNib() {
    auto controller = std::make_shared<StartUpViewController>();
    controller->setNibName("StartUpViewController");
    return controller;
}

void StartUpViewController::viewDidLoad() {
    Super::viewDidLoad();
    if (logoImageView) {
        logoImageView->setImage(ui::Image::named("app_logo"));
        logoImageView->setContentMode(ui::ContentMode::Top);
    }
    if (serverLabel) serverLabel->setHidden(true);
}

void StartUpViewController::viewWillAppear(bool animated) {
    Super::viewWillAppear(animated);
    // The shift below is relative to the current frame; repeated after the animation began, it
    // would leave the logo one height too high.
    if (_animationStarted) return;
    if (splashImageView) {
        splashImageView->setImage(ui::Screen::isTablet() ? ui::Image::named("Default-Portrait")
                                                         : ImageUtils::iphone5AwareImageNamed("Default"));
    }
    if (logoImageView) {
        ui::Rect frame = logoImageView->frame();
        // A logo 40 high at y 100 starts at 60, and the animation adds the 40 again to end at 100.
        frame.origin.y -= frame.size.height;
        logoImageView->setFrame(frame);
    }
    if (activityIndicator) {
        activityIndicator->setAlpha(0);
        activityIndicator->startAnimating();
    }
}

void StartUpViewController::viewDidAppear(bool animated) {
    Super::viewDidAppear(animated);
    if (_animationStarted) return;
    // Set before the animation starts, so that a second appearance while it still runs is ignored
    // too.
    _animationStarted = true;
    // The closures hold the screen weakly: the animation does not keep it alive, and if it is gone
    // by the end, no notification is posted.
    auto weakSelf = weakAs<StartUpViewController>();
    ui::View::animate(
        kAnimationDuration,
        [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            if (self->logoImageView) {
                ui::Rect frame = self->logoImageView->frame();
                frame.origin.y += frame.size.height;
                self->logoImageView->setFrame(frame);
            }
            if (self->activityIndicator) self->activityIndicator->setAlpha(1);
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (!self) return;
            // Set before the post, so that an observer that asks animationFinished() already gets
            // true.
            self->_animationFinished = true;
            self->notifyStartupFinished();
        });
}

void StartUpViewController::notifyStartupFinished() {
    core::NotificationCenter::defaultCenter().post(StartUpViewDidFinishNotification, this);
}
