/*
 * Wraps one reusable alert and translates the index of the pressed button into an answer code for
 * the listeners. The button indices are fixed when the alert is built and read again at its
 * dismissal, so the order of the titles and the stored indices must agree.
 */
#include "app/rating/ZVRateViewPresenter.h"

#include "common/ZVLocalization.h"

#include "core/Bundle.h"

std::shared_ptr<ZVRateViewPresenter>
ZVRateViewPresenter::initWithTitleMessageCancelButtonTitleRemindLaterButtonTitleRateButtonTitle(
    const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
    const std::optional<std::string>& remindLaterButtonTitle, const std::string& rateButtonTitle) {
    std::shared_ptr<ZVRateViewPresenter> presenter(new ZVRateViewPresenter());
    std::vector<std::string> others;
    // The cancel button stands apart from this list, whose entries count from 1. With a
    // remind-later title, that button is 1 and rate is 2; without it, rate keeps its default of 1
    // and the remind index stays at kNotFound, which no button reaches.
    if (remindLaterButtonTitle) {
        others.push_back(*remindLaterButtonTitle);
        presenter->_remindLaterButtonIndex = 1;
        presenter->_rateButtonIndex = 2;
    }
    others.push_back(rateButtonTitle);
    presenter->_alertView =
        ui::AlertView::create(title, message, std::static_pointer_cast<ui::AlertViewDelegate>(presenter),
                              cancelButtonTitle, others);
    return presenter;
}

void ZVRateViewPresenter::addRateViewPresenterDelegate(
    const std::weak_ptr<ZVRateViewPresenterDelegate>& delegate) {
    if (delegate.expired()) return;
    _delegates.push_back(delegate);
}

void ZVRateViewPresenter::presentRateView() {
    // A request made while the alert is already up does nothing.
    if (_alertView && !_alertView->isVisible()) _alertView->show();
}

void ZVRateViewPresenter::presentThankYouForRatingView() {
    std::string name;
    if (auto bundle = core::Bundle::main()) name = bundle->infoString("CFBundleDisplayName").value_or("");
    ui::AlertView::create(localized("Thank You", "Thank You"),
                          ZVLocalization::sharedLocalization()->localizedFormatWithKeyComment(
                              "We really appreciate your rating of %@ in the App Store.",
                              "We really appreciate your rating of %@ in the App Store.", name),
                          {}, localized("Close", "Close"))
        ->show();
}

void ZVRateViewPresenter::alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, int buttonIndex) {
    // An index that matches no known button is reported as a cancel.
    int32_t button = ZVRateViewButtonCancel;
    if (buttonIndex == alertView.cancelButtonIndex())
        button = ZVRateViewButtonCancel;
    else if (buttonIndex == _remindLaterButtonIndex)
        button = ZVRateViewButtonRemindLater;
    else if (buttonIndex == _rateButtonIndex)
        button = ZVRateViewButtonRate;
    // A listener may release the last outside reference to the presenter, yet *this is still
    // passed to the listeners after it.
    auto keep = shared_from_this();
    // A copy: a listener may add another while being told.
    const auto delegates = _delegates;
    for (const auto& weak : delegates)
        if (auto delegate = weak.lock()) delegate->rateViewPresenterDidDismissWithButton(*this, button);
}
