/*
 * Drives a badge screen from one list of badges, _carouselData, which feeds the carousel and
 * supplies the texts below it. Loading the view or setting a new group refills that list, places
 * the views by device and scrolls to a starting badge; the end of a scroll then updates
 * description, date and share controls. Positions come from numeric distances that a layout pass
 * turns into frames, so the share panel moves by changing one number and animating a layout. In
 * new-badge mode a chained animation reveals the congratulation and the carousel first, and
 * _congratulationLabelAlreadyFlipped tells the other methods whether the headline has taken over
 * yet.
 */
#include "frameworks/me-area/me/BadgeDetailViewController.h"

#include "frameworks/me-area/gamification/ZVMGamificationDataGroup.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/me/BadgeImageView.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "common/BundleUtils.h"
#include "common/ZVLocalization.h"
#include "core/DateFormat.h"
#include "core/DispatchQueue.h"
#include "core/TextCase.h"
#include "device/AudioPlayer.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kHeadlineFont[] = "ChaletComprime-CologneSixty";
constexpr int16_t kStateHidden = ZVDatabaseGamificationData::kStateHidden;
constexpr int16_t kStateAwarded = ZVDatabaseGamificationData::kStateAwarded;

// True for whatever is neither an iPad nor reported as iPhone 5. While browsing on such a device
// the share panel does not come up by itself: the share button appears instead and the panel waits
// for a tap.
bool isShortPhone() {
    return !DeviceUtils::isIPad() && !DeviceUtils::isIPhone5();
}

} // namespace

UI_DEFINE_CLASS(BadgeDetailViewController, "BadgeDetailViewController")

void BadgeDetailViewController::registerMembers(ui::ClassBuilder<BadgeDetailViewController>& c) {
    // The strings are the link to the layout resource, so renaming an outlet or an action here
    // means renaming it there as well. The views stay null until the layout is loaded, which is
    // why the methods below test them before use.
    c.outlet("congratulationLabel", &BadgeDetailViewController::_congratulationLabel)
        .outlet("headlineLabel", &BadgeDetailViewController::_headlineLabel)
        .outlet("headlineView", &BadgeDetailViewController::_headlineView)
        .outlet("badgeCarousel", &BadgeDetailViewController::_badgeCarousel)
        .outlet("unlockedAtLabel", &BadgeDetailViewController::_unlockedAtLabel)
        .outlet("dateLabel", &BadgeDetailViewController::_dateLabel)
        .outlet("descriptionLabel", &BadgeDetailViewController::_descriptionLabel)
        .outlet("shareButton", &BadgeDetailViewController::_shareButton)
        .outlet("badgeShareView", &BadgeDetailViewController::_badgeShareView)
        .outlet("mainView", &BadgeDetailViewController::_mainView)
        .outlet("contentView", &BadgeDetailViewController::_contentView)
        .outlet("backgroundView", &BadgeDetailViewController::_backgroundView)
        .outlet("closeButton", &BadgeDetailViewController::_closeButton)
        .method("buttonToFinishController:", &BadgeDetailViewController::buttonToFinishController)
        .method("shareButtonClicked:", &BadgeDetailViewController::shareButtonClicked)
        .method("handleCarouselSwipeFrom:", &BadgeDetailViewController::handleCarouselSwipeFrom);
}

// Hands back the controller with only its layout name set, so that the caller can still give it
// the mode, the items or the group before viewDidLoad reads them. It has to be owned by a
// shared_ptr, as here, because setUp and the award animation take a shared pointer to the
// controller itself.
std::shared_ptr<BadgeDetailViewController> BadgeDetailViewController::loadFromNib() {
    // The carousel and the badge views are named in the layout only.
    (void)sdk::CarouselView::staticClassInfo();
    (void)BadgeImageView::staticClassInfo();
    (void)BadgeShareView::staticClassInfo();
    auto controller = std::make_shared<BadgeDetailViewController>();
    controller->setNibName("BadgeDetailViewController");
    return controller;
}

