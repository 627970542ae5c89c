// The binary sample traces and the Base64 writer, against bytes computed independently by
// tools/tracecodec/make_vectors.py (TraceVectors.h).
#include "TraceVectors.h"

#include "frameworks/me-area/libs/network/trace/Converter.h"
#include "frameworks/me-area/libs/network/trace/DataBase64.h"
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

#include "core/Crypto.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes two digits per byte, so "0a" gives the byte 10. An odd digit at the end is dropped, and a
// pair that does not start with a hex digit makes std::stoi throw.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Writes lower case, because the result is compared as text with the generated hex strings.
std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes must be read as unsigned: as a signed char, 0xfe would be -2 and c >> 4 a negative
    // index. Unsigned, it gives digits[15] and digits[14], "fe".
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Field-by-field equality of decoded samples (floats exactly: both sides compute them the
// same way in single precision).
void expectSame(const ZVNetworkLocation& a, const ZVNetworkLocation& b) {
    EXPECT_EQ(a.unixTimestamp(), b.unixTimestamp());
    EXPECT_EQ(a.longitude(), b.longitude());
    EXPECT_EQ(a.latitude(), b.latitude());
    EXPECT_EQ(a.altitude(), b.altitude());
    EXPECT_EQ(a.gpsVerticalAccuracy(), b.gpsVerticalAccuracy());
    EXPECT_EQ(a.gpsHorizontalAccuracy(), b.gpsHorizontalAccuracy());
    EXPECT_EQ(a.sessionSpeed(), b.sessionSpeed());
    EXPECT_EQ(a.sessionDuration(), b.sessionDuration());
    EXPECT_EQ(a.sessionDistance(), b.sessionDistance());
    EXPECT_EQ(a.sessionElevationGain(), b.sessionElevationGain());
    EXPECT_EQ(a.sessionElevationLoss(), b.sessionElevationLoss());
}
// The overloads share one name so that checkCases can compare samples of whichever type it is
// given.
void expectSame(const ZVNetworkHeartRate& a, const ZVNetworkHeartRate& b) {
    EXPECT_EQ(a.timestamp(), b.timestamp());
    EXPECT_EQ(a.heartRate(), b.heartRate());
    EXPECT_EQ(a.signalStrength(), b.signalStrength());
    EXPECT_EQ(a.sessionDuration(), b.sessionDuration());
    EXPECT_EQ(a.sessionDistance(), b.sessionDistance());
}
void expectSame(const ZVNetworkCadence& a, const ZVNetworkCadence& b) {
    EXPECT_EQ(a.timestamp(), b.timestamp());
    EXPECT_EQ(a.cadence(), b.cadence());
    EXPECT_EQ(a.totalCrankRevolutions(), b.totalCrankRevolutions());
    EXPECT_EQ(a.signalStrength(), b.signalStrength());
    EXPECT_EQ(a.sessionDuration(), b.sessionDuration());
    EXPECT_EQ(a.sessionDistance(), b.sessionDistance());
}
void expectSame(const ZVNetworkSpeed& a, const ZVNetworkSpeed& b) {
    EXPECT_EQ(a.timestamp(), b.timestamp());
    EXPECT_EQ(a.speed(), b.speed());
    EXPECT_EQ(a.sourceType(), b.sourceType());
    EXPECT_EQ(a.signalStrength(), b.signalStrength());
    EXPECT_EQ(a.sessionDuration(), b.sessionDuration());
    EXPECT_EQ(a.sessionDistance(), b.sessionDistance());
}

// Encodes every case and compares the bytes; decodes the expected bytes (as bytes and as
// Base64 text in lines) and compares the samples.
template <class Sample, class Encode, class DecodeData, class DecodeText>
void checkCases(const std::vector<trace_vectors::Case<Sample>>& cases, Encode encode, DecodeData decodeData,
                DecodeText decodeText) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = fromHex(c.hex);
        // Compared as hex text, so that a mismatch prints readable bytes.
        EXPECT_EQ(toHex(encode(c.samples)), c.hex);
        // Both decoders have to return the same type to stand in one list. The text is broken at
        // 76 characters, so longer traces also test that line breaks are skipped.
        for (const auto& decoded :
             {decodeData(expected), decodeText(DataBase64::base64EncodingWithLineLength(expected, 76))}) {
            // In this helper an ASSERT leaves only checkCases, not the test that called it; the
            // tables after it are still checked.
            ASSERT_TRUE(decoded);
            // The expected samples are listed apart from the encoded ones because writing loses
            // detail: an accuracy of 12.5, for example, is stored as 13. Equal sizes are required
            // before the loop indexes both lists.
            ASSERT_EQ(decoded->size(), c.decoded.size());
            for (size_t i = 0; i < decoded->size(); ++i)
                expectSame((*decoded)[i], c.decoded[i]);
        }
    }
}

