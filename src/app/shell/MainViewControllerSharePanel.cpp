// The Workout home's share panel: set-up, pulling it open and closed (phones), sliding it
// (tablets) and its values. The share buttons' actions are in MainViewControllerShareActions.cpp.
#include "app/shell/MainViewControllerSharePanel.h"

#include "app/training/LevelProgress.h"
#include "common/StringUtils.h"
#include "common/ZVLocalization.h"
#include "core/Calendar.h"
#include "core/DateFormat.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/CoreAnimationUtils.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/MainThreadCheck.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

// One flag, _sharePanelIsVisible, says whether the panel is open, on phones and tablets alike. A
// drag, the tablet's button or a finished share changes the flag first, and animateSharePanel or
// slideIPad then moves the views to match it. On phones the content from slidingContent() moves
// down to uncover the panel; on tablets the slider moves sideways. The outlets must be connected
// before the set-up methods run, because a missing one is skipped silently.
UI_DEFINE_CLASS(MainViewControllerSharePanel, "MainViewControllerSharePanel")

namespace {

// A weakly held outlet: the layout sets it, the view tree keeps the object.
template <class T, class U>
void sharePanelWeakOutlet(ui::ClassBuilder<T>& c, const char* name, std::weak_ptr<U> T::*member) {
    // The getter locks the weak member, so a reader gets null once nothing else owns the view.
    c.property(
        name, [member](const T& self) { return (self.*member).lock(); },
        [member](T& self, std::shared_ptr<U> value) { self.*member = value; });
}

const ui::Color kPanelColor = ui::Color::rgb255(44, 44, 47);
const ui::Color kShareButtonTitleColor = ui::Color::rgb255(58, 59, 61);

ui::Font sharePanelFont(float size) {
    return ui::Font::named(DefaultUIFontName, UI::scaledFontSize(size));
}

// Picks the labels for the white colour pass by font name; a label in another font keeps the
// colour it has.
bool isSharePanelFontLabel(const std::shared_ptr<ui::View>& view) {
    auto label = std::dynamic_pointer_cast<ui::Label>(view);
    return label && label->font().name() == DefaultUIFontName;
}

// Null when the image is not found. The insets keep that edge of the image unstretched, 25 points
// for both images used here.
std::shared_ptr<ui::Image> capped(const char* name, ui::EdgeInsets insets) {
    auto image = ui::Image::named(name);
    return image ? image->resizableWithCapInsets(insets) : nullptr;
}

} // namespace

// The strings are the names by which a layout reaches these members, so renaming one here without
// the layout breaks the connection. The colon at the end of a method name stands for its one
// argument, the sender.
void MainViewControllerSharePanel::registerMembers(ui::ClassBuilder<MainViewControllerSharePanel>& c) {
    using S = MainViewControllerSharePanel;
    c.outlet("topShadowImageView", &S::_topShadowImageView)
        .outlet("sharePanel", &S::_sharePanel)
        .outlet("shareBackgroundView", &S::_shareBackgroundView)
        .outlet("shareButtonIPad", &S::_shareButtonIPad)
        .outlet("shareSliderIPad", &S::_shareSliderIPad)
        .outlet("iconShareCompleteByIPad", &S::_iconShareCompleteByIPad)
        .outlet("iconShareRizaresDoneIPad", &S::_iconShareRizaresDoneIPad)
        .outlet("iconShareRizaresToGoIPad", &S::_iconShareRizaresToGoIPad)
        .outlet("shareTitleLabel", &S::_shareTitleLabel)
        .outlet("shareItLabel", &S::_shareItLabel)
        .outlet("shareDoneHeaderLabel", &S::_shareDoneHeaderLabel)
        .outlet("shareDoneLabel", &S::_shareDoneLabel)
        .outlet("shareToGoHeaderLabel", &S::_shareToGoHeaderLabel)
        .outlet("shareToGoLabel", &S::_shareToGoLabel)
        .outlet("shareCompleteByHeaderLabel", &S::_shareCompleteByHeaderLabel)
        .outlet("shareCompleteByLabel", &S::_shareCompleteByLabel)
        .method("openSharePanelIPad:", &S::openSharePanelIPad)
        .method("bounceSharePanel:", &S::bounceSharePanel)
        .method("shareOnFacebook:", &S::shareOnFacebook)
        .method("shareOnTwitter:", &S::shareOnTwitter)
        .method("shareEmail:", &S::shareEmail);
    sharePanelWeakOutlet(c, "grabHandle", &S::_grabHandle);
    sharePanelWeakOutlet(c, "facebookButton", &S::_facebookButton);
    sharePanelWeakOutlet(c, "twitterButton", &S::_twitterButton);
    sharePanelWeakOutlet(c, "emailButton", &S::_emailButton);
}

