#pragma once
#include "frameworks/me-area/me/ZVMStoryboard.h"

#include "ui/Color.h"

#include <memory>

namespace ui {
class Button;
class Image;
class ImageView;
class Label;
class TextView;
} // namespace ui
class ZVMNotLoggedInViewController;

class ZVMNotLoggedInViewControllerDelegate {
public:
    virtual ~ZVMNotLoggedInViewControllerDelegate() = default;
    virtual void
    notLoggedInViewControllerloginOrSingupButtonPressed(ZVMNotLoggedInViewController* screen) = 0;
};

// The Me tab while nobody is logged in: badges and records need an account, and one button
// starts the login flow. From the Me storyboard ("ZVMNotLoggedInViewController").
class ZVMNotLoggedInViewController : public ZVMStoryboardScreen {
    UI_OBJECT(ZVMNotLoggedInViewController, ZVMStoryboardScreen)

public:
    static constexpr char kStoryboardIdentifier[] = "ZVMNotLoggedInViewController";

    // Held weakly: the Me module holds this screen.
    void setDelegate(std::weak_ptr<ZVMNotLoggedInViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<ZVMNotLoggedInViewControllerDelegate> delegate() const { return _delegate.lock(); }

    void localizeUI();
    void loginOrSignupButtonPressed(const std::shared_ptr<ui::Object>& sender);
    // A 1 x 1 point image of the colour at the screen's scale.
    static std::shared_ptr<ui::Image> imageFromColor(const ui::Color& color);

    const std::shared_ptr<ui::ImageView>& userImageView() const { return _userImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::TextView>& descriptionTextView() const { return _descriptionTextView; }
    const std::shared_ptr<ui::Button>& loginOrSingupButton() const { return _loginOrSingupButton; }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::ImageView> _userImageView;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::TextView> _descriptionTextView;
    std::shared_ptr<ui::Button> _loginOrSingupButton;
    std::weak_ptr<ZVMNotLoggedInViewControllerDelegate> _delegate;
};
