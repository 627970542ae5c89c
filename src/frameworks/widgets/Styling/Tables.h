#pragma once

// Where a row sits in a grouped section.
enum class RowPositionType : int { Top = 0, Middle = 1, Bottom = 2, Single = 3 };

struct Tables {
    // 3 for the only row, 0 for the first, 2 for the last, 1 otherwise.
    static int cellTypeForRowWithNumberOfRows(int row, int numberOfRows);
};
