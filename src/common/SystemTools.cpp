/*
 * Tests the tenfold version number: "6.1" reads 61 and fails, "7.0" reads 70 and passes.
 */
#include "common/SystemTools.h"

#include "common/ZVHelper.h"

bool SystemTools::isiOS7OrHigher() {
    return ZVHelper::iOSVersionAsFloat() >= 70.0f;
}
