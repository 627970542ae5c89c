// A file from outside is read without waiting from its opening to its end. One that stat calls
// regular but that has nothing to give now (/proc/kmsg, to one who may read it) is refused with
// the reason, whatever it gave before, and the configuration names it in one line, as it names
// a FIFO.
#include "core/OutsideFile.h"
#include "core/Config.h"
#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include "TempDataRoot.h"
#include "support/NothingToGive.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using core::Config;
using core::OutsideFile;

const std::string kNothingToGive = core::DataFile::kNothingToGiveReason;

// What the outside-file reader and the configuration make of `path`, each read on a thread of
// its own so that a read that waits fails the test instead of holding it.
void expectRefusedWithoutWaiting(const std::string& path) {
    const std::optional<std::string> reason = testsupport::readWithin<std::string>(
        [path] {
            std::string why;
            const std::optional<std::string> text = OutsideFile::read(path, Config::kMaxFileBytes, &why);
            return text ? "read " + std::to_string(text->size()) + " bytes" : why;
        },
        "the outside-file reader to end on " + path);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, kNothingToGive);

    core::LogCapture log;
    const std::optional<bool> loaded = testsupport::readWithin<bool>(
        [path] {
            Config config;
            config.load(path);
            return config.has("k");
        },
        "the configuration to be loaded from " + path);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(*loaded) << "read as a configuration";
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    EXPECT_NE(lines[0].find("ignoring " + path + ": " + kNothingToGive +
                            "; the services that need a configuration are off"),
              std::string::npos)
        << lines[0];
}

// A regular file whose reading has nothing to give after what it gave, on every machine: a FIFO
// opened in its place once it has passed the checks.
TEST(OutsideFile, AFileWithNothingToGiveNowIsRefusedWithoutWaiting) {
    TempDataRoot root;
    const std::string named = root.file("config.json");
    const std::string json = R"({"k": "v"})";
    ASSERT_TRUE(core::FileSystem::writeAtomically(named, json));
    struct Case {
        const char* name;
        std::string given;
    } cases[] = {
        {"nothing at all", ""},
        {"a whole JSON object, then nothing", json},
        {"part of one, then nothing", R"({"k": )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::NothingToGive file(named, c.given);
        ASSERT_TRUE(file.ready());
        expectRefusedWithoutWaiting(named);
    }

    // The file itself, once nothing stands in its place.
    Config config;
    config.load(named);
    EXPECT_EQ(config.string("k"), "v");
}

// The kernel's log as root reads it: stat calls it a regular file of no size, and once the
// messages waiting there are read it has nothing to give until the next one.
TEST(OutsideFile, TheKernelLogIsRefusedWithoutWaiting) {
    if (const auto unreadable = testsupport::kernelLogUnreadable()) GTEST_SKIP() << *unreadable;
    expectRefusedWithoutWaiting("/proc/kmsg");
}

} // namespace
