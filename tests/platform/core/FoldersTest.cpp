/*
 * Checks where Folders places the application's directories, how the data root is chosen and how
 * an unusable root is reported, then the FileSystem calls that write, copy, remove and read below
 * it. Each test works in a TempDataRoot of its own. The data root is state of the whole process,
 * set by setDataRoot() or by arguments and otherwise derived from the environment, so a test that
 * changes it affects every later Folders call.
 */
#include "core/Folders.h"
#include "core/FileSystem.h"

#include "TempDataRoot.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using core::FileSystem;
using core::Folders;

TEST(Folders, AllFoldersLiveUnderTheDataRoot) {
    TempDataRoot root;
    // Taken before the root changes: a differing generation afterwards tells holders of older
    // paths that the root has moved.
    uint64_t generation = Folders::generation();
    EXPECT_EQ(Folders::dataRoot(), root.path());
    for (const std::string& folder :
         {Folders::documentsDirectory(), Folders::applicationSupportDirectory(), Folders::cachesDirectory(),
          Folders::temporaryDirectory(), Folders::preferencesDirectory()}) {
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // folder starts with the root and a slash.
        EXPECT_EQ(folder.rfind(root.path() + "/", 0), 0u) << folder;
        EXPECT_TRUE(FileSystem::isDirectory(folder)) << folder;
    }
    EXPECT_NE(Folders::documentsDirectory(), Folders::cachesDirectory());

    // The value may follow the option as an argument of its own or be joined to it with "="; an
    // option in front of it, such as --headless, does not disturb the search. The count includes
    // the program name.
    const char* args[] = {"rizare", "--headless", "--data-dir", "/tmp/rizare-elsewhere"};
    Folders::configureFromArguments(4, args);
    EXPECT_EQ(Folders::dataRoot(), "/tmp/rizare-elsewhere");
    EXPECT_NE(Folders::generation(), generation);
    const char* joined[] = {"rizare", "--data-dir=/tmp/rizare-joined"};
    Folders::configureFromArguments(2, joined);
    EXPECT_EQ(Folders::dataRoot(), "/tmp/rizare-joined");
}

