/*
 * Turns a row's index and its section's row count into a position code, testing for the first row
 * before the last.
 */
#include "frameworks/widgets/Styling/Tables.h"

int Tables::cellTypeForRowWithNumberOfRows(int row, int numberOfRows) {
    if (row == 0)
        return numberOfRows == 1 ? static_cast<int>(RowPositionType::Single)
                                 : static_cast<int>(RowPositionType::Top);
    if (row + 1 == numberOfRows) return static_cast<int>(RowPositionType::Bottom);
    return static_cast<int>(RowPositionType::Middle);
}
