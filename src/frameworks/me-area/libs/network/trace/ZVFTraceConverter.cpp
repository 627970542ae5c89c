/*
 * Turns lists of samples into trace bytes and back. An encoder passes each sample through a
 * TraceWriter, which has already put the count in front; a decoder hands a TraceReader and a
 * lambda to decodeTrace, which runs the lambda once per announced sample. The order of calls in an
 * encoder is the wire format, so the matching decoder must read the same fields in the same order,
 * and the size constant must equal the sum of their widths. Elevation and step traces are written
 * here but have no decoder.
 */
#include "frameworks/me-area/libs/network/trace/ZVFTraceConverter.h"

#include "frameworks/me-area/libs/network/trace/Converter.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"

#include "core/Crypto.h"
#include "core/Log.h"

#include <algorithm>

using namespace zvnetwork_detail;

namespace {

// ---- Writing ----

class TraceWriter {
public:
    // Reserves the whole trace at once: two heart rate samples take 4 + 2 * 18 = 40 bytes. The
    // sample size affects this reservation alone, not the bytes written.
    TraceWriter(size_t count, size_t sampleSize) {
        _data.reserve(4 + count * sampleSize);
        int32(static_cast<int64_t>(count));
    }
    // Integers keep the low bits their field holds.
    void int8(int64_t v) { _data += Converter::dataForInt8(static_cast<int8_t>(v)); }
    // 70000 is stored as 4464 (70000 - 65536); it is not held at 32767.
    void int16(int64_t v) { _data += Converter::dataForShort(static_cast<int16_t>(v)); }
    void int32(int64_t v) { _data += Converter::dataForInt(static_cast<int32_t>(v)); }
    void int64(int64_t v) { _data += Converter::dataForLongLong(v); }
    void float32(float v) { _data += Converter::dataForFloat(v); }
    // Milliseconds since 1970, fraction cut off; a sample without a time writes 0.
    void time(const std::optional<core::Date>& date) {
        // The cut is toward zero on both sides of 1970: 1234.5 ms gives 1234 and -1.5 ms gives -1.
        int64(date ? truncatedWhole(date->timeIntervalSince1970() * 1000.0) : 0);
    }
    // Hundredths of the fraction, rounded.
    void signalStrength(float fraction) { int8(roundedWhole(fraction * 100.0f)); }

    // Moves the buffer out, so this has to be the last call on a writer.
    std::string take() { return std::move(_data); }

private:
    std::string _data;
};

// GPS accuracies are whole metres held to one unsigned byte.
int64_t accuracyByte(float metres) {
    // Rounds before clamping: 12.5 gives 13, 300 gives 255, and a negative or NaN accuracy gives
    // 0. Values above 127 survive the signed byte of int8 because the reader takes the byte as
    // unsigned: 200 is stored as 0xC8 and reads back as 200.
    return std::clamp<int64_t>(roundedWhole(metres), 0, 255);
}

// ---- Reading ----

class TraceReader {
public:
    // Keeps a view, not a copy, so the bytes must outlive the reader.
    explicit TraceReader(std::string_view data)
        : _data(data) {}

    // Once a read ran past the end every later read fails too, so a sample is complete
    // exactly when its last field was read.
    std::optional<std::string_view> read(size_t length) {
        // A failed read leaves the position where it was, so without this latch a shorter read
        // could still succeed: with three bytes left an int32 fails, but an int16 after it would
        // fit.
        if (_failed) return std::nullopt;
        auto bytes = ZVFTraceConverter::readDataAtPositionWithLength(_data, _position, length);
        if (!bytes) {
            _failed = true;
            // Written once, by the first failing read; the position is the one where that read
            // began.
            _failure =
                core::format("range {%zu, %zu} out of bounds; length %zu", _position, length, _data.size());
        }
        return bytes;
    }
    std::optional<uint8_t> uint8() {
        auto b = read(1);
        if (!b) return std::nullopt;
        // The cast makes the byte 0xC8 read as 200 and not as -56.
        return static_cast<uint8_t>(Converter::int8ForData(*b));
    }
    std::optional<int16_t> int16() {
        auto b = read(2);
        if (!b) return std::nullopt;
        return Converter::shortForData(*b);
    }
    std::optional<int32_t> int32() {
        auto b = read(4);
        if (!b) return std::nullopt;
        return Converter::intForData(*b);
    }
    std::optional<int64_t> int64() {
        auto b = read(8);
        if (!b) return std::nullopt;
        return Converter::longLongForData(*b);
    }
    std::optional<float> float32() {
        auto b = read(4);
        if (!b) return std::nullopt;
        return Converter::floatForData(*b);
    }
    std::optional<core::Date> time() {
        auto ms = int64();
        if (!ms) return std::nullopt;
        // The 0 written for a sample without a time comes back as the date 1970, not as an absent
        // time.
        return core::Date(static_cast<double>(*ms) * 0.001);
    }

