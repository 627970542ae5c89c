#pragma once
#include <string>

namespace ui {
class Label;
class View;
} // namespace ui

// The application's fonts: the display face and a second face, and the scale of the user's
// language (long words of some languages need smaller type). Set by the application shell on
// the main thread; screens make their fonts from them.
extern std::string DefaultUIFontName;
extern std::string AlternativeUIFontName;
extern float LanguageScale;

struct UI {
    // From the first of the user's preferred languages: "ru" takes "Arial" at 0.65, "ja" 0.8,
    // "cs" "Arial" at 0.8; every other language the display face at 1.0.
    static void setupDefaultUIFont();
    // The language scale, times 1.6 on a tablet.
    static float fontScale();
    static float languageScale();
    // size x fontScale, rounded to whole points.
    static float scaledFontSize(float size);
    // The smallest type the screens give: their captions and the chart's columns are set no
    // smaller (10 points, 15 on a tablet). A text that must shrink to fit stops there, and
    // wraps or takes more room instead.
    static float smallPrintFontSize();
    // Every label below the view set in type smaller than small print takes small print
    // (screens laid out for the phone and shown as they are on a tablet).
    static void keepSmallPrint(ui::View& root);
    // Grows the label's box about its middle, when it is lower than its type with the room that
    // the display face's accents take above the capitals ("RÉGLAGES" in a tablet's larger
    // type): the line stays where it was and every accent is drawn.
    static void makeRoomForAccents(ui::Label& label);
};
