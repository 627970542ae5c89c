#pragma once
#include "common/ZVLocalization.h"
#include "ui/Color.h"

#include <string>

// Texts and colours shared by the workout screen and the session summary.
struct WorkoutScreenTexts {
    static std::string localized(const std::string& key, const std::string& comment) {
        return ::localized(key, comment);
    }
    template <class... Args>
    static std::string localizedFormat(const std::string& key, const std::string& comment,
                                       const Args&... args) {
        return ZVLocalization::sharedLocalization()->localizedFormatWithKeyComment(key, comment, args...);
    }
    // Upper case by the rules of the current locale.
    static std::string upper(const std::string& text);

    static ui::Color activeBackground() { return ui::Color::rgb255(255, 204, 0); }
    static ui::Color pauseBackground() { return ui::Color::rgb255(37, 37, 41); }
    static ui::Color activeTextColor() { return ui::Color::rgb255(37, 37, 41); }
    static ui::Color pauseTextColor() { return ui::Color::rgb255(255, 212, 0); }
};
