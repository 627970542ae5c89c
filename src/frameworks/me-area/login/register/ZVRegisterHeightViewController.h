#pragma once
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "ui/PickerView.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Label;
}

// The last registration step: the height on a picker in centimetres (120 to 220) or in feet
// and inches (4'0" to 6'11"). The unit shown follows the user's unit system; switching it here
// changes only the picker.
class ZVRegisterHeightViewController : public ZVRegisterViewController,
                                       public ui::PickerViewDataSource,
                                       public ui::PickerViewDelegate {
    UI_OBJECT(ZVRegisterHeightViewController, ZVRegisterViewController)

public:
    static constexpr double kCentimetresPerInch = 2.54;
    static constexpr double kCentimetresPerFoot = 30.48;
    static constexpr int kFirstCentimetre = 120;
    static constexpr int kCentimetreRows = 101;
    static constexpr int kFirstFoot = 4;
    static constexpr int kFootRows = 3;
    static constexpr int kInchRows = 12;
    static constexpr double kDefaultHeightInCm = 180.0;

    struct FeetRows {
        int feet = 0;
        int inches = 0;
        bool operator==(const FeetRows&) const = default;
    };
    // The centimetre row of a height: rounded to a whole centimetre and kept within 120 to
    // 220; no height (0 or less) shows 180.
    static int centimetreRowForHeight(double heightInCm);
    // The feet and inches rows of a height: rounded to a whole inch (12 inches carried into a
    // foot) and kept within 4'0" to 6'11"; a height below 120 cm shows 5'10".
    static FeetRows feetRowsForHeight(double heightInCm);
    static double heightForCentimetreRow(int row);
    static double heightForFeetRows(FeetRows rows);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool canGoNext() override;

    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int pickerViewNumberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::optional<double> pickerViewWidthForComponent(ui::PickerView& picker, int component) override;
    std::optional<double> pickerViewRowHeightForComponent(ui::PickerView& picker, int component) override;
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView& picker, int row, int component) override;
    void pickerViewDidSelectRow(ui::PickerView& picker, int row, int component) override;

    bool isUnitCm() const { return _isUnitCm; }
    // The height the picker shows.
    float heightInCm() const { return _heightInCm; }

    // From the layout.
    std::shared_ptr<ui::Label> heightLabel;
    std::shared_ptr<ui::PickerView> heightPicker;

private:
    int unitComponent() const { return _isUnitCm ? 1 : 2; }
    void setIsUnitCm(bool isUnitCm);
    void reloadPicker();
    void selectValueRows();
    void heightFromPicker();

    bool _isUnitCm = true;
    float _heightInCm = 0;
};