    // The announced sample count (none for no count; 0 for a negative one) and room for no
    // more samples than the bytes can hold: the count comes from outside.
    std::optional<size_t> count(size_t sampleSize, size_t& capacity) {
        auto n = int32();
        if (!n) return std::nullopt;
        const size_t announced = *n > 0 ? static_cast<size_t>(*n) : 0;
        // The count has just been read, so the position is 4 and the subtraction cannot wrap. With
        // 40 bytes of heart rate data and an announced million samples, the capacity is (40 - 4) /
        // 18 = 2. The announced count is still returned unchanged, so the missing samples are
        // noticed while decoding.
        capacity = std::min(announced, (_data.size() - _position) / sampleSize);
        return announced;
    }

    const std::string& failure() const { return _failure; }

private:
    std::string_view _data;
    size_t _position = 0;
    bool _failed = false;
    std::string _failure;
};

// Reads `count` samples with `readSample` (false when the bytes ended); none when they did.
template <class Sample, class ReadSample>
std::optional<std::vector<Sample>> decodeTrace(TraceReader& reader, size_t sampleSize,
                                               ReadSample readSample) {
    size_t capacity = 0;
    auto count = reader.count(sampleSize, capacity);
    if (!count) return std::nullopt;
    std::vector<Sample> trace;
    trace.reserve(capacity);
    // Runs to the announced count, not to the capacity, so a count larger than the data ends in
    // none and not in a shortened trace. A count of 0 gives an empty trace, and bytes after the
    // last announced sample are ignored.
    for (size_t i = 0; i < *count; ++i) {
        Sample sample;
        if (!readSample(sample)) return std::nullopt;
        trace.push_back(std::move(sample));
    }
    return trace;
}

} // namespace

// ---- Encoders ----

std::string ZVFTraceConverter::dataForGPSTrace(const std::vector<ZVNetworkLocation>& trace) {
    // Sample layout: 8 + 3 * 4 + 2 * 1 + 3 * 4 + 2 * 2 = 38 bytes.
    TraceWriter w(trace.size(), kGPSSampleSize);
    for (const ZVNetworkLocation& s : trace) {
        // Written as the record holds it, without the seconds to milliseconds step that time()
        // applies in the other traces.
        w.int64(s.unixTimestamp());
        w.float32(s.longitude());
        w.float32(s.latitude());
        w.float32(s.altitude());
        w.int8(accuracyByte(s.gpsVerticalAccuracy()));
        w.int8(accuracyByte(s.gpsHorizontalAccuracy()));
        w.float32(mpsToKph(s.sessionSpeed()));
        w.int32(s.sessionDuration());
        // Cut off here, while the heart rate, cadence, speed and elevation traces round: 12.7 m is
        // 12 in this trace and 13 in those.
        w.int32(truncatedWhole(s.sessionDistance()));
        w.int16(s.sessionElevationGain());
        w.int16(s.sessionElevationLoss());
    }
    return w.take();
}

// Sample layout: 8 + 1 + 1 + 4 + 4 = 18 bytes. A signal strength of 0.87 is stored as 87.
std::string ZVFTraceConverter::dataForHeartRateTrace(const std::vector<ZVNetworkHeartRate>& trace) {
    TraceWriter w(trace.size(), kHeartRateSampleSize);
    for (const ZVNetworkHeartRate& s : trace) {
        w.time(s.timestamp());
        w.int8(s.heartRate());
        w.signalStrength(s.signalStrength());
        w.int32(s.sessionDuration());
        w.int32(roundedWhole(s.sessionDistance()));
    }
    return w.take();
}

// Sample layout: 8 + 1 + 4 + 1 + 4 + 4 = 22 bytes; the signal byte follows the revolutions, not
// the cadence.
std::string ZVFTraceConverter::dataForCadenceTrace(const std::vector<ZVNetworkCadence>& trace) {
    TraceWriter w(trace.size(), kCadenceSampleSize);
    for (const ZVNetworkCadence& s : trace) {
        w.time(s.timestamp());
        w.int8(s.cadence());
        w.int32(s.totalCrankRevolutions());
        w.signalStrength(s.signalStrength());
        w.int32(s.sessionDuration());
        w.int32(roundedWhole(s.sessionDistance()));
    }
    return w.take();
}

