/*
 * Computes new colours from the components of a given one. Each method hands a pattern colour back
 * before it reads a component.
 */
#include "frameworks/widgets/Utilities/ColorUtils.h"

ui::Color ColorUtils::grayScale(const ui::Color& color) {
    if (color.space() == ui::Color::Space::Pattern) return color;
    // Pure red gives a grey of 0.2989. The weights add up to 0.9999, so white comes out just under
    // 1.
    double level = 0.2989 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    return ui::Color::white(static_cast<float>(level), color.alpha());
}

ui::Color ColorUtils::colorByChangingAlphaTo(const ui::Color& color, double alpha) {
    if (color.space() == ui::Color::Space::Pattern) return color;
    // A grey holds its white in all three components already.
    return ui::Color(color.red(), color.green(), color.blue(), alpha);
}

ui::Color ColorUtils::colorDarkenedBy(const ui::Color& color, double factor) {
    if (factor == 1.0 || color.space() == ui::Color::Space::Pattern) return color;
    return ui::Color(color.red() * factor, color.green() * factor, color.blue() * factor, color.alpha());
}
