#pragma once
#include "ui/Label.h"

#include <memory>
#include <optional>
#include <vector>

// A number in large type that does not jitter while it changes: every digit has a cell as
// wide as the widest digit of the font, and the group is centred. Count mode shows a plain
// number, time mode shows seconds as [h:]mm:ss (minutes without a leading zero below an hour).
// The view's own text stays empty; the digits are child labels.
class FixedWidthDigitsCounterView : public ui::Label {
    UI_OBJECT(FixedWidthDigitsCounterView, ui::Label)

public:
    static constexpr int kModeCount = 1;
    static constexpr int kModeTime = 2;

    static std::shared_ptr<FixedWidthDigitsCounterView> create(const ui::Rect& frame = {});

    static int numberOfDigitsForValueInMode(int value, int mode);
    static int numberOfColonsForValueInMode(int value, int mode);

    int mode() const { return _mode; }
    int secondsOrCount() const { return _secondsOrCount; }

    void setValueWithMode(int value, int mode);
    // A negative value is stored but leaves the digits as they are.
    void setValue(int value);
    void setupDigitsForValue(int value);
    // Rebuilds the child labels for the current value, mode and bounds.
    void layout();

    // The font takes effect at the next layout; the colours and offset at once.
    const ui::Font& font() const { return _digitFont; }
    void setFont(const ui::Font& font);
    const ui::Color& textColor() const { return _digitTextColor; }
    void setTextColor(const ui::Color& color);
    const std::optional<ui::Color>& shadowColor() const { return _digitShadowColor; }
    void setShadowColor(const std::optional<ui::Color>& color);
    ui::Size shadowOffset() const { return _digitShadowOffset; }
    void setShadowOffset(ui::Size offset);

    void describe(ui::ViewDescription& d) const override;

    // Index 0 is the rightmost digit.
    const std::vector<std::shared_ptr<ui::Label>>& digits() const { return _digits; }

private:
    std::shared_ptr<ui::Label> makeChildLabel(const ui::Rect& frame);

    int _mode = 0;
    int _secondsOrCount = 0;
    ui::Font _digitFont = ui::Font::systemFont(17);
    ui::Color _digitTextColor = ui::Color::blackColor();
    std::optional<ui::Color> _digitShadowColor;
    ui::Size _digitShadowOffset{0, -1};
    std::vector<std::shared_ptr<ui::Label>> _digits;
};
