#pragma once
#include "ui/AlertView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVRateViewPresenter;

// The answer codes of the rating alert.
enum ZVRateViewButton : int32_t {
    ZVRateViewButtonCancel = 0,
    ZVRateViewButtonRemindLater = 1,
    ZVRateViewButtonRate = 2,
};

class ZVRateViewPresenterDelegate {
public:
    virtual ~ZVRateViewPresenterDelegate() = default;
    // The alert went away with this answer (ZVRateViewButton).
    virtual void rateViewPresenterDidDismissWithButton(ZVRateViewPresenter& presenter, int32_t button) = 0;
};

// The rating alert: a cancel button, an optional remind-later button and a rate button. Its
// listeners hear which one was used, in the order they were added; they are not retained,
// so each must live as long as the presenter. Main thread only.
class ZVRateViewPresenter : public ui::AlertViewDelegate,
                            public std::enable_shared_from_this<ZVRateViewPresenter> {
public:
    static constexpr int32_t kNotFound = 2147483647;

    // No remind-later title: no remind-later button.
    static std::shared_ptr<ZVRateViewPresenter>
    initWithTitleMessageCancelButtonTitleRemindLaterButtonTitleRateButtonTitle(
        const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
        const std::optional<std::string>& remindLaterButtonTitle, const std::string& rateButtonTitle);

    // A null listener is ignored; one added twice is told twice.
    void addRateViewPresenterDelegate(const std::weak_ptr<ZVRateViewPresenterDelegate>& delegate);
    void presentRateView();
    // "Thank You" for a rating of the application, with a "Close" button.
    static void presentThankYouForRatingView();

    const std::shared_ptr<ui::AlertView>& alertView() const { return _alertView; }
    int32_t remindLaterButtonIndex() const { return _remindLaterButtonIndex; }
    int32_t rateButtonIndex() const { return _rateButtonIndex; }

    // The alert's dismissal: tells every listener.
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    ZVRateViewPresenter() = default;

    std::shared_ptr<ui::AlertView> _alertView;
    int32_t _remindLaterButtonIndex = kNotFound;
    int32_t _rateButtonIndex = 1;
    std::vector<std::weak_ptr<ZVRateViewPresenterDelegate>> _delegates;
};
