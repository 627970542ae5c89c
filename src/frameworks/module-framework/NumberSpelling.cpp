// The number operations of the voice-feedback module: a number text becomes the clips that
// speak it in one language, agreeing with the gender of the word that follows it.
#include "VoiceFeedbackModule.h"

#include "LanguageWordGender.h"
#include "TextNumbers.h"

namespace {

using Spell = AudioCommandList (*)(const std::string&, int);

// Takes the second list by value and moves its clips over, which suits the temporary lists that
// the recursive thousands calls return.
void append(AudioCommandList& list, AudioCommandList more) {
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

void clip(AudioCommandList& list, std::string word) {
    list.push_back(AudioCommand::audioCommandWithAudioText(std::move(word)));
}

// Makes one command for the whole value: 42 is a single command here, not a 4 and a 2. The
// spelling methods below pass values from 0 to 99.
void number(AudioCommandList& list, int n) {
    list.push_back(AudioCommand::audioCommandWithOneDigetNumber(n));
}

// "1" agreeing with the next word: "ein" before a male word, "eine" before a female one.
void genderedOne(AudioCommandList& list, int gender) {
    // German, Spanish and French numbers all come through here, so "ein" and "eine" are clip names
    // in all three languages, not German text.
    if (gender == WordGenderFemale)
        clip(list, "eine");
    else if (gender == WordGenderMale)
        clip(list, "ein");
    else
        clip(list, "1");
}

// The digits after the decimal point, one clip each, when they are not all zero.
void appendFraction(AudioCommandList& list, const std::string& text) {
    auto dot = text.find('.');
    if (dot == std::string::npos) return;
    std::string fraction = text.substr(dot + 1);
    // "2.0" and "2." add nothing, because the part after the point reads as 0. "2.05" reads as 5
    // and goes on, and since the text itself is walked, the leading zero is kept: "point", "0",
    // "5".
    if (textIntValue(fraction) == 0) return;
    clip(list, "point");
    for (size_t i = 0; i < fraction.size();) {
        // One clip per character, keeping multi-byte characters whole.
        size_t len = 1;
        // The first byte of a UTF-8 character tells its length: 0xC3 starts two bytes, 0xE2 three.
        // substr stops at the end of the text, so a character cut short there is not read past it.
        auto c = static_cast<unsigned char>(fraction[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        clip(list, fraction.substr(i, len));
        i += len;
    }
}

// The parts of n: thousands and hundreds by the language's own rules, then the units.
struct Parts { // what is left of the number to speak
    // Shrinks as parts are spoken: 2345 becomes 345 after the thousands and 45 after the hundreds.
    int n;
    bool spokenPart = false; // a thousands or hundreds part came before the units
};

} // namespace

AudioCommandList VoiceFeedbackModule::processNumberForLanguage(int language, const std::string& text,
                                                               int gender) {
    // 0 and every number without a case of its own are spelled the English way.
    switch (language) {
    case 1:
        return processNumberGermanNextWordGender(text, gender);
    case 2:
        return processNumberSpanishNextWordGender(text, gender);
    case 3:
        return processNumberItalianNextWordGender(text, gender);
    case 4:
        return processNumberFrenchNextWordGender(text, gender);
    default:
        return processNumberEnglishNextWordGender(text, gender);
    }
}

AudioCommandList VoiceFeedbackModule::processNumberEnglishNextWordGender(const std::string& text,
                                                                         int gender) {
    AudioCommandList list;
    Parts p{textIntValue(text)};
    if (p.n >= 1000) {
        // The count of thousands is spelled by the same method. It is passed as a whole number, so
        // the fraction is spoken once, by the outer call. "12345.6" gives "12", "thousand", "3",
        // "hundred", "45", "point", "6".
        append(list, processNumberEnglishNextWordGender(std::to_string(p.n / 1000), gender));
        clip(list, "thousand");
        p.n %= 1000;
        p.spokenPart = true;
    }
    if (p.n >= 100) {
        number(list, p.n / 100);
        clip(list, "hundred");
        p.n %= 100;
        p.spokenPart = true;
    }
    if (p.n == 0) {
        // Zero is spoken only when it is the whole number: "0" gives a 0, while "2000" ends after
        // "thousand".
        if (!p.spokenPart) number(list, 0);
    } else if (p.n > 0) {
        number(list, p.n);
    }
    appendFraction(list, text);
    return list;
}

AudioCommandList VoiceFeedbackModule::processNumberGermanNextWordGender(const std::string& text, int gender) {
    AudioCommandList list;
    Parts p{textIntValue(text)};
    if (p.n >= 2000) {
        // The gender passed here has no effect on the result: the count is at least 2, and a 1
        // left over after its own hundreds or thousands is spoken as the plain 1.
        append(list, processNumberGermanNextWordGender(std::to_string(p.n / 1000), WordGenderMale));
        clip(list, "thousand");
    } else if (p.n >= 1000) {
        // 1000 to 1999 say their single thousand as "ein", whatever the gender of the next word.
        clip(list, "ein");
        clip(list, "thousand");
    }
    if (p.n >= 1000) {
        p.n %= 1000;
        p.spokenPart = true;
    }
    if (p.n >= 100) {
        // The single hundred is "ein" as well, so 1101 gives "ein", "thousand", "ein", "hundred",
        // "1".
        if (p.n < 200)
            clip(list, "ein");
        else
            number(list, p.n / 100);
        clip(list, "hundred");
        p.n %= 100;
        p.spokenPart = true;
    }
    if (p.n == 0) {
        if (!p.spokenPart) number(list, 0);
    } else if (p.n == 1) {
        // Only a 1 that stands alone agrees with the next word: before "minute" it is "eine", but
        // 101 ends in the plain 1.
        if (p.spokenPart)
            number(list, 1);
        else
            genderedOne(list, gender);
    } else if (p.n > 0) {
        number(list, p.n);
    }
    appendFraction(list, text);
    return list;
}

AudioCommandList VoiceFeedbackModule::processNumberSpanishNextWordGender(const std::string& text,
                                                                         int gender) {
    AudioCommandList list;
    Parts p{textIntValue(text)};
    if (p.n >= 2000) {
        append(list, processNumberSpanishNextWordGender(std::to_string(p.n / 1000), gender));
        clip(list, "thousand");
    } else if (p.n >= 1000) {
        // A single thousand has no count before it: 1500 gives "thousand", "500".
        clip(list, "thousand");
    }
    if (p.n >= 1000) {
        p.n %= 1000;
        p.spokenPart = true;
    }
    if (p.n >= 100) {
        // Taken before the remainder below, because the choice between "cien" and "ciento" needs
        // the full value: 100 gives "cien", 101 gives "ciento", "1", and 1100 gives "thousand",
        // "cien". 700 goes the general way with "7", "hundred".
        int h = p.n / 100;
        if (h == 1) {
            // "cien", "ciento", "500" and "900" are words of their own, without "hundred".
            clip(list, p.n == 100 ? "cien" : "ciento");
        } else if (h == 5) {
            clip(list, "500");
        } else if (h == 9) {
            clip(list, "900");
        } else {
            number(list, h);
            clip(list, "hundred");
        }
        p.n %= 100;
        p.spokenPart = true;
    }
    if (p.n == 0) {
        if (!p.spokenPart) number(list, 0);
    } else if (p.n == 1) {
        if (p.spokenPart)
            number(list, 1);
        else
            genderedOne(list, gender);
    } else if (p.n > 0) {
        number(list, p.n);
    }
    appendFraction(list, text);
    return list;
}

AudioCommandList VoiceFeedbackModule::processNumberItalianNextWordGender(const std::string& text,
                                                                         int gender) {
    (void)gender; // Italian numbers do not agree with the next word
    AudioCommandList list;
    Parts p{textIntValue(text)};
    if (p.n >= 2000) {
        append(list, processNumberItalianNextWordGender(std::to_string(p.n / 1000), WordGenderMale));
        clip(list, "thousand");
    } else if (p.n >= 1000) {
        // One thousand has a clip of its own: 1200 starts with "mille", 3000 gives "3",
        // "thousand".
        clip(list, "mille");
    }
    if (p.n >= 1000) {
        p.n %= 1000;
        p.spokenPart = true;
    }
    if (p.n >= 100) {
        // A single hundred goes without a count: 150 gives "hundred", "50", and 250 gives "2",
        // "hundred", "50".
        if (p.n >= 200) number(list, p.n / 100);
        clip(list, "hundred");
        p.n %= 100;
        p.spokenPart = true;
    }
    if (p.n == 0) {
        if (!p.spokenPart) number(list, 0);
    } else if (p.n > 0) {
        number(list, p.n);
    }
    appendFraction(list, text);
    return list;
}

AudioCommandList VoiceFeedbackModule::processNumberFrenchNextWordGender(const std::string& text, int gender) {
    AudioCommandList list;
    Parts p{textIntValue(text)};
    if (p.n >= 2000) {
        // Unlike in German and Spanish, the gender matters in the count: 21000 spells 21 through
        // the gender helper.
        append(list, processNumberFrenchNextWordGender(std::to_string(p.n / 1000), gender));
        clip(list, "thousand");
    } else if (p.n >= 1000) {
        clip(list, "thousand");
    }
    if (p.n >= 1000) {
        p.n %= 1000;
        p.spokenPart = true;
    }
    if (p.n >= 100) {
        if (p.n >= 200) number(list, p.n / 100);
        clip(list, "hundred");
        p.n %= 100;
        p.spokenPart = true;
    }
    if (p.n == 0) {
        if (!p.spokenPart) number(list, 0);
    } else if (p.n == 1) {
        // 101 gives "hundred", "et" and then the gendered one; a 1 on its own has no "et".
        if (p.spokenPart) clip(list, "et");
        genderedOne(list, gender);
    } else if (p.n > 0) {
        list.push_back(processNumberFrenchGenderHelperNextWordGender(p.n, gender));
    }
    appendFraction(list, text);
    return list;
}

std::shared_ptr<AudioCommand> VoiceFeedbackModule::processNumberFrenchGenderHelperNextWordGender(int n,
                                                                                                 int gender) {
    // These numbers end in a spoken "one" that changes with the gender. 71 and 91 are left out
    // because French builds them on eleven, and 1 itself is handled by the caller.
    switch (n) {
    case 21:
    case 31:
    case 41:
    case 51:
    case 61:
    case 81:
        return AudioCommand::audioCommandWithOneDigetNumberAndNextWordGender(n, gender);
    default:
        return AudioCommand::audioCommandWithOneDigetNumber(n);
    }
}