// ---------------------------------------------------------------------------------------------
// Loading and set-up

void BadgeDetailViewController::viewDidLoad() {
    _carouselData.clear();
    // The loader has to be there before setUp, which reloads the carousel: the badge views made
    // for it are given this loader.
    _badgeImageLoader = ZVMGamificationModule::defaultModule()->imageLoader();
    setUp();
    if (_unlockedAtLabel) _unlockedAtLabel->setText(localized("unlocked on", "unlocked on"));
    if (_congratulationLabel)
        _congratulationLabel->setText(core::TextCase::upper(localized("congratulations", "congratulations")));
    if (_shareButton) _shareButton->setTitle(localized("Share", "Share"), ui::ControlState::Normal);
}

// Before the view is loaded the group is only stored, and viewDidLoad picks it up through setUp.
// Afterwards the set-up runs again at once.
void BadgeDetailViewController::setDataGroup(std::shared_ptr<ZVMGamificationDataGroup> group) {
    _dataGroup = std::move(group);
    if (!isViewLoaded()) return;
    // A new group replaces what the carousel showed.
    _carouselData.clear();
    setUp();
}

// Runs on load and again for each group set later, so every step has to bear repeating: the
// recognizers are made once, and the distances restart from fixed values. The caller empties
// _carouselData first, because fillCarouselData only appends.
void BadgeDetailViewController::setUp() {
    // 1. Fonts and the headline state.
    if (_headlineLabel)
        _headlineLabel->setFont(ui::Font::named(kHeadlineFont, _headlineLabel->font().pointSize()));
    // The congratulation takes the headline's point size rather than its own, so that both sides
    // of the flip have the same size.
    if (_congratulationLabel && _headlineLabel)
        _congratulationLabel->setFont(ui::Font::named(kHeadlineFont, _headlineLabel->font().pointSize()));
    if (_badgeShareView && _badgeShareView->shareITLabel()) {
        auto label = _badgeShareView->shareITLabel();
        label->setFont(ui::Font::named(kHeadlineFont, label->font().pointSize()));
    }
    // True means that the headline, not the congratulation, is the valid side. Browsing starts
    // that way, so nothing has to wait for a flip; new-badge mode starts with false and turns true
    // at the first swipe or at the end of the award animation.
    _congratulationLabelAlreadyFlipped = true;
    if (_newBadgeAchieved) {
        // The award brings these back in its own order: the carousel in its third step, the
        // headline with the flip. The share button stays hidden throughout new-badge mode, where
        // the panel comes up without it.
        if (_headlineLabel) _headlineLabel->setHidden(true);
        if (_badgeCarousel) _badgeCarousel->setHidden(true);
        if (_shareButton) _shareButton->setHidden(true);
        _congratulationLabelAlreadyFlipped = false;
    }
    if (_congratulationLabel) {
        _congratulationLabel->setHidden(_congratulationLabelAlreadyFlipped);
        // The award grows the congratulation in from a tenth once the screen has appeared; the
        // screen fades in before that, and shows it at that start size, not at its full size.
        if (_newBadgeAchieved && !_awardAnimationStarted)
            _congratulationLabel->setTransform(ui::Transform::scale(kAwardStartScale, kAwardStartScale));
    }

    // 2. The layout by device.
    applyDeviceLayout();

    // 3. Share panel and carousel.
    auto self = sharedAs<BadgeDetailViewController>();
    if (_badgeShareView) _badgeShareView->setDelegate(std::static_pointer_cast<BadgeShareViewDelegate>(self));
    if (_badgeCarousel) {
        // The custom type leaves the placing of the items to carouselItemTransformForOffset.
        _badgeCarousel->setType(sdk::CarouselType::Custom);
        _badgeCarousel->setBounces(false);
        _badgeCarousel->setDecelerationRate(10.0);
        // Dragging is off; the two swipe recognizers below move the carousel instead, one badge
        // for each swipe.
        _badgeCarousel->setScrollEnabled(false);
        _badgeCarousel->setClipsToBounds(true);
        _badgeCarousel->setDataSource(std::static_pointer_cast<sdk::CarouselDataSource>(self));
        _badgeCarousel->setDelegate(std::static_pointer_cast<sdk::CarouselDelegate>(self));
        // Only the first set-up adds recognizers. Another pair on each new group would call the
        // handler several times for one swipe. There is one for each direction, since the handler
        // learns the direction from the recognizer it is given.
        if (!_carouselLeftSwipeRecognizer) {
            _carouselLeftSwipeRecognizer = std::make_shared<ui::SwipeGestureRecognizer>();
            _carouselLeftSwipeRecognizer->setDirection(ui::SwipeDirection::Left);
            _carouselLeftSwipeRecognizer->addTarget(self,
                                                    &BadgeDetailViewController::handleCarouselSwipeFrom);
            _carouselRightSwipeRecognizer = std::make_shared<ui::SwipeGestureRecognizer>();
            _carouselRightSwipeRecognizer->setDirection(ui::SwipeDirection::Right);
            _carouselRightSwipeRecognizer->addTarget(self,
                                                     &BadgeDetailViewController::handleCarouselSwipeFrom);
            _badgeCarousel->addGestureRecognizer(_carouselLeftSwipeRecognizer);
            _badgeCarousel->addGestureRecognizer(_carouselRightSwipeRecognizer);
        }
    }

    // 4. The badges, 5. the centred one.
    fillCarouselData();
    // An empty list has to leave here, because the code below reads an element even when the index
    // is 0.
    if (_carouselData.empty()) {
        if (_headlineLabel) _headlineLabel->setHidden(true);
        return;
    }
    // The reload comes before the scroll, so that the carousel knows the new items when it is told
    // to go to one of them.
    if (_badgeCarousel) _badgeCarousel->reloadData();
    scrollToLastFulfilledBadge();
    // A negative index from the carousel counts as 0. The scroll just started is animated, so this
    // is a first choice; showCurrentData picks the current badge again when the scroll ends.
    int index = _badgeCarousel ? std::max(0, _badgeCarousel->currentItemIndex()) : 0;
    _currentData = _carouselData[static_cast<size_t>(index)];
    if (_headlineLabel) _headlineLabel->setText(_currentData->title().value_or(""));
}

