// The JSON cache: round trips, damaged files, names that must not leave the folder, and
// what it refuses to write.
#include "LeaderboardFixture.h"

#include "frameworks/me-area/leaderboard/ZVJSONCache.h"

#include "core/FileSystem.h"
#include "core/Folders.h"

#include <cmath>
#include <filesystem>

using namespace leaderboard_test;

namespace {

// Runs the JSON cache in a temporary data root of its own, so that each test starts without files.
// Writes report at once whether they were accepted, while their work and the reads go through the
// cache's queue in order. A read answers through a completion on the main thread, which the helper
// awaits by turning the main run loop. The data root must be set before the cache is made, because
// the cache's folder lies below it.
class JSONCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/jsoncache-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _dataRoot = pattern;
        core::Folders::setDataRoot(_dataRoot);
        cache = ZVJSONCache::initWithName("leaderboards");
        ASSERT_TRUE(cache);
    }
    void TearDown() override {
        // The order matters: first the queued jobs finish, then the completions they posted run,
        // and only then is the root reset and deleted. A job still running could otherwise write
        // into a folder that is being removed.
        cache->queue()->sync([] {});
        core::RunLoop::main().runPending();
        core::Folders::setDataRoot({});
        // With an error code remove_all reports a failure instead of throwing, and a leftover
        // folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(_dataRoot, ignored);
    }

    struct Read {
        bool done = false;
        bool onMainThread = false;
        std::optional<core::Value> value;
    };
    // Reads the name and waits for the completion.
    std::optional<core::Value> read(const std::string& name, bool* onMainThread = nullptr) {
        // Shared with the completion, so that one arriving after the wait has given up still
        // writes into live memory.
        auto result = std::make_shared<Read>();
        cache->jsonDataForNameCompletion(name, [result](std::optional<core::Value> value) {
            result->done = true;
            result->onMainThread = core::RunLoop::isMainThread();
            result->value = std::move(value);
        });
        // After a timeout the value is empty, just as for a missing entry. This check tells the
        // two apart.
        EXPECT_TRUE(waitUntil([&] { return result->done; }));
        EXPECT_TRUE(result->onMainThread);
        if (onMainThread) *onMainThread = result->onMainThread;
        return result->value;
    }
    // Only for names that have a file name: value() throws for one that has none, such as the
    // empty name.
    std::string fileOf(const std::string& name) const {
        return core::FileSystem::join(cache->cachePath(), ZVJSONCache::fileNameForName(name).value());
    }
    void settle() {
        // The queue works in order, so an empty job run synchronously returns once everything
        // queued before it is done.
        cache->queue()->sync([] {});
    }

    std::shared_ptr<ZVJSONCache> cache;

private:
    std::string _dataRoot;
};

TEST_F(JSONCacheTest, LivesInTheCachesFolderAndCreatesNothingUntilWritten) {
    EXPECT_EQ(cache->cachePath(), core::Folders::cachesDirectory() + "/leaderboards");
    EXPECT_FALSE(core::FileSystem::exists(cache->cachePath()));
    EXPECT_EQ(read("never-written"), std::nullopt);
    EXPECT_FALSE(core::FileSystem::exists(cache->cachePath()));
}

TEST_F(JSONCacheTest, ObjectsAndArraysComeBackAsWritten) {
    // Covers what a round trip could lose: an id beyond 32 bits, a fraction, a boolean, an
    // explicit null and nested containers.
    const core::Value board(core::Dictionary{
        {"totalEntries", 250},
        {"entries",
         core::Array{core::Dictionary{{"userId", 21474836484242LL}, {"name", "Anna"}, {"score", 12.5}},
                     core::Dictionary{{"userId", 7}, {"isFriend", true}, {"avatarUrl", nullptr}}}}});
    const core::Value names(core::Array{"Lukas M.", "Sarah K.", "Ünal Ç."});
    EXPECT_TRUE(cache->cacheJsonDataWithName(board, "repetitions-week"));
    EXPECT_TRUE(cache->cacheJsonDataWithName(names, "names"));
    EXPECT_EQ(read("repetitions-week"), board);
    EXPECT_EQ(read("names"), names);

    // Jobs of one cache keep their order: the read sees the last write before it.
    const core::Value newer(core::Dictionary{{"totalEntries", 3}});
    EXPECT_TRUE(cache->cacheJsonDataWithName(newer, "repetitions-week"));
    EXPECT_EQ(read("repetitions-week"), newer);

    cache->invalidatejsonDataForName("repetitions-week");
    EXPECT_EQ(read("repetitions-week"), std::nullopt);
    EXPECT_EQ(read("names"), names);

    // A second cache of the same name reads the same files.
    EXPECT_EQ(ZVJSONCache::initWithName("leaderboards")->cachePath(), cache->cachePath());
}

