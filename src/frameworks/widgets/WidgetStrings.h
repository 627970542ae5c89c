#pragma once
#include <functional>
#include <string>

// The texts the widgets show (Cancel, Loading..., Download) are translated by the
// application's localization, which lives above this library: the application hands its
// lookup over at start. Until then a key stands for itself.
struct WidgetStrings {
    using Lookup = std::function<std::string(const std::string& key, const std::string& comment)>;
    static void setLookup(Lookup lookup);
    static std::string localized(const std::string& key, const std::string& comment);
};