// Sample layout: 8 + 4 + 1 + 1 + 4 + 4 = 22 bytes. The record's speed is in metres per second, so
// 10 is written as 36.0.
std::string ZVFTraceConverter::dataForSpeedTrace(const std::vector<ZVNetworkSpeed>& trace) {
    TraceWriter w(trace.size(), kSpeedSampleSize);
    for (const ZVNetworkSpeed& s : trace) {
        w.time(s.timestamp());
        w.float32(mpsToKph(static_cast<float>(s.speed())));
        w.int8(s.sourceType());
        w.signalStrength(s.signalStrength());
        w.int32(s.sessionDuration());
        w.int32(roundedWhole(s.sessionDistance()));
    }
    return w.take();
}

// Sample layout: 8 + 4 + 1 + 4 + 4 = 21 bytes; it has a source type but no signal strength.
std::string ZVFTraceConverter::dataForElevationTrace(const std::vector<ZVNetworkElevation>& trace) {
    TraceWriter w(trace.size(), kElevationSampleSize);
    for (const ZVNetworkElevation& s : trace) {
        w.time(s.timestamp());
        w.float32(s.elevation());
        w.int8(s.sourceType());
        w.int32(s.sessionDuration());
        w.int32(roundedWhole(s.sessionDistance()));
    }
    return w.take();
}

// Sample layout: 8 + 4 + 2 + 4 + 4 = 22 bytes. Fractions are cut off throughout, the distance
// included, and a duration of 12.5 seconds is written as 12500.
std::string ZVFTraceConverter::dataForStepTrace(const std::vector<ZVNetworkStep>& trace) {
    TraceWriter w(trace.size(), kStepSampleSize);
    for (const ZVNetworkStep& s : trace) {
        w.time(s.timestamp());
        // Absent numbers write 0.
        w.int32(truncatedWhole(s.step().value_or(0)));
        w.int16(truncatedWhole(s.stepFrequency().value_or(0)));
        // The step sample keeps seconds.
        w.int32(truncatedWhole(s.sessionDuration().value_or(0) * 1000.0));
        w.int32(truncatedWhole(s.sessionDistance().value_or(0)));
    }
    return w.take();
}

// ---- Decoders ----

std::optional<std::string> ZVFTraceConverter::dataForBase64String(std::string_view text) {
    return core::base64Decode(text);
}

std::optional<std::vector<ZVNetworkLocation>> ZVFTraceConverter::decodeGPSTraces(std::string_view base64) {
    auto data = dataForBase64String(base64);
    if (!data) return std::nullopt;
    // The decoded bytes live in this function until the call returns; that is long enough, as the
    // samples take numbers out of them and keep no view.
    return decodeGPSTraceData(*data);
}

std::optional<std::vector<ZVNetworkHeartRate>>
ZVFTraceConverter::decodeHeartrateTraces(std::string_view base64) {
    auto data = dataForBase64String(base64);
    if (!data) return std::nullopt;
    return decodeHeartrateTraceData(*data);
}

std::optional<std::vector<ZVNetworkCadence>> ZVFTraceConverter::decodeCadenceTrace(std::string_view base64) {
    auto data = dataForBase64String(base64);
    if (!data) return std::nullopt;
    return decodeCadenceTraceData(*data);
}

std::optional<std::vector<ZVNetworkSpeed>> ZVFTraceConverter::decodeSpeedTrace(std::string_view base64) {
    auto data = dataForBase64String(base64);
    if (!data) return std::nullopt;
    return decodeSpeedTraceData(*data);
}

