#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Single numbers to bytes in network order (big-endian) and back. Floats and doubles travel
// as their IEEE 754 bits. The readers read from the start of the data; data shorter than the
// number reads as 0.
struct Converter {
    static std::string dataForInt8(int8_t value);
    static int8_t int8ForData(std::string_view data);
    static std::string dataForShort(int16_t value);
    static int16_t shortForData(std::string_view data);
    static std::string dataForInt(int32_t value);
    static int32_t intForData(std::string_view data);
    static std::string dataForLongLong(int64_t value);
    static int64_t longLongForData(std::string_view data);
    static std::string dataForFloat(float value);
    static float floatForData(std::string_view data);
    static std::string dataForDouble(double value);
    static double doubleForData(std::string_view data);
};
