/*
 * Shows a date, a time or a duration on the wheels of a PickerView and turns the selected rows
 * back into a value. The nested Wheels object picks the wheels and their order from the mode and
 * the locale; showDate and userChanged both walk that list, one from value to rows, the other from
 * rows to value. The setters store their value and then reload or move the wheels, and send no
 * action themselves; userChanged sends ValueChanged. _today has to be set before the wheels are
 * shown, because the day wheel counts its rows from it.
 */
#include "ui/DatePicker.h"

#include "core/DateFormat.h"
#include "ui/Enums.h"
#include "ui/Layout.h"
#include "ui/PickerView.h"
#include "ui/Reflection.h"
#include "ui/SystemText.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ui {

UI_DEFINE_CLASS(DatePicker, "DatePicker")

void DatePicker::registerMembers(ClassBuilder<DatePicker>& c) {
    // The setters bound here are the public ones, so a value set by name is checked or clamped and
    // moves the wheels just as a direct call does.
    c.property("datePickerMode", &DatePicker::datePickerMode, &DatePicker::setDatePickerMode,
               &enums::datePickerMode())
        .property("minuteInterval", &DatePicker::minuteInterval, &DatePicker::setMinuteInterval)
        .property("countDownDuration", &DatePicker::countDownDuration, &DatePicker::setCountDownDuration);
}

namespace {
// Year row 0 is 1900 and the last row, 300, is 2200.
constexpr int kFirstYear = 1900;
constexpr int kYears = 301;
// This makes 731 rows, and kDayRange / 2 is 365: row 365 is today, row 0 is 365 days back and row
// 730 is 365 days ahead. The titles, showDate and userChanged share this offset and must change
// together.
constexpr int kDayRange = 365 * 2 + 1; // a year back and ahead of today
enum class Wheel { Hour, Minute, AmPm, Month, Day, Year, DayOfYear, Hours, Minutes };

// The date wheels as the locale writes a date with its month's name: their order ("MMMM d, y" in
// en_US, "d. MMMM y" in de_DE, "y. MMMM d." in hu_HU) and the month field's letter, so that the
// names take the form that the locale's own dates give them.
struct DateWheels {
    std::vector<Wheel> order{Wheel::Month, Wheel::Day, Wheel::Year};
    std::string monthPattern = "MMMM";
};

// The first letter found of each field fixes its wheel's place. "d. MMMM y" gives Day, Month,
// Year; the other letters of MMMM find Month already listed and are passed over.
DateWheels dateWheelsOf(const std::string& localeId) {
    const std::string pattern = core::DateFormatter::patternFromTemplate("yMMMMd", localeId);
    DateWheels found;
    found.order.clear();
    bool quoted = false;
    for (char c : pattern) {
        // Quoted text is literal, so its letters must not count as fields. A doubled quote flips
        // the flag twice and leaves it as it was.
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        Wheel w;
        if (c == 'd')
            w = Wheel::Day;
        else if (c == 'M' || c == 'L')
            w = Wheel::Month;
        else if (c == 'y' || c == 'u' || c == 'Y' || c == 'r')
            w = Wheel::Year;
        else
            continue;
        if (std::find(found.order.begin(), found.order.end(), w) != found.order.end()) continue;
        found.order.push_back(w);
        // M is the month's form inside a date and L its stand-alone form. The locale's letter is
        // kept but always written four times, which asks for the full name.
        if (w == Wheel::Month) found.monthPattern = std::string(4, c);
    }
    // A pattern that does not name all three fields keeps the wheels as they were.
    if (found.order.size() != 3) return DateWheels{};
    return found;
}
} // namespace

