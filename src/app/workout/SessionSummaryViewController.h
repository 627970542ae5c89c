#pragma once
#include "app/base/RizareViewController.h"
#include "sdk/MailComposeViewController.h"

#include <functional>
#include <memory>

namespace device {
class AudioPlayer;
}
namespace ui {
class Button;
class ImageView;
class Label;
class View;
} // namespace ui
class RizareWorkout;

// The result of a finished workout, shown over the workout screen: the best set when it beat
// the personal record (else the total) in a large number, the previous record, the sets and
// the duration, three share buttons and a short sound. Closing it dismisses it and then runs
// the close callback; the summary stores nothing. Main thread only.
class SessionSummaryViewController : public RizareViewController,
                                     public sdk::MailComposeViewControllerDelegate {
    UI_OBJECT(SessionSummaryViewController, RizareViewController)

public:
    static std::shared_ptr<SessionSummaryViewController> loadFromNib();
    SessionSummaryViewController();
    ~SessionSummaryViewController() override;

    // Settles the record state against the stored record; set before the screen is shown.
    void setSession(const std::shared_ptr<RizareWorkout>& session);
    const std::shared_ptr<RizareWorkout>& session() const { return _session; }
    bool isNewRecord() const { return _isNewRecord; }
    int previousRecord() const { return _previousRecord; }
    const std::function<void()>& onCloseBlock() const { return _onCloseBlock; }
    void setOnCloseBlock(std::function<void()> block) { _onCloseBlock = std::move(block); }

    // Actions.
    void close(const std::shared_ptr<ui::Object>& sender);
    // Escape is the close button.
    bool accessibilityPerformEscape() override;
    void shareOnFacebook(const std::shared_ptr<ui::Object>& sender);
    void shareOnTwitter(const std::shared_ptr<ui::Object>& sender);
    void shareEmail(const std::shared_ptr<ui::Object>& sender);
    // The mail composer ended: dismissed with animation; a sent mail (result 2) selects the
    // mail button and is counted (SessionSummaryViewControllerSharing.cpp).
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int result, const core::Error* error) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::Default; }
    // The layout correction for tall phones.
    void styleUI();

    // Outlets (read by tests).
    const std::shared_ptr<ui::Label>& sessionSummaryLabel() const { return _sessionSummaryLabel; }
    const std::shared_ptr<ui::Label>& numberOfExercisesLabel() const { return _numberOfExercisesLabel; }
    const std::shared_ptr<ui::Label>& sessionDetailsLine1Label() const { return _sessionDetailsLine1Label; }
    const std::shared_ptr<ui::Label>& sessionDetailsLine1ValueLabel() const {
        return _sessionDetailsLine1ValueLabel;
    }
    const std::shared_ptr<ui::Label>& sessionDetailsLine2ValueLabel() const {
        return _sessionDetailsLine2ValueLabel;
    }
    const std::shared_ptr<ui::Label>& sessionDetailsLine3ValueLabel() const {
        return _sessionDetailsLine3ValueLabel;
    }
    const std::shared_ptr<ui::View>& shareButtonsView() const { return _shareButtonsView; }
    const std::shared_ptr<ui::View>& sessionDetailsView() const { return _sessionDetailsView; }
    const std::shared_ptr<ui::Button>& facebookButton() const { return _facebookButton; }
    const std::shared_ptr<ui::Button>& twitterButton() const { return _twitterButton; }
    const std::shared_ptr<ui::Button>& mailButton() const { return _mailButton; }

private:
    void runEntryAnimation();

    std::shared_ptr<RizareWorkout> _session;
    bool _isNewRecord = false;
    int _previousRecord = 0;
    std::function<void()> _onCloseBlock;
    bool _didRunAnimations = false;
    std::shared_ptr<device::AudioPlayer> _audioPlayer;

    std::shared_ptr<ui::ImageView> _backgroundImageView;
    std::shared_ptr<ui::Label> _sessionSummaryLabel;
    std::shared_ptr<ui::Label> _numberOfExercisesLabel;
    std::shared_ptr<ui::Label> _exerciseLabel;
    std::shared_ptr<ui::View> _sessionDetailsView;
    std::shared_ptr<ui::Label> _sessionDetailsLine1Label;
    std::shared_ptr<ui::Label> _sessionDetailsLine1ValueLabel;
    std::shared_ptr<ui::Label> _sessionDetailsLine2Label;
    std::shared_ptr<ui::Label> _sessionDetailsLine2ValueLabel;
    std::shared_ptr<ui::Label> _sessionDetailsLine3Label;
    std::shared_ptr<ui::Label> _sessionDetailsLine3ValueLabel;
    std::shared_ptr<ui::View> _shareButtonsView;
    std::shared_ptr<ui::Label> _shareLabel;
    std::shared_ptr<ui::Button> _twitterButton;
    std::shared_ptr<ui::Button> _facebookButton;
    std::shared_ptr<ui::Button> _mailButton;
};
