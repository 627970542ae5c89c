#pragma once
#include "ui/Color.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class ZVDatabaseUser;
class ZVLargeButton;
namespace ui {
class ActivityIndicatorView;
class Button;
class Image;
class ImageView;
} // namespace ui

// The four ways into the login flow, told to the flow controller.
class ZVLoginStartViewControllerDelegate {
public:
    virtual ~ZVLoginStartViewControllerDelegate() = default;
    virtual void startFacebookRegisterProcess() = 0;
    virtual void startEmailRegisterProcess() = 0;
    virtual void startLoginProcess() = 0;
    virtual void laterButtonWasClicked() = 0;
};

// The first screen of the login flow: "Sign up with Facebook", "Sign up with Email",
// "I have an Account" and "Remind Me Later". It only reports the choice.
class ZVLoginStartViewController : public ui::ViewController {
    UI_OBJECT(ZVLoginStartViewController, ui::ViewController)

public:
    // The flow's scratch user and the layout resource.
    static std::shared_ptr<ZVLoginStartViewController> create(std::shared_ptr<ZVDatabaseUser> user,
                                                              const std::string& nibName);

    void setRegisterDelegate(std::weak_ptr<ZVLoginStartViewControllerDelegate> delegate) {
        _registerDelegate = std::move(delegate);
    }
    std::shared_ptr<ZVLoginStartViewControllerDelegate> registerDelegate() const {
        return _registerDelegate.lock();
    }
    const std::shared_ptr<ZVDatabaseUser>& user() const { return _user; }

    void viewDidLoad() override;
    bool prefersStatusBarHidden() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    void registerFacebookButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void registerEmailButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void loginButtonButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void laterButtonClicked(const std::shared_ptr<ui::Object>& sender);

    // From the layout.
    std::shared_ptr<ui::ImageView> titleImageView;
    std::shared_ptr<ui::View> registerFacebookButton;
    std::shared_ptr<ui::View> registerEmailButton;
    std::shared_ptr<ui::View> loginButton;
    std::shared_ptr<ui::View> separator1;
    std::shared_ptr<ui::View> separator2;
    std::shared_ptr<ui::Button> ltButton;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator;

    // Made when the view loads.
    std::shared_ptr<ZVLargeButton> fbButton;
    std::shared_ptr<ZVLargeButton> emailButton;
    std::shared_ptr<ZVLargeButton> lgButton;

    // The look, handed over by the flow controller.
    std::shared_ptr<ui::Image> bigButtonBackgroundImageNormal;
    std::shared_ptr<ui::Image> bigButtonBackgroundImagePressed;
    std::shared_ptr<ui::Image> smallButtonBackgroundImageNormal;
    std::shared_ptr<ui::Image> smallButtonBackgroundImagePressed;
    std::shared_ptr<ui::Image> facebookIconImage;
    std::shared_ptr<ui::Image> emailIconImage;
    std::shared_ptr<ui::Image> loginIconImage;
    std::shared_ptr<ui::Image> laterIconImage;
    std::optional<ui::Color> buttonTextColor;
    std::optional<ui::Color> textColor;
    bool hideLinesBetweenBigButtons = true;

private:
    std::shared_ptr<ZVLargeButton> makeBigButton(const std::shared_ptr<ui::View>& placeholder,
                                                 const std::shared_ptr<ui::Image>& icon, const char* selector,
                                                 const ui::Color& textColor);

    std::weak_ptr<ZVLoginStartViewControllerDelegate> _registerDelegate;
    std::shared_ptr<ZVDatabaseUser> _user;
};
