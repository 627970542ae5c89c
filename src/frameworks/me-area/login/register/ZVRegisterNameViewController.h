#pragma once
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "ui/TextField.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The second registration step: first and last name, both required (blanks and tabs at the
// ends do not count).
class ZVRegisterNameViewController : public ZVRegisterViewController, public ui::TextFieldDelegate {
    UI_OBJECT(ZVRegisterNameViewController, ZVRegisterViewController)

public:
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    bool canGoNext() override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // From the layout.
    std::shared_ptr<ui::Label> firstNameLabel;
    std::shared_ptr<ui::TextField> firstNameTextField;
    std::shared_ptr<ui::Label> lastNameLabel;
    std::shared_ptr<ui::TextField> lastNameTextField;
    std::shared_ptr<ui::Label> errorLabel;

private:
    void setErrorMessage(const std::string& message);
};
