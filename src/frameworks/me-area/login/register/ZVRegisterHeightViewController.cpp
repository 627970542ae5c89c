/*
 * Lets the user pick a height on wheels in centimetres or in feet and inches, and stores it in
 * centimetres. _heightInCm is the value behind the wheels: selectValueRows turns it into rows, and
 * heightFromPicker turns the selected rows back into it. Both depend on _isUnitCm, which also
 * decides the number and meaning of the components, so the unit must be set and the picker
 * reloaded before rows are selected or read. canGoNext hands the value to the user object.
 */
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"

#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"

#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(ZVRegisterHeightViewController, "ZVRegisterHeightViewController")

void ZVRegisterHeightViewController::registerMembers(ui::ClassBuilder<ZVRegisterHeightViewController>& c) {
    c.outlet("heightLabel", &ZVRegisterHeightViewController::heightLabel)
        .outlet("heightPicker", &ZVRegisterHeightViewController::heightPicker);
}

namespace {

constexpr double kHeightRowHeight = 40;
constexpr double kCentimetreWidth = 100;
constexpr double kNarrowWidth = 60;
constexpr int kCentimetreUnitRow = 0;
constexpr int kFeetUnitRow = 1;
// Row 60 is 120 + 60 = 180 cm.
constexpr int kDefaultCentimetreRow = 60;
// Foot row 1 is 4 + 1 = 5 feet, so this is 5'10", or 177.8 cm; it is close to the centimetre
// default but not equal to it.
constexpr ZVRegisterHeightViewController::FeetRows kDefaultFeetRows{1, 10};
constexpr int kShortestInches = 4 * 12;
constexpr int kTallestInches = 6 * 12 + 11;

} // namespace

int ZVRegisterHeightViewController::centimetreRowForHeight(double heightInCm) {
    // Written as a negated comparison so that a value that is not a number gets the default too
    // and never reaches the rounding.
    if (!(heightInCm > 0)) return kDefaultCentimetreRow;
    const long long row = std::llround(heightInCm) - kFirstCentimetre;
    // For example 175.4 rounds to 175 and gives row 55, while 250 gives 130 and is held at row
    // 100, which is 220 cm.
    return static_cast<int>(std::clamp<long long>(row, 0, kCentimetreRows - 1));
}

ZVRegisterHeightViewController::FeetRows
ZVRegisterHeightViewController::feetRowsForHeight(double heightInCm) {
    if (!(heightInCm >= kFirstCentimetre)) return kDefaultFeetRows;
    // Whole inches first, so that 71.6 inches shows 6'0" rather than 5'12".
    const long long inches = std::clamp<long long>(std::llround(heightInCm / kCentimetresPerInch),
                                                   kShortestInches, kTallestInches);
    // The clamp above keeps the foot row within 0 to 2. A height of 182 cm is 71.65 inches,
    // rounded to 72, which gives foot row 6 - 4 = 2 and inch row 0; 220 cm would be 87 inches and
    // is held at 83, or 6'11".
    return {static_cast<int>(inches / 12 - kFirstFoot), static_cast<int>(inches % 12)};
}

double ZVRegisterHeightViewController::heightForCentimetreRow(int row) {
    return row + kFirstCentimetre;
}

double ZVRegisterHeightViewController::heightForFeetRows(FeetRows rows) {
    // Rows 1 and 10 give 5 * 30.48 + 10 * 2.54 = 177.8 cm.
    return (rows.feet + kFirstFoot) * kCentimetresPerFoot + rows.inches * kCentimetresPerInch;
}

void ZVRegisterHeightViewController::viewDidLoad() {
    ZVRegisterViewController::viewDidLoad();
    logStepEvent("Register.Step.Height");
    if (heightLabel) {
        heightLabel->setText(localized("Height", "Height"));
        heightLabel->setTextColor(labelColor());
    }
    if (heightPicker) {
        auto self = sharedAs<ZVRegisterHeightViewController>();
        heightPicker->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
        heightPicker->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    }
    // The unit comes first, because selectValueRows chooses its conversion and its components by
    // it.
    setIsUnitCm(user()->usesMetricSystem());
    _heightInCm = user()->heightInCm();
    selectValueRows();

    const bool version7 = ZVHelper::iOSVersionAsFloat() >= 70;
    if (showTermsOfServiceInfoView()) {
        // The returned height of the line is the distance by which picker and label move up to
        // make room for it.
        const double lineHeight = addTermsOfServiceLine(version7 ? 20 : 0);
        for (const auto& moving : {std::static_pointer_cast<ui::View>(heightPicker),
                                   std::static_pointer_cast<ui::View>(heightLabel)}) {
            if (moving) moving->setFrame(moving->frame().offsetBy(0, -lineHeight));
        }
    }
    if (version7 && heightPicker) {
        // Added after the move above, when the picker already has its final frame.
        addBackdropBehind(heightPicker);
    }
}

