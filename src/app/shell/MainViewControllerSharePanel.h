#pragma once
#include "app/base/RizareViewController.h"
#include "core/Date.h"
#include "sdk/MailComposeViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class PanGestureRecognizer;
class View;
} // namespace ui
class LevelProgress;

inline constexpr char DidOpenSharePanelDefaultsKey[] = "DidOpenSharePanel";

// The Workout home's share panel: the repetitions done in the level, those still to go and the
// date by which the level will be complete, with buttons that share the level progress on the
// social network, on the microblog or by mail. On a phone the panel lies behind the top of the
// home's sliding content, which the user pulls down to reveal it (and which bounces once on the
// first appearance until the panel was opened once); on a tablet a share button slides the
// panel open sideways. The home screen (MainViewController) is this class; its set-up,
// appearance and refresh call the protected steps below. Main thread only.
class MainViewControllerSharePanel : public RizareViewController,
                                     public sdk::MailComposeViewControllerDelegate {
    UI_OBJECT(MainViewControllerSharePanel, RizareViewController)

public:
    // Content top at which a release opens a closed panel (beyond) ...
    static constexpr double kOpenThreshold = 30;
    // ... and the distance above the panel's bottom at which it closes an open one (beyond).
    static constexpr double kCloseThreshold = 64;
    static constexpr double kAnimationDuration = 0.4;
    static constexpr double kBounceDelay = 0.5;
    static constexpr double kCloseAfterShareDelay = 1.0;

    // Phones: dragging the sliding content.
    void handlePanGesture(ui::PanGestureRecognizer& recognizer);
    // Moves the content to the open or the closed place.
    void animateSharePanel();
    // The first-appearance hint: a bounce 0.5 s later unless the panel was ever opened.
    void bounceSharePanelIfNeverOpened();
    void bounceSharePanel(const std::shared_ptr<ui::Object>& sender);
    // Tablets: the share button opens and closes the slider.
    void openSharePanelIPad(const std::shared_ptr<ui::Object>& sender);
    // Share the level progress (nothing at all without one).
    void shareOnFacebook(const std::shared_ptr<ui::Object>& sender);
    void shareOnTwitter(const std::shared_ptr<ui::Object>& sender);
    void shareEmail(const std::shared_ptr<ui::Object>& sender);
    // The mail composer ended: dismissed; a sent mail selects the mail button; the panel closes
    // a second later in any case.
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int result, const core::Error* error) override;

    bool sharePanelIsVisible() const { return _sharePanelIsVisible; }

    const std::shared_ptr<ui::View>& sharePanel() const { return _sharePanel; }
    const std::shared_ptr<ui::ImageView>& topShadowImageView() const { return _topShadowImageView; }
    std::shared_ptr<ui::ImageView> grabHandle() const { return _grabHandle.lock(); }
    const std::shared_ptr<ui::Button>& shareButtonIPad() const { return _shareButtonIPad; }
    const std::shared_ptr<ui::View>& shareSliderIPad() const { return _shareSliderIPad; }
    const std::shared_ptr<ui::Label>& shareDoneLabel() const { return _shareDoneLabel; }
    const std::shared_ptr<ui::Label>& shareToGoLabel() const { return _shareToGoLabel; }
    const std::shared_ptr<ui::Label>& shareCompleteByLabel() const { return _shareCompleteByLabel; }
    const std::shared_ptr<ui::Label>& shareTitleLabel() const { return _shareTitleLabel; }
    std::shared_ptr<ui::Button> facebookButton() const { return _facebookButton.lock(); }
    std::shared_ptr<ui::Button> twitterButton() const { return _twitterButton.lock(); }
    std::shared_ptr<ui::Button> emailButton() const { return _emailButton.lock(); }

protected:
    // The home's main content; on phones the part that slides.
    virtual std::shared_ptr<ui::View> slidingContent() const = 0;

    // Set-up steps, in the home's viewDidLoad: looks and texts; the panel's label colours;
    // the gesture and the handle.
    void setupSharePanel();
    void setupSharePanelLabelColors();
    void setupSharePanelGesture();
    // Tablets, at every appearance: each icon 4 points left of its header's text.
    void placeSharePanelIconsIPad();
    // The values of the level information.
    void updateShareValues(const LevelProgress& progress, core::Date completeBy);
    // Weekday, day and abbreviated month in the current locale, as the home's dates (the
    // complete-by date here, the next training's date of the home) show them.
    static std::string weekdayDayAndMonth(core::Date date);

private:
    // After a share: the panel marked closed and moved there a second later.
    void closeSharePanelSoon();
    void setShareButtonTitleIPad(const std::string& title);
    // The slider to the place of the flag, with the button's title.
    void slideIPad();

    bool _sharePanelIsVisible = false;
    std::shared_ptr<ui::ImageView> _topShadowImageView;
    std::weak_ptr<ui::ImageView> _grabHandle;
    std::shared_ptr<ui::View> _sharePanel;
    std::shared_ptr<ui::View> _shareBackgroundView;
    std::shared_ptr<ui::Button> _shareButtonIPad;
    std::shared_ptr<ui::View> _shareSliderIPad;
    std::shared_ptr<ui::ImageView> _iconShareCompleteByIPad, _iconShareRizaresDoneIPad,
        _iconShareRizaresToGoIPad;
    std::shared_ptr<ui::Label> _shareTitleLabel, _shareItLabel;
    std::shared_ptr<ui::Label> _shareDoneHeaderLabel, _shareDoneLabel;
    std::shared_ptr<ui::Label> _shareToGoHeaderLabel, _shareToGoLabel;
    std::shared_ptr<ui::Label> _shareCompleteByHeaderLabel, _shareCompleteByLabel;
    std::weak_ptr<ui::Button> _facebookButton, _twitterButton, _emailButton;
};