// ---- set-up ----

void MainViewControllerSharePanel::setupSharePanel() {
    const bool tablet = DeviceUtils::isIPad();
    if (_shareBackgroundView) _shareBackgroundView->setBackgroundColor(kPanelColor);

    if (_shareButtonIPad) {
        if (auto label = _shareButtonIPad->titleLabel()) {
            // The font has to be set before the minimum scale, which is divided by this font's
            // point size. With a 24 point title and small print of 15, for instance, the title may
            // shrink to 0.625 rather than to 0.5.
            label->setFont(sharePanelFont(18));
            label->setAdjustsFontSizeToFitWidth(true);
            // Half size, but never below small print.
            label->setMinimumScaleFactor(
                std::max(0.5, double(UI::smallPrintFontSize()) / label->font().pointSize()));
        }
        setShareButtonTitleIPad(localized("SHARE", "share"));
        _shareButtonIPad->setTitleColor(kShareButtonTitleColor, ui::ControlState::Normal);
        _shareButtonIPad->setTitleColor(kShareButtonTitleColor, ui::ControlState::Highlighted);
        _shareButtonIPad->setBackgroundImage(capped("share_main", {0, 0, 0, 25}), ui::ControlState::Normal);
    }

    for (const auto& label : {_shareTitleLabel, _shareItLabel})
        if (label) label->setFont(sharePanelFont(22));
    // Phones keep the value fonts from their layout; only tablets get the larger size.
    if (tablet)
        for (const auto& label : {_shareCompleteByLabel, _shareDoneLabel, _shareToGoLabel})
            if (label) label->setFont(sharePanelFont(22));

    if (_shareDoneHeaderLabel)
        _shareDoneHeaderLabel->setText(localized("Sit-Ups done", "sit-ups done (completed)"));
    if (_shareToGoHeaderLabel)
        _shareToGoHeaderLabel->setText(localized("Still to go", "(number of exercises) still to go"));
    if (_shareCompleteByHeaderLabel)
        _shareCompleteByHeaderLabel->setText(localized("Complete by", "(trainings plan) complete by (date)"));

    if (_shareSliderIPad) {
        const ui::Rect bounds = _shareSliderIPad->bounds();
        auto background = ui::ImageView::create(capped("share_main_panel_right", {0, 25, 0, 0}));
        // The background starts 10 points in from the left: a slider 300 wide gets one at x 10
        // that is 290 wide. The flexible width and height keep that margin when the slider is
        // resized.
        background->setFrame({bounds.x() + 10, bounds.y(), bounds.width() - 10, bounds.height()});
        background->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        _shareSliderIPad->setBackgroundColor(ui::Color::clearColor());
        // Index 0 puts the background behind the labels and buttons the slider already holds.
        _shareSliderIPad->insertSubviewAtIndex(background, 0);
    }

    if (_shareTitleLabel)
        _shareTitleLabel->setText(StringUtils::localizedUppercaseString(
            localized("LEVEL INFORMATION", "share panel (iPhone) title")));
    if (_shareItLabel)
        _shareItLabel->setText(StringUtils::localizedUppercaseString(localized("SHARE", "share")));
}

void MainViewControllerSharePanel::setupSharePanelLabelColors() {
    if (!slidingContent() || !_sharePanel) return;
    // The predicate looks at the fonts as they are now, so fonts must be assigned before this
    // runs.
    const auto& labelClass = ui::Label::staticClassInfo();
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareWhiteLabelOnGrayAppearance, _sharePanel, &labelClass, isSharePanelFontLabel);
    // Orange comes second, because the pass above may just have turned these three value labels
    // white.
    for (const auto& label : {_shareDoneLabel, _shareToGoLabel, _shareCompleteByLabel})
        if (label) RizareOrangeLabelOnGrayAppearance(label);
}

void MainViewControllerSharePanel::setupSharePanelGesture() {
    if (!DeviceUtils::isIPad()) {
        auto pan = std::make_shared<ui::PanGestureRecognizer>();
        pan->addTarget(sharedAs<MainViewControllerSharePanel>(),
                       &MainViewControllerSharePanel::handlePanGesture);
        view()->addGestureRecognizer(pan);
    }
    // The half turn is the handle's closed look, the same one handlePanGesture restores when a
    // drag closes the panel.
    if (auto handle = grabHandle()) handle->setTransform(ui::Transform::rotation(std::numbers::pi));
}

