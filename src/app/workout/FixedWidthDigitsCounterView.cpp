/*
 * Shows a number as a row of child labels, one per digit plus the colons. A new value normally
 * rewrites only the texts; when the mode or the number of digits changes, layout discards the
 * children, builds and places new ones, and calls setValue to fill them. Both sides take the
 * number of cells from numberOfDigitsForValueInMode, which is what keeps setValue and layout from
 * calling each other endlessly.
 */
#include "app/workout/FixedWidthDigitsCounterView.h"

#include "ui/Reflection.h"
#include "ui/Text.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <string>

UI_DEFINE_CLASS(FixedWidthDigitsCounterView, "FixedWidthDigitsCounterView")

void FixedWidthDigitsCounterView::registerMembers(ui::ClassBuilder<FixedWidthDigitsCounterView>& c) {
    // Layouts style the digits, not the (empty) text of the view itself.
    c.property("font", &FixedWidthDigitsCounterView::font, &FixedWidthDigitsCounterView::setFont)
        .property("textColor", &FixedWidthDigitsCounterView::textColor,
                  &FixedWidthDigitsCounterView::setTextColor)
        .property("shadowOffset", &FixedWidthDigitsCounterView::shadowOffset,
                  &FixedWidthDigitsCounterView::setShadowOffset)
        .readonly("mode", &FixedWidthDigitsCounterView::mode)
        .readonly("secondsOrCount", &FixedWidthDigitsCounterView::secondsOrCount);
}

std::shared_ptr<FixedWidthDigitsCounterView> FixedWidthDigitsCounterView::create(const ui::Rect& frame) {
    return ui::makeView<FixedWidthDigitsCounterView>(frame);
}

namespace {
int decimalDigits(int value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}
} // namespace

// Any mode but kModeCount is treated as time. 45 shows as 0:45 and needs 3 digits, 600 as 10:00
// needs 4, and 3600 as 1:00:00 needs 5. Negative values get the smallest count.
int FixedWidthDigitsCounterView::numberOfDigitsForValueInMode(int value, int mode) {
    if (mode == kModeCount) return value <= 0 ? 1 : decimalDigits(value);
    if (value < 60) return 3;
    if (value < 3600) return value / 60 < 10 ? 3 : 4;
    return 4 + decimalDigits(value / 3600);
}

int FixedWidthDigitsCounterView::numberOfColonsForValueInMode(int value, int mode) {
    if (mode == kModeCount) return 0;
    return value < 3600 ? 1 : 2;
}

// A new mode needs a full layout even if the digit count stays the same: 123 as a number and as
// 2:03 both take three digits, but only the time has a colon.
void FixedWidthDigitsCounterView::setValueWithMode(int value, int mode) {
    if (mode == _mode) {
        setValue(value);
        return;
    }
    _mode = mode;
    setupDigitsForValue(value);
}

void FixedWidthDigitsCounterView::setValue(int value) {
    _secondsOrCount = value;
    if (value < 0) return;
    // A negative value stored before may have left no cells; the count of cells follows the value.
    if (numberOfDigitsForValueInMode(value, _mode) != static_cast<int>(_digits.size())) {
        setupDigitsForValue(value);
        return; // the layout ends by showing the value
    }
    // Digits are taken from the right. For 105 the middle 0 stays visible because rest is still 10
    // there; cell 0 is never hidden, so 0 shows as "0".
    if (_mode == kModeCount) {
        int rest = value;
        for (size_t i = 0; i < _digits.size(); ++i) {
            _digits[i]->setText(std::to_string(rest % 10));
            _digits[i]->setHidden(i > 0 && rest == 0);
            rest /= 10;
        }
        return;
    }
    const int seconds = value % 60;
    const int hours = value / 3600;
    const int minutes = value / 60 - hours * 60;
    // Ordered from the right like _digits. 3725 gives 5, 0, 2, 0 and then 1 for 1:02:05. For 75
    // the list is 5, 1, 1, 0, and with three cells the leading 0 of the minutes is left out.
    std::vector<int> shown{seconds % 10, seconds / 10, minutes % 10, minutes / 10};
    for (int h = hours; h > 0; h /= 10)
        shown.push_back(h % 10);
    for (size_t i = 0; i < _digits.size() && i < shown.size(); ++i)
        _digits[i]->setText(std::to_string(shown[i]));
}