void ZVRegisterHeightViewController::viewWillAppear(bool animated) {
    ZVRegisterViewController::viewWillAppear(animated);
    // This also drops a unit switched on this step's own picker, as that choice is not written to
    // the user. The height is kept in _heightInCm and not read from the user again.
    setIsUnitCm(user()->usesMetricSystem());
    // The unit may have changed on the weight step: the wheels must show the height in it.
    selectValueRows();
}

void ZVRegisterHeightViewController::setIsUnitCm(bool isUnitCm) {
    _isUnitCm = isUnitCm;
    reloadPicker();
}

void ZVRegisterHeightViewController::reloadPicker() {
    if (!heightPicker) return;
    heightPicker->reloadAllComponents();
    std::weak_ptr<ZVRegisterHeightViewController> weakSelf = sharedAs<ZVRegisterHeightViewController>();
    // The unit wheel is set in a later turn of the main queue, after the reload. The block reads
    // the unit when it runs, so after two quick switches both blocks select the latest one, and it
    // holds the controller weakly in case the step has gone by then.
    core::DispatchQueue::main()->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->heightPicker) return;
        self->heightPicker->selectRow(self->_isUnitCm ? kCentimetreUnitRow : kFeetUnitRow,
                                      self->unitComponent(), false);
    });
}

void ZVRegisterHeightViewController::selectValueRows() {
    if (!heightPicker) return;
    if (_isUnitCm) {
        heightPicker->selectRow(centimetreRowForHeight(_heightInCm), 0, false);
    } else {
        const FeetRows rows = feetRowsForHeight(_heightInCm);
        heightPicker->selectRow(rows.feet, 0, false);
        heightPicker->selectRow(rows.inches, 1, false);
    }
}

void ZVRegisterHeightViewController::heightFromPicker() {
    if (!heightPicker) return;
    // A negative row, meaning no selection, is read as the first row.
    const int first = std::max(0, heightPicker->selectedRowInComponent(0));
    if (_isUnitCm) {
        _heightInCm = static_cast<float>(heightForCentimetreRow(first));
    } else {
        const int inches = std::max(0, heightPicker->selectedRowInComponent(1));
        _heightInCm = static_cast<float>(heightForFeetRows({first, inches}));
    }
}

bool ZVRegisterHeightViewController::canGoNext() {
    // A negative height is replaced by 180. Once a wheel has been turned this no longer applies,
    // since heightFromPicker yields at least 120.
    user()->setHeightInCm(_heightInCm < 0 ? static_cast<float>(kDefaultHeightInCm) : _heightInCm);
    return true;
}

int ZVRegisterHeightViewController::numberOfComponentsInPickerView(ui::PickerView&) {
    // The value wheels come first and the unit wheel last, at index 1 for centimetres and 2 for
    // feet; unitComponent must agree with these counts.
    return _isUnitCm ? 2 : 3;
}

int ZVRegisterHeightViewController::pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) {
    if (component == unitComponent()) return 2;
    if (_isUnitCm) return component == 0 ? kCentimetreRows : 0;
    return component == 0 ? kFootRows : component == 1 ? kInchRows : 0;
}

std::optional<double> ZVRegisterHeightViewController::pickerViewWidthForComponent(ui::PickerView&,
                                                                                  int component) {
    return _isUnitCm && component == 0 ? kCentimetreWidth : kNarrowWidth;
}

std::optional<double> ZVRegisterHeightViewController::pickerViewRowHeightForComponent(ui::PickerView&, int) {
    return kHeightRowHeight;
}

std::optional<std::string> ZVRegisterHeightViewController::pickerViewTitleForRow(ui::PickerView&, int row,
                                                                                 int component) {
    if (component == unitComponent())
        return row == kCentimetreUnitRow ? localized("cm", "cm") : localized("ft", "ft");
    if (_isUnitCm) return core::format("%d", row + kFirstCentimetre);
    if (component == 0) return core::format("%d'", row + kFirstFoot);
    return core::format("%d\"", row);
}

void ZVRegisterHeightViewController::pickerViewDidSelectRow(ui::PickerView&, int row, int component) {
    if (component == unitComponent()) {
        setIsUnitCm(row == kCentimetreUnitRow);
        // The height is first shown in the new unit and only then read back below; in the other
        // order, rows of the old unit would be read as the new one. The value snaps to the new
        // wheel: 180 cm is 70.87 inches, shown as 5'11" and stored as 180.34, which rounds to 180
        // again when switching back.
        selectValueRows();
    }
    heightFromPicker();
}