std::optional<std::vector<ZVNetworkLocation>> ZVFTraceConverter::decodeGPSTraceData(std::string_view data) {
    TraceReader r(data);
    return decodeTrace<ZVNetworkLocation>(r, kGPSSampleSize, [&r](ZVNetworkLocation& s) {
        auto time = r.int64();
        auto longitude = r.float32();
        auto latitude = r.float32();
        auto altitude = r.float32();
        auto vertical = r.uint8();
        auto horizontal = r.uint8();
        auto speed = r.float32();
        auto duration = r.int32();
        auto distance = r.int32();
        auto gain = r.int16();
        auto loss = r.int16();
        // One test covers all eleven fields, because the reader fails for good after its first
        // failure. A field added at the end of the sample must take over this test, or the
        // dereferences below could meet an empty optional.
        if (!loss) return false;
        s.setUnixTimestamp(*time);
        s.setLongitude(*longitude);
        s.setLatitude(*latitude);
        s.setAltitude(*altitude);
        s.setGpsVerticalAccuracy(*vertical);
        s.setGpsHorizontalAccuracy(*horizontal);
        s.setSessionSpeed(kphToMps(*speed));
        s.setSessionDuration(*duration);
        // Single precision holds whole metres exactly up to 16777216.
        s.setSessionDistance(static_cast<float>(*distance));
        s.setSessionElevationGain(*gain);
        s.setSessionElevationLoss(*loss);
        return true;
    });
}

std::optional<std::vector<ZVNetworkHeartRate>>
ZVFTraceConverter::decodeHeartrateTraceData(std::string_view data) {
    TraceReader r(data);
    return decodeTrace<ZVNetworkHeartRate>(r, kHeartRateSampleSize, [&r](ZVNetworkHeartRate& s) {
        auto time = r.time();
        auto heartRate = r.uint8();
        auto signal = r.uint8();
        auto duration = r.int32();
        auto distance = r.int32();
        if (!distance) return false;
        s.setTimestamp(time);
        s.setHeartRate(*heartRate);
        // Byte 87 gives 0.87; as the byte is unsigned, the result lies between 0 and 2.55.
        s.setSignalStrength(static_cast<float>(*signal) * 0.01f);
        s.setSessionDuration(*duration);
        s.setSessionDistance(static_cast<float>(*distance));
        return true;
    });
}

std::optional<std::vector<ZVNetworkCadence>>
ZVFTraceConverter::decodeCadenceTraceData(std::string_view data) {
    TraceReader r(data);
    return decodeTrace<ZVNetworkCadence>(r, kCadenceSampleSize, [&r](ZVNetworkCadence& s) {
        auto time = r.time();
        auto cadence = r.uint8();
        auto revolutions = r.int32();
        auto signal = r.uint8();
        auto duration = r.int32();
        auto distance = r.int32();
        // The distance is the last field read, so its presence vouches for the five before it.
        if (!distance) return false;
        s.setTimestamp(time);
        s.setCadence(*cadence);
        s.setTotalCrankRevolutions(*revolutions);
        s.setSignalStrength(static_cast<float>(*signal) * 0.01f);
        s.setSessionDuration(*duration);
        s.setSessionDistance(static_cast<float>(*distance));
        return true;
    });
}

std::optional<std::vector<ZVNetworkSpeed>> ZVFTraceConverter::decodeSpeedTraceData(std::string_view data) {
    TraceReader r(data);
    auto trace = decodeTrace<ZVNetworkSpeed>(r, kSpeedSampleSize, [&r](ZVNetworkSpeed& s) {
        auto time = r.time();
        // Arrives in km/h and ends as whole metres per second: 40 km/h is 11.11 m/s and is stored
        // as 11.
        auto speed = r.float32();
        auto source = r.uint8();
        auto signal = r.uint8();
        auto duration = r.int32();
        auto distance = r.int32();
        if (!distance) return false;
        s.setTimestamp(time);
        // Whole metres per second, fraction cut off.
        s.setSpeed(saturatedInt32(std::trunc(kphToMps(*speed))));
        s.setSourceType(*source);
        s.setSignalStrength(static_cast<float>(*signal) * 0.01f);
        s.setSessionDuration(*duration);
        s.setSessionDistance(static_cast<float>(*distance));
        return true;
    });
    // The reader outlives decodeTrace, so the text of its first failing read is still available
    // here. The other decoders return none without logging.
    if (!trace) core::logError("", "Trace > ERROR decoding Speed trace! --> %@", r.failure());
    return trace;
}

std::optional<std::string_view>
ZVFTraceConverter::readDataAtPositionWithLength(std::string_view data, size_t& position, size_t length) {
    // Compares with the bytes left and avoids position + length, which could wrap for a huge
    // length. The first test keeps the subtraction from wrapping in turn. With 10 bytes, position
    // 8 and length 4, 4 > 2 gives none.
    if (position > data.size() || length > data.size() - position) return std::nullopt;
    // A view into the caller's bytes, valid only as long as they are.
    std::string_view bytes = data.substr(position, length);
    position += length;
    return bytes;
}