// The wheels' data source and delegate (kept apart so the picker's interface stays small).
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Wheels(DatePicker* owner)
        : _owner(owner) {}
    void detach() { _owner = nullptr; }
    void follow(const core::Calendar& calendar) { _date = dateWheelsOf(calendar.localeId()); }

    // Worked out anew on each call, so it follows the owner's mode and locale at once. A component
    // number is an index into this list, which is why the mode or calendar must not change without
    // a reload of the picker.
    std::vector<Wheel> wheels() const {
        if (!_owner) return {};
        bool h12 = _owner->uses12Hours();
        switch (_owner->_mode) {
        case DatePickerMode::Time:
            return h12 ? std::vector{Wheel::Hour, Wheel::Minute, Wheel::AmPm}
                       : std::vector{Wheel::Hour, Wheel::Minute};
        case DatePickerMode::Date:
            return _date.order;
        case DatePickerMode::DateAndTime:
            return h12 ? std::vector{Wheel::DayOfYear, Wheel::Hour, Wheel::Minute, Wheel::AmPm}
                       : std::vector{Wheel::DayOfYear, Wheel::Hour, Wheel::Minute};
        case DatePickerMode::CountDownTimer:
            return {Wheel::Hours, Wheel::Minutes};
        }
        return {};
    }
    int rows(Wheel w) const {
        switch (w) {
        case Wheel::Hour:
            return _owner->uses12Hours() ? 12 : 24;
        case Wheel::Minute:
            // The interval divides 60, so the rows cover the hour exactly: 15 gives four rows, for
            // 0, 15, 30 and 45.
            return 60 / _owner->_minuteInterval;
        case Wheel::AmPm:
            return 2;
        case Wheel::Month:
            return 12;
        case Wheel::Day:
            // There are 31 rows whatever the month; userChanged brings a day that is too large
            // back to the month's end.
            return 31;
        case Wheel::Year:
            return kYears;
        case Wheel::DayOfYear:
            return kDayRange;
        case Wheel::Hours:
            return 24;
        case Wheel::Minutes:
            return 60;
        }
        return 0;
    }
    int numberOfComponentsInPickerView(PickerView&) override { return static_cast<int>(wheels().size()); }
    int pickerViewNumberOfRowsInComponent(PickerView&, int c) override {
        auto w = wheels();
        return c < static_cast<int>(w.size()) ? rows(w[static_cast<size_t>(c)]) : 0;
    }
    std::optional<double> pickerViewWidthForComponent(PickerView&, int c) override {
        auto w = wheels();
        if (c >= static_cast<int>(w.size())) return std::nullopt;
        switch (w[static_cast<size_t>(c)]) {
        case Wheel::Month:
            return 140;
        case Wheel::DayOfYear:
            return 140;
        case Wheel::Year:
            return 70;
        case Wheel::Day:
            return 50;
        default:
            return 60;
        }
    }
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int c) override {
        auto w = wheels();
        if (!_owner || c >= static_cast<int>(w.size())) return std::nullopt;
        auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        switch (w[static_cast<size_t>(c)]) {
        case Wheel::Hour:
            // A 12-hour clock starts at 12, so row 0 reads "12" and rows 1 to 11 read as their own
            // number. The row is thus the hour modulo 12, as showDate and userChanged take it.
            return _owner->uses12Hours() ? std::to_string(row == 0 ? 12 : row) : std::to_string(row);
        case Wheel::Minute:
            return two(row * _owner->_minuteInterval);
        case Wheel::AmPm:
            return row == 0 ? std::string("AM") : std::string("PM");
        case Wheel::Month: {
            auto f = core::DateFormatter::withPattern(_date.monthPattern, _owner->_calendar.localeId(),
                                                      _owner->_calendar.timeZoneId());
            core::DateComponents dc;
            // Only the month's name is printed, so the year is arbitrary. The 15th exists in each
            // month and lies well away from its edges.
            dc.year = 2001;
            dc.month = row + 1;
            dc.day = 15;
            auto d = _owner->_calendar.dateFromComponents(dc);
            return d ? f.string(*d) : std::to_string(row + 1);
        }
        case Wheel::Day:
            return std::to_string(row + 1);
        case Wheel::Year:
            return std::to_string(kFirstYear + row);
        case Wheel::DayOfYear: {
            // Row 366 gives offset 1, the day after _today.
            int offset = row - kDayRange / 2;
            if (offset == 0) return SystemText::localized("Today");
            auto day = _owner->_calendar.dateByAdding(core::CalendarUnit::Day, offset, _owner->_today);
            auto f = core::DateFormatter::withTemplate("EEEMMMd", _owner->_calendar.localeId(),
                                                       _owner->_calendar.timeZoneId());
            return f.string(day);
        }
        case Wheel::Hours:
            return std::to_string(row) + " " + SystemText::localized(row == 1 ? "hour" : "hours");
        case Wheel::Minutes:
            return std::to_string(row) + " " + SystemText::localized("min");
        }
        return std::nullopt;
    }
    void pickerViewDidSelectRow(PickerView&, int row, int c) override {
        if (_owner) _owner->userChanged(c, row);
    }

private:
    // Not owned. It is null after detach, and then wheels() is empty and a selection is ignored.
    DatePicker* _owner;
    // The order and month form for date mode, renewed by follow; not to be confused with the
    // owner's _date, which is the chosen date.
    DateWheels _date;
};

