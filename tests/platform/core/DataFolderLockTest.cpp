// One application per data folder: a second lock on the folder is refused and names the
// holder; the lock goes with its holder, and a lock file that a dead process left behind
// blocks nobody but tells who held it last.
#include "core/DataFolderLock.h"
#include "core/FileSystem.h"

#include "TempDataRoot.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using core::DataFolderLock;

TEST(DataFolderLock, ASecondLockIsRefusedAndNamesTheHolderUntilTheFirstGoes) {
    TempDataRoot root;
    auto first = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), root.file(DataFolderLock::kFileName));
    EXPECT_EQ(first->earlierHolder(), 0);

    DataFolderLock::Refusal refusal;
    EXPECT_FALSE(DataFolderLock::acquire(root.path(), &refusal));
    EXPECT_TRUE(refusal.inUse);
    EXPECT_EQ(refusal.holder, ::getpid());

    first.reset();
    auto next = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->earlierHolder(), ::getpid());
}

// A folder's lock under another name is a lock of its own.
TEST(DataFolderLock, LocksOfOtherNamesInOneFolderAreApart) {
    TempDataRoot root;
    auto data = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(data);
    DataFolderLock::Refusal refusal;
    auto other = DataFolderLock::acquire(root.path(), &refusal, "other.lock");
    ASSERT_TRUE(other) << refusal.reason;
    EXPECT_EQ(other->path(), root.file("other.lock"));
    EXPECT_FALSE(DataFolderLock::acquire(root.path(), &refusal, "other.lock"));
    EXPECT_TRUE(refusal.inUse);
    EXPECT_EQ(refusal.path, root.file("other.lock"));
}

TEST(DataFolderLock, OnlyAProcessIdOrNothingIsTheTextOfALockFile) {
    const std::vector<std::pair<std::string, std::optional<pid_t>>> cases = {
        {"", 0},
        {"4242\n", 4242},
        {"4242", 4242},
        {"\n", 0},
        {"0\n", std::nullopt},
        {"-7\n", std::nullopt},
        {"42 x\n", std::nullopt},
        {"keep this\n", std::nullopt},
    };
    for (const auto& [text, holder] : cases)
        EXPECT_EQ(DataFolderLock::holderWritten(text), holder) << '"' << text << '"';
}

TEST(DataFolderLock, ALockFileLeftByADeadProcessBlocksNobody) {
    TempDataRoot root;
    // What a process that was killed leaves: its number in the file, and no lock on it.
    ASSERT_TRUE(core::FileSystem::writeAtomically(root.file(DataFolderLock::kFileName), "999999\n", 0600));
    auto lock = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->earlierHolder(), 999999);
    EXPECT_EQ(core::FileSystem::readFile(lock->path()), std::to_string(::getpid()) + "\n");
}

TEST(DataFolderLock, AFolderWhereNoLockFileCanBeMadeSaysWhy) {
    TempDataRoot root;
    DataFolderLock::Refusal refusal;
    EXPECT_FALSE(DataFolderLock::acquire(root.file("missing"), &refusal));
    EXPECT_FALSE(refusal.inUse);
    EXPECT_EQ(refusal.reason, "No such file or directory");
}

} // namespace
