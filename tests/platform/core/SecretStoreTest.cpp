/*
 * Checks that SecretStore writes its values to a file with mode 0600, keeps them out of the log
 * and leaves a file it cannot parse as it was. Each test first sets up its own data root, so even
 * the shared store works on a file of that test. A LogCapture is opened before the store is used,
 * to collect what it logs.
 */
#include "core/SecretStore.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include "TempDataRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using core::FileSystem;
using core::SecretStore;

TEST(SecretStore, KeepsSecretsInAnOwnerOnlyFile) {
    TempDataRoot root;
    core::LogCapture log;
    SecretStore& store = SecretStore::shared();
    EXPECT_EQ(store.path(), root.file("Library/secrets.json"));
    EXPECT_EQ(store.get("token"), std::nullopt);

    ASSERT_TRUE(store.set("token", "s3cr3t-t0ken"));
    ASSERT_TRUE(store.set("password", "hunter2"));
    EXPECT_EQ(FileSystem::permissions(store.path()), 0600u);
    EXPECT_EQ(store.get("token"), "s3cr3t-t0ken");
    // A second store on the same path has to read the file, which proves that the value is not
    // just held in memory.
    EXPECT_EQ(SecretStore(store.path()).get("password"), "hunter2");

    ASSERT_TRUE(store.remove("token"));
    EXPECT_EQ(store.get("token"), std::nullopt);
    EXPECT_EQ(store.get("password"), "hunter2");
    EXPECT_EQ(FileSystem::permissions(store.path()), 0600u);

    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
}

TEST(SecretStore, TightensAFileOthersCouldRead) {
    TempDataRoot root;
    std::string path = root.file("secrets.json");
    ASSERT_TRUE(FileSystem::writeAtomically(path, R"({"token":"abc"})", 0644));
    core::LogCapture log;
    SecretStore store(path);
    EXPECT_EQ(store.get("token"), "abc");
    EXPECT_EQ(FileSystem::permissions(path), 0600u);
    EXPECT_TRUE(log.contains("restricting"));
    EXPECT_FALSE(log.contains("abc"));
}

TEST(SecretStore, NeverOverwritesAFileItCannotRead) {
    TempDataRoot root;
    std::string path = root.file("secrets.json");
    ASSERT_TRUE(FileSystem::writeAtomically(path, "{truncated", 0600));
    core::LogCapture log;
    SecretStore store(path);
    EXPECT_EQ(store.get("token"), std::nullopt);
    // Saving would replace contents the store never managed to read, so set() reports failure
    // instead.
    EXPECT_FALSE(store.set("token", "new"));
    EXPECT_EQ(FileSystem::readFile(path), "{truncated");
}

} // namespace
