#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Grammatical gender of the word after a number.
inline constexpr int WordGenderMale = 0;
inline constexpr int WordGenderFemale = 1;
inline constexpr int WordGenderNone = 2;

// Which clip words of one language are male and which female, so that "1 minute" and
// "1 kilometer" take the right form of one.
class LanguageWordGender {
public:
    LanguageWordGender(std::vector<std::string> maleWords, std::vector<std::string> femaleWords)
        : _maleWords(std::move(maleWords))
        , _femaleWords(std::move(femaleWords)) {}

    const std::vector<std::string>& maleWords() const { return _maleWords; }
    const std::vector<std::string>& femaleWords() const { return _femaleWords; }

    // No word: none. Exact comparison, the male list first.
    int genderForWord(const std::optional<std::string>& word) const;

    // The tables of the five languages (0 English .. 4 French), keyed by language number.
    static std::map<int, std::shared_ptr<LanguageWordGender>> tablesByLanguage();

private:
    std::vector<std::string> _maleWords;
    std::vector<std::string> _femaleWords;
};