// Sets each icon 4 points to the left of its header's text, measured from the text rather than
// from the label's frame. It therefore needs the final texts, fonts and label positions, and
// counts on centred text.
void MainViewControllerSharePanel::placeSharePanelIconsIPad() {
    if (!DeviceUtils::isIPad()) return;
    const std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::ImageView>> pairs[] = {
        {_shareCompleteByHeaderLabel, _iconShareCompleteByIPad},
        {_shareDoneHeaderLabel, _iconShareRizaresDoneIPad},
        {_shareToGoHeaderLabel, _iconShareRizaresToGoIPad},
    };
    for (const auto& [header, icon] : pairs) {
        if (!header || !icon) continue;
        const double textWidth = ui::TextMetrics::sizeWithFont(header->text(), header->font()).width;
        const ui::Point centre = header->center();
        // With a header centred at 200, text 80 wide and an icon 20 wide, the icon's centre is 200
        // - 40 - 4 - 10 = 146. Its right edge is then at 156, and the text begins at 160.
        icon->setCenter(
            {std::round(centre.x - textWidth * 0.5 - 4 - icon->frame().width() * 0.5), centre.y - 2});
    }
}

void MainViewControllerSharePanel::updateShareValues(const LevelProgress& progress, core::Date completeBy) {
    if (_shareDoneLabel) _shareDoneLabel->setText(core::format("%d", progress.repetitionsCompleted()));
    if (_shareToGoLabel) _shareToGoLabel->setText(core::format("%d", progress.repetitionsToGo()));
    if (_shareCompleteByLabel) _shareCompleteByLabel->setText(weekdayDayAndMonth(completeBy));
}

std::string MainViewControllerSharePanel::weekdayDayAndMonth(core::Date date) {
    // The static map below has no lock and relies on every call coming from the main thread.
    ui::checkMainThread("the home's dates");
    // One formatter per locale and time zone rather than one for the run: a formatter keeps
    // the locale it was made in, and a language or zone set later must show in the dates.
    using Key = std::pair<std::string, std::string>;
    static std::map<Key, core::DateFormatter> made;
    // Read afresh on each call, so a changed language or zone leads to another entry. Old entries
    // stay, one for each pair ever used.
    Key key{core::Locale::current().identifier(), core::Calendar::defaultTimeZoneId()};
    auto it = made.find(key);
    // The template only names the parts (weekday, day, short month); their order and punctuation
    // come from the locale.
    if (it == made.end()) it = made.emplace(key, core::DateFormatter::withTemplate("EdMMM")).first;
    return it->second.string(date);
}

// ---- phones: pulling the content ----

void MainViewControllerSharePanel::handlePanGesture(ui::PanGestureRecognizer& recognizer) {
    // While the finger moves, the content follows it; on release the position decides whether the
    // flag changes, and animateSharePanel takes the content to its resting place. A cancelled
    // gesture counts as a release.
    auto content = slidingContent();
    if (!content || !_sharePanel) return;
    const double panelHeight = _sharePanel->frame().height();
    if (recognizer.state() == ui::GestureState::Began || recognizer.state() == ui::GestureState::Changed) {
        const ui::Point moved = recognizer.translationInView(view().get());
        ui::Rect frame = content->frame();
        // The content can't leave the range from closed to the full panel height. With a panel 200
        // high and the content at 190, a move of 30 ends at 200, not 220.
        frame.origin.y = std::clamp(frame.y() + moved.y, 0.0, panelHeight);
        content->setFrame(frame);
        // Each event adds its translation to the current frame, so it is reset here; otherwise the
        // distance already covered would be added again with the next event.
        recognizer.setTranslation({0, 0}, view().get());
        // The shadow is full while the content's top is level with the panel's, half gone at half
        // of kOpenThreshold and invisible from the whole threshold on.
        if (_topShadowImageView)
            _topShadowImageView->setAlpha(
                1 - std::min(1.0, std::max(0.0, (frame.y() - _sharePanel->frame().y()) / kOpenThreshold)));
        return;
    }
    if (recognizer.state() != ui::GestureState::Ended && recognizer.state() != ui::GestureState::Cancelled)
        return;
    const double top = content->frame().y();
    auto handle = grabHandle();
    // Each direction has its own threshold, measured from the end the drag started near, so a
    // short pull changes nothing.
    if (_sharePanelIsVisible && top < panelHeight - kCloseThreshold) {
        _sharePanelIsVisible = false;
        if (handle) handle->setTransform(ui::Transform::rotation(std::numbers::pi));
    } else if (!_sharePanelIsVisible && top > kOpenThreshold) {
        _sharePanelIsVisible = true;
        // This replaces the half turn instead of adding to it: the handle stands upright, 5 points
        // lower.
        if (handle) handle->setTransform(ui::Transform::translation(0, 5));
    }
    // Runs even when the flag did not change, so that content released halfway slides back to
    // where it was.
    animateSharePanel();
}

