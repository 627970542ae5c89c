#pragma once
#include "core/Calendar.h"
#include "core/Date.h"
#include "ui/Control.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class PickerView;

enum class DatePickerMode : int { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// A date or a time chosen on wheels, in a calendar (the current one by default): time (hour,
// minute and AM/PM where the locale uses a 12-hour clock), date (month, day and year, in the
// order and with the month names of the calendar's locale), date and time (a day, hour and
// minute) or a count-down duration (hours, minutes). A change by the
// user sends ValueChanged; dates outside the minimum and maximum come back to the nearest
// one allowed.
class DatePicker : public Control {
    UI_OBJECT(DatePicker, Control)

public:
    static constexpr Size kSize{320, 216};
    static std::shared_ptr<DatePicker> create(const Rect& frame = {});
    DatePicker();
    ~DatePicker() override;
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    DatePickerMode datePickerMode() const { return _mode; }
    void setDatePickerMode(DatePickerMode mode);
    core::Date date() const { return _date; }
    void setDate(core::Date date) { setDate(date, false); }
    void setDate(core::Date date, bool animated);
    const std::optional<core::Date>& minimumDate() const { return _minimum; }
    void setMinimumDate(const std::optional<core::Date>& d);
    const std::optional<core::Date>& maximumDate() const { return _maximum; }
    void setMaximumDate(const std::optional<core::Date>& d);
    const core::Calendar& calendar() const { return _calendar; }
    void setCalendar(const core::Calendar& calendar);
    // 1..30, a divisor of 60.
    int minuteInterval() const { return _minuteInterval; }
    void setMinuteInterval(int minutes);
    // Seconds (count-down mode).
    double countDownDuration() const { return _countDown; }
    void setCountDownDuration(double seconds);

    // The wheels (tests).
    const std::shared_ptr<PickerView>& pickerView() const { return _picker; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override {
        return {size.width > 0 ? size.width : kSize.width, kSize.height};
    }
    void describe(ViewDescription& d) const override;

private:
    class Wheels;
    friend class Wheels;
    void setup();
    void rebuild();
    void showDate(bool animated);
    core::Date clamp(core::Date d) const;
    void userChanged(int component, int row);
    bool uses12Hours() const;
    DatePickerMode _mode = DatePickerMode::DateAndTime;
    core::Date _date;
    std::optional<core::Date> _minimum, _maximum;
    core::Calendar _calendar;
    int _minuteInterval = 1;
    double _countDown = 0;
    std::shared_ptr<PickerView> _picker;
    std::shared_ptr<Wheels> _wheels;
    core::Date _today; // day zero of the date-and-time wheel
};

} // namespace ui
