/*
 * Shows one level of a training plan as a button that shifts by half a point while pressed and
 * sends its action when released. Loading the view sets the fonts and remembers the bottom label's
 * box; updateUI fills in texts, colours and images from the fields. Both layout and updateUI end
 * in fitBottomLabel, which works from the remembered box and not from the label's current frame,
 * so that repeated runs do not add up.
 */
#include "app/shell/LevelButtonViewController.h"

#include "common/StringUtils.h"
#include "common/ZVLocalization.h"
#include "core/Format.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/TargetAction.h"
#include "ui/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

UI_DEFINE_CLASS(LevelButtonViewController, "LevelButtonViewController")

void LevelButtonViewController::registerMembers(ui::ClassBuilder<LevelButtonViewController>& c) {
    using C = LevelButtonViewController;
    // The strings are the names the nib connects by, so they must stay as they are there even when
    // a member is renamed.
    c.outlet("button", &C::_button)
        .outlet("topLabel", &C::_topLabel)
        .outlet("levelNumberLabel", &C::_levelNumberLabel)
        .outlet("bottomLabel", &C::_bottomLabel)
        .outlet("completedImage", &C::_completedImage)
        .outlet("starImage", &C::_starImage)
        .method("buttonClicked:", &C::buttonClicked)
        .method("buttonReleased:", &C::buttonReleased)
        .method("buttonReleasedOutside:", &C::buttonReleasedOutside);
}

std::shared_ptr<LevelButtonViewController> LevelButtonViewController::loadFromNib() {
    auto button = std::make_shared<LevelButtonViewController>();
    // Only names the nib, which has to happen before the view is loaded; loading itself comes
    // later, when the view is first asked for.
    if (DeviceUtils::isIPad()) button->setNibName("LevelButtonViewController~ipad");
    return button;
}

void LevelButtonViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto font = [](float size) { return ui::Font::named(DefaultUIFontName, UI::scaledFontSize(size)); };
    if (_topLabel) {
        _topLabel->setFont(font(20));
        _topLabel->setText(
            ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("LEVEL", "level"));
    }
    if (_levelNumberLabel) _levelNumberLabel->setFont(font(50));
    if (_bottomLabel) {
        // The range shrinks to fit its column no further than small print; the exercise's name
        // of some languages then takes a second line or the column's whole width.
        _bottomLabel->setFont(font(15));
        // Turns a smallest size into a factor: small print of 10 against a font of 15 gives 0.67.
        // The larger factor wins, so a stricter limit already on the label stays.
        _bottomLabel->setMinimumScaleFactor(std::max(
            _bottomLabel->minimumScaleFactor(), double(UI::smallPrintFontSize()) / UI::scaledFontSize(15)));
        // Kept as margins, because the column may get another width later. In a view 100 wide, a
        // label at 8 with width 80 has the margins 8 and 12; in a column of 60 it then gets 40.
        const ui::Rect frame = _bottomLabel->frame();
        _bottomLabelLeft = frame.x();
        _bottomLabelRight = view()->bounds().width() - frame.maxX();
        _bottomLabelHeight = frame.height();
        _bottomLabelLines = _bottomLabel->numberOfLines();
    }
    const auto& labelClass = ui::Label::staticClassInfo();
    // Comes after the fonts are set, since the predicate goes by the font's name: labels with
    // another font keep their look.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareGrayLabelAppearance, view(), &labelClass, [](const std::shared_ptr<ui::View>& v) {
            auto label = std::dynamic_pointer_cast<ui::Label>(v);
            return label && label->font().name() == DefaultUIFontName;
        });
    if (_button) {
        // Needs the controller to be owned by a shared_ptr already, as loadFromNib makes it.
        auto self = sharedAs<LevelButtonViewController>();
        _button->addTarget(self, &LevelButtonViewController::buttonClicked, ui::ControlEvent::TouchDown);
        _button->addTarget(self, &LevelButtonViewController::buttonReleased, ui::ControlEvent::TouchUpInside);
        _button->addTarget(self, &LevelButtonViewController::buttonReleasedOutside,
                           ui::ControlEvent::TouchUpOutside);
    }
}

void LevelButtonViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    // The column's width may have changed with this layout, and the label's width and lines depend
    // on it.
    fitBottomLabel();
}

