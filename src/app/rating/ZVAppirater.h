#pragma once
#include "app/rating/ZVRateViewPresenter.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The store-rating prompt: counts the application's significant events per identifier,
// remembers dates and the user's answers in the user defaults (every key ends with the
// identifier), clears answers and the count on a new application version as its switches
// say, and asks the condition whether to show the rating alert after each event. It listens
// to its presenter: a rating opens the store's rating address. Main thread only.
class ZVAppirater : public ZVRateViewPresenterDelegate, public std::enable_shared_from_this<ZVAppirater> {
public:
    // Key prefixes; the identifier follows directly.
    static constexpr char kFirstEventDate[] = "kZVAppiraterFirstEventDate";
    static constexpr char kCurrentVersionFirstEventDate[] = "kZVAppiraterCurrentVersionFirstEventDate";
    static constexpr char kLastReminder[] = "kZVAppiraterLastReminder";
    static constexpr char kVersionNumber[] = "kZVAppiraterVersionNumberKey";
    static constexpr char kNumberOfEvents[] = "kZVAppiraterNumberOfEvents";
    static constexpr char kUserClickedRate[] = "kZVAppiraterUserClickedRate";
    static constexpr char kUserClickedCancel[] = "kZVAppiraterUserClickedCancel";
    static constexpr char kUserClickedRemindMeLater[] = "kZVAppiraterUserClickedRemindMeLater";
    // Keys without identifier, for the thank-you alert ("kZVAppiraterUserClickedRate" too).
    static constexpr char kDateUserClickedRate[] = "kZVAppiraterDateUserClickedRateKey";
    static constexpr char kPresentedThankYouForRatingView[] = "kZVAppiraterPresentedThankYouForRatingView";

    // First event date, this version's first event date, last reminder date, declined,
    // remind later, rated, event count (after counting). True: show the prompt.
    using ConditionCheckBlock = std::function<bool(
        std::optional<core::Date> firstEventDate, std::optional<core::Date> currentVersionFirstEventDate,
        std::optional<core::Date> lastReminderDate, bool userClickedCancel, bool userClickedRemindMeLater,
        bool userClickedRate, int32_t eventCount)>;

    // Joins the presenter's listeners and takes the application's information dictionary.
    static std::shared_ptr<ZVAppirater>
    initWithIdentifierRateViewPresenter(const std::string& identifier,
                                        const std::shared_ptr<ZVRateViewPresenter>& rateViewPresenter);
    static std::shared_ptr<ZVAppirater>
    appiraterWithIdentifierRateViewPresenter(const std::string& identifier,
                                             const std::shared_ptr<ZVRateViewPresenter>& rateViewPresenter) {
        return initWithIdentifierRateViewPresenter(identifier, rateViewPresenter);
    }

    const std::string& identifier() const { return _identifier; }
    const std::optional<std::string>& rateURLString() const { return _rateURLString; }
    void setRateURLString(std::optional<std::string> url) { _rateURLString = std::move(url); }
    void setConditionCheckBlock(ConditionCheckBlock block) { _conditionCheckBlock = std::move(block); }
    const std::shared_ptr<ZVRateViewPresenter>& rateViewPresenter() const { return _rateViewPresenter; }
    // Its "CFBundleShortVersionString" is the application's version.
    const core::Dictionary& bundleInfoDictionary() const { return _bundleInfoDictionary; }
    void setBundleInfoDictionary(core::Dictionary info) { _bundleInfoDictionary = std::move(info); }

    bool resetRateOnUpdate() const { return _resetRateOnUpdate; }
    void setResetRateOnUpdate(bool reset) { _resetRateOnUpdate = reset; }
    bool resetCancelOnUpdate() const { return _resetCancelOnUpdate; }
    void setResetCancelOnUpdate(bool reset) { _resetCancelOnUpdate = reset; }
    bool resetRemindMeLaterOnUpdate() const { return _resetRemindMeLaterOnUpdate; }
    void setResetRemindMeLaterOnUpdate(bool reset) { _resetRemindMeLaterOnUpdate = reset; }
    bool resetEventCountOnUpdate() const { return _resetEventCountOnUpdate; }
    void setResetEventCountOnUpdate(bool reset) { _resetEventCountOnUpdate = reset; }

    // Counts one event; shows the prompt when the condition says so.
    void eventHappended();
    // Stores the answer; a rating opens the rate address.
    void rateViewPresenterDidDismissWithButton(ZVRateViewPresenter& presenter, int32_t button) override;
    // Forgets this prompt's stored values.
    void _reset();
    // Thanks the user once for a rating made at most `seconds` ago.
    static void presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(double seconds);

    // The stored key of a prefix for this prompt.
    std::string key(const char* prefix) const { return prefix + _identifier; }

private:
    ZVAppirater() = default;
    std::optional<std::string> currentVersion() const;

    std::string _identifier;
    std::optional<std::string> _rateURLString;
    ConditionCheckBlock _conditionCheckBlock;
    std::shared_ptr<ZVRateViewPresenter> _rateViewPresenter;
    core::Dictionary _bundleInfoDictionary;
    bool _resetRateOnUpdate = false;
    bool _resetCancelOnUpdate = false;
    bool _resetRemindMeLaterOnUpdate = false;
    bool _resetEventCountOnUpdate = true;
};
