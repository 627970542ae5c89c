#pragma once
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "ui/TextField.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ActivityIndicatorView;
class Label;
} // namespace ui

// The first registration step: e-mail address and password (typed twice). Before the user may
// go on, the web service is asked whether the address has an account already.
class ZVRegisterEmailViewController : public ZVRegisterViewController, public ui::TextFieldDelegate {
    UI_OBJECT(ZVRegisterEmailViewController, ZVRegisterViewController)

public:
    static constexpr int kMinimumPasswordLength = 6;
    static constexpr double kContentShift = 43;
    static constexpr double kContentAnimationDuration = 0.3;

    void viewDidLoad() override;
    bool canGoNext() override;

    void touchesBegan(const ui::TouchList& touches, const ui::Event& event) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // Asks the web service whether the field's address has an account; when the answer comes
    // (and still concerns the address in the field) the step asks the flow to go on.
    void checkIfEmailExists();

    bool contentViewIsUp() const { return _contentViewIsUp; }
    bool checkedEmailAddress() const { return _checkedEmailAddress; }
    bool emailExists() const { return _emailExists; }
    bool isCheckingEmail() const { return _checkIndicator != nullptr; }

    // From the layout.
    std::shared_ptr<ui::Label> emailLabel;
    std::shared_ptr<ui::TextField> emailTextField;
    std::shared_ptr<ui::Label> passwordLabel;
    std::shared_ptr<ui::TextField> passwordTextField;
    std::shared_ptr<ui::Label> repeatPasswordLabel;
    std::shared_ptr<ui::TextField> repeatPasswordTextField;
    std::shared_ptr<ui::Label> errorLabel;
    std::shared_ptr<ui::View> contentView;

private:
    // What the error label says, so that an edit can take back a message that no longer holds.
    enum class Hint { None, InvalidAddress, AddressTaken, NoPassword, PasswordsDiffer, PasswordTooShort };

    void showHint(Hint hint);
    // After every edit of a field: the message shown goes once the fields no longer bear it out.
    void fieldChanged();
    bool hintHolds(Hint hint) const;
    void moveContent(bool up);
    void finishCheck(uint64_t check, const std::string& address, bool answered, bool exists);

    bool _contentViewIsUp = false;
    bool _checkedEmailAddress = false;
    bool _emailExists = false;
    std::string _checkedAddress;
    std::string _checkingAddress;
    std::shared_ptr<ui::ActivityIndicatorView> _checkIndicator;
    uint64_t _checkGeneration = 0;
    Hint _hint = Hint::None;
};