namespace {

constexpr char kSoftHyphen[] = "\xC2\xAD";

// Fitting writes soft hyphens into the label's own text, so they are taken out before the next
// fitting, or old break places would remain. Each is two bytes in UTF-8, hence the 2.
std::string withoutSoftHyphens(std::string text) {
    for (size_t at; (at = text.find(kSoftHyphen)) != std::string::npos;)
        text.erase(at, 2);
    return text;
}

// The index must be at the first byte of a character. Vowels are known only in ASCII and behind
// the lead byte 0xC3, so a word in Cyrillic, say, has none and is never divided.
bool isVowelAt(const std::string& word, size_t i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c == 0xC3 && i + 1 < word.size()) {
        // Accented capitals of the Latin-1 range are vowels but for Ç and Ñ.
        const unsigned char next = static_cast<unsigned char>(word[i + 1]);
        // 0x87 and 0x91 are the second bytes of Ç and Ñ, 0xA7 and 0xB1 those of the small forms.
        // "É", 0xC3 0x89, therefore counts as a vowel.
        return next != 0x87 && next != 0x91 && next != 0xA7 && next != 0xB1;
    }
    return std::string_view("AEIOUYaeiouy").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isLetterAt(const std::string& word, size_t i) {
    // std::isalpha is defined only for unsigned char values and EOF, so a byte above 0x7F must not
    // reach it as a negative char.
    const unsigned char c = static_cast<unsigned char>(word[i]);
    return std::isalpha(c) || c >= 0x80;
}

// The word with a soft hyphen where a syllable begins (a consonant between two vowels) nearest
// its middle; unchanged when it has no such place.
std::string hyphenatedInTheMiddle(const std::string& word) {
    // Zero can stand for "no place found" because the search starts at 1.
    size_t best = 0;
    double bestDistance = 1e9;
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(word[i]) & 0xC0) == 0x80;
        // Skipping continuation bytes keeps the hyphen from splitting a character. A two-byte
        // consonant such as Ñ is no break place either, because the byte after its first is not a
        // vowel.
        if (continuation || !isLetterAt(word, i) || isVowelAt(word, i) || !isVowelAt(word, i + 1)) continue;
        size_t previous = i - 1;
        while (previous > 0 && (static_cast<unsigned char>(word[previous]) & 0xC0) == 0x80)
            --previous;
        // A vowel that opens the word does not count, so no single letter is left alone on the
        // first line.
        if (!isVowelAt(word, previous) || previous < 1) continue;
        const double distance = std::abs(double(i) - word.size() / 2.0);
        // "ABDOMINALES" has 11 letters and its middle at 5.5. M at 4, N at 6 and L at 8 are
        // possible; N is nearest, which gives "ABDOMI" and "NALES". On a tie the earlier place
        // stays.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best ? word.substr(0, best) + kSoftHyphen + word.substr(best) : word;
}

} // namespace

void LevelButtonViewController::fitBottomLabel() {
    // Not before the layout's box is known (the view lays out while it loads).
    if (!_bottomLabel || _bottomLabelHeight <= 0) return;
    const std::string shown = withoutSoftHyphens(_bottomLabel->text());
    // Every column is laid out as for the widest range, three digits on either side, so that
    // the row looks alike.
    std::string text;
    // Each run of digits becomes "000": for "8-12" the 8 gives "000", the 1 gives another after
    // the dash, and the 2 adds nothing, so the result is "000-000".
    for (char c : shown) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            text += c;
        else if (text.empty() || text.back() != '0')
            text += "000";
    }
    // Measured in small print, the least the label may shrink to: what is too wide at this size
    // cannot fit by shrinking.
    const ui::Font smallest = _bottomLabel->font().withSize(UI::smallPrintFontSize());
    const double column = view()->bounds().width();
    double widestWord = 0;
    for (size_t start = 0; start <= text.size();) {
        // For the last word find() returns npos, which min() turns into the text's length; start
        // then passes the end and the loop stops.
        const size_t end = std::min(text.find(' ', start), text.size());
        widestWord =
            std::max(widestWord, ui::TextMetrics::measure(text.substr(start, end - start), smallest).width);
        start = end + 1;
    }
    // Wide, the range still keeps two points off the column's edges: letters that touch the
    // edge look cut by it.
    constexpr double kWideMargin = 2;
    ui::Rect frame = _bottomLabel->frame();
    // With a column of 60 and margins of 8 and 12 the label has 40. If the widest word needs 45,
    // it takes 56 from x = 2 instead.
    const bool wide = widestWord > column - _bottomLabelLeft - _bottomLabelRight;
    frame.origin.x = wide ? kWideMargin : _bottomLabelLeft;
    frame.size.width = wide ? column - 2 * kWideMargin : column - _bottomLabelLeft - _bottomLabelRight;
    int lines = _bottomLabelLines;
    // Only a label laid out for one line gets a second one; one with another setting keeps it.
    if (lines == 1 && ui::TextMetrics::measure(text, smallest).width > frame.width()) lines = 2;
    // Kept apart from the lines that divided words add, because the height below counts these in
    // the full font and the total in small print.
    const int wrapped = lines;
    // A word wider than the column even in small print ("ABDOMINALES" in seven columns on a
    // phone) is divided where a syllable begins, on a line more.
    std::string fitted;
    for (size_t start = 0; start <= shown.size();) {
        const size_t end = std::min(shown.find(' ', start), shown.size());
        std::string word = shown.substr(start, end - start);
        // Here the real words are measured, not the widened digits, since these are the ones that
        // are shown.
        if (ui::TextMetrics::measure(word, smallest).width > frame.width()) {
            const std::string divided = hyphenatedInTheMiddle(word);
            // A word without a break place comes back unchanged and must not claim a line.
            if (divided != word) ++lines;
            word = divided;
        }
        // Each word but the first gets its blank back, and double blanks survive as empty words,
        // so only soft hyphens can differ from the shown text.
        fitted += (start ? " " : "") + word;
        start = end + 1;
    }
    if (fitted != _bottomLabel->text()) _bottomLabel->setText(fitted);
    // The remembered height stays if no line was added by wrapping, and is otherwise the least.
    // With 20 remembered, two wrapped lines of 18 need 36; a third line from a divided word, at 12
    // in small print, also comes to 36.
    frame.size.height =
        wrapped == _bottomLabelLines
            ? _bottomLabelHeight
            : std::max(_bottomLabelHeight, std::ceil(wrapped * _bottomLabel->font().lineHeight()));
    frame.size.height = std::max(frame.size.height, std::ceil(lines * smallest.lineHeight()));
    _bottomLabel->setNumberOfLines(lines);
    _bottomLabel->setFrame(frame);
}