// Appends the badges to show, in their given order. A group takes precedence over
// _gamificationDataItems: once one is set, the list is not consulted, even if the group yields no
// badge. Null entries are dropped from both sources, hidden ones from the list and from stack and
// milestone groups.
void BadgeDetailViewController::fillCarouselData() {
    auto visible = [](const std::shared_ptr<ZVDatabaseGamificationData>& item) {
        return item && item->currentState() != kStateHidden;
    };
    if (_dataGroup) {
        int32_t type = _dataGroup->groupType();
        if (type == ZVDatabaseGamificationData::kGroupTypeStack ||
            type == ZVDatabaseGamificationData::kGroupTypeMilestone) {
            for (const auto& item : _dataGroup->dataItems())
                if (visible(item)) _carouselData.push_back(item);
        } else if (type == ZVDatabaseGamificationData::kGroupTypeSingle) {
            // A single badge shows whatever its state.
            if (_dataGroup->value()) _carouselData.push_back(_dataGroup->value());
        }
        return;
    }
    for (const auto& item : _gamificationDataItems)
        if (visible(item)) _carouselData.push_back(item);
}

// Finds the end of the unbroken run of fulfilled badges at the start, not the last fulfilled badge
// anywhere. With fulfilled, fulfilled, open, fulfilled the loop stops at run = 2 and the carousel
// goes to index 1; the fourth badge plays no part. If the first badge is open, run is 0 and
// nothing scrolls.
void BadgeDetailViewController::scrollToLastFulfilledBadge() {
    size_t run = 0;
    while (run < _carouselData.size() && _carouselData[run]->fulfilled())
        ++run;
    if (run > 0 && _badgeCarousel) {
        _badgeCarousel->scrollToItemAtIndex(static_cast<int>(run - 1), true);
        return;
    }
    // Nothing scrolls, so no scroll end fills in the first badge's description and date: do
    // it now, as a scroll to it would.
    showCurrentData();
}

