#pragma once
#include "device/Device.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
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

// Walks a container that is read by index and makes each item when it is read (TraceEvents,
// TraceLines).
template <class Container, class Item> class TraceItemIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Item;

    TraceItemIterator() = default;
    TraceItemIterator(const Container* items, size_t at)
        : _items(items)
        , _at(at) {}
    Item operator*() const { return (*_items)[_at]; }
    TraceItemIterator& operator++() {
        ++_at;
        return *this;
    }
    TraceItemIterator operator++(int) {
        TraceItemIterator before = *this;
        ++_at;
        return before;
    }
    bool operator==(const TraceItemIterator& other) const { return _at == other._at; }

private:
    const Container* _items = nullptr;
    size_t _at = 0;
};

// The events of a trace, packed: each takes its time, its kind and the numbers of its kind
// (16 bytes and 8 a number), not the room of every kind's fields, so that a trace of short
// lines takes a few times its size in memory. It is read as a vector of TraceEvent is, each
// event made when it is read; an event keeps the fields of its kind (an M event which of its
// groups it has), the others read as their defaults.
class TraceEvents {
public:
    using const_iterator = TraceItemIterator<TraceEvents, TraceEvent>;

    TraceEvents() = default;
    TraceEvents(std::initializer_list<TraceEvent> events);

    size_t size() const { return _events.size(); }
    bool empty() const { return _events.empty(); }
    TraceEvent operator[](size_t i) const;
    TraceEvent back() const { return (*this)[size() - 1]; }
    // The time and the kind of an event, without making it.
    double timeAt(size_t i) const { return _events[i].t; }
    TraceEvent::Kind kindAt(size_t i) const { return _events[i].kind; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(const TraceEvent& event);
    void clear();

    bool operator==(const TraceEvents&) const = default;

private:
    static constexpr uint8_t kGravity = 1, kUserAcceleration = 2, kRotationRate = 4;
    struct Packed {
        double t = 0;
        // A, M: where its numbers start in _numbers; P: 1 when near; O: the orientation; N:
        // the feed.
        uint32_t value = 0;
        TraceEvent::Kind kind = TraceEvent::Kind::Acceleration;
        // M: the groups after the attitude (kGravity, kUserAcceleration, kRotationRate).
        uint8_t groups = 0;
        bool operator==(const Packed&) const = default;
    };
    // In blocks, so that a growing trace never holds two copies of itself.
    std::deque<Packed> _events;
    std::deque<double> _numbers;
};

// Lines of text kept end to end in one string: a line takes its bytes and 4 more, not a string
// of its own. Read as a vector of strings is.
class TraceLines {
public:
    using const_iterator = TraceItemIterator<TraceLines, std::string_view>;

    TraceLines() = default;
    TraceLines(std::initializer_list<std::string_view> lines);

    size_t size() const { return _ends.size(); }
    bool empty() const { return _ends.empty(); }
    std::string_view operator[](size_t i) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(std::string_view line);

    bool operator==(const TraceLines&) const = default;

private:
    std::string _text;
    // Where each line ends in _text.
    std::deque<uint32_t> _ends;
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
    TraceLines comments;              // leading comment lines, without "# "
    std::optional<int> expectedCount; // "# expect N": repetitions a detector should count
    TraceEvents events;               // time-ordered

    static TraceReadResult parse(std::string_view text);
    // The file, read without waiting from its opening to its end: a folder, a FIFO, a device, a
    // file larger than kMaxFileBytes or one that has nothing to give now (/proc/kmsg) is refused
    // with the reason (one error, on line 0).
    static TraceReadResult readFile(const std::string& path);
    std::string toText() const;
    bool writeFile(const std::string& path) const;

    // Time of the last event (0 when empty).
    double duration() const { return events.empty() ? 0.0 : events.timeAt(events.size() - 1); }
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
