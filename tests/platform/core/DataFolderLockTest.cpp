// One application per data folder: a second lock on the folder is refused and names the
// holder; the lock goes with its holder, and a lock file that a dead process left behind
// blocks nobody.
#include "core/DataFolderLock.h"
#include "core/FileSystem.h"

#include "TempDataRoot.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using core::DataFolderLock;

TEST(DataFolderLock, ASecondLockIsRefusedAndNamesTheHolderUntilTheFirstGoes) {
    TempDataRoot root;
    auto first = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), root.file(DataFolderLock::kFileName));

    DataFolderLock::Refusal refusal;
    EXPECT_FALSE(DataFolderLock::acquire(root.path(), &refusal));
    EXPECT_TRUE(refusal.inUse);
    EXPECT_EQ(refusal.holder, ::getpid());

    first.reset();
    EXPECT_TRUE(DataFolderLock::acquire(root.path()));
}

TEST(DataFolderLock, ALockFileLeftByADeadProcessBlocksNobody) {
    TempDataRoot root;
    // What a process that was killed leaves: its number in the file, and no lock on it.
    ASSERT_TRUE(core::FileSystem::writeAtomically(root.file(DataFolderLock::kFileName), "999999\n", 0600));
    auto lock = DataFolderLock::acquire(root.path());
    ASSERT_TRUE(lock);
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
