#pragma once
#include "frameworks/me-area/me/BadgeShareView.h"

#include "sdk/CarouselView.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace device {
class AudioPlayer;
}
namespace ui {
class Button;
class ImageView;
class Label;
class SwipeGestureRecognizer;
} // namespace ui
class BadgeDetailViewController;
class ZVDatabaseGamificationData;
class ZVMGamificationDataGroup;
class ZVURLImageLoader;

class BadgeDetailViewControllerDelegate {
public:
    virtual ~BadgeDetailViewControllerDelegate() = default;
    // The user closed the screen; the delegate takes it away.
    virtual void badgeDetailViewControllerDidFinished(BadgeDetailViewController& controller) = 0;
};

// The full-screen badge viewer: a carousel of badges with the centred one's title,
// description and award date, and the share panel for awarded badges. Browsing, it shows one
// badge group of the Me screen; in new-badge mode it shows newly awarded badges with the award
// sound and animation, and takes further new badges while shown. It never closes itself.
// Made from its layout resource (loadFromNib). Main thread only.
class BadgeDetailViewController : public ui::ViewController,
                                  public BadgeShareViewDelegate,
                                  public sdk::CarouselDataSource,
                                  public sdk::CarouselDelegate {
    UI_OBJECT(BadgeDetailViewController, ui::ViewController)

public:
    static constexpr double kFlipDuration = 0.8;
    static constexpr double kSharePanelDuration = 0.5;
    static constexpr double kSharePanelHidden = 80;
    // The scale the congratulation grows in from.
    static constexpr double kAwardStartScale = 0.1;

    static std::shared_ptr<BadgeDetailViewController> loadFromNib();

    // Browsing: the group to show (again, at once, when the view is loaded).
    void setDataGroup(std::shared_ptr<ZVMGamificationDataGroup> group);
    const std::shared_ptr<ZVMGamificationDataGroup>& dataGroup() const { return _dataGroup; }
    void setDelegate(std::weak_ptr<BadgeDetailViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<BadgeDetailViewControllerDelegate> delegate() const { return _delegate.lock(); }
    // New-badge mode; set before the view loads.
    void setNewBadgeAchieved(bool achieved) { _newBadgeAchieved = achieved; }
    bool newBadgeAchieved() const { return _newBadgeAchieved; }
    // The badges of new-badge mode; set before the view loads.
    void setGamificationDataItems(std::vector<std::shared_ptr<ZVDatabaseGamificationData>> items) {
        _gamificationDataItems = std::move(items);
    }
    // Adds badges to the shown screen (hidden ones are left out).
    void addGamificationDataItems(const std::vector<std::shared_ptr<ZVDatabaseGamificationData>>& items);

    const std::vector<std::shared_ptr<ZVDatabaseGamificationData>>& carouselData() const {
        return _carouselData;
    }
    const std::shared_ptr<ZVDatabaseGamificationData>& currentData() const { return _currentData; }
    bool congratulationLabelAlreadyFlipped() const { return _congratulationLabelAlreadyFlipped; }
    // 0: the share panel shows; 80: it is out of sight.
    double badgeShareViewBottomConstraint() const { return _badgeShareViewBottomConstraint; }

    // ---- actions ----
    void buttonToFinishController(const std::shared_ptr<ui::Object>& sender);
    // Escape is the close button (X).
    bool accessibilityPerformEscape() override;
    void shareButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void handleCarouselSwipeFrom(const std::shared_ptr<ui::SwipeGestureRecognizer>& recognizer);
    void flipHeadlineView();
    void showBadgeShareViewWithDelay(float delay);
    void hideBadgeShareViewWithDelay(float delay);

    // ---- elements of the layout ----
    const std::shared_ptr<ui::Label>& congratulationLabel() const { return _congratulationLabel; }
    const std::shared_ptr<ui::Label>& headlineLabel() const { return _headlineLabel; }
    const std::shared_ptr<ui::View>& headlineView() const { return _headlineView; }
    const std::shared_ptr<sdk::CarouselView>& badgeCarousel() const { return _badgeCarousel; }
    const std::shared_ptr<ui::Label>& unlockedAtLabel() const { return _unlockedAtLabel; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return _dateLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return _descriptionLabel; }
    const std::shared_ptr<ui::Button>& shareButton() const { return _shareButton; }
    const std::shared_ptr<BadgeShareView>& badgeShareView() const { return _badgeShareView; }
    const std::shared_ptr<ui::View>& mainView() const { return _mainView; }

    // ---- the share panel's buttons (BadgeSharing.cpp) ----
    void badgeShareViewDidFacebookButtonClicked(BadgeShareView& shareView) override;
    void badgeShareViewDidTwitterButtonClicked(BadgeShareView& shareView) override;
    void badgeShareViewDidMailButtonClicked(BadgeShareView& shareView) override;
    // The share mail: its HTML body for the badge title (escaped) and the display name.
    static std::string mailBodyForBadgeTitle(const std::string& title, const std::string& displayName);

    // ---- the carousel ----
    int numberOfItemsInCarousel(sdk::CarouselView& carousel) override;
    std::shared_ptr<ui::View>
    carouselViewForItemAtIndexReusingView(sdk::CarouselView& carousel, int index,
                                          std::shared_ptr<ui::View> reusing) override;
    std::optional<ui::Transform> carouselItemTransformForOffset(sdk::CarouselView& carousel, double offset,
                                                                const ui::Transform& base) override;
    void carouselWillBeginScrollingAnimation(sdk::CarouselView& carousel) override;
    void carouselDidEndScrollingAnimation(sdk::CarouselView& carousel) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setUp();
    void applyDeviceLayout();
    void layoutDetailViews();
    void fillCarouselData();
    void scrollToLastFulfilledBadge();
    void showCurrentData();
    void animateSharePanel(double constant, float delay);
    void startAwardAnimation();
    void playAwardSound();

    // Inputs.
    std::shared_ptr<ZVMGamificationDataGroup> _dataGroup;
    std::vector<std::shared_ptr<ZVDatabaseGamificationData>> _gamificationDataItems;
    bool _newBadgeAchieved = false;
    std::weak_ptr<BadgeDetailViewControllerDelegate> _delegate;

    // Own state.
    std::vector<std::shared_ptr<ZVDatabaseGamificationData>> _carouselData;
    std::shared_ptr<ZVDatabaseGamificationData> _currentData;
    bool _congratulationLabelAlreadyFlipped = false;
    std::shared_ptr<ZVURLImageLoader> _badgeImageLoader;
    std::shared_ptr<device::AudioPlayer> _audioPlayer;
    std::shared_ptr<ui::SwipeGestureRecognizer> _carouselLeftSwipeRecognizer;
    std::shared_ptr<ui::SwipeGestureRecognizer> _carouselRightSwipeRecognizer;
    bool _awardAnimationStarted = false;

    // Elements of the layout.
    std::shared_ptr<ui::Label> _congratulationLabel;
    std::shared_ptr<ui::Label> _headlineLabel;
    std::shared_ptr<ui::View> _headlineView;
    std::shared_ptr<sdk::CarouselView> _badgeCarousel;
    std::shared_ptr<ui::Label> _unlockedAtLabel;
    std::shared_ptr<ui::Label> _dateLabel;
    std::shared_ptr<ui::Label> _descriptionLabel;
    std::shared_ptr<ui::Button> _shareButton;
    std::shared_ptr<BadgeShareView> _badgeShareView;
    std::shared_ptr<ui::View> _mainView;
    std::shared_ptr<ui::View> _contentView;
    std::shared_ptr<ui::View> _backgroundView;
    std::shared_ptr<ui::Button> _closeButton;

    // The layout's distances (points), changed by device and by the share panel; the views
    // are placed from them on every layout (layoutDetailViews).
    double _badgeShareViewBottomConstraint = kSharePanelHidden;
    double _backgroundTopConstraint = 0, _backgroundLeftConstraint = 0;
    double _backgroundBottomConstraint = 0, _backgroundRightConstraint = 0;
    double _contentViewTopConstraint = 0, _contentViewBottomConstraint = 0;
    double _contentViewLeftConstraint = 0, _contentViewRightConstraint = 0;
    double _carouselTopConstraint = 4, _carouselBottomConstraint = 4;
    double _mainViewHeightConstraint = 480, _mainViewWidthConstraint = 320;
    double _dateLabelBottomConstaint = 88;
};
