/*
 * Converts numbers to big-endian bytes and back through two templates that work on unsigned
 * integers. The public methods map each type to the unsigned type of the same width: signed
 * integers by cast, floating-point numbers by their bits. Working with shifts makes the result
 * independent of the machine's byte order.
 */
#include "frameworks/me-area/libs/network/trace/Converter.h"

#include <bit>

namespace {

// Fills the string from its end, lowest byte first: 0x0102 puts 02 at index 1, then 01 at index 0.
template <class Unsigned> std::string bigEndian(Unsigned bits) {
    std::string data(sizeof(Unsigned), '\0');
    for (size_t i = 0; i < sizeof(Unsigned); ++i) {
        data[sizeof(Unsigned) - 1 - i] = static_cast<char>(static_cast<uint8_t>(bits & 0xFF));
        bits = static_cast<Unsigned>(bits >> 8);
    }
    return data;
}

template <class Unsigned> Unsigned fromBigEndian(std::string_view data) {
    // Guards the reads below; bytes beyond the number's width are ignored.
    if (data.size() < sizeof(Unsigned)) return 0;
    Unsigned bits = 0;
    for (size_t i = 0; i < sizeof(Unsigned); ++i) {
        // The cast to uint8_t comes first because char may be signed: 0xFE would otherwise widen
        // to a negative number and set the upper bits.
        bits = static_cast<Unsigned>((bits << 8) | static_cast<uint8_t>(data[i]));
    }
    return bits;
}

} // namespace

std::string Converter::dataForInt8(int8_t value) {
    return bigEndian(static_cast<uint8_t>(value));
}
int8_t Converter::int8ForData(std::string_view data) {
    return static_cast<int8_t>(fromBigEndian<uint8_t>(data));
}

// -2 becomes 0xFFFE and so the bytes FF FE; shortForData turns them back into -2.
std::string Converter::dataForShort(int16_t value) {
    return bigEndian(static_cast<uint16_t>(value));
}
int16_t Converter::shortForData(std::string_view data) {
    return static_cast<int16_t>(fromBigEndian<uint16_t>(data));
}

std::string Converter::dataForInt(int32_t value) {
    return bigEndian(static_cast<uint32_t>(value));
}
int32_t Converter::intForData(std::string_view data) {
    return static_cast<int32_t>(fromBigEndian<uint32_t>(data));
}

std::string Converter::dataForLongLong(int64_t value) {
    return bigEndian(static_cast<uint64_t>(value));
}
int64_t Converter::longLongForData(std::string_view data) {
    return static_cast<int64_t>(fromBigEndian<uint64_t>(data));
}

// Copies the bits instead of converting the value: 1.0f gives 3F 80 00 00, where a cast to an
// integer would give 1.
std::string Converter::dataForFloat(float value) {
    return bigEndian(std::bit_cast<uint32_t>(value));
}
float Converter::floatForData(std::string_view data) {
    return std::bit_cast<float>(fromBigEndian<uint32_t>(data));
}

std::string Converter::dataForDouble(double value) {
    return bigEndian(std::bit_cast<uint64_t>(value));
}
double Converter::doubleForData(std::string_view data) {
    return std::bit_cast<double>(fromBigEndian<uint64_t>(data));
}