std::shared_ptr<DatePicker> DatePicker::create(const Rect& frame) {
    Rect f = frame;
    // Only an empty size is replaced; the origin the caller gave is kept.
    if (f.size.isEmpty()) f.size = kSize;
    return makeView<DatePicker>(f);
}

DatePicker::DatePicker()
    : _date(core::Date::now())
    , _calendar(core::Calendar::current()) {
    setOpaque(false);
}

DatePicker::~DatePicker() {
    // The Wheels object is shared, so another holder may outlive this view; clearing its back
    // pointer keeps it from calling into a destroyed owner.
    if (_wheels) _wheels->detach();
}

void DatePicker::initWithFrame(const Rect& frame) {
    Control::initWithFrame(frame);
    setup();
}

void DatePicker::initWithCoder(LayoutCoder& coder) {
    // The wheels are built before the base class reads the coder, so a setter called during that
    // reading finds a picker to update.
    setup();
    Control::initWithCoder(coder);
}

void DatePicker::setup() {
    // A second initializer call must not add a second picker.
    if (_picker) return;
    _today = _calendar.startOfDay(core::Date::now());
    _wheels = std::make_shared<Wheels>(this);
    _wheels->follow(_calendar);
    _picker = PickerView::create(bounds());
    _picker->setPrivateSubview(true);
    addSubview(_picker);
    _picker->setDataSource(_wheels);
    _picker->setDelegate(_wheels);
    showDate(false);
}

// In a template, "j" stands for the hour in the locale's preferred form, so "h:mm a" answers true
// and "HH:mm" false.
bool DatePicker::uses12Hours() const {
    // The locale's hour field: h or K is a 12-hour clock (quoted text such as "'Uhr'" aside).
    auto pattern = core::DateFormatter::patternFromTemplate("jm", _calendar.localeId());
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (c == 'h' || c == 'K'))
            return true;
    }
    return false;
}

void DatePicker::rebuild() {
    if (!_picker) return;
    // The reload comes first because the number of wheels and rows may have changed, and showDate
    // selects rows by their new positions.
    _picker->reloadAllComponents();
    showDate(false);
}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    _mode = mode;
    rebuild();
}

void DatePicker::setCalendar(const core::Calendar& calendar) {
    _calendar = calendar;
    _today = _calendar.startOfDay(core::Date::now());
    if (_wheels) _wheels->follow(_calendar);
    rebuild();
}

void DatePicker::setMinuteInterval(int minutes) {
    // Other values are ignored and the old interval stays. The check also keeps zero out of the
    // divisions in rows() and showDate.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) return;
    _minuteInterval = minutes;
    rebuild();
}

void DatePicker::setCountDownDuration(double seconds) {
    // The upper limit is 23 h 59 min, or 86340 seconds, the last row of both count-down wheels.
    _countDown = std::clamp(seconds, 0.0, 23 * 3600.0 + 59 * 60);
    showDate(false);
}

// The maximum is applied last, so it wins if the minimum lies after it.
core::Date DatePicker::clamp(core::Date d) const {
    if (_minimum && d < *_minimum) d = *_minimum;
    if (_maximum && d > *_maximum) d = *_maximum;
    return d;
}

void DatePicker::setMinimumDate(const std::optional<core::Date>& d) {
    _minimum = d;
    // Setting the same date again pulls it inside the new limit and moves the wheels if needed.
    setDate(_date, false);
}

void DatePicker::setMaximumDate(const std::optional<core::Date>& d) {
    _maximum = d;
    setDate(_date, false);
}

void DatePicker::setDate(core::Date date, bool animated) {
    _date = clamp(date);
    showDate(animated);
}

