// Bytes as a leaderboard answer kept in the JSON cache (a file in the caches folder that
// anything on the device may have damaged): read back through the cache, then through the
// leaderboard parser as the module does with a cached page. A cache entry that does not read
// back must be gone afterwards.
#include "frameworks/me-area/leaderboard/ZVJSONCache.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardResponseParser.h"
#include "support/FuzzSupport.h"

#include "core/FileSystem.h"
#include "core/RunLoop.h"

#include <cstdlib>

namespace {

std::shared_ptr<ZVJSONCache> cache;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    core::RunLoop::main(); // this thread is the main thread
    cache = ZVJSONCache::initWithName("leaderboard");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string name = "excerpt-week-1";
    auto fileName = ZVJSONCache::fileNameForName(name);
    if (!fileName) std::abort();
    const std::string path = core::FileSystem::join(cache->cachePath(), *fileName);
    core::FileSystem::createDirectories(cache->cachePath());
    if (!core::FileSystem::writeAtomically(path, fuzzsupport::text(bytes, size))) std::abort();

    bool done = false;
    std::optional<core::Value> read;
    cache->jsonDataForNameCompletion(name, [&](std::optional<core::Value> value) {
        read = std::move(value);
        done = true;
    });
    core::RunLoop::main().runUntil([&] { return done; });
    if (read) {
        (void)ZVNLeaderboardResponseParser::parseLeaderboardExcerpt(*read);
        (void)ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(*read);
    } else if (core::FileSystem::exists(path)) {
        std::abort(); // an unreadable entry stays and would be read again and again
    }

    // The bytes as an entry name: whatever they say, the file stays inside the cache folder.
    if (auto other = ZVJSONCache::fileNameForName(std::string(fuzzsupport::text(bytes, size)))) {
        if (other->empty() || other->find('/') != std::string::npos || *other == "." || *other == "..")
            std::abort();
    }
    return 0;
}