// ---------------------------------------------------------------------------------------------
// Layout

void BadgeDetailViewController::applyDeviceLayout() {
    // From the layout's own values, so that a second set-up does not add up.
    _dateLabelBottomConstaint = 88;
    _backgroundTopConstraint = _backgroundLeftConstraint = _backgroundBottomConstraint =
        _backgroundRightConstraint = 0;
    _contentViewTopConstraint = _contentViewBottomConstraint = _contentViewLeftConstraint =
        _contentViewRightConstraint = 0;
    _carouselTopConstraint = 4;
    _carouselBottomConstraint = 4;
    _mainViewHeightConstraint = 480;
    _mainViewWidthConstraint = 320;

    // The taller layouts lift the date and all that is stacked on it: 88 + 50 gives 138 points
    // from the bottom of the content view.
    if (DeviceUtils::isIPhone5() || DeviceUtils::isIPad()) _dateLabelBottomConstaint += 50;
    if (DeviceUtils::isIPad()) {
        _backgroundTopConstraint = _backgroundLeftConstraint = _backgroundBottomConstraint =
            _backgroundRightConstraint = -1;
        _contentViewTopConstraint = 6;
        _contentViewBottomConstraint = -6;
        _contentViewLeftConstraint = 6;
        _contentViewRightConstraint = -6;
        _carouselTopConstraint -= 10;
        _carouselTopConstraint -= 10;
        _mainViewHeightConstraint = 636;
        _mainViewWidthConstraint = 407;
    } else if (DeviceUtils::isIPhone5()) {
        _mainViewHeightConstraint = 568;
        _carouselTopConstraint -= 15;
        _carouselBottomConstraint += 15;
    }
    // Places the views now instead of at the next layout pass, so that the carousel has its new
    // size before setUp reloads it.
    if (isViewLoaded()) {
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
}

// Every layout pass recomputes all frames from the stored distances. This is what lets
// animateSharePanel move the panel by changing a distance and asking for a layout; a frame set
// elsewhere would be overwritten here.
void BadgeDetailViewController::viewDidLayoutSubviews() {
    layoutDetailViews();
}

void BadgeDetailViewController::layoutDetailViews() {
    if (!_mainView) return;
    ui::Rect root = view()->bounds();
    double width = _mainViewWidthConstraint;
    double height = _mainViewHeightConstraint;
    // Centres the fixed-size main view and rounds its origin to whole points: in a root 375 wide,
    // a width of 320 gives 27.5, rounded to 28. A root smaller than the main view gives a negative
    // origin, so the overhang is shared by both sides.
    _mainView->setFrame(ui::Rect{
        {std::round((root.width() - width) / 2), std::round((root.height() - height) / 2)}, {width, height}});
    // All four distances count inwards, so a negative one makes the background stick out. The -1
    // used on iPad puts it at (-1, -1) and makes it 407 + 1 + 1 = 409 wide, one point over on each
    // side.
    if (_backgroundView)
        _backgroundView->setFrame(
            ui::Rect{{_backgroundLeftConstraint, _backgroundTopConstraint},
                     {width - _backgroundLeftConstraint - _backgroundRightConstraint,
                      height - _backgroundTopConstraint - _backgroundBottomConstraint}});
    if (!_contentView) return;
    // Here right and bottom are added, unlike for the background, so an inset on those sides is a
    // negative number. On iPad, 6 and -6 give a width of 407 - 6 - 6 = 395 and a height of 636 - 6
    // - 6 = 624.
    _contentView->setFrame(ui::Rect{{_contentViewLeftConstraint, _contentViewTopConstraint},
                                    {width - _contentViewLeftConstraint + _contentViewRightConstraint,
                                     height - _contentViewTopConstraint + _contentViewBottomConstraint}});

    // Within the content view, from the bottom up: the share panel, the date, "unlocked on",
    // the description; the carousel takes the room between the headline and the description.
    const double w = _contentView->bounds().width();
    const double h = _contentView->bounds().height();
    const double margin = 20;
    // The constraint pushes the panel down from its shown place. At a height of 480, 0 puts its
    // top at 400 and 80 puts it at 480, just below the content view.
    if (_badgeShareView)
        _badgeShareView->setFrame(
            ui::Rect{{0, h - kSharePanelHidden + _badgeShareViewBottomConstraint}, {w, kSharePanelHidden}});
    // With a height of 480 and a bottom distance of 88 the date starts at 370, "unlocked on" at
    // 352 and the description at 294. Each row is placed from the one below it, so a change to the
    // date's distance moves them all and shortens the carousel.
    ui::Rect date{{margin, h - _dateLabelBottomConstaint - 22}, {w - 2 * margin, 22}};
    ui::Rect unlocked{{margin, date.y() - 18}, {w - 2 * margin, 18}};
    ui::Rect description{{margin, unlocked.y() - 6 - 52}, {w - 2 * margin, 52}};
    if (_dateLabel) _dateLabel->setFrame(date);
    if (_unlockedAtLabel) _unlockedAtLabel->setFrame(unlocked);
    if (_descriptionLabel) _descriptionLabel->setFrame(description);
    // Hangs below the date. At a height of 480 it runs from 410 to 446, within the 400 to 480 that
    // the panel fills when shown.
    if (_shareButton)
        _shareButton->setFrame(ui::Rect{{std::round((w - 140) / 2), date.maxY() + 18}, {140, 36}});
    if (_closeButton) _closeButton->setFrame(ui::Rect{{w - 48, 22}, {44, 44}});
    // The 48 points left free on each side keep the headline centred and clear of the close
    // button, which starts at w - 48.
    ui::Rect headline{{48, 24}, {w - 96, 44}};
    if (_headlineView) _headlineView->setFrame(headline);
    if (_badgeCarousel) {
        // At a height of 480 this gives 68 + 4 = 72 for the top and 294 - 4 = 290 for the bottom,
        // so 218 points for a badge 192 high. The max keeps the height from going negative when
        // the rows leave no room.
        double top = headline.maxY() + _carouselTopConstraint;
        double bottom = description.y() - _carouselBottomConstraint;
        _badgeCarousel->setFrame(ui::Rect{{0, top}, {w, std::max(0.0, bottom - top)}});
    }
}

// ---------------------------------------------------------------------------------------------
// Carousel

int BadgeDetailViewController::numberOfItemsInCarousel(sdk::CarouselView&) {
    return static_cast<int>(_carouselData.size());
}

// Builds a fresh badge view for each request and ignores the one offered for reuse. An index
// outside the list gives null.
std::shared_ptr<ui::View>
BadgeDetailViewController::carouselViewForItemAtIndexReusingView(sdk::CarouselView&, int index,
                                                                 std::shared_ptr<ui::View>) {
    if (index < 0 || static_cast<size_t>(index) >= _carouselData.size()) return nullptr;
    const auto& item = _carouselData[static_cast<size_t>(index)];
    const double side = DeviceUtils::isIPad() ? 212 : 192;
    // The phone picture on every device: the large badge is drawn from it.
    auto badge = BadgeImageView::badgeWithURLOfTypeImageLoaderAndFrame(
        item->iPhoneImageUrlForCurrentState(), BadgeImageView::kBadgeTypeLarge, _badgeImageLoader,
        ui::Rect{{0, 0}, {side, side}});
    badge->setAccessibilityLabel(item->title().value_or(""));
    badge->setHidden(false);
    badge->prepareForDisplay();
    return badge;
}

std::optional<ui::Transform>
BadgeDetailViewController::carouselItemTransformForOffset(sdk::CarouselView& carousel, double offset,
                                                          const ui::Transform& base) {
    const double w = carousel.itemWidth();
    const double x = carousel.isVertical() ? offset * w : offset * 1.1 * w;
    return base.translated(x, 0, -300 * std::min(1.0, std::abs(offset)));
}

// On the devices where the panel opens only by a tap, it goes away as soon as browsing moves on.
// Elsewhere it stays up during the scroll, and showCurrentData decides at the end.
void BadgeDetailViewController::carouselWillBeginScrollingAnimation(sdk::CarouselView&) {
    if (isShortPhone() && !_newBadgeAchieved) hideBadgeShareViewWithDelay(0.3f);
}

void BadgeDetailViewController::carouselDidEndScrollingAnimation(sdk::CarouselView&) {
    showCurrentData();
}

// Makes the centred badge the current one and fits the texts and share controls to its state. It
// runs at the end of a scroll, and directly from the set-up when nothing scrolls.
void BadgeDetailViewController::showCurrentData() {
    if (_carouselData.empty()) return;
    int index = _badgeCarousel ? std::max(0, _badgeCarousel->currentItemIndex()) : 0;
    // The upper limit keeps the access in range should the carousel report an index beyond the
    // list.
    index = std::min(index, static_cast<int>(_carouselData.size()) - 1);
    _currentData = _carouselData[static_cast<size_t>(index)];
    if (_descriptionLabel) _descriptionLabel->setHidden(false);
    // Any state other than awarded takes this path: there is no date to show and nothing to share,
    // so the panel goes down too.
    if (_currentData->currentState() != kStateAwarded) {
        for (const auto& view :
             std::initializer_list<std::shared_ptr<ui::View>>{_dateLabel, _unlockedAtLabel, _shareButton})
            if (view) view->setHidden(true);
        if (_descriptionLabel)
            _descriptionLabel->setText(_currentData->descriptionNonFulfilled().value_or(""));
        hideBadgeShareViewWithDelay(0.3f);
        return;
    }
    if (_unlockedAtLabel) _unlockedAtLabel->setHidden(false);
    if (_dateLabel) _dateLabel->setHidden(false);
    if (_descriptionLabel) _descriptionLabel->setText(_currentData->descriptionFulfilled().value_or(""));
    if (_dateLabel) {
        auto awarded = _currentData->stateReachedAwarded();
        // Shows the day without a time. An awarded badge with no recorded award time gets an empty
        // text, so the previous badge's date does not linger.
        _dateLabel->setText(
            awarded ? core::DateFormatter::withStyles(core::DateStyle::Medium, core::DateStyle::None)
                          .string(*awarded)
                    : std::string());
    }
    std::string title = _currentData->title().value_or("");
    if (_headlineLabel && _headlineLabel->text() != title) _headlineLabel->setText(title);
    // From here on the badge is awarded. A short phone in browsing offers the button and leaves
    // the panel down. In the other cases the panel comes up by itself, but in new-badge mode only
    // once the congratulation has given way; until then the end of the award animation is what
    // raises it.
    if (isShortPhone() && !_newBadgeAchieved) {
        if (_shareButton) _shareButton->setHidden(false);
        return;
    }
    if (_congratulationLabelAlreadyFlipped) showBadgeShareViewWithDelay(0.3f);
}

void BadgeDetailViewController::handleCarouselSwipeFrom(
    const std::shared_ptr<ui::SwipeGestureRecognizer>& recognizer) {
    if (!recognizer || !_badgeCarousel) return;
    // The first swipe in new-badge mode ends the congratulation early. The flag is set before the
    // scroll starts, so that the scroll's end may raise the panel and the award animation, when it
    // finishes, does not flip a second time.
    if (_newBadgeAchieved && !_congratulationLabelAlreadyFlipped) {
        flipHeadlineView();
        _congratulationLabelAlreadyFlipped = true;
    }
    int current = _badgeCarousel->currentItemIndex();
    if (recognizer->direction() & ui::SwipeDirection::Left)
        _badgeCarousel->scrollToItemAtIndex(current + 1, true);
    else if (recognizer->direction() & ui::SwipeDirection::Right)
        _badgeCarousel->scrollToItemAtIndex(current - 1, true);
}

// Appends to the list before telling the carousel, which reads its count and views from there. One
// visible badge is inserted and scrolled to: added to two shown badges it gets index 2. Several
// badges, or a single one that was left out as hidden or null, lead to a plain reload without a
// scroll.
void BadgeDetailViewController::addGamificationDataItems(
    const std::vector<std::shared_ptr<ZVDatabaseGamificationData>>& items) {
    for (const auto& item : items)
        if (item && item->currentState() != kStateHidden) _carouselData.push_back(item);
    if (!_badgeCarousel) return;
    if (items.size() == 1) {
        auto found = std::find(_carouselData.begin(), _carouselData.end(), items.front());
        if (found != _carouselData.end()) {
            int index = static_cast<int>(found - _carouselData.begin());
            _badgeCarousel->insertItemAtIndex(index, true);
            _badgeCarousel->scrollToItemAtIndex(index, true);
            // Set at once, so that currentData() names the new badge while the scroll is still
            // running.
            _currentData = items.front();
            return;
        }
    }
    _badgeCarousel->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Headline and share panel

void BadgeDetailViewController::flipHeadlineView() {
    // Swaps the two labels inside a transition of their container, so that they look like two
    // sides of one card. The flipped flag is left to the callers, which must set it themselves to
    // prevent a second flip.
    if (!_headlineView) return;
    auto congratulation = _congratulationLabel;
    auto headline = _headlineLabel;
    ui::View::transition(_headlineView, kFlipDuration, ui::AnimationOption::TransitionFlipFromBottom,
                         [congratulation, headline] {
                             if (congratulation) congratulation->setHidden(true);
                             if (headline) headline->setHidden(false);
                         });
}

void BadgeDetailViewController::showBadgeShareViewWithDelay(float delay) {
    // An already raised panel is left alone, so the award's end and a scroll's end may both ask
    // for it without starting a second animation.
    if (_badgeShareViewBottomConstraint == 0) return;
    animateSharePanel(0, delay);
}

void BadgeDetailViewController::hideBadgeShareViewWithDelay(float delay) {
    animateSharePanel(kSharePanelHidden, delay);
}

void BadgeDetailViewController::animateSharePanel(double constant, float delay) {
    // The new distance counts at once, even while the animation waits out its delay. A repeated
    // show during the delay is therefore ignored, and any layout pass in that time already uses
    // the new place. Without a loaded view the value just waits for the first layout.
    _badgeShareViewBottomConstraint = constant;
    if (!isViewLoaded()) return;
    auto root = view();
    // User interaction stays allowed, so that swipes and buttons keep working while the panel
    // slides.
    ui::View::animate(kSharePanelDuration, delay, ui::AnimationOption::AllowUserInteraction, [root] {
        root->setNeedsLayout();
        root->layoutIfNeeded();
    });
}

void BadgeDetailViewController::shareButtonClicked(const std::shared_ptr<ui::Object>&) {
    showBadgeShareViewWithDelay(0);
}

void BadgeDetailViewController::buttonToFinishController(const std::shared_ptr<ui::Object>&) {
    // The delegate is held weakly, so it may be gone by now; then closing does nothing.
    if (auto d = delegate()) d->badgeDetailViewControllerDidFinished(*this);
}

// Escape works only when the close button could be pressed and someone is there to act on it.
// Returning false otherwise reports the gesture as not handled instead of swallowing it.
bool BadgeDetailViewController::accessibilityPerformEscape() {
    if (!_closeButton || _closeButton->isHidden() || !_closeButton->isEnabled() || !delegate()) return false;
    buttonToFinishController(_closeButton);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Award presentation

void BadgeDetailViewController::viewDidAppear(bool) {
    // A screen can appear more than once, for instance after another one covered it. The started
    // flag keeps sound and animation to a single run, and also stops a later setUp from shrinking
    // the congratulation again.
    if (!_newBadgeAchieved || _congratulationLabelAlreadyFlipped || _awardAnimationStarted) return;
    _awardAnimationStarted = true;
    playAwardSound();
    startAwardAnimation();
}

void BadgeDetailViewController::playAwardSound() {
    // The player is kept in a member because a local one would be released on return, while the
    // sound is still playing.
    _audioPlayer = BundleUtils::audioPlayerForDelegate("award.mp3", {});
    if (_audioPlayer) _audioPlayer->play();
}

void BadgeDetailViewController::startAwardAnimation() {
    auto label = _congratulationLabel;
    auto carousel = _badgeCarousel;
    // The blocks hold the controller weakly, so the long chain does not keep a closed screen
    // alive; each completion checks it and ends the chain if it is gone. The given times add up to
    // 0.5 + 0.1 + 0.4 = 1 second for the entrance, then a delay of 10 and a length of 3 before the
    // last step.
    std::weak_ptr<BadgeDetailViewController> weak = sharedAs<BadgeDetailViewController>();
    if (!label || !carousel) return;
    // 1. The congratulation grows in, 2. settles, 3. the carousel comes from far in front,
    // 4. a long wait that changes nothing visible, 5. the headline flips and the panel shows.
    label->setTransform(ui::Transform::scale(kAwardStartScale, kAwardStartScale));
    ui::View::animate(
        0.5, 0, ui::AnimationOption::CurveEaseIn,
        [label] {
            label->setHidden(false);
            label->setTransform(ui::Transform::scale(1.2, 1.2));
        },
        [weak, label, carousel](bool) {
            if (!weak.lock()) return;
            ui::View::animate(
                0.1, 0, ui::AnimationOption::CurveLinear,
                [label] { label->setTransform(ui::Transform::identity()); },
                [weak, carousel](bool) {
                    auto self = weak.lock();
                    if (!self) return;
                    // Set outside the animation block, so these are the start values: ten times
                    // the size and fully transparent. The carousel is unhidden only inside the
                    // block and shrinks to its normal size from there.
                    carousel->setTransform(ui::Transform::scale(10, 10));
                    carousel->setAlpha(0);
                    ui::View::animate(
                        0.4, 0, ui::AnimationOption::CurveEaseOut,
                        [weak, carousel] {
                            carousel->setHidden(false);
                            carousel->setAlpha(1);
                            carousel->setTransform(ui::Transform::identity());
                            if (auto s = weak.lock()) s->_congratulationLabelAlreadyFlipped = false;
                        },
                        [weak, carousel](bool) {
                            if (!weak.lock()) return;
                            ui::View::animate(
                                3.0, 10.0, ui::AnimationOption::CurveEaseOut,
                                [carousel] { carousel->setHidden(false); },
                                [weak](bool) {
                                    auto s = weak.lock();
                                    if (!s) return;
                                    // If a swipe has already flipped the headline, only the panel
                                    // request is left to do. Otherwise the flag is set now
                                    // although the flip comes 0.8 seconds later, so that a swipe
                                    // in between does not flip as well.
                                    if (!s->_congratulationLabelAlreadyFlipped) {
                                        core::DispatchQueue::main()->after(kFlipDuration, [weak] {
                                            if (auto t = weak.lock()) t->flipHeadlineView();
                                        });
                                        s->_congratulationLabelAlreadyFlipped = true;
                                    }
                                    // The delay equals kFlipDuration, so the panel starts to rise
                                    // together with the postponed flip.
                                    s->showBadgeShareViewWithDelay(0.8f);
                                });
                        });
                });
        });
}