void LevelButtonViewController::updateUI() {
    // Asking for the view would load it. viewDidLoad does not call this method, so it has to be
    // called again once the view is there.
    if (!isViewLoaded()) return;
    const ui::Color completedColor = ui::Color::rgb255(255, 232, 39);
    if (_button) {
        // A completed level has the same colour in both states, so its press shows only by the
        // shift.
        _button->setBackgroundImage(
            ImageUtils::imageFromColor(_isCompleted ? completedColor : ui::Color::rgb255(213, 216, 220)),
            ui::ControlState::Normal);
        _button->setBackgroundImage(ImageUtils::imageFromColor(completedColor),
                                    ui::ControlState::Highlighted);
    }
    if (_completedImage) _completedImage->setHidden(!_isCompleted);
    // Being disabled is tested first: a completed level that is disabled gets the grey text, but
    // keeps its coloured background and completed image.
    ui::Color textColor = !_isEnabled    ? ui::Color::rgb255(161, 161, 164)
                          : _isCompleted ? ui::Color::white(0, 0.5)
                                         : ui::Color::rgb255(58, 59, 61);
    for (const auto& label : {_topLabel, _levelNumberLabel, _bottomLabel})
        if (label) label->setTextColor(textColor);
    if (_bottomLabel) {
        // Upper case comes before the fitting because its letters are wider, and the new text has
        // no soft hyphens until it is fitted again.
        _bottomLabel->setText(StringUtils::localizedUppercaseString(_bottomLabelText));
        fitBottomLabel();
    }
    // Level 3 is shown as "03", while its image is named without the zero, "star_level_3".
    if (_levelNumberLabel) _levelNumberLabel->setText(core::format("%02d", _trainingsPlan.level()));
    if (_starImage)
        _starImage->setImage(ui::Image::named(core::format("star_level_%d", _trainingsPlan.level())));
}

void LevelButtonViewController::moveView(double dx, double dy) {
    auto v = view();
    auto f = v->frame();
    f.origin.x += dx;
    f.origin.y += dy;
    v->setFrame(f);
}

void LevelButtonViewController::buttonClicked(const std::shared_ptr<ui::Object>&) {
    // One of the two release methods takes this shift back under the same condition, so the
    // enabled state must stay the same while the button is held.
    if (_isEnabled) moveView(0.5, 0.5);
}

void LevelButtonViewController::buttonReleased(const std::shared_ptr<ui::Object>&) {
    if (!_isEnabled) return;
    moveView(-0.5, -0.5);
    // The target is held weakly and may be gone by now; the button has moved back before that is
    // tested. The locked pointer keeps the target alive during the send.
    auto target = _target.lock();
    if (!target || _action.empty()) return;
    ui::TargetAction action;
    action.target = target;
    action.hasTarget = true;
    action.selector = _action;
    // The sender is this controller and not the inner button, so the receiver can tell which level
    // was chosen.
    action.send(shared_from_this());
}

void LevelButtonViewController::buttonReleasedOutside(const std::shared_ptr<ui::Object>&) {
    // Letting go outside only undoes the shift; no action is sent, which lets the user change his
    // mind.
    if (_isEnabled) moveView(-0.5, -0.5);
}