// The value is stored first because layout reads it from the member.
void FixedWidthDigitsCounterView::setupDigitsForValue(int value) {
    _secondsOrCount = value;
    layout();
}

std::shared_ptr<ui::Label> FixedWidthDigitsCounterView::makeChildLabel(const ui::Rect& frame) {
    auto label = ui::Label::create(frame);
    label->setFont(_digitFont);
    label->setTextColor(_digitTextColor);
    label->setShadowColor(_digitShadowColor);
    label->setShadowOffset(_digitShadowOffset);
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    addSubview(label);
    return label;
}

void FixedWidthDigitsCounterView::layout() {
    _digits.clear();
    // Works on a copy of the list, since removing a child changes the view's own. All children go,
    // the colons included.
    auto children = subviews();
    for (const auto& child : children)
        child->removeFromSuperview();

    ui::Size cell;
    for (int d = 0; d <= 9; ++d) {
        ui::Size s = ui::TextMetrics::sizeWithFont(std::to_string(d), _digitFont);
        cell.width = std::max(cell.width, s.width);
        cell.height = std::max(cell.height, s.height);
    }
    const double colonWidth = ui::TextMetrics::sizeWithFont(":", _digitFont).width;

    // A negative value (the end of a count-down) lays out as the least the mode shows.
    const int value = std::max(_secondsOrCount, 0);
    const int digitCount = numberOfDigitsForValueInMode(_secondsOrCount, _mode);
    const int colonCount = numberOfColonsForValueInMode(value, _mode);
    _digits.reserve(digitCount);

    const ui::Rect b = bounds();
    const double groupWidth = digitCount * cell.width + colonCount * colonWidth;
    // Starts at the right edge of the centred group and moves left. With a width of 200, cells of
    // 20 and a colon of 10, three digits make a group of 70: x starts at 135, the digits land at
    // 115, 95 and 65, the colon at 85.
    double x = groupWidth + (b.width() - groupWidth) / 2;
    const double y = (b.height() - cell.height) / 2;
    for (int i = 0; i < digitCount; ++i) {
        x -= cell.width;
        _digits.push_back(makeChildLabel({x, y, cell.width, cell.height}));
        const bool timeMode = _mode != kModeCount;
        // The second colon needs more than four digits: in 10:00 the digit at index 3 is the
        // leftmost, with nothing to separate.
        if (timeMode && (i == 1 || (i == 3 && digitCount > 4))) {
            x -= colonWidth;
            makeChildLabel({x, y, colonWidth, cell.height})->setText(":");
        }
    }
    setValue(_secondsOrCount);
}

// Only stored, because the existing cells were measured with the old font.
void FixedWidthDigitsCounterView::setFont(const ui::Font& font) {
    _digitFont = font;
}

// Walks the subviews rather than _digits so that the colons change too; the stored colour serves
// labels made later.
void FixedWidthDigitsCounterView::setTextColor(const ui::Color& color) {
    _digitTextColor = color;
    for (const auto& child : subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(child)) label->setTextColor(color);
}

void FixedWidthDigitsCounterView::setShadowColor(const std::optional<ui::Color>& color) {
    _digitShadowColor = color;
    for (const auto& child : subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(child)) label->setShadowColor(color);
}

void FixedWidthDigitsCounterView::setShadowOffset(ui::Size offset) {
    _digitShadowOffset = offset;
    for (const auto& child : subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(child)) label->setShadowOffset(offset);
}

// Reports the stored value, which may be negative while the digits still show an earlier one.
void FixedWidthDigitsCounterView::describe(ui::ViewDescription& d) const {
    ui::Label::describe(d);
    d.addNumber("mode", _mode);
    d.addNumber("value", _secondsOrCount);
}
