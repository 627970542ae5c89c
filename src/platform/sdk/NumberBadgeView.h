#pragma once
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/View.h"

namespace sdk {

// A small rounded badge showing a count (unread items, unclaimed rewards): a filled pill with
// a thin white rim and the number in white, as wide as the number needs and at least round.
// Zero shows nothing unless hideWhenZero is switched off.
class NumberBadgeView : public ui::View {
    UI_OBJECT(NumberBadgeView, ui::View)

public:
    static std::shared_ptr<NumberBadgeView> create(const ui::Rect& frame);
    void initWithFrame(const ui::Rect& frame) override;

    int value() const { return _value; }
    void setValue(int value);
    const ui::Color& fillColor() const { return _fillColor; }
    void setFillColor(const ui::Color& color);
    const ui::Color& textColor() const { return _textColor; }
    void setTextColor(const ui::Color& color);
    const ui::Font& font() const { return _font; }
    void setFont(const ui::Font& font);
    // Space between the number and the pill's ends.
    double pad() const { return _pad; }
    void setPad(double pad);
    bool hideWhenZero() const { return _hideWhenZero; }
    void setHideWhenZero(bool hide);

    // The pill's size for the current value and font.
    ui::Size badgeSize() const;
    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

private:
    int _value = 0;
    ui::Color _fillColor = ui::Color::rgb255(255, 0, 0);
    ui::Color _textColor = ui::Color::whiteColor();
    ui::Font _font = ui::Font::boldSystemFont(16);
    double _pad = 2;
    bool _hideWhenZero = true;
};

} // namespace sdk