// The folder reported is the one that stands in the way, not always the root asked for: for
// a-file/data it is a-file, a regular file, and for blocked it is the Documents entry below it. In
// read-only/data the missing folder itself is named, because it cannot be created.
TEST(Folders, AnUnusableDataRootIsFoundWithTheFolderAndTheReason) {
    TempDataRoot root;
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("a-file"), "x"));
    // Writing the file also creates its parent, so blocked is a real folder whose Documents is a
    // regular file.
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("blocked/Documents"), "x"));
    std::filesystem::create_directories(root.file("read-only"));
    std::filesystem::permissions(root.file("read-only"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The super-user writes everywhere: the read-only case says nothing then.
    const bool superUser = ::geteuid() == 0;
    struct Case {
        std::string root, folder, reason;
    } cases[] = {
        {root.file("fresh"), "", ""},
        {root.file("a-file/data"), root.file("a-file"), "Not a directory"},
        {root.file("a-file"), root.file("a-file"), "Not a directory"},
        {root.file("blocked"), root.file("blocked/Documents"), "Not a directory"},
        {root.file("read-only/data"), superUser ? "" : root.file("read-only/data"),
         superUser ? "" : "Permission denied"},
        {root.file("read-only"), superUser ? "" : root.file("read-only/Documents"),
         superUser ? "" : "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        Folders::setDataRoot(c.root);
        auto problem = Folders::checkDataRoot();
        // An empty folder in the table stands for a root that must pass. The message dereferences
        // problem only when the expectation fails, that is when there is one.
        if (c.folder.empty()) {
            EXPECT_FALSE(problem) << problem->folder << ": " << problem->reason;
            // The check leaves nothing behind but the folders.
            EXPECT_TRUE(std::filesystem::is_empty(c.root + "/Documents"));
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->folder, c.folder);
        EXPECT_EQ(problem->reason, c.reason);
    }
    // Gives the owner full rights again; without write permission no entry in this folder could be
    // added or removed.
    std::filesystem::permissions(root.file("read-only"), std::filesystem::perms::owner_all);
}

// An empty data root hands the choice to the environment: RIZARE_DATA_DIR is taken as it is, while
// XDG_DATA_HOME gets /rizare appended. The root follows each change of the variables without
// another setDataRoot(), so it is looked up again on each call here.
TEST(Folders, DefaultRootFromTheEnvironment) {
    TempDataRoot root;
    const char* saved = std::getenv("RIZARE_DATA_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below. saved itself is later used only to tell whether the variable was set.
    std::string keep = saved ? saved : "";
    Folders::setDataRoot("");
    ::setenv("RIZARE_DATA_DIR", root.file("from-env").c_str(), 1);
    EXPECT_EQ(Folders::dataRoot(), root.file("from-env"));
    ::unsetenv("RIZARE_DATA_DIR");
    std::string xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", root.file("xdg").c_str(), 1);
    EXPECT_EQ(Folders::dataRoot(), root.file("xdg/rizare"));
    if (xdg.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (saved) ::setenv("RIZARE_DATA_DIR", keep.c_str(), 1);
}

// A second write replaces content and mode together, and missing parent folders are made on the
// way.
TEST(FileSystem, WriteAtomicallyReplacesWholeFiles) {
    TempDataRoot root;
    std::string path = root.file("a/b/c.txt");
    ASSERT_TRUE(FileSystem::writeAtomically(path, "first"));
    // The length is given because a C string would end at the embedded zero: 3 + 1 + 3 = 7 bytes
    // must come back.
    ASSERT_TRUE(FileSystem::writeAtomically(path, std::string("sec\0ond", 7), 0640));
    EXPECT_EQ(FileSystem::readFile(path), std::string("sec\0ond", 7));
    EXPECT_EQ(FileSystem::permissions(path), 0640u);
    // No temporary file stays behind.
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(root.file("a/b")))
        ++entries;
    EXPECT_EQ(entries, 1u);
    // A folder in the way makes the write fail instead of losing anything.
    ASSERT_TRUE(FileSystem::createDirectories(root.file("dir")));
    EXPECT_FALSE(FileSystem::writeAtomically(root.file("dir"), "x"));
    EXPECT_TRUE(FileSystem::isDirectory(root.file("dir")));
}

// An empty file reads as empty text, whereas a missing path or a folder reads as nullopt, so
// callers can tell them apart.
TEST(FileSystem, CopyRemoveAndRead) {
    TempDataRoot root;
    EXPECT_EQ(FileSystem::readFile(root.file("missing")), std::nullopt);
    EXPECT_EQ(FileSystem::readFile(root.path()), std::nullopt);
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("tree/one.txt"), "1"));
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("tree/sub/two.txt"), ""));
    EXPECT_EQ(FileSystem::readFile(root.file("tree/sub/two.txt")), "");

    EXPECT_TRUE(FileSystem::copyItem(root.file("tree"), root.file("copy")));
    EXPECT_EQ(FileSystem::readFile(root.file("copy/one.txt")), "1");
    EXPECT_TRUE(FileSystem::exists(root.file("copy/sub/two.txt")));
    // A copy never replaces an existing target here: one.txt is already in the copied tree, so the
    // call fails, as it does for a source that does not exist.
    EXPECT_FALSE(FileSystem::copyItem(root.file("tree/one.txt"), root.file("copy/one.txt")));
    EXPECT_FALSE(FileSystem::copyItem(root.file("nothing"), root.file("other")));

    EXPECT_TRUE(FileSystem::removeItem(root.file("copy")));
    EXPECT_FALSE(FileSystem::exists(root.file("copy")));
    // Removing what is already gone reports false, so a false result does not mean that the item
    // is still there.
    EXPECT_FALSE(FileSystem::removeItem(root.file("copy")));
    // The slashes at the seam collapse into one.
    EXPECT_EQ(FileSystem::join("/a/", "/b"), "/a/b");
}

} // namespace