// Moves the wheels to _date, or to _countDown in count-down mode, and changes neither. At 13:45 on
// a 12-hour clock with interval 1, the rows are 1, 45 and 1 for PM.
void DatePicker::showDate(bool animated) {
    if (!_picker) return;
    auto wheels = _wheels->wheels();
    auto dc = _calendar.components(_date);
    int hour = dc.hour.value_or(0), minute = dc.minute.value_or(0);
    for (size_t i = 0; i < wheels.size(); ++i) {
        int row = 0;
        switch (wheels[i]) {
        case Wheel::Hour:
            row = uses12Hours() ? hour % 12 : hour;
            break;
        case Wheel::Minute:
            // Rounds down: 47 minutes at interval 15 selects row 3, shown as 45, while _date keeps
            // its 47.
            row = minute / _minuteInterval;
            break;
        case Wheel::AmPm:
            row = hour >= 12 ? 1 : 0;
            break;
        case Wheel::Month:
            row = dc.month.value_or(1) - 1;
            break;
        case Wheel::Day:
            row = dc.day.value_or(1) - 1;
            break;
        case Wheel::Year:
            row = dc.year.value_or(kFirstYear) - kFirstYear;
            break;
        case Wheel::DayOfYear:
            // Both ends are starts of days, so the time of day cannot shift the count of whole
            // days.
            row = _calendar.difference(core::CalendarUnit::Day, _today, _calendar.startOfDay(_date)) +
                  kDayRange / 2;
            break;
        case Wheel::Hours:
            row = static_cast<int>(_countDown / 3600);
            break;
        case Wheel::Minutes:
            // 5400 seconds leave 1800 after the full hour, which selects row 30 beside hour row 1.
            row = static_cast<int>(std::fmod(_countDown, 3600) / 60);
            break;
        }
        _picker->selectRow(row, static_cast<int>(i), animated);
    }
}

// The arguments go unused because all wheels are read again: hour and AM/PM, or day and month,
// only make sense together.
void DatePicker::userChanged(int, int) {
    // Holds the view alive to the end of the method, even if an action drops the last other
    // reference to it.
    auto keep = sharedAs<DatePicker>();
    auto wheels = _wheels->wheels();
    if (_mode == DatePickerMode::CountDownTimer) {
        // Components 0 and 1 are Hours and Minutes, the order wheels() gives for this mode. _date
        // is left alone.
        _countDown = _picker->selectedRowInComponent(0) * 3600.0 + _picker->selectedRowInComponent(1) * 60.0;
        sendActionsForControlEvents(ControlEvent::ValueChanged);
        return;
    }
    // Starting from the current date keeps the fields that have no wheel: time mode keeps the day,
    // and date mode keeps the hour and minute. Seconds become zero.
    auto dc = _calendar.components(_date);
    core::DateComponents next;
    next.year = dc.year;
    next.month = dc.month;
    next.day = dc.day;
    next.hour = dc.hour;
    next.minute = dc.minute;
    next.second = 0;
    int hour12 = -1, pm = -1;
    std::optional<core::Date> day;
    for (size_t i = 0; i < wheels.size(); ++i) {
        int row = _picker->selectedRowInComponent(static_cast<int>(i));
        switch (wheels[i]) {
        case Wheel::Hour:
            if (uses12Hours())
                hour12 = row;
            else
                next.hour = row;
            break;
        case Wheel::Minute:
            next.minute = row * _minuteInterval;
            break;
        case Wheel::AmPm:
            pm = row;
            break;
        case Wheel::Month:
            next.month = row + 1;
            break;
        case Wheel::Day:
            next.day = row + 1;
            break;
        case Wheel::Year:
            next.year = kFirstYear + row;
            break;
        case Wheel::DayOfYear:
            day = _calendar.dateByAdding(core::CalendarUnit::Day, row - kDayRange / 2, _today);
            break;
        default:
            break;
        }
    }
    // The hour and AM/PM rows may come in either order, so they are joined after the loop. Row 0
    // with PM gives 12, noon; row 0 with AM gives 0, midnight.
    if (hour12 >= 0) next.hour = hour12 + (pm == 1 ? 12 : 0);
    if (day) {
        auto d = _calendar.components(*day);
        next.year = d.year;
        next.month = d.month;
        next.day = d.day;
    }
    // A day past the month's end (31 February) becomes the month's last day.
    core::DateComponents first = next;
    // The first of the month is a valid day in any month, so the month's length can be asked
    // before the chosen day is known to fit.
    first.day = 1;
    if (auto f = _calendar.dateFromComponents(first))
        next.day = std::min(next.day.value_or(1), _calendar.daysInMonth(*f));
    auto chosen = _calendar.dateFromComponents(next);
    // If the fields form no date, the old one stays and no action is sent.
    if (!chosen) return;
    core::Date clamped = clamp(*chosen);
    _date = clamped;
    // The wheels come back when the choice was outside the range or the day was too large.
    showDate(true);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::layoutSubviews() {
    if (_picker) _picker->setFrame(bounds());
}

void DatePicker::describe(ViewDescription& d) const {
    Control::describe(d);
    // The name is dereferenced without a test, so each DatePickerMode value needs its entry in the
    // enum table.
    d.add("mode", *enumName(&enums::datePickerMode(), static_cast<int>(_mode)));
}

} // namespace ui
