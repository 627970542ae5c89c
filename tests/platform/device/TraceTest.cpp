/*
 * Checks the text format of motion traces and the generator of synthetic sit-ups. Traces are
 * written and read back, parsed from strings with faults in them, or read from the resource folder
 * and from a file that has nothing to give. A result holds either a trace or a list of errors with
 * line numbers, so the tests look at `trace` before they use it and at `errors` when it is
 * missing. The generator's output is compared with angles worked out by hand.
 */
#include "device/Trace.h"
#include "core/DataFile.h"
#include "device/SitUpGenerator.h"
#include "platform/core/TempDataRoot.h"
#include "support/NothingToGive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

using device::Trace;
using device::TraceEvent;

namespace {

TEST(TraceTest, SyntheticTraceRoundTripsThroughTheFileFormat) {
    device::SitUpParameters p;
    p.count = 3;
    p.noise = 0.02;
    p.motionDetails = true;
    p.orientation = 3;
    Trace trace = device::makeSitUpTrace(p);
    // Events the generator does not make, so that every kind of line goes through.
    trace.events.push_back(TraceEvent::proximityAt(100, true));
    // Same time as the event before: times may repeat but not go back, so added events have to
    // follow the generated ones in order.
    trace.events.push_back(TraceEvent::orientationAt(100, 4));
    trace.events.push_back(TraceEvent::noRecordAt(100.5, device::MotionFeed::DeviceMotion));
    TraceEvent partial = TraceEvent::deviceMotionAt(101, {0.1, 0.2, 0.3});
    // Gravity is set without the other details, so a record that is only partly filled must come
    // back just as it was.
    partial.gravity = device::Vector3{0, 0, -1};
    trace.events.push_back(partial);

    auto path = std::filesystem::temp_directory_path() / "rizare-trace-roundtrip.trace";
    ASSERT_TRUE(trace.writeFile(path.string()));
    auto back = Trace::readFile(path.string());
    std::filesystem::remove(path);
    // Needed before the dereferences below. The streamed text is evaluated on failure alone, so
    // errors.front() isn't touched when the list is empty.
    ASSERT_TRUE(back.trace) << back.errors.front().line << ": " << back.errors.front().message;
    // Compared exactly, noise included, so the written numbers must lose nothing on the way
    // through text.
    EXPECT_EQ(*back.trace, trace);
    EXPECT_EQ(back.trace->expectedCount, 3);
    EXPECT_EQ(back.trace->header.orientation, 3);
    ASSERT_FALSE(back.trace->comments.empty());
    EXPECT_NE(back.trace->comments[0].find("SYNTHETIC"), std::string::npos);
}

TEST(TraceTest, GeneratorFollowsTheLyingModel) {
    device::SitUpParameters p;
    p.count = 1;
    p.period = 2.0;
    p.amplitude = 60;
    p.leadIn = 1.0;
    Trace left = device::makeSitUpTrace(p);
    p.orientation = 3;
    Trace right = device::makeSitUpTrace(p);
    // The top of the repetition: 1 s lead-in + half a period.
    auto at = [](const Trace& t, double time, TraceEvent::Kind kind) {
        // Sample times are computed, hence the small tolerance instead of equality. A missing
        // event is reported with ADD_FAILURE, as the ASSERT macros can't be used in a function
        // that returns a value; the test then goes on with an empty event.
        for (const auto& e : t.events) {
            if (e.kind == kind && std::abs(e.t - time) < 1e-9) return e;
        }
        ADD_FAILURE() << "no event at " << time;
        return TraceEvent{};
    };
    TraceEvent a = at(left, 2.0, TraceEvent::Kind::Acceleration);
    // 60 degrees is pi/3, so x is about 0.866 and z about -0.5 at the top. Orientation 3 turns the
    // sign of x and of the roll, for the same movement seen from the other side.
    EXPECT_NEAR(a.acceleration.x, std::sin(std::numbers::pi / 3), 1e-5);
    EXPECT_NEAR(a.acceleration.z, -std::cos(std::numbers::pi / 3), 1e-5);
    EXPECT_NEAR(at(left, 2.0, TraceEvent::Kind::DeviceMotion).attitude.roll, -std::numbers::pi / 3, 1e-5);
    EXPECT_NEAR(at(right, 2.0, TraceEvent::Kind::Acceleration).acceleration.x,
                -std::sin(std::numbers::pi / 3), 1e-5);
    EXPECT_NEAR(at(right, 2.0, TraceEvent::Kind::DeviceMotion).attitude.roll, std::numbers::pi / 3, 1e-5);
    // Lying flat before and after.
    EXPECT_NEAR(at(left, 0.5, TraceEvent::Kind::Acceleration).acceleration.z, -1.0, 1e-9);
    // Lead-in, one repetition of 2 s, and a second of lying still at the end: 4 s.
    EXPECT_NEAR(left.duration(), 1.0 + 2.0 + 1.0, 1e-9);
    // The same seed gives the same trace.
    p.noise = 0.05;
    // The noise is switched on first, since without it two traces would agree whatever the seed
    // did.
    EXPECT_EQ(device::makeSitUpTrace(p), device::makeSitUpTrace(p));
}

TEST(TraceTest, MalformedLinesAreReportedWithTheirNumbers) {
    // Three lines long, so the first line that a case adds is number 4.
    const std::string header = "# a comment\nversion 1\ninterval 0.02\n";
    // Put together in pieces because "\0" directly followed by "40" in one literal would be read
    // as the octal escape for a space. The message must show the NUL as \x00 and still go on with
    // the 40 after it.
    const std::string withNul = header + "A 0.02 0.0" + std::string(1, '\0') + "40 0 -1\n";
    struct Case {
        std::string text;
        int line;
        // Left empty where the line number alone is checked.
        std::string says = {};
    } cases[] = {
        {"interval 0.02\n", 1, "the first line after comments must be \"version\""},
        {"hello world\n", 1, "unknown line \"hello\""},
        {header + "A 0.02 0 0 -1\nhello world\n", 5, "unknown line \"hello\""},
        // A NUL in a field does not end the message that shows the field.
        {withNul, 4, "not a number: \"0.0\\x0040\""},
        {"A 0 0 0 -1\n", 1},
        {"version 2\n", 1},
        {header + "A 0.02 0 0\n", 4},
        {header + "A 0.02 0 zero -1\n", 4},
        {header + "A 0.04 0 0 -1\nA 0.02 0 0 -1\n", 5},
        {header + "A -1 0 0 -1\n", 4},
        {header + "M 0.02 0 0 0 1 2\n", 4},
        {header + "P 0.02 2\n", 4},
        {header + "O 0.02 5\n", 4},
        {header + "N 0.02 X\n", 4},
        {header + "A 0.02 0 0 -1\norientation 3\n", 5, "header line \"orientation\" after the first event"},
        {header + "orientation 0\n", 4},
        {header + "idiom watch\n", 4},
        {header + "devicemotion yes\n", 4},
        {header + "speed 3\n", 4},
        {header + "# expect many\n", 4},
        {header + "A 0.02 nan 0 -1\n", 4},
        {header + "A 0.02 1e999 0 -1\n", 4},
        {"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = Trace::parse(c.text);
        EXPECT_FALSE(result.trace);
        ASSERT_FALSE(result.errors.empty());
        EXPECT_EQ(result.errors.front().line, c.line) << result.errors.front().message;
        if (!c.says.empty()) {
            EXPECT_EQ(result.errors.front().message, c.says);
        }
    }
    auto missing = Trace::readFile("/nonexistent/rizare.trace");
    ASSERT_EQ(missing.errors.size(), 1u);
    // A file that can't be opened has no line to blame, so its one error carries 0.
    EXPECT_EQ(missing.errors[0].line, 0);
}

TEST(TraceTest, EveryBadLineIsListedAndGoodOnesAreRead) {
    auto result = Trace::parse("version 1\r\nA 0 0 0 -1\r\nA 1 x 0 -1\r\n\r\nP 2\r\nN 3 M\r\n");
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0].line, 3);
    EXPECT_EQ(result.errors[1].line, 5);

