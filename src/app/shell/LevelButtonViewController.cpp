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
#include <cmath>

UI_DEFINE_CLASS(LevelButtonViewController, "LevelButtonViewController")

void LevelButtonViewController::registerMembers(ui::ClassBuilder<LevelButtonViewController>& c) {
    using C = LevelButtonViewController;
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
        _bottomLabel->setMinimumScaleFactor(std::max(
            _bottomLabel->minimumScaleFactor(), double(UI::smallPrintFontSize()) / UI::scaledFontSize(15)));
        const ui::Rect frame = _bottomLabel->frame();
        _bottomLabelLeft = frame.x();
        _bottomLabelRight = view()->bounds().width() - frame.maxX();
        _bottomLabelHeight = frame.height();
        _bottomLabelLines = _bottomLabel->numberOfLines();
    }
    const auto& labelClass = ui::Label::staticClassInfo();
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareGrayLabelAppearance, view(), &labelClass, [](const std::shared_ptr<ui::View>& v) {
            auto label = std::dynamic_pointer_cast<ui::Label>(v);
            return label && label->font().name() == DefaultUIFontName;
        });
    if (_button) {
        auto self = sharedAs<LevelButtonViewController>();
        _button->addTarget(self, &LevelButtonViewController::buttonClicked, ui::ControlEvent::TouchDown);
        _button->addTarget(self, &LevelButtonViewController::buttonReleased, ui::ControlEvent::TouchUpInside);
        _button->addTarget(self, &LevelButtonViewController::buttonReleasedOutside,
                           ui::ControlEvent::TouchUpOutside);
    }
}

void LevelButtonViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    fitBottomLabel();
}

void LevelButtonViewController::fitBottomLabel() {
    // Not before the layout's box is known (the view lays out while it loads).
    if (!_bottomLabel || _bottomLabelHeight <= 0) return;
    // Every column is laid out as for the widest range, three digits on either side, so that
    // the row looks alike.
    std::string text;
    for (char c : _bottomLabel->text()) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            text += c;
        else if (text.empty() || text.back() != '0')
            text += "000";
    }
    const ui::Font smallest = _bottomLabel->font().withSize(UI::smallPrintFontSize());
    const double column = view()->bounds().width();
    double widestWord = 0;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(' ', start), text.size());
        widestWord =
            std::max(widestWord, ui::TextMetrics::measure(text.substr(start, end - start), smallest).width);
        start = end + 1;
    }
    ui::Rect frame = _bottomLabel->frame();
    const bool wide = widestWord > column - _bottomLabelLeft - _bottomLabelRight;
    frame.origin.x = wide ? 0 : _bottomLabelLeft;
    frame.size.width = wide ? column : column - _bottomLabelLeft - _bottomLabelRight;
    int lines = _bottomLabelLines;
    if (lines == 1 && ui::TextMetrics::measure(text, smallest).width > frame.width()) lines = 2;
    frame.size.height =
        lines == _bottomLabelLines
            ? _bottomLabelHeight
            : std::max(_bottomLabelHeight, std::ceil(lines * _bottomLabel->font().lineHeight()));
    _bottomLabel->setNumberOfLines(lines);
    _bottomLabel->setFrame(frame);
}

void LevelButtonViewController::updateUI() {
    if (!isViewLoaded()) return;
    const ui::Color completedColor = ui::Color::rgb255(255, 232, 39);
    if (_button) {
        _button->setBackgroundImage(
            ImageUtils::imageFromColor(_isCompleted ? completedColor : ui::Color::rgb255(213, 216, 220)),
            ui::ControlState::Normal);
        _button->setBackgroundImage(ImageUtils::imageFromColor(completedColor),
                                    ui::ControlState::Highlighted);
    }
    if (_completedImage) _completedImage->setHidden(!_isCompleted);
    ui::Color textColor = !_isEnabled    ? ui::Color::rgb255(161, 161, 164)
                          : _isCompleted ? ui::Color::white(0, 0.5)
                                         : ui::Color::rgb255(58, 59, 61);
    for (const auto& label : {_topLabel, _levelNumberLabel, _bottomLabel})
        if (label) label->setTextColor(textColor);
    if (_bottomLabel) {
        _bottomLabel->setText(StringUtils::localizedUppercaseString(_bottomLabelText));
        fitBottomLabel();
    }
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
    if (_isEnabled) moveView(0.5, 0.5);
}

void LevelButtonViewController::buttonReleased(const std::shared_ptr<ui::Object>&) {
    if (!_isEnabled) return;
    moveView(-0.5, -0.5);
    auto target = _target.lock();
    if (!target || _action.empty()) return;
    ui::TargetAction action;
    action.target = target;
    action.hasTarget = true;
    action.selector = _action;
    action.send(shared_from_this());
}

void LevelButtonViewController::buttonReleasedOutside(const std::shared_ptr<ui::Object>&) {
    if (_isEnabled) moveView(-0.5, -0.5);
}