TEST_F(JSONCacheTest, AFileThatIsNoJSONObjectIsDeletedOnTheFirstRead) {
    // A cut-off object, plain text, two valid JSON values that are neither object nor array, and
    // an empty file.
    for (const char* bytes : {"{\"totalEntries\": 3", "not json at all", "42", "\"text\"", ""}) {
        SCOPED_TRACE(bytes);
        // Written past the cache, which would refuse some of these itself.
        ASSERT_TRUE(core::FileSystem::writeAtomically(fileOf("damaged"), bytes));
        EXPECT_EQ(read("damaged"), std::nullopt);
        // Checked right after the completion, so the file must be deleted before the answer is
        // delivered.
        EXPECT_FALSE(core::FileSystem::exists(fileOf("damaged")));
    }
}

TEST_F(JSONCacheTest, NamesStayInsideTheFolder) {
    // Some names look escaped already. If the percent sign were not escaped as well, ".." and
    // "%2E%2E" could end up in the same file.
    const char* names[] = {"../escaped", "..",     ".",     "a/b",  "/etc/passwd",
                           "board.json", "%2E%2E", "..%2F", "über", "x.tmp-123456"};
    int i = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto fileName = ZVJSONCache::fileNameForName(name);
        ASSERT_TRUE(fileName);
        // Neither dot nor slash is allowed, so no file name can be "..", contain a path or carry
        // an extension.
        EXPECT_EQ(
            fileName->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_%"),
            std::string::npos);
        // Each read directly follows its own write, so two names sharing one file would still pass
        // here. The count of files after the loop catches that.
        const core::Value value(core::Dictionary{{"i", i++}});
        EXPECT_TRUE(cache->cacheJsonDataWithName(value, name));
        EXPECT_EQ(read(name), value);
    }
    // Every name got its own file, directly in the cache's folder, and nothing else was made.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache->cachePath())) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, std::size(names));
    size_t folders = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(core::Folders::cachesDirectory()))
        ++folders;
    // Only the cache's own folder may be here. A name such as "../escaped" taken literally would
    // have added a second entry.
    EXPECT_EQ(folders, 1u);

    // The cache's own folder name is made safe the same way.
    auto outside = ZVJSONCache::initWithName("../../documents");
    ASSERT_TRUE(outside);
    // The parent is the caches directory itself, so the whole name has become a single folder
    // name.
    EXPECT_EQ(std::filesystem::path(outside->cachePath()).parent_path(),
              std::filesystem::path(core::Folders::cachesDirectory()));
}

TEST_F(JSONCacheTest, RefusesWhatItCannotWriteOrName) {
    const core::Value good(core::Dictionary{{"a", 1}});
    EXPECT_FALSE(cache->cacheJsonDataWithName(good, ""));
    // Unescaped, 200 characters would fit the usual limit of 255 bytes. Percent escapes of three
    // characters each make 600.
    EXPECT_FALSE(cache->cacheJsonDataWithName(good, std::string(200, '/'))); // too long as a file name
    EXPECT_EQ(read(""), std::nullopt);
    EXPECT_EQ(ZVJSONCache::initWithName(""), nullptr);
    EXPECT_EQ(ZVJSONCache::fileNameForName(""), std::nullopt);

    // Values that are no object or array, or that hold what JSON cannot, are not written,
    // and the name no longer reads as its older object.
    const core::Value refused[] = {
        core::Value(),
        core::Value(3),
        core::Value("text"),
        core::Value(core::Dictionary{{"nan", std::nan("")}}),
        core::Value(core::Array{core::Value(core::Date(0))}),
        core::Value(core::Dictionary{{"object", core::Value::fromObject(std::make_shared<int>(1))}}),
    };
    // Every round first stores a good object, so that the effect of the refused write on the older
    // entry can be seen.
    for (const core::Value& value : refused) {
        ASSERT_TRUE(cache->cacheJsonDataWithName(good, "slot"));
        EXPECT_FALSE(cache->cacheJsonDataWithName(value, "slot"));
        settle();
        if (value.isNull()) {
            EXPECT_EQ(read("slot"), good) << "nothing given: nothing changes";
        } else {
            EXPECT_EQ(read("slot"), std::nullopt);
        }
    }
}

TEST_F(JSONCacheTest, ClearingRemovesTheFolderAfterWhatWasQueued) {
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(cache->cacheJsonDataWithName(core::Value(core::Array{i}), "page-" + std::to_string(i)));
    cache->clear();
    // There is no settle() before this check: when clear() returns, the twenty writes must be over
    // and the folder gone.
    EXPECT_FALSE(core::FileSystem::exists(cache->cachePath()));
    // The last page queued is the one most likely to reappear if clearing overtook the writes.
    EXPECT_EQ(read("page-19"), std::nullopt);
    cache->clear(); // nothing there: harmless

    // A cleared cache stays usable, and the next write makes the folder again.
    EXPECT_TRUE(cache->cacheJsonDataWithName(core::Value(core::Array{1}), "again"));
    EXPECT_EQ(read("again"), core::Value(core::Array{1}));
}

} // namespace
