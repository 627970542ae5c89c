/*
 * Keeps two font names and a language scale in globals that setupDefaultUIFont writes and the size
 * methods read; until it has run, sizes use the scale 1.0. fontScale feeds scaledFontSize, while
 * smallPrintFontSize depends on the device alone and is the floor that keepSmallPrint enforces
 * down a view tree.
 */
#include "frameworks/widgets/Styling/UI.h"

#include "core/Locale.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <algorithm>
#include <cctype>
#include <cmath>

std::string DefaultUIFontName = "ChaletComprime-CologneSixty";
std::string AlternativeUIFontName = "Helvetica Neue";
float LanguageScale = 1.0f;

void UI::setupDefaultUIFont() {
    // All three globals are reset first, so a later call in another language keeps nothing of the
    // earlier choice.
    DefaultUIFontName = "ChaletComprime-CologneSixty";
    AlternativeUIFontName = "Helvetica Neue";
    LanguageScale = 1.0f;
    auto languages = core::Locale::preferredLanguages();
    std::string language = languages.empty() ? std::string() : languages.front();
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (language == "ru") {
        DefaultUIFontName = "Arial";
        LanguageScale = 0.65f;
    } else if (language == "ja") {
        LanguageScale = 0.8f;
    } else if (language == "cs") {
        DefaultUIFontName = "Arial";
        LanguageScale = 0.8f;
    }
}

float UI::fontScale() {
    return DeviceUtils::isIPad() ? LanguageScale * 1.6f : LanguageScale;
}

float UI::languageScale() {
    return LanguageScale;
}

float UI::scaledFontSize(float size) {
    // With "ru" on a tablet, size 12 gives 12 x 0.65 x 1.6 = 12.48, so 12 points.
    return std::roundf(size * fontScale());
}

float UI::smallPrintFontSize() {
    return DeviceUtils::isIPad() ? 15.0f : 10.0f;
}

void UI::keepSmallPrint(ui::View& root) {
    if (auto* label = dynamic_cast<ui::Label*>(&root);
        label && label->font().pointSize() < smallPrintFontSize())
        label->setFont(label->font().withSize(smallPrintFontSize()));
    for (const auto& sub : root.subviews())
        if (sub) keepSmallPrint(*sub);
}

void UI::makeRoomForAccents(ui::Label& label) {
    // The display face's accents reach a tenth of the type's size above its line.
    const double needed = std::ceil(label.font().pointSize() * 1.2);
    const ui::Rect f = label.frame();
    if (f.height() >= needed) return;
    // Type of 20 points needs 24: a box 18 high at y 10 grows by 3 each way, to y 7 and height 24.
    const double grow = (needed - f.height()) / 2;
    label.setFrame({f.x(), f.y() - grow, f.width(), needed});
}
