#pragma once
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "ui/PickerView.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Label;
}

// The fourth registration step: the weight on a picker of whole numbers, tenths and the unit
// (kilograms from 15.0 to 349.9, pounds from 34.0 to 771.9). Choosing a unit also sets the
// user's unit system.
class ZVRegisterUserCalcViewController : public ZVRegisterViewController,
                                         public ui::PickerViewDataSource,
                                         public ui::PickerViewDelegate {
    UI_OBJECT(ZVRegisterUserCalcViewController, ZVRegisterViewController)

public:
    static constexpr double kPoundInKilograms = 0.45359237;
    static constexpr int kWholeComponent = 0;
    static constexpr int kTenthsComponent = 1;
    static constexpr int kUnitComponent = 2;
    static constexpr int kKilogramRows = 335;
    static constexpr int kPoundRows = 738;
    static constexpr int kFirstKilogram = 15;
    static constexpr int kFirstPound = 34;

    // The picker's rows of a weight.
    struct WeightRows {
        int whole = 0;
        int tenths = 0;
        bool operator==(const WeightRows&) const = default;
    };
    // The rows that show the weight (kilograms) in kilograms (metric) or pounds: rounded to
    // a tenth, a tenth of 10 carried into the whole number, kept within the picker's rows.
    static WeightRows rowsForWeight(double weightInKg, bool metric);
    // The rows shown when the step loads: as rowsForWeight, except that a weight below the
    // picker's first row (15 kg, or 34 lb) shows 75.0 kg or 165.0 lb.
    static WeightRows rowsForStoredWeight(double weightInKg, bool metric);
    // The weight in kilograms the rows stand for.
    static double weightForRows(WeightRows rows, bool metric);

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;

    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int pickerViewNumberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::optional<double> pickerViewWidthForComponent(ui::PickerView& picker, int component) override;
    std::optional<double> pickerViewRowHeightForComponent(ui::PickerView& picker, int component) override;
    std::optional<std::string> pickerViewTitleForRow(ui::PickerView& picker, int row, int component) override;
    void pickerViewDidSelectRow(ui::PickerView& picker, int row, int component) override;

    // From the layout.
    std::shared_ptr<ui::Label> weightLabel;
    std::shared_ptr<ui::PickerView> weightPicker;

private:
    bool showsKilograms();
    void selectRows(WeightRows rows);
    void storeWeightFromPicker();
};
