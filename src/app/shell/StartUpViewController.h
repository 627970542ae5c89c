#pragma once
#if __has_include("app/base/RizareViewController.h")
#include "app/base/RizareViewController.h"
using StartUpViewControllerBase = RizareViewController;
#else
#include "ui/ViewController.h"
using StartUpViewControllerBase = ui::ViewController;
#endif

#include <memory>

namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
} // namespace ui

// The first screen of every launch: the splash picture with the logo sliding into place and
// the activity indicator fading in over one second; then it announces that start-up finished.
class StartUpViewController : public StartUpViewControllerBase {
    UI_OBJECT(StartUpViewController, StartUpViewControllerBase)

public:
    static constexpr double kAnimationDuration = 1.0;

    static std::shared_ptr<StartUpViewController> loadFromNib();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    // Posts "StartUpViewDidFinishNotification" with this screen as object.
    void notifyStartupFinished();

    bool animationFinished() const { return _animationFinished; }

    std::shared_ptr<ui::ImageView> splashImageView;
    std::shared_ptr<ui::ImageView> logoImageView;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<ui::Label> serverLabel;

private:
    bool _animationStarted = false;
    bool _animationFinished = false;
};
