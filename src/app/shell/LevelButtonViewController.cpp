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
    if (_bottomLabel) _bottomLabel->setFont(font(15));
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
    if (_bottomLabel) _bottomLabel->setText(StringUtils::localizedUppercaseString(_bottomLabelText));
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
