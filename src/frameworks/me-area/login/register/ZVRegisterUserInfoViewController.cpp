/*
 * Asks for gender and birthday and lets the user go on only when the birthday passes the age
 * check. Loading the view fills the controls from the flow's user, and each later change is
 * written straight back to that user. The birthday is stored in a form independent of the time
 * zone, so it passes through ZViOS7Helper on its way to the picker and again on its way back. The
 * age is judged in canGoNext alone, not while the wheels turn.
 */
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"

#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "core/Calendar.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/SegmentedControl.h"

UI_DEFINE_CLASS(ZVRegisterUserInfoViewController, "ZVRegisterUserInfoViewController")

void ZVRegisterUserInfoViewController::registerMembers(
    ui::ClassBuilder<ZVRegisterUserInfoViewController>& c) {
    using S = ZVRegisterUserInfoViewController;
    // The quoted names are those the layout connects to, so a member renamed here needs its name
    // kept or the layout changed with it.
    c.outlet("genderLabel", &S::genderLabel)
        .outlet("genderSegmentedControl", &S::genderSegmentedControl)
        .outlet("birthdayLabel", &S::birthdayLabel)
        .outlet("birthdayPicker", &S::birthdayPicker)
        .outlet("errorMsgLabel", &S::errorMsgLabel)
        .method("genderChanged:", &S::genderChanged)
        .method("birthdayChanged:", &S::birthdayChanged);
}

namespace {

// Titles and the initial selection use both indexes and genderChanged tests the first, so the
// order of the segments is decided here.
constexpr int kFemaleSegment = 0;
constexpr int kMaleSegment = 1;
// A user without a birthday sees this many days after the date 13 years ago.
constexpr int kSuggestedExtraDays = 10;

} // namespace

unsigned ZVRegisterUserInfoViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

// The limit is counted back in calendar years, not in a fixed number of days, so leap days do not
// shift it.
bool ZVRegisterUserInfoViewController::isOldEnough(core::Date birthday, core::Date now) {
    return birthday <
           core::Calendar::current().dateByAdding(core::CalendarUnit::Year, -kMinimumAgeInYears, now);
}

void ZVRegisterUserInfoViewController::viewDidLoad() {
    ZVRegisterViewController::viewDidLoad();
    logStepEvent("Register.Step.GenderBirthday");

    if (genderSegmentedControl) {
        genderSegmentedControl->setTitle(localized("Female", "Female"), kFemaleSegment);
        genderSegmentedControl->setTitle(localized("Male", "Male"), kMaleSegment);
        genderSegmentedControl->setSelectedSegmentIndex(user()->genderIsMale() ? kMaleSegment
                                                                               : kFemaleSegment);
    }
    for (const auto& [label, text] :
         {std::pair{genderLabel, "Gender"}, std::pair{birthdayLabel, "Birthday"}}) {
        if (!label) continue;
        label->setText(localized(text, text));
        label->setTextColor(labelColor());
    }

    const float version = ZVHelper::iOSVersionAsFloat();
    if (genderSegmentedControl && version > 70)
        genderSegmentedControl->setBackgroundColor(ui::Color::whiteColor());
    if (version >= 70) {
        if (genderSegmentedControl) {
            genderSegmentedControl->setTintColor(labelColor());
            // The chosen segment is filled with the tint: its title takes the dark of the
            // panels, which reads on a light tint.
            ui::TextAttributes chosen;
            chosen.textColor = ui::Color::rgb255(58, 59, 61);
            genderSegmentedControl->setTitleTextAttributes(chosen, ui::ControlState::Selected);
        }
        // Needs no check for a missing picker, as addBackdropBehind returns at once without one.
        addBackdropBehind(birthdayPicker);
    }

    if (birthdayPicker) {
        // Taken once, so that the latest date allowed and the suggested date start from the same
        // moment.
        const core::Date now = core::Date::now();
        birthdayPicker->setCalendar(core::Calendar::current());
        birthdayPicker->setMaximumDate(now);
        // The suggested date lies ten days inside the limit, so it does not pass isOldEnough: if
        // today is the 5th, the picker stands on the 15th of the same month 13 years ago. A user
        // without a birthday therefore has to move the wheels before going on.
        core::Date shown = user()->birthday()
                               ? ZViOS7Helper::dateFromTimeZoneIndependentDate(*user()->birthday())
                               : core::Calendar::current().dateByAdding(
                                     core::CalendarUnit::Day, kSuggestedExtraDays,
                                     core::Calendar::current().dateByAdding(core::CalendarUnit::Year,
                                                                            -kMinimumAgeInYears, now));
        birthdayPicker->setDate(shown, true);
    }
    // Removes the text the layout may hold, so that a message appears only after canGoNext has
    // refused.
    if (errorMsgLabel) errorMsgLabel->setText("");
    // Last, so that the style sheet has the final word on the step's look.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "ZVRegisterUserInfoViewController");
}

void ZVRegisterUserInfoViewController::genderChanged(const std::shared_ptr<ui::Object>&) {
    // Every index other than the female one is stored as male.
    if (genderSegmentedControl)
        user()->setGenderIsMale(genderSegmentedControl->selectedSegmentIndex() != kFemaleSegment);
}

// Stores the date without judging it, so the user may hold a birthday that canGoNext later
// refuses.
void ZVRegisterUserInfoViewController::birthdayChanged(const std::shared_ptr<ui::Object>&) {
    if (birthdayPicker)
        user()->setBirthday(ZViOS7Helper::timeZoneIndependentDateFromDate(birthdayPicker->date()));
}

bool ZVRegisterUserInfoViewController::canGoNext() {
    // An untouched picker has sent no change, so its date is read here once more; otherwise the
    // date on show could differ from the one judged. Without a picker the stored birthday decides,
    // and without either the step refuses.
    if (birthdayPicker)
        user()->setBirthday(ZViOS7Helper::timeZoneIndependentDateFromDate(birthdayPicker->date()));
    std::optional<core::Date> birthday = user()->birthday();
    if (birthday && isOldEnough(*birthday, core::Date::now())) {
        // Clears the message of an earlier refusal, which would otherwise still show when the user
        // comes back to this step.
        if (errorMsgLabel) errorMsgLabel->setText("");
        return true;
    }
    if (errorMsgLabel)
        errorMsgLabel->setText(localized("You must be older than 13.", "You must be older than 13."));
    return false;
}