TEST(ZVFTraceConverter, encodesAndDecodesTheGeneratedTraces) {
    checkCases(trace_vectors::gpsCases(), ZVFTraceConverter::dataForGPSTrace,
               ZVFTraceConverter::decodeGPSTraceData, ZVFTraceConverter::decodeGPSTraces);
    checkCases(trace_vectors::heartRateCases(), ZVFTraceConverter::dataForHeartRateTrace,
               ZVFTraceConverter::decodeHeartrateTraceData, ZVFTraceConverter::decodeHeartrateTraces);
    checkCases(trace_vectors::cadenceCases(), ZVFTraceConverter::dataForCadenceTrace,
               ZVFTraceConverter::decodeCadenceTraceData, ZVFTraceConverter::decodeCadenceTrace);
    checkCases(trace_vectors::speedCases(), ZVFTraceConverter::dataForSpeedTrace,
               ZVFTraceConverter::decodeSpeedTraceData, ZVFTraceConverter::decodeSpeedTrace);
}

// These two formats are only written, so there is no way back to check and the bytes alone are
// compared.
TEST(ZVFTraceConverter, encodesTheTracesWithoutDecoder) {
    for (const auto& c : trace_vectors::elevationCases()) {
        EXPECT_EQ(toHex(ZVFTraceConverter::dataForElevationTrace(c.samples)), c.hex) << c.name;
    }
    for (const auto& c : trace_vectors::stepCases()) {
        EXPECT_EQ(toHex(ZVFTraceConverter::dataForStepTrace(c.samples)), c.hex) << c.name;
    }
    // A step sample without numbers writes zeros.
    std::string bytes = ZVFTraceConverter::dataForStepTrace({ZVNetworkStep()});
    // The count 1 in four bytes, then 44 hex digits for a sample of 22 zero bytes.
    EXPECT_EQ(toHex(bytes), "00000001" + std::string(44, '0'));
}

// The figures a reader of the traces relies on, spelled out beside the generated cases.
TEST(ZVFTraceConverter, sizesRoundingAndClamping) {
    // Each trace begins with its sample count in four bytes, so an empty one is just that count. A
    // heart rate sample adds 18 bytes (4 + 18 = 22), a location 38 (4 + 2 * 38 = 80).
    EXPECT_EQ(toHex(ZVFTraceConverter::dataForHeartRateTrace({})), "00000000");
    EXPECT_EQ(ZVFTraceConverter::dataForHeartRateTrace({ZVNetworkHeartRate()}).size(), 22u);
    EXPECT_EQ(ZVFTraceConverter::dataForGPSTrace({ZVNetworkLocation(), ZVNetworkLocation()}).size(), 80u);

    struct Accuracy {
        float metres;
        uint8_t byte;
    };
    // An accuracy has to fit one byte: it is rounded to the nearest whole number, with 12.5 going
    // up to 13, and held within 0 to 255. NaN becomes 0.
    for (Accuracy a : {Accuracy{300.4f, 255}, Accuracy{-2.0f, 0}, Accuracy{12.5f, 13}, Accuracy{12.49f, 12},
                       Accuracy{std::nanf(""), 0}}) {
        ZVNetworkLocation location;
        location.setGpsVerticalAccuracy(a.metres);
        location.setGpsHorizontalAccuracy(a.metres);
        std::string bytes = ZVFTraceConverter::dataForGPSTrace({location});
        // The 4 skips the count; the two accuracies lie at bytes 20 and 21 of the sample. The cast
        // is needed because a plain char may be signed and would then show 255 as -1.
        EXPECT_EQ(static_cast<uint8_t>(bytes[4 + 20]), a.byte) << a.metres;
        EXPECT_EQ(static_cast<uint8_t>(bytes[4 + 21]), a.byte) << a.metres;
    }

    ZVNetworkLocation location;
    location.setSessionDistance(10.9f);
    // Distances are not treated alike: a location's is cut off (10.9 gives 10), a heart rate
    // sample's is rounded (10.5 gives 11). Both are read at their offset behind the count.
    EXPECT_EQ(Converter::intForData(ZVFTraceConverter::dataForGPSTrace({location}).substr(4 + 30)), 10);
    ZVNetworkHeartRate heartRate;
    heartRate.setSessionDistance(10.5f);
    EXPECT_EQ(Converter::intForData(ZVFTraceConverter::dataForHeartRateTrace({heartRate}).substr(4 + 14)),
              11);

    ZVNetworkSpeed speed;
    speed.setSpeed(5);
    std::string speedBytes = ZVFTraceConverter::dataForSpeedTrace({speed});
    // The trace holds the speed times 3.6, so 5 is stored as 18. The decoder divides again, and
    // the caller gets 5 back.
    EXPECT_EQ(Converter::floatForData(speedBytes.substr(4 + 8)), 18.0f);
    auto speeds = ZVFTraceConverter::decodeSpeedTraceData(speedBytes);
    ASSERT_TRUE(speeds && speeds->size() == 1);
    EXPECT_EQ(speeds->front().speed(), 5);
}

