/*
 * Reads, stores and writes sensor traces in a line-based text format. Trace::readFile() loads a
 * file within a size limit and passes its text to Trace::parse(), where a Parser used for one run
 * splits it into lines and sends each to the comment, header or event code. Parsed events go into
 * TraceEvents, which packs each one beside a shared pool of numbers and unpacks it on reading. Bad
 * lines are collected rather than stopping the run, and a trace is handed out only when there are
 * none. Trace::toText() writes comments, header and events in the order the parser demands, so its
 * output can be read back.
 */
#include "device/Trace.h"

#include "core/DataFile.h"
#include "core/OutsideFile.h"
#include "core/Shown.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>

namespace device {

namespace {

// The fields of a line, at most kMaxFields + 1 of them: no line of the format has more, so
// the count still tells a line with too many fields, and a line of a million fields costs
// nothing more. Kept in place: a file of millions of lines allocates nothing for them.
constexpr size_t kMaxFields = 14;
// The views point into the line that was split, so that text must outlive the Fields. Neither
// push_back() nor operator[] checks its index: splitFields() keeps to the capacity, and readers
// compare size() first.
class Fields {
public:
    size_t size() const { return _count; }
    std::string_view operator[](size_t i) const { return _fields[i]; }
    void push_back(std::string_view field) { _fields[_count++] = field; }

private:
    std::array<std::string_view, kMaxFields + 1> _fields;
    size_t _count = 0;
};

// Splits at runs of blanks and tabs, and stops once it holds kMaxFields + 1 fields. A line of 20
// fields therefore comes back with 15, which is enough for event() and headerLine() to refuse it
// by its count.
Fields splitFields(std::string_view line) {
    Fields fields;
    size_t i = 0;
    while (i < line.size() && fields.size() <= kMaxFields) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of a line leave start at the end of the text, and no empty field is
        // made of them.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The whole field must be a number: "1.5x" stops short of the end and is refused. from_chars also
// accepts "inf" and "nan", so the finite check is needed; later comparisons, such as that of event
// times, rely on it.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Takes a decimal whole number that fills the field: "3.0" and "+3" are refused, as is a value
// that does not fit an int.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// 0.02 becomes "0.02" and parseNumber() returns the exact value. It uses no locale: the decimal
// point is a point everywhere. 64 bytes hold any finite double in this form.
std::string formatNumber(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

// A field of the file as a message shows it: quoted and escaped as core::shown() does. A long
// field shows its first kShownFieldBytes and its length, so that a line of megabytes does not
// come back as a message of megabytes.
constexpr size_t kShownFieldBytes = 32;
std::string quoted(std::string_view field) {
    std::string out = "\"";
    const size_t shown = core::appendShown(out, field, kShownFieldBytes);
    out += "\"";
    if (shown < field.size()) out += "... (" + std::to_string(field.size()) + " bytes)";
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return goes at the end only, so lines that end in CR LF read like those that
    // end in LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Holds the state of one run: the trace being built, the errors so far and how far the file has
// come (version seen, events begun). run() moves the results out, so a Parser serves for one text.
class Parser {
public:
    TraceReadResult run(std::string_view text) {
        size_t pos = 0;
        int number = 0;
        // A text that ends in a line break has an empty last line at pos == text.size(), which is
        // counted and then ignored. An empty text likewise gives one empty line, so number is at
        // least 1 when the loop ends.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            ++number;
            line(number, trimmed(text.substr(pos, end - pos)));
            if (end == text.size()) break;
            pos = end + 1;
        }
        // Reported only when nothing else was: an event or header line before the version has
        // already made its own error. This catches a text that is empty or holds only comments.
        if (!_sawVersion && _result.errors.empty()) fail(number, "missing \"version\" line");
        // All or nothing: after one bad line the caller gets the errors and no half-filled trace.
        if (_result.errors.empty()) _result.trace = std::move(_trace);
        return std::move(_result);
    }

private:
    Trace _trace;
    TraceReadResult _result;
    bool _sawVersion = false;
    // Set by the first event line after the version, even if that line turns out to be bad, so a
    // header line below it is still refused.
    bool _inEvents = false;

    // A file that is wrong throughout reports its first lines, not thousands; the rest are
    // counted.
    void fail(int line, std::string message) {
        if (_result.errors.size() < Trace::kMaxReportedErrors)
            _result.errors.push_back({line, std::move(message)});
        else
            ++_result.moreErrors;
    }

    // Takes a trimmed line, so one that is not empty has at least one field and fields[0] exists.
    void line(int n, std::string_view text) {
        if (text.empty()) return;
        if (text.front() == '#') return comment(n, trimmed(text.substr(1)));
        auto fields = splitFields(text);
        std::string_view key = fields[0];
        // Only a key of exactly one letter is an event. "AM" goes on to headerLine() and is
        // reported as unknown. The letters are the values of TraceEvent::Kind, which lets event()
        // cast the character directly.
        if (key.size() == 1 && std::string_view("AMPON").find(key[0]) != std::string_view::npos) {
            if (!_sawVersion) return fail(n, "event before the \"version\" line");
            _inEvents = true;
            return event(n, key[0], fields);
        }
        headerLine(n, key, fields);
    }

    // Tells the "expect" line from plain comments. "expect 12" sets the count, "expect" alone or
    // "expect many" is an error, and "expected" is an ordinary comment. If several lines give a
    // count, the last one holds.
    void comment(int n, std::string_view text) {
        if (text.substr(0, 7) == "expect " || text == "expect") {
            auto fields = splitFields(text);
            std::optional<int> count = fields.size() == 2 ? parseInt(fields[1]) : std::nullopt;
            if (!count || *count < 0) return fail(n, "\"# expect\" needs one whole number");
            _trace.expectedCount = count;
            return;
        }
        // Comments after the version line are accepted but not kept, because toText() writes the
        // kept ones at the top.
        if (!_sawVersion) _trace.comments.push_back(text);
    }

    static bool isHeaderKey(std::string_view key) {
        return key == "version" || key == "interval" || key == "devicemotion" || key == "orientation" ||
               key == "idiom";
    }

    // The checks run from general to particular, so each bad line gets one message. A repeated
    // "version" is an error, while another key given twice takes its later value. Keys that are
    // absent leave the defaults of TraceHeader.
    void headerLine(int n, std::string_view key, const Fields& fields) {
        // A line the format does not know is called that, wherever it stands.
        if (!isHeaderKey(key)) return fail(n, "unknown line " + quoted(key));
        if (_inEvents) return fail(n, "header line " + quoted(key) + " after the first event");
        if (fields.size() != 2) return fail(n, "header line " + quoted(key) + " needs one value");
        std::string_view value = fields[1];
        if (key == "version") {
            if (_sawVersion) return fail(n, "second \"version\" line");
            auto v = parseInt(value);
            if (!v || *v != Trace::kFormatVersion) return fail(n, "unsupported format version");
            _sawVersion = true;
            _trace.header.version = *v;
            return;
        }
        if (!_sawVersion) return fail(n, "the first line after comments must be \"version\"");
        if (key == "interval") {
            auto v = parseNumber(value);
            if (!v || *v <= 0 || *v > 10) return fail(n, "interval must be a number of seconds above 0");
            _trace.header.interval = *v;
        } else if (key == "devicemotion") {
            if (value != "0" && value != "1") return fail(n, "devicemotion must be 0 or 1");
            _trace.header.deviceMotionAvailable = value == "1";
        } else if (key == "orientation") {
            auto v = parseInt(value);
            if (!v || *v < 1 || *v > 4) return fail(n, "orientation must be 1 to 4");
            _trace.header.orientation = *v;
        } else if (key == "idiom") {
            if (value == "phone") {
                _trace.header.idiom = UserInterfaceIdiom::Phone;
            } else if (value == "tablet") {
                _trace.header.idiom = UserInterfaceIdiom::Pad;
            } else {
                return fail(n, "idiom must be phone or tablet");
            }
        }
    }

    // Reads fields[from, from+count) as numbers.
    bool numbers(int n, const Fields& fields, size_t from, size_t count, double* out) {
        for (size_t i = 0; i < count; ++i) {
            auto v = parseNumber(fields[from + i]);
            if (!v) {
                fail(n, "not a number: " + quoted(fields[from + i]));
                return false;
            }
            out[i] = *v;
        }
        return true;
    }

    // Builds the event aside and stores it at the end, once every check has passed; a bad line
    // adds nothing to the trace.
    void event(int n, char kind, const Fields& fields) {
        if (fields.size() < 2) return fail(n, std::string(1, kind) + " needs a time");
        TraceEvent e;
        e.kind = static_cast<TraceEvent::Kind>(kind);
        double t = 0;
        if (!numbers(n, fields, 1, 1, &t)) return;
        if (t < 0) return fail(n, "negative time");
        // Equal times are allowed. The comparison is with the last event stored, so a refused line
        // does not move the time on.
        if (!_trace.events.empty() && t < _trace.events.timeAt(_trace.events.size() - 1))
            return fail(n, "time goes backwards");
        e.t = t;
        // The values after the letter and the time; the size check at the top keeps this from
        // going below zero.
        size_t rest = fields.size() - 2;
        switch (kind) {
        case 'A': {
            if (rest != 3) return fail(n, "A needs t x y z");
            double v[3];
            if (!numbers(n, fields, 2, 3, v)) return;
            e.acceleration = {v[0], v[1], v[2]};
            break;
        }
        // The count alone says which groups are there, always in the same order. "M 0.5 0.1 0.2
        // 0.3 0 0 -1" has 8 fields, so rest is 6: the attitude and gravity are set, and the other
        // two groups stay empty. The largest rest, 12, with the letter and the time makes the 14
        // of kMaxFields.
        case 'M': {
            if (rest != 3 && rest != 6 && rest != 9 && rest != 12)
                return fail(
                    n, "M needs t roll pitch yaw, then optionally gravity, user acceleration, rotation rate");
            double v[12];
            if (!numbers(n, fields, 2, rest, v)) return;
            e.attitude = {v[0], v[1], v[2]};
            if (rest >= 6) e.gravity = Vector3{v[3], v[4], v[5]};
            if (rest >= 9) e.userAcceleration = Vector3{v[6], v[7], v[8]};
            if (rest >= 12) e.rotationRate = Vector3{v[9], v[10], v[11]};
            break;
        }
        case 'P':
            if (rest != 1 || (fields[2] != "0" && fields[2] != "1")) return fail(n, "P needs t 0|1");
            e.proximity = fields[2] == "1";
            break;
        case 'O': {
            // A wrong number of values is turned into nullopt, so that fields[2] is read only when
            // it is there and both mistakes share one message.
            auto k = rest == 1 ? parseInt(fields[2]) : std::nullopt;
            if (!k || *k < 1 || *k > 4) return fail(n, "O needs t and an orientation 1 to 4");
            e.orientation = *k;
            break;
        }
        case 'N':
            if (rest != 1 || (fields[2] != "A" && fields[2] != "M")) return fail(n, "N needs t A|M");
            e.feed = fields[2] == "A" ? MotionFeed::Accelerometer : MotionFeed::DeviceMotion;
            break;
        }
        _trace.events.push_back(e);
    }
};

} // namespace

TraceEvents::TraceEvents(std::initializer_list<TraceEvent> events) {
    for (const TraceEvent& event : events)
        push_back(event);
}

// Undoes push_back(). What packed.value means depends on the kind: a position in _numbers for A
// and M, the value itself for the others.
TraceEvent TraceEvents::operator[](size_t i) const {
    const Packed& packed = _events[i];
    TraceEvent e;
    e.t = packed.t;
    e.kind = packed.kind;
    size_t at = packed.value;
    // Takes the next three numbers and moves on, so the order of the calls must match the order in
    // which push_back() stored the groups.
    auto next = [&] {
        Vector3 v{_numbers[at], _numbers[at + 1], _numbers[at + 2]};
        at += 3;
        return v;
    };
    switch (packed.kind) {
    case TraceEvent::Kind::Acceleration:
        e.acceleration = next();
        break;
    case TraceEvent::Kind::DeviceMotion: {
        const Vector3 attitude = next();
        e.attitude = {attitude.x, attitude.y, attitude.z};
        // Absent groups take no room in _numbers. With gravity and rotation rate but no user
        // acceleration, groups is 1 + 4 = 5 and the rotation rate lies 6 numbers after the start,
        // not 9.
        if (packed.groups & kGravity) e.gravity = next();
        if (packed.groups & kUserAcceleration) e.userAcceleration = next();
        if (packed.groups & kRotationRate) e.rotationRate = next();
        break;
    }
    case TraceEvent::Kind::Proximity:
        e.proximity = packed.value != 0;
        break;
    case TraceEvent::Kind::Orientation:
        // Goes back through int32_t so that a negative orientation, stored as a large unsigned
        // number, comes out as it went in.
        e.orientation = static_cast<int32_t>(packed.value);
        break;
    case TraceEvent::Kind::NoRecord:
        e.feed = static_cast<MotionFeed>(static_cast<char>(packed.value));
        break;
    }
    return e;
}

// Stores only the fields of the event's kind. The limit is checked before anything changes, so an
// event refused with length_error leaves the container as it was; 12 is the attitude and three
// groups of 3 numbers each.
void TraceEvents::push_back(const TraceEvent& e) {
    // Room for the most numbers an event has, counted by `value`.
    if (_numbers.size() > std::numeric_limits<uint32_t>::max() - 12)
        throw std::length_error("TraceEvents: too many numbers");
    Packed packed{e.t, 0, e.kind, 0};
    auto put = [this](const Vector3& v) {
        _numbers.push_back(v.x);
        _numbers.push_back(v.y);
        _numbers.push_back(v.z);
    };
    switch (e.kind) {
    case TraceEvent::Kind::Acceleration:
        // The position is taken before put() adds the numbers, so it names the first of them.
        packed.value = static_cast<uint32_t>(_numbers.size());
        put(e.acceleration);
        break;
    case TraceEvent::Kind::DeviceMotion:
        packed.value = static_cast<uint32_t>(_numbers.size());
        put({e.attitude.roll, e.attitude.pitch, e.attitude.yaw});
        if (e.gravity) {
            packed.groups |= kGravity;
            put(*e.gravity);
        }
        if (e.userAcceleration) {
            packed.groups |= kUserAcceleration;
            put(*e.userAcceleration);
        }
        if (e.rotationRate) {
            packed.groups |= kRotationRate;
            put(*e.rotationRate);
        }
        break;
    case TraceEvent::Kind::Proximity:
        packed.value = e.proximity ? 1 : 0;
        break;
    case TraceEvent::Kind::Orientation:
        packed.value = static_cast<uint32_t>(e.orientation);
        break;
    case TraceEvent::Kind::NoRecord:
        // The feed is kept as its letter; operator[] casts it back the same way.
        packed.value = static_cast<unsigned char>(e.feed);
        break;
    }
    _events.push_back(packed);
}

// Both go together: the positions in _events mean nothing without _numbers, and new events count
// from its size.
void TraceEvents::clear() {
    _events.clear();
    _numbers.clear();
}

TraceLines::TraceLines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines)
        push_back(line);
}

std::string_view TraceLines::operator[](size_t i) const {
    const size_t start = i == 0 ? 0 : _ends[i - 1];
    return std::string_view(_text).substr(start, _ends[i] - start);
}

void TraceLines::push_back(std::string_view line) {
    // Written as a subtraction so that the sum cannot overflow. The check itself keeps _text
    // within 32 bits, so the difference never falls below zero and each end fits its uint32_t.
    if (line.size() > std::numeric_limits<uint32_t>::max() - _text.size())
        throw std::length_error("TraceLines: too much text");
    _text.append(line);
    _ends.push_back(static_cast<uint32_t>(_text.size()));
}

TraceEvent TraceEvent::accelerationAt(double t, Vector3 acceleration) {
    TraceEvent e;
    e.t = t;
    e.kind = Kind::Acceleration;
    e.acceleration = acceleration;
    return e;
}

// Leaves gravity, user acceleration and rotation rate empty; a caller that has them sets them on
// the returned event.
TraceEvent TraceEvent::deviceMotionAt(double t, Attitude attitude) {
    TraceEvent e;
    e.t = t;
    e.kind = Kind::DeviceMotion;
    e.attitude = attitude;
    return e;
}

TraceEvent TraceEvent::proximityAt(double t, bool near) {
    TraceEvent e;
    e.t = t;
    e.kind = Kind::Proximity;
    e.proximity = near;
    return e;
}

TraceEvent TraceEvent::orientationAt(double t, int orientation) {
    TraceEvent e;
    e.t = t;
    e.kind = Kind::Orientation;
    e.orientation = orientation;
    return e;
}

TraceEvent TraceEvent::noRecordAt(double t, MotionFeed feed) {
    TraceEvent e;
    e.t = t;
    e.kind = Kind::NoRecord;
    e.feed = feed;
    return e;
}

// The result holds no views of text: comments are copied into TraceLines and messages are strings
// of their own, so text may go once this returns.
TraceReadResult Trace::parse(std::string_view text) {
    return Parser().run(text);
}

TraceReadResult Trace::readFile(const std::string& path) {
    TraceReadResult result;
    auto refuse = [&result](std::string message) {
        result.errors.push_back({0, std::move(message)});
        return std::move(result);
    };
    auto tooLarge = [](uint64_t size) {
        return "the trace file is too large (" + std::to_string(size) + " bytes, at most " +
               std::to_string(kMaxFileBytes) + ")";
    };
    // The name as it is given may hold anything a terminal acts on.
    const std::string shownPath = core::shown(path);
    core::OutsideFile::Refusal refusal;
    const core::Descriptor file = core::OutsideFile::open(path, kMaxFileBytes, &refusal);
    // The order of the tests matters: a directory has a mode other than 0 too, so it must be named
    // before the general case. With a mode of 0, only the error number is left to explain the
    // refusal.
    if (!file) {
        if (refusal.error == EFBIG) return refuse(tooLarge(refusal.size));
        if (S_ISDIR(refusal.mode)) return refuse(shownPath + " is a directory");
        // A FIFO, a device (/dev/zero never ends) or a socket is no trace file.
        if (refusal.mode != 0) return refuse(shownPath + " cannot be read: it is not a regular file");
        return refuse(shownPath + " cannot be read: " + std::strerror(refusal.error));
    }
    // A borrowed number: file owns the descriptor and must live until the reading is done.
    const int fd = file.get();
    std::string reason;
    const std::optional<std::string> text = core::DataFile::readAll(fd, kMaxFileBytes, &reason);
    if (!text) {
        // EFBIG: a file that grew past the limit while it was read.
        if (errno == EFBIG) return refuse(tooLarge(kMaxFileBytes + 1));
        return refuse(shownPath + " cannot be read: " + reason);
    }
    return parse(*text);
}

// Writes what parse() accepts: comments before the version, the version before the other header
// lines, and events last. Numbers read back exactly, so a parsed trace comes back equal to itself.
std::string Trace::toText() const {
    std::string out;
    for (std::string_view c : comments) {
        // An empty comment is a bare "#", without a blank at the end; both forms read back as the
        // same text, since the parser trims it.
        out += c.empty() ? "#" : "# ";
        out += c;
        out += '\n';
    }
    if (expectedCount) out += "# expect " + std::to_string(*expectedCount) + "\n";
    out += "version " + std::to_string(header.version) + "\n";
    out += "interval " + formatNumber(header.interval) + "\n";
    out += std::string("devicemotion ") + (header.deviceMotionAvailable ? "1" : "0") + "\n";
    out += "orientation " + std::to_string(header.orientation) + "\n";
    out += std::string("idiom ") + (header.idiom == UserInterfaceIdiom::Pad ? "tablet" : "phone") + "\n";
    auto put = [&out](const Vector3& v) {
        out += ' ' + formatNumber(v.x) + ' ' + formatNumber(v.y) + ' ' + formatNumber(v.z);
    };
    for (const auto& e : events) {
        out += static_cast<char>(e.kind);
        out += ' ' + formatNumber(e.t);
        switch (e.kind) {
        case TraceEvent::Kind::Acceleration:
            put(e.acceleration);
            break;
        case TraceEvent::Kind::DeviceMotion:
            put({e.attitude.roll, e.attitude.pitch, e.attitude.yaw});
            // Groups are positional: a later one forces the earlier ones out as zeros.
            if (e.gravity || e.userAcceleration || e.rotationRate) put(e.gravity.value_or(Vector3{}));
            // An event with only a rotation rate is written with six zeros before it, and on
            // reading has gravity and user acceleration as zero vectors instead of empty.
            if (e.userAcceleration || e.rotationRate) put(e.userAcceleration.value_or(Vector3{}));
            if (e.rotationRate) put(*e.rotationRate);
            break;
        case TraceEvent::Kind::Proximity:
            out += e.proximity ? " 1" : " 0";
            break;
        case TraceEvent::Kind::Orientation:
            out += ' ' + std::to_string(e.orientation);
            break;
        case TraceEvent::Kind::NoRecord:
            out += e.feed == MotionFeed::Accelerometer ? " A" : " M";
            break;
        }
        out += '\n';
    }
    return out;
}

bool Trace::writeFile(const std::string& path) const {
    // Binary keeps the line ends as '\n' on every platform. An existing file is emptied here,
    // before the text is made.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << toText();
    return static_cast<bool>(out);
}

} // namespace device
