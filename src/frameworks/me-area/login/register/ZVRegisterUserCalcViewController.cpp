/*
 * Asks for the body weight on a three-wheel picker and keeps the answer in the flow's user, in
 * kilograms whatever unit is shown. When the view loads, the stored weight is turned into rows,
 * the wheels are set to them and the weight they show is stored back. After that a turn of a
 * number wheel stores the weight again, while a turn of the unit wheel switches the user's unit
 * system and shows the stored weight in the new unit.
 */
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"

#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "core/Format.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(ZVRegisterUserCalcViewController, "ZVRegisterUserCalcViewController")

void ZVRegisterUserCalcViewController::registerMembers(
    ui::ClassBuilder<ZVRegisterUserCalcViewController>& c) {
    c.outlet("weightLabel", &ZVRegisterUserCalcViewController::weightLabel)
        .outlet("weightPicker", &ZVRegisterUserCalcViewController::weightPicker);
}

namespace {

constexpr double kRowHeight = 43;
constexpr double kComponentWidth = 67;
constexpr int kKilogramUnitRow = 0;
constexpr int kPoundUnitRow = 1;
// Shown for a weight below the picker's first row.
constexpr ZVRegisterUserCalcViewController::WeightRows kDefaultKilogramRows{60, 0};
// Counted from the first row: 131 + 34 is 165 lb, as 60 + 15 above is 75 kg. Changing kFirstPound
// or kFirstKilogram moves these weights too.
constexpr ZVRegisterUserCalcViewController::WeightRows kDefaultPoundRows{131, 0};

} // namespace

ZVRegisterUserCalcViewController::WeightRows
ZVRegisterUserCalcViewController::rowsForWeight(double weightInKg, bool metric) {
    const double shown = metric ? weightInKg : weightInKg / kPoundInKilograms;
    const int rows = metric ? kKilogramRows : kPoundRows;
    // Rounding to tenths before the split is what makes the carry work: 79.96 kg gives 800 tenths,
    // so whole row 80 - 15 = 65 and tenth 0. In pounds, 70 kg is 154.32, so 1543 tenths, row 154 -
    // 34 = 120 and tenth 3.
    const long long tenths = std::llround(shown * 10);
    const long long whole = tenths / 10 - (metric ? kFirstKilogram : kFirstPound);
    if (tenths < 0 || whole < 0) return {0, 0};
    // Past the last row both wheels stop at their end, 349.9 kg or 771.9 lb.
    if (whole > rows - 1) return {rows - 1, 9};
    return {static_cast<int>(whole), static_cast<int>(tenths % 10)};
}

ZVRegisterUserCalcViewController::WeightRows
ZVRegisterUserCalcViewController::rowsForStoredWeight(double weightInKg, bool metric) {
    // Both limits in the unit shown: a pound limit compared with kilograms would treat
    // 15.4 to 34 kg as no weight at all.
    if (metric && weightInKg < kFirstKilogram) return kDefaultKilogramRows;
    if (!metric && weightInKg / kPoundInKilograms < kFirstPound) return kDefaultPoundRows;
    return rowsForWeight(weightInKg, metric);
}

// Undoes rowsForWeight only to the tenth: rows 120 and 3 in pounds are 154.3 lb, about 69.99 kg,
// not the 70 kg they may have come from.
double ZVRegisterUserCalcViewController::weightForRows(WeightRows rows, bool metric) {
    if (metric) return rows.whole + kFirstKilogram + rows.tenths / 10.0;
    return (rows.whole + kFirstPound + rows.tenths / 10.0) * kPoundInKilograms;
}

unsigned ZVRegisterUserCalcViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