TEST(ZVFTraceConverter, bytesThatEndInsideASampleDecodeToNone) {
    ZVNetworkHeartRate sample;
    sample.setHeartRate(150);
    std::string one = ZVFTraceConverter::dataForHeartRateTrace({sample});
    // Swaps the count in front for a 2 while the bytes of just one sample follow.
    std::string announcesTwo = Converter::dataForInt(2) + one.substr(4);
    EXPECT_FALSE(ZVFTraceConverter::decodeHeartrateTraceData(announcesTwo));
    // Runs through each shorter length from 0 on, so the cut also falls inside the four bytes of
    // the count.
    for (size_t cut = 0; cut < one.size(); ++cut) {
        EXPECT_FALSE(ZVFTraceConverter::decodeHeartrateTraceData(one.substr(0, cut))) << cut;
    }
    // Every decoder, one byte short of its sample.
    ZVNetworkCadence cadence;
    ZVNetworkLocation location;
    std::string gps = ZVFTraceConverter::dataForGPSTrace({location});
    std::string cad = ZVFTraceConverter::dataForCadenceTrace({cadence});
    std::string speed = ZVFTraceConverter::dataForSpeedTrace({ZVNetworkSpeed()});
    EXPECT_FALSE(ZVFTraceConverter::decodeGPSTraceData(gps.substr(0, gps.size() - 1)));
    EXPECT_FALSE(ZVFTraceConverter::decodeCadenceTraceData(cad.substr(0, cad.size() - 1)));
    // Has to exist before the call whose message it is meant to catch.
    core::LogCapture log;
    EXPECT_FALSE(ZVFTraceConverter::decodeSpeedTraceData(speed.substr(0, speed.size() - 1)));
    EXPECT_TRUE(log.contains("Trace > ERROR decoding Speed trace! --> "));

    // A huge announced count with few bytes is refused without reserving room for it.
    EXPECT_FALSE(
        ZVFTraceConverter::decodeHeartrateTraceData(Converter::dataForInt(INT32_MAX) + one.substr(4)));
    // A negative count reads no samples; extra bytes after the samples are ignored.
    auto none = ZVFTraceConverter::decodeHeartrateTraceData(Converter::dataForInt(-5) + one.substr(4));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Surplus bytes are tolerated where missing ones are not: the count alone decides how many
    // samples are read.
    auto extra = ZVFTraceConverter::decodeHeartrateTraceData(one + "xyz");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->size(), 1u);
}

TEST(ZVFTraceConverter, base64TextIsDecodedWithLineBreaksAndRefusedWhenInvalid) {
    ZVNetworkHeartRate sample;
    sample.setHeartRate(200);
    std::string bytes = ZVFTraceConverter::dataForHeartRateTrace({sample, sample, sample, sample});
    // Four samples make 4 + 4 * 18 = 76 bytes, which is 104 characters or 13 lines of 8.
    std::string text = DataBase64::base64EncodingWithLineLength(bytes, 8);
    // Makes sure that the text really has line breaks; without them the decoding below would prove
    // nothing about skipping them.
    ASSERT_NE(text.find('\n'), std::string::npos);
    auto decoded = ZVFTraceConverter::decodeHeartrateTraces(text);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 4u);
    EXPECT_EQ(decoded->back().heartRate(), 200);

    // Different ways to be invalid: characters outside the alphabet, padding in the middle, and a
    // length that is no multiple of four. All text decoders refuse them with no result, not with
    // an empty list.
    for (const char* invalid : {"not base64!", "AAAA=AAA", "AAA", "%%%%"}) {
        EXPECT_FALSE(ZVFTraceConverter::dataForBase64String(invalid)) << invalid;
        EXPECT_FALSE(ZVFTraceConverter::decodeHeartrateTraces(invalid)) << invalid;
        EXPECT_FALSE(ZVFTraceConverter::decodeGPSTraces(invalid)) << invalid;
        EXPECT_FALSE(ZVFTraceConverter::decodeCadenceTrace(invalid)) << invalid;
        EXPECT_FALSE(ZVFTraceConverter::decodeSpeedTrace(invalid)) << invalid;
    }
    // Four zero bytes: a count of 0, the empty list; three bytes cannot hold the count.
    auto empty = ZVFTraceConverter::decodeHeartrateTraces("AAAAAA==");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // This text is valid Base64, so here the refusal comes from reading the trace and not from
    // decoding the text.
    EXPECT_FALSE(ZVFTraceConverter::decodeHeartrateTraces("AAAA"));
}