    auto good = Trace::parse("version 1\r\n# expect 2\r\nA 0 0 0 -1\r\nN 3 M\r\n");
    ASSERT_TRUE(good.trace);
    // The count is taken from the "# expect 2" comment. With just a version line besides, the
    // header keeps its defaults.
    EXPECT_EQ(good.trace->expectedCount, 2);
    EXPECT_EQ(good.trace->header, device::TraceHeader{});
    ASSERT_EQ(good.trace->events.size(), 2u);
    EXPECT_EQ(good.trace->events[1].feed, device::MotionFeed::DeviceMotion);
}

TEST(TraceTest, CommittedSampleTracesAreValidAndMarkedSynthetic) {
    const char* resources = std::getenv("RIZARE_RESOURCES_DIR");
    ASSERT_NE(resources, nullptr);
    int seen = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(resources) / "traces")) {
        if (entry.path().extension() != ".trace") continue;
        SCOPED_TRACE(entry.path().string());
        ++seen;
        auto result = Trace::readFile(entry.path().string());
        ASSERT_TRUE(result.trace) << result.errors.front().line << ": " << result.errors.front().message;
        ASSERT_FALSE(result.trace->comments.empty());
        // rfind with position 0 tests for a prefix: the mark must open the first comment, not
        // merely occur in it.
        EXPECT_EQ(result.trace->comments[0].rfind("SYNTHETIC", 0), 0u);
        EXPECT_TRUE(result.trace->expectedCount);
    }
    // Without this, a folder with no traces would pass, as the loop would check nothing.
    EXPECT_GE(seen, 1);
}

// A trace file that stat calls regular but that has nothing to give now (as /proc/kmsg is to
// root) is refused with the reason, whatever it gave before, instead of holding the reading.
TEST(TraceTest, AFileWithNothingToGiveNowIsRefusedWithoutWaiting) {
    TempDataRoot root;
    const std::string named = root.file("nothing.trace");
    // Whole, what it gives would be a trace.
    ASSERT_TRUE(Trace::parse("version 1\n").trace);
    std::ofstream(named) << "version 1\n";
    // Once with nothing given before, and once after a whole valid trace: even then the file must
    // be refused, not taken for complete.
    for (const std::string given : {"", "version 1\n"}) {
        SCOPED_TRACE("given \"" + given + "\"");
        testsupport::NothingToGive file(named, given);
        ASSERT_TRUE(file.ready());
        // The reading has a time limit, so one that hangs fails the test instead of stopping the
        // run. The path is captured by copy, which leaves the reading without references to this
        // test's locals.
        const std::optional<std::string> said = testsupport::readWithin<std::string>(
            [named] {
                const device::TraceReadResult read = Trace::readFile(named);
                // The outcome is folded into one string. "read" stands for a reading without
                // errors and can't match the message expected below.
                return read.errors.empty() ? std::string("read") : read.errors.front().message;
            },
            "the trace to be read");
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, named + " cannot be read: " + core::DataFile::kNothingToGiveReason);
    }
}

} // namespace
