#pragma once
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "core/Date.h"

#include <memory>
#include <string>

namespace ui {
class DatePicker;
class Label;
class SegmentedControl;
} // namespace ui

// The third registration step: gender and birthday. The user must be older than 13.
class ZVRegisterUserInfoViewController : public ZVRegisterViewController {
    UI_OBJECT(ZVRegisterUserInfoViewController, ZVRegisterViewController)

public:
    static constexpr int kMinimumAgeInYears = 13;

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    bool canGoNext() override;

    void genderChanged(const std::shared_ptr<ui::Object>& sender);
    void birthdayChanged(const std::shared_ptr<ui::Object>& sender);

    // The birthday is strictly earlier than now minus 13 years.
    static bool isOldEnough(core::Date birthday, core::Date now);

    // From the layout.
    std::shared_ptr<ui::Label> genderLabel;
    std::shared_ptr<ui::SegmentedControl> genderSegmentedControl;
    std::shared_ptr<ui::Label> birthdayLabel;
    std::shared_ptr<ui::DatePicker> birthdayPicker;
    std::shared_ptr<ui::Label> errorMsgLabel;
};