TEST(DataBase64, linesAsTheGeneratedCasesSay) {
    for (const auto& c : trace_vectors::base64Cases()) {
        std::string text = DataBase64::base64EncodingWithLineLength(fromHex(c.inputHex), c.lineLength);
        EXPECT_EQ(text, c.text) << c.name;
        // The line breaks must not get in the way of the general decoder either, whatever the line
        // length.
        EXPECT_EQ(core::base64Decode(text), fromHex(c.inputHex)) << c.name;
    }
    // Three bytes give four characters, which do not fill the line, so no break is added.
    EXPECT_EQ(DataBase64::base64EncodingWithLineLength(std::string(3, 'a'), 76).size(), 4u);
    // 57 bytes give exactly 76 characters. A full line is closed with a break even when nothing
    // follows, hence 77.
    std::string line = DataBase64::base64EncodingWithLineLength(std::string(57, 'a'), 76);
    EXPECT_EQ(line.size(), 77u);
    EXPECT_EQ(line.back(), '\n');
    // A line length of 0 means no breaks at all, however long the text is.
    EXPECT_EQ(DataBase64::base64EncodingWithLineLength(std::string(5000, 'a'), 0).find('\n'),
              std::string::npos);
}

// The hex checks pin down the byte order, which a round trip alone would miss: a writer and a
// reader that both swapped the bytes would still agree. The negative and the smallest values check
// that the sign survives.
TEST(Converter, packsBigEndianAndReadsBack) {
    EXPECT_EQ(toHex(Converter::dataForInt8(-2)), "fe");
    EXPECT_EQ(Converter::int8ForData(Converter::dataForInt8(-2)), -2);
    EXPECT_EQ(toHex(Converter::dataForShort(-2)), "fffe");
    EXPECT_EQ(Converter::shortForData(Converter::dataForShort(-300)), -300);
    EXPECT_EQ(toHex(Converter::dataForInt(0x01020304)), "01020304");
    EXPECT_EQ(Converter::intForData(Converter::dataForInt(INT32_MIN)), INT32_MIN);
    EXPECT_EQ(toHex(Converter::dataForLongLong(0x0102030405060708LL)), "0102030405060708");
    EXPECT_EQ(Converter::longLongForData(Converter::dataForLongLong(INT64_MIN)), INT64_MIN);
    // The bit pattern of IEEE 754, highest byte first.
    EXPECT_EQ(toHex(Converter::dataForFloat(1.0f)), "3f800000");
    EXPECT_EQ(Converter::floatForData(Converter::dataForFloat(-18.25f)), -18.25f);
    EXPECT_EQ(toHex(Converter::dataForDouble(1.0)), "3ff0000000000000");
    EXPECT_EQ(Converter::doubleForData(Converter::dataForDouble(-0.1)), -0.1);
    // The readers read from the start; too short data reads 0.
    EXPECT_EQ(Converter::intForData(fromHex("0000000aff")), 10);
    EXPECT_EQ(Converter::intForData(fromHex("000a")), 0);

    // The position moves only when the read succeeds: 1 + 3 = 4. From there two bytes are left, so
    // the next read of 3 gives nothing and leaves the position at 4.
    size_t position = 1;
    auto bytes = ZVFTraceConverter::readDataAtPositionWithLength("abcdef", position, 3);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "bcd");
    EXPECT_EQ(position, 4u);
    EXPECT_FALSE(ZVFTraceConverter::readDataAtPositionWithLength("abcdef", position, 3));
    EXPECT_EQ(position, 4u);
}

} // namespace
