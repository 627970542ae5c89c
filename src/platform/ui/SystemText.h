#pragma once
#include <string>
#include <string_view>

namespace ui {

// The words that the platform's own controls draw (bar buttons, compose sheets, the mail
// composer, the photo picker, the date picker, the login page's bar), in the languages the
// platform speaks: English, German, Spanish, Italian and French. As a phone's own controls
// follow the device's language and not the application's strings, these follow the user's
// preferred languages: the first of them that is among the five, else English.
struct SystemText {
    // "en", "de", "es", "it" or "fr".
    static std::string_view language();
    // The English text in the language above; a text that is not in the table comes back as
    // it is. Texts with %@ keep it in every language.
    static std::string localized(std::string_view english);
};

} // namespace ui
