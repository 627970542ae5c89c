/*
 * Loads the share panel from its layout resource and passes each button click on to the delegate;
 * it shares nothing itself. Both ways of making the view end in loadContent, which lets the layout
 * connect the outlets and then adds the loaded root view. Once a share has succeeded, the delegate
 * comes back through setSharedStateOnButtonWithIndex to mark the button.
 */
#include "frameworks/me-area/me/BadgeShareView.h"

#include "common/ZVLocalization.h"
#include "core/TextCase.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(BadgeShareView, "BadgeShareView")

void BadgeShareView::registerMembers(ui::ClassBuilder<BadgeShareView>& c) {
    // The layout resource refers to outlets and actions by these strings, so they must match it
    // even if a member is renamed.
    c.outlet("view", &BadgeShareView::_view)
        .outlet("shareITLabel", &BadgeShareView::_shareITLabel)
        .outlet("facebookButton", &BadgeShareView::_facebookButton)
        .outlet("twitterButton", &BadgeShareView::_twitterButton)
        .outlet("mailButton", &BadgeShareView::_mailButton)
        .method("shareFacebookButtonClicked:", &BadgeShareView::shareFacebookButtonClicked)
        .method("shareTwitterButtonClicked:", &BadgeShareView::shareTwitterButtonClicked)
        .method("shareMailButtonClicked:", &BadgeShareView::shareMailButtonClicked);
}

std::shared_ptr<BadgeShareView> BadgeShareView::create(const ui::Rect& frame) {
    return ui::makeView<BadgeShareView>(frame);
}

void BadgeShareView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    loadContent();
}

void BadgeShareView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    loadContent();
}

void BadgeShareView::loadContent() {
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    // Loading with the panel as owner fills the outlets, hence the null checks after it.
    // shared_from_this needs an existing shared owner, so this cannot move into a constructor.
    auto result = ui::Layout::load("BadgeShareView", shared_from_this());
    if (!result) {
        ui::Layout::logError(result.error);
        return;
    }
    if (_shareITLabel)
        _shareITLabel->setText(core::TextCase::upper(
            ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("share it", "share it")));
    if (!_view) return;
    _view->setFrame(bounds());
    _view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    addSubview(_view);
}

void BadgeShareView::setSharedStateOnButtonWithIndex(int index) {
    std::shared_ptr<ui::Button> button;
    if (index == ZVMBadgeShareViewIndexFacebookButton) button = _facebookButton;
    if (index == ZVMBadgeShareViewIndexTwitterButton) button = _twitterButton;
    if (index == ZVMBadgeShareViewIndexMailButton) button = _mailButton;
    // The button is null for an unknown index or an unconnected outlet. Nothing in this class
    // takes the selection back.
    if (button) button->setSelected(true);
}

void BadgeShareView::shareFacebookButtonClicked(const std::shared_ptr<ui::Object>&) {
    // The locked pointer keeps the delegate alive during the call; once the delegate has gone, a
    // click does nothing.
    if (auto d = delegate()) d->badgeShareViewDidFacebookButtonClicked(*this);
}

void BadgeShareView::shareTwitterButtonClicked(const std::shared_ptr<ui::Object>&) {
    if (auto d = delegate()) d->badgeShareViewDidTwitterButtonClicked(*this);
}

void BadgeShareView::shareMailButtonClicked(const std::shared_ptr<ui::Object>&) {
    if (auto d = delegate()) d->badgeShareViewDidMailButtonClicked(*this);
}
