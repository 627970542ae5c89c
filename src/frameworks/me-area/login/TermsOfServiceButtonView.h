#pragma once
#include "frameworks/me-area/login/TermsOfServiceViewController.h"

#include "ui/Color.h"
#include "ui/View.h"

#include <memory>
#include <optional>

namespace ui {
class Button;
class ViewController;
} // namespace ui

// The tappable "By pressing register you agree to our terms of service." line of the last
// registration step, with an info button at its left: either opens the terms screen (without
// an accept button) over the screen that shows the line.
class TermsOfServiceButtonView : public ui::View, public TermsOfServiceViewControllerDelegate {
    UI_OBJECT(TermsOfServiceButtonView, ui::View)

public:
    static constexpr char kBackgroundImageName[] = "button_terms";

    // As wide as the screen, as high as the line's picture.
    static std::shared_ptr<TermsOfServiceButtonView>
    create(const std::optional<ui::Color>& mainUIColor,
           const std::shared_ptr<ui::ViewController>& containerVC);

    void openTermsOfService();
    void termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController& controller,
                                                         bool accept) override;

    const std::optional<ui::Color>& mainUIColor() const { return _mainUIColor; }
    std::shared_ptr<ui::ViewController> containerVC() const { return _containerVC.lock(); }
    const std::shared_ptr<ui::Button>& button() const { return _button; }
    const std::shared_ptr<ui::Button>& infoButton() const { return _infoButton; }

private:
    void setup();

    std::optional<ui::Color> _mainUIColor;
    std::weak_ptr<ui::ViewController> _containerVC;
    std::shared_ptr<ui::Button> _button;
    std::shared_ptr<ui::Button> _infoButton;
};
