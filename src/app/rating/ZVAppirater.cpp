/*
 * Keeps the history of one rating prompt in the user defaults and decides after each event whether
 * to present it. An event passes through fixed stages: first dates, version change, count,
 * condition, presentation; the alert's answer comes back through the presenter and is stored for
 * the next condition check. Most keys carry the identifier, so several prompts can coexist, while
 * the thank-you alert uses keys shared by all of them. The condition block has to be set before
 * events can lead to a prompt; until then they are only counted.
 */
#include "app/rating/ZVAppirater.h"

#include "core/Bundle.h"
#include "core/UserDefaults.h"
#include "device/Application.h"

namespace {

core::UserDefaults& defaults() {
    return core::UserDefaults::standard();
}

} // namespace

std::shared_ptr<ZVAppirater> ZVAppirater::initWithIdentifierRateViewPresenter(
    const std::string& identifier, const std::shared_ptr<ZVRateViewPresenter>& rateViewPresenter) {
    // The constructor is private, so make_shared cannot be used. The object must be in a
    // shared_ptr before it joins the presenter, which keeps only a weak reference; the strong one
    // runs from here to the presenter, so there is no cycle.
    std::shared_ptr<ZVAppirater> appirater(new ZVAppirater());
    appirater->_identifier = identifier;
    appirater->_rateViewPresenter = rateViewPresenter;
    if (rateViewPresenter)
        rateViewPresenter->addRateViewPresenterDelegate(
            std::static_pointer_cast<ZVRateViewPresenterDelegate>(appirater));
    if (auto bundle = core::Bundle::main()) appirater->_bundleInfoDictionary = bundle->infoDictionary();
    return appirater;
}

// Gives nullopt when the entry is missing or is not a string; eventHappended then sees no version
// change and resets nothing.
std::optional<std::string> ZVAppirater::currentVersion() const {
    auto it = _bundleInfoDictionary.find("CFBundleShortVersionString");
    if (it == _bundleInfoDictionary.end()) return std::nullopt;
    return it->second.asString() ? std::optional<std::string>(*it->second.asString()) : std::nullopt;
}

void ZVAppirater::eventHappended() {
    core::UserDefaults& store = defaults();
    const core::Date now = core::Date::now();
    const std::optional<std::string> version = currentVersion();
    const core::Value versionValue = version ? core::Value(*version) : core::Value();

    if (!store.dateForKey(key(kFirstEventDate))) {
        store.setObjectForKey(core::Value(now), key(kFirstEventDate));
        store.setObjectForKey(versionValue, key(kVersionNumber));
        store.synchronize();
    }
    if (!store.dateForKey(key(kCurrentVersionFirstEventDate))) {
        store.setObjectForKey(core::Value(now), key(kCurrentVersionFirstEventDate));
        store.synchronize();
    }
    const std::optional<std::string> stored = store.stringForKey(key(kVersionNumber));
    // On an update only the switched-on values are cleared. With the default switches, going from
    // 2.0 to 2.1 with a count of 7 sets it to 0, and the step below makes it 1, so the updating
    // event is the first of the new version; earlier answers stay. The first event date and the
    // last reminder are kept in any case.
    if (version && stored && *version != *stored) {
        if (_resetRateOnUpdate) store.setBoolForKey(false, key(kUserClickedRate));
        if (_resetCancelOnUpdate) store.setBoolForKey(false, key(kUserClickedCancel));
        if (_resetRemindMeLaterOnUpdate) store.setBoolForKey(false, key(kUserClickedRemindMeLater));
        if (_resetEventCountOnUpdate) store.setIntegerForKey(0, key(kNumberOfEvents));
        store.synchronize();
        store.setObjectForKey(core::Value(now), key(kCurrentVersionFirstEventDate));
        store.setObjectForKey(core::Value(*version), key(kVersionNumber));
        store.synchronize();
    }
    const int32_t count = static_cast<int32_t>(store.integerForKey(key(kNumberOfEvents)) + 1);
    store.setIntegerForKey(count, key(kNumberOfEvents));
    store.synchronize();

    if (!_conditionCheckBlock) return;
    // Runs after the reset and the count, so it judges the new values, but before the reminder
    // date is renewed, so it still sees the date of the previous prompt.
    const bool show = _conditionCheckBlock(
        store.dateForKey(key(kFirstEventDate)), store.dateForKey(key(kCurrentVersionFirstEventDate)),
        store.dateForKey(key(kLastReminder)), store.boolForKey(key(kUserClickedCancel)),
        store.boolForKey(key(kUserClickedRemindMeLater)), store.boolForKey(key(kUserClickedRate)), count);
    if (!show) return;
    store.setObjectForKey(core::Value(now), key(kLastReminder));
    store.synchronize();
    if (_rateViewPresenter) _rateViewPresenter->presentRateView();
}

void ZVAppirater::rateViewPresenterDidDismissWithButton(ZVRateViewPresenter&, int32_t button) {
    core::UserDefaults& store = defaults();
    switch (button) {
    case ZVRateViewButtonCancel:
        store.setBoolForKey(true, key(kUserClickedCancel));
        break;
    case ZVRateViewButtonRemindLater:
        store.setBoolForKey(true, key(kUserClickedRemindMeLater));
        break;
    case ZVRateViewButtonRate:
        store.setBoolForKey(true, key(kUserClickedRate));
        // Stored twice: under this prompt's key for its condition, and under the bare key, with
        // the date, for the static thank-you check, which knows no identifier.
        store.setBoolForKey(true, kUserClickedRate);
        store.setObjectForKey(core::Value(core::Date::now()), kDateUserClickedRate);
        // Saved before the address is opened, because that may send the application to the
        // background.
        store.synchronize();
        if (_rateURLString) device::Application::shared().openURL(*_rateURLString);
        break;
    default:
        break;
    }
    store.synchronize();
}

// The keys without identifier stay, so a thank-you already given is not repeated. The next event
// starts again with new dates and a count of 1.
void ZVAppirater::_reset() {
    core::UserDefaults& store = defaults();
    for (const char* prefix :
         {kFirstEventDate, kCurrentVersionFirstEventDate, kLastReminder, kVersionNumber, kNumberOfEvents,
          kUserClickedRate, kUserClickedCancel, kUserClickedRemindMeLater})
        store.removeObjectForKey(key(prefix));
    store.synchronize();
}

void ZVAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(double seconds) {
    core::UserDefaults& store = defaults();
    if (!store.boolForKey(kUserClickedRate) || store.boolForKey(kPresentedThankYouForRatingView)) return;
    std::optional<core::Date> rated = store.dateForKey(kDateUserClickedRate);
    // With 60 seconds allowed, a rating 45 seconds old is thanked and one 90 seconds old is not.
    // The latter leaves the presented flag unset, so a later rating, which renews the date, can
    // still be thanked.
    if (!rated || core::Date::now().timeIntervalSinceDate(*rated) > seconds) return;
    ZVRateViewPresenter::presentThankYouForRatingView();
    store.setBoolForKey(true, kPresentedThankYouForRatingView);
    store.synchronize();
}
