/*
 * Shows a dimmed overlay with an instruction panel on top of another view and takes it away again.
 * Loading the layout colours the outlets and fills in the texts; showInView then places the
 * overlay and fades it in. The "OK" button and the escape action both end in dismiss, which fades
 * the overlay out, removes it and then runs the caller's block. A controller serves one showing,
 * because the flag that marks the dismissal is not cleared again.
 */
#include "app/workout/TutorialViewController.h"

#include "common/ZVLocalization.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

// Shared by the whole process and empty until setupLocalizedTexts has run.
std::string LocalizedTutorialTitle;
std::string LocalizedTutorialDescription;

UI_DEFINE_CLASS(TutorialViewController, "TutorialViewController")

void TutorialViewController::registerMembers(ui::ClassBuilder<TutorialViewController>& c) {
    c.outlet("panelView", &TutorialViewController::_panelView)
        .outlet("panelImageView", &TutorialViewController::_panelImageView)
        .outlet("titleLabel", &TutorialViewController::_titleLabel)
        .outlet("descriptionLabel", &TutorialViewController::_descriptionLabel)
        .outlet("okButton", &TutorialViewController::_okButton)
        // Held weakly: the panel owns the hairline.
        .property(
            "separatorView", &TutorialViewController::separatorView,
            [](TutorialViewController& t, const std::shared_ptr<ZVHairlineView>& v) { t._separatorView = v; })
        .method("dismiss:", &TutorialViewController::dismiss);
}

namespace {
constexpr double kFadeDuration = 0.4;
}

std::shared_ptr<TutorialViewController> TutorialViewController::loadFromNib() {
    auto controller = std::make_shared<TutorialViewController>();
    controller->setNibName("TutorialViewController");
    return controller;
}

void TutorialViewController::setupLocalizedTexts() {
    auto localization = ZVLocalization::sharedLocalization();
    LocalizedTutorialTitle =
        localization->localizedStringWithKeyComment("How to do sit-ups", "tutorial screen title");
    LocalizedTutorialDescription = localization->localizedStringWithKeyComment(
        "Place your device flat against your chest in landscape mode and hold it there with your hands.",
        "instructions how to to sit-ups");
}

// Each outlet is tested before use, so a layout that lacks one of them still loads.
void TutorialViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const ui::Color dark = ui::Color::rgb255(37, 37, 41);
    view()->setBackgroundColor(ui::Color::blackColor().withAlpha(0.8));

    if (_panelImageView) _panelImageView->setBackgroundColor(dark);
    if (_panelView) {
        _panelView->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
        _panelView->layer()->setCornerRadius(3);
    }
    if (_titleLabel) _titleLabel->setTextColor(dark);
    if (_descriptionLabel) _descriptionLabel->setTextColor(dark);
    if (_okButton) _okButton->setTitleColor(dark, ui::ControlState::Normal);
    if (auto separator = _separatorView.lock())
        separator->setBackgroundColor(ui::Color::blackColor().withAlpha(0.07));

    // In the language shown now: the texts set at start may be of an application before this
    // one in the same process.
    setupLocalizedTexts();
    if (_titleLabel) _titleLabel->setText(LocalizedTutorialTitle);
    if (_descriptionLabel) _descriptionLabel->setText(LocalizedTutorialDescription);
    if (_okButton)
        _okButton->setTitle(ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("OK", "OK"),
                            ui::ControlState::Normal);
}

void TutorialViewController::showInView(const std::shared_ptr<ui::View>& host) {
    if (!host) return;
    // Fetched before _panelView is used below, since the outlets are filled when the view is
    // loaded.
    auto overlay = view();
    const ui::Rect b = host->bounds();
    // Transparent before it joins the host, so that it does not flash up at full strength ahead of
    // the fade.
    overlay->setAlpha(0);
    overlay->setFrame({0, 0, b.width(), b.height()});
    if (_panelView) {
        ui::Rect panel = _panelView->frame();
        // Centres the panel vertically only; its x and size stay as laid out. A panel 200 high in
        // a host 480 high gets y = 140.
        panel.origin.y = (b.height() - panel.height()) / 2;
        _panelView->setFrame(panel);
    }
    host->addSubview(overlay);
    ui::View::animate(kFadeDuration, [overlay] { overlay->setAlpha(1); });
}

void TutorialViewController::dismiss(const std::shared_ptr<ui::Object>& sender) {
    (void)sender;
    if (_dismissing) return;
    _dismissing = true;
    auto overlay = view();
    // Both blocks hold the overlay itself but the controller only weakly. If the controller goes
    // away during the fade, the overlay is still removed, and the caller's block is not run.
    ui::View::animate(
        kFadeDuration, [overlay] { overlay->setAlpha(0); },
        [weak = weakAs<TutorialViewController>(), overlay](bool) {
            overlay->removeFromSuperview();
            auto self = weak.lock();
            if (!self || !self->_okButtonBlock) return;
            // The block may release this controller (its caller drops the overlay).
            auto block = self->_okButtonBlock;
            // Gives up this function's own hold on the controller first, so the block can really
            // release it. The block runs from the local copy, which outlives the controller's
            // member.
            self.reset();
            block();
        });
}

bool TutorialViewController::accessibilityPerformEscape() {
    // Asks for the view only if it is loaded, so the question does not load the layout. An overlay
    // that is not on screen leaves the escape to others by returning false.
    if (!viewIfLoaded() || !viewIfLoaded()->window()) return false;
    dismiss(nullptr);
    return true;
}