void MainViewControllerSharePanel::animateSharePanel() {
    // A tablet has no sliding content: its slider follows the flag instead, so that a share
    // also closes it there (and the button reads "SHARE" again).
    if (DeviceUtils::isIPad()) {
        slideIPad();
        return;
    }
    auto content = slidingContent();
    if (!content) return;
    const double width = view()->bounds().width();
    const double height = content->frame().height();
    auto shadow = _topShadowImageView;
    if (_sharePanelIsVisible) {
        // Remembered for good, so that bounceSharePanelIfNeverOpened stops hinting at the panel.
        // Tablets returned above and don't write it.
        auto& defaults = core::UserDefaults::standard();
        defaults.setBoolForKey(true, DidOpenSharePanelDefaultsKey);
        defaults.synchronize();
        // The open content rests 29 points short of the panel's height: 211 for a panel of 240.
        // kCloseThreshold counts from the full height, not from this position, so changing either
        // number alters how far a drag must go to close the panel.
        const double y = (_sharePanel ? _sharePanel->frame().height() : 0) - 34 + 5;
        ui::View::animate(kAnimationDuration, [content, shadow, width, height, y] {
            if (shadow) shadow->setAlpha(0);
            content->setFrame({0, y, width, height});
        });
    } else {
        ui::View::animate(kAnimationDuration, [content, shadow, width, height] {
            if (shadow) shadow->setAlpha(1);
            content->setFrame({0, 0, width, height});
        });
    }
}

void MainViewControllerSharePanel::bounceSharePanelIfNeverOpened() {
    // Checked when the bounce is scheduled, not when it runs. Until the panel has been opened
    // once, each call schedules another bounce.
    if (core::UserDefaults::standard().boolForKey(DidOpenSharePanelDefaultsKey)) return;
    auto weak = weakAs<MainViewControllerSharePanel>();
    core::RunLoop::main().after(kBounceDelay, [weak] {
        if (auto self = weak.lock()) self->bounceSharePanel(nullptr);
    });
}

void MainViewControllerSharePanel::bounceSharePanel(const std::shared_ptr<ui::Object>&) {
    auto content = slidingContent();
    if (!content) return;
    const double duration = 0.8;
    auto layer = content->layer();
    // The bounce starts from the layer's current position, so the content doesn't jump. Only the
    // layer is animated and the frame is left alone, so the content ends where it began.
    auto bounce = CoreAnimationUtils::bounceAnimationForKeyPathStartValueMaxBounceDuration(
        "position.y", static_cast<float>(layer->position().y), 40, duration);
    ui::Transaction::begin();
    ui::Transaction::setAnimationDuration(duration);
    layer->addAnimation(bounce, "bounceAnimation");
    ui::Transaction::commit();
}

// ---- tablets: the slider ----

void MainViewControllerSharePanel::setShareButtonTitleIPad(const std::string& title) {
    // Both states get the same title, or the old one would show while the button is pressed.
    if (!_shareButtonIPad) return;
    _shareButtonIPad->setTitle(title, ui::ControlState::Normal);
    _shareButtonIPad->setTitle(title, ui::ControlState::Highlighted);
}

void MainViewControllerSharePanel::openSharePanelIPad(const std::shared_ptr<ui::Object>&) {
    _sharePanelIsVisible = !_sharePanelIsVisible;
    slideIPad();
}

// Reads the flag, so callers set it first. The target is an absolute x, 104 closed and 724 open,
// which makes a repeated call harmless.
void MainViewControllerSharePanel::slideIPad() {
    setShareButtonTitleIPad(_sharePanelIsVisible ? localized("DONE", "Done") : localized("SHARE", "share"));
    const double x = _sharePanelIsVisible ? 724 : 104;
    if (auto slider = _shareSliderIPad)
        ui::View::animate(0.3, [slider, x] {
            // The frame is read inside the block, so y and size stay as they are at that moment
            // and only x changes.
            ui::Rect f = slider->frame();
            slider->setFrame({x, f.y(), f.width(), f.height()});
        });
}

// The flag drops at once, but the views move only after the delay, which leaves the selected
// button visible for a moment. animateSharePanel reads the flag when the delay is over, so a panel
// reopened in the meantime stays open.
void MainViewControllerSharePanel::closeSharePanelSoon() {
    _sharePanelIsVisible = false;
    auto weak = weakAs<MainViewControllerSharePanel>();
    core::RunLoop::main().after(kCloseAfterShareDelay, [weak] {
        if (auto self = weak.lock()) self->animateSharePanel();
    });
}