void ZVRegisterUserCalcViewController::viewDidLoad() {
    ZVRegisterViewController::viewDidLoad();
    logStepEvent("Register.Step.Weight");
    if (weightLabel) {
        weightLabel->setText(localized("Weight", "Weight"));
        weightLabel->setTextColor(labelColor());
    }
    if (!weightPicker) return;
    auto self = sharedAs<ZVRegisterUserCalcViewController>();
    weightPicker->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    weightPicker->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    const bool metric = user()->usesMetricSystem();
    weightPicker->reloadAllComponents();
    // The titles of the whole-number wheel depend on the unit row through showsKilograms, so the
    // unit is selected first, that wheel is reloaded next, and the weight is selected last.
    weightPicker->selectRow(metric ? kKilogramUnitRow : kPoundUnitRow, kUnitComponent, false);
    weightPicker->reloadComponent(kWholeComponent);
    selectRows(rowsForStoredWeight(user()->weightInKg(), metric));
    // The stored weight becomes the one shown.
    storeWeightFromPicker();
    if (ZVHelper::iOSVersionAsFloat() >= 70) {
        addBackdropBehind(weightPicker);
    }
}

// Reads the unit from the wheel, not from the user; without a picker it answers kilograms.
bool ZVRegisterUserCalcViewController::showsKilograms() {
    return !weightPicker || weightPicker->selectedRowInComponent(kUnitComponent) != kPoundUnitRow;
}

void ZVRegisterUserCalcViewController::selectRows(WeightRows rows) {
    weightPicker->selectRow(rows.whole, kWholeComponent, false);
    weightPicker->selectRow(rows.tenths, kTenthsComponent, false);
}

void ZVRegisterUserCalcViewController::storeWeightFromPicker() {
    // A negative row counts as row 0, so the weight stored does not fall below the picker's first.
    WeightRows rows{std::max(0, weightPicker->selectedRowInComponent(kWholeComponent)),
                    std::max(0, weightPicker->selectedRowInComponent(kTenthsComponent))};
    user()->setWeightInKg(static_cast<float>(weightForRows(rows, showsKilograms())));
}

int ZVRegisterUserCalcViewController::numberOfComponentsInPickerView(ui::PickerView&) {
    return 3;
}

int ZVRegisterUserCalcViewController::pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) {
    switch (component) {
    case kWholeComponent:
        // The row count follows the user's unit system while the titles follow the unit wheel, so
        // both must agree before this wheel is reloaded.
        return user()->usesMetricSystem() ? kKilogramRows : kPoundRows;
    case kTenthsComponent:
        return 10;
    case kUnitComponent:
        return 2;
    default:
        return 0;
    }
}

std::optional<double> ZVRegisterUserCalcViewController::pickerViewWidthForComponent(ui::PickerView&, int) {
    return kComponentWidth;
}

std::optional<double> ZVRegisterUserCalcViewController::pickerViewRowHeightForComponent(ui::PickerView&,
                                                                                        int) {
    return kRowHeight;
}

std::optional<std::string> ZVRegisterUserCalcViewController::pickerViewTitleForRow(ui::PickerView&, int row,
                                                                                   int component) {
    switch (component) {
    case kWholeComponent:
        // Row 60 reads 75 in kilograms and 94 in pounds.
        return core::format("%d", row + (showsKilograms() ? kFirstKilogram : kFirstPound));
    case kTenthsComponent:
        return core::format(".%d", row);
    case kUnitComponent:
        return row == kKilogramUnitRow ? localized("kg", "kg") : localized("lbs", "lbs");
    default:
        return std::nullopt;
    }
}

void ZVRegisterUserCalcViewController::pickerViewDidSelectRow(ui::PickerView& picker, int row,
                                                              int component) {
    if (component != kUnitComponent) {
        storeWeightFromPicker();
        return;
    }
    const bool metric = row == kKilogramUnitRow;
    user()->setUsesMetricSystem(metric);
    picker.reloadComponent(kWholeComponent);
    // The stored weight is not rewritten here, so switching units back and forth adds no rounding:
    // 70 kg shows as 154.3 lb and then as 70.0 kg again.
    selectRows(rowsForWeight(user()->weightInKg(), metric));
}
