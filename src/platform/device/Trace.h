#pragma once
#include "device/Device.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct Vector3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

// Radians.
struct Attitude {
    double roll = 0, pitch = 0, yaw = 0;
    bool operator==(const Attitude&) const = default;
};

enum class MotionFeed : char { Accelerometer = 'A', DeviceMotion = 'M' };

// One line of a sensor trace. t: seconds since the trace started.
struct TraceEvent {
    enum class Kind : char {
        Acceleration = 'A',
        DeviceMotion = 'M',
        Proximity = 'P',
        Orientation = 'O',
        NoRecord = 'N'
    };

    double t = 0;
    Kind kind = Kind::Acceleration;
    Vector3 acceleration;                        // A, in g
    Attitude attitude;                           // M
    std::optional<Vector3> gravity;              // M, optional group
    std::optional<Vector3> userAcceleration;     // M, optional group
    std::optional<Vector3> rotationRate;         // M, optional group (rad/s)
    bool proximity = false;                      // P
    int orientation = 0;                         // O, interface orientation 1-4
    MotionFeed feed = MotionFeed::Accelerometer; // N: the feed that gets a callback without a record

    static TraceEvent accelerationAt(double t, Vector3 acceleration);
    static TraceEvent deviceMotionAt(double t, Attitude attitude);
    static TraceEvent proximityAt(double t, bool near);
    static TraceEvent orientationAt(double t, int orientation);
    static TraceEvent noRecordAt(double t, MotionFeed feed);

    bool operator==(const TraceEvent&) const = default;
};

struct TraceHeader {
    int version = 1;
    double interval = 0.02; // nominal sample interval, seconds
    bool deviceMotionAvailable = true;
    int orientation = 4; // initial interface orientation 1-4
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    bool operator==(const TraceHeader&) const = default;
};

struct TraceIssue {
    int line = 0;
    std::string message;
};

struct TraceReadResult;

// A recorded or generated sensor trace; the text format is described in docs/trace-format.md.
class Trace {
public:
    static constexpr int kFormatVersion = 1;
    // A larger file is refused before it is read: it would take memory without end (a
    // device such as /dev/zero, a file of garbage).
    static constexpr uint64_t kMaxFileBytes = 16 * 1024 * 1024;
    // Bad lines reported with their messages; the others are only counted.
    static constexpr size_t kMaxReportedErrors = 10;

    TraceHeader header;
    std::vector<std::string> comments; // leading comment lines, without "# "
    std::optional<int> expectedCount;  // "# expect N": repetitions a detector should count
    std::vector<TraceEvent> events;    // time-ordered

    // `text` (a file name) as the messages about a trace show it: control characters (C0, DEL,
    // C1), bidirectional marks, embeddings, overrides and isolates, line and paragraph
    // separators and bytes that are no UTF-8 written as \xNN, the rest as it is.
    static std::string shown(std::string_view text);

    static TraceReadResult parse(std::string_view text);
    static TraceReadResult readFile(const std::string& path);
    std::string toText() const;
    bool writeFile(const std::string& path) const;

    // Time of the last event (0 when empty).
    double duration() const { return events.empty() ? 0.0 : events.back().t; }
    bool operator==(const Trace&) const = default;
};

struct TraceReadResult {
    std::optional<Trace> trace; // none when any line was bad
    // The first bad lines (at most Trace::kMaxReportedErrors), or why the file cannot be read
    // (line 0: not there, a directory, no regular file, too large).
    std::vector<TraceIssue> errors;
    // Bad lines past those.
    size_t moreErrors = 0;
};

} // namespace device
