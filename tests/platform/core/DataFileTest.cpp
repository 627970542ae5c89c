// The application's own files are opened neither through a link nor onto anything but a
// regular file: what a planted link points at stays as it was, a FIFO does not hold the
// application, and the refusal says what is in the way.
#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Folders.h"

#include "TempDataRoot.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using core::DataFile;
using core::FileSystem;

constexpr char kLetter[] = "Dear Ann,\nthe only copy of this letter.\n";

TEST(DataFile, WhatIsNoRegularFileIsNeitherReadNorWrittenNorReplaced) {
    struct Case {
        const char* name;
        enum { LinkToFile, DanglingLink, Folder, Fifo } kind;
        const char* reason;
    } cases[] = {
        {"link to a user's file", Case::LinkToFile, "it is a symbolic link, which is not followed"},
        {"link to nothing", Case::DanglingLink, "it is a symbolic link, which is not followed"},
        {"folder", Case::Folder, "it is a directory"},
        {"FIFO without a writer", Case::Fifo, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDataRoot root;
        const std::string usersFile = root.file("letter.txt");
        ASSERT_TRUE(FileSystem::writeAtomically(usersFile, kLetter));
        const std::string path = root.file("ours.json");
        switch (c.kind) {
        case Case::LinkToFile:
            fs::create_symlink(usersFile, path);
            break;
        case Case::DanglingLink:
            fs::create_symlink(root.file("not-there"), path);
            break;
        case Case::Folder:
            fs::create_directory(path);
            break;
        case Case::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        }
        EXPECT_EQ(DataFile::problem(path), c.reason);

        std::string reason;
        for (int flags :
             {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT, O_WRONLY | O_APPEND | O_CREAT}) {
            reason.clear();
            const int fd = DataFile::open(path, flags, 0600, &reason);
            EXPECT_LT(fd, 0) << "flags " << flags;
            if (fd >= 0) ::close(fd);
            EXPECT_EQ(reason, c.reason) << "flags " << flags;
        }
        EXPECT_FALSE(DataFile::read(path, 1024, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(FileSystem::writeAtomically(path, "{}", 0600, &reason));
        EXPECT_EQ(reason, c.reason);

        EXPECT_EQ(FileSystem::readFile(usersFile), kLetter);
        EXPECT_FALSE(fs::exists(root.file("not-there")));
        EXPECT_EQ(DataFile::problem(path), c.reason) << "the thing in the way stays as it is";
        for (const auto& entry : fs::directory_iterator(root.path()))
            EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos)
                << "left behind: " << entry.path();
    }
}

TEST(DataFile, RegularFilesAreOpenedAsAskedAndAMissingOneIsNoRefusal) {
    TempDataRoot root;
    const std::string path = root.file("ours.json");
    std::string reason = "unchanged";
    EXPECT_FALSE(DataFile::read(path, 1024, &reason));
    EXPECT_EQ(reason, "") << "a file that is not there yet is no refusal";
    EXPECT_EQ(DataFile::problem(path), std::nullopt);
    EXPECT_LT(DataFile::open(path, O_RDONLY, 0600, &reason), 0);
    EXPECT_EQ(errno, ENOENT);

    ASSERT_TRUE(FileSystem::writeAtomically(path, "old text", 0600));
    int fd = DataFile::open(path, O_WRONLY | O_TRUNC, 0600, &reason);
    ASSERT_GE(fd, 0) << reason;
    EXPECT_EQ(::write(fd, "new", 3), 3);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    EXPECT_EQ(DataFile::read(path, 1024), "new");
    EXPECT_EQ(DataFile::problem(path), std::nullopt);
}

// The check of a folder writes a probe file: one that is there already (a link to someone's
// file, left by whoever) is removed, never written through.
TEST(DataFile, TheFolderCheckDoesNotWriteThroughALinkWhereItsProbeGoes) {
    TempDataRoot root;
    const std::string usersFile = root.file("letter.txt");
    ASSERT_TRUE(FileSystem::writeAtomically(usersFile, kLetter));
    const std::string documents = root.file("Documents");
    ASSERT_TRUE(FileSystem::createDirectories(documents));
    fs::create_symlink(usersFile, documents + "/.rizare-write-check");

    const auto problem = core::Folders::checkDataRoot();
    EXPECT_FALSE(problem) << problem->folder << ": " << problem->reason;
    EXPECT_EQ(FileSystem::readFile(usersFile), kLetter);
    EXPECT_FALSE(fs::exists(fs::symlink_status(documents + "/.rizare-write-check")));
}

// Below the data root no folder on the way is followed through a link, whatever the operation;
// the root itself may be a link (the user names it).
TEST(DataFile, AFolderBelowTheRootThatIsALinkLeadsNowhere) {
    TempDataRoot root;
    const std::string users = root.file("users");
    ASSERT_TRUE(FileSystem::writeAtomically(users + "/letter.txt", kLetter, 0644));
    const std::string data = root.file("data");
    ASSERT_TRUE(FileSystem::createDirectories(data));
    fs::create_symlink(users, data + "/Library");
    fs::create_symlink(data, root.file("named"));
    core::Folders::setDataRoot(root.file("named"));
    const std::string library = root.file("named/Library");
    const std::string refused = library + ": it is a symbolic link, which is not followed";

    std::string reason;
    EXPECT_LT(DataFile::open(library + "/letter.txt", O_RDONLY, 0600, &reason), 0);
    EXPECT_EQ(reason, refused);
    EXPECT_FALSE(DataFile::read(library + "/letter.txt", 1024, &reason));
    EXPECT_EQ(reason, refused);
    EXPECT_EQ(DataFile::problem(library + "/letter.txt"), refused);
    EXPECT_FALSE(FileSystem::writeAtomically(library + "/letter.txt", "gone", 0600, &reason));
    EXPECT_EQ(reason, refused);
    EXPECT_FALSE(FileSystem::writeAtomically(library + "/Preferences/new.json", "{}", 0600, &reason));
    EXPECT_FALSE(FileSystem::createDirectories(library + "/Caches"));
    EXPECT_FALSE(FileSystem::exists(library + "/letter.txt"));
    EXPECT_FALSE(FileSystem::readFile(library + "/letter.txt"));
    EXPECT_FALSE(FileSystem::removeItem(library + "/letter.txt"));
    EXPECT_FALSE(DataFile::rename(library + "/letter.txt", root.file("named/taken.txt"), &reason));
    const auto folder = DataFile::folderProblem(library + "/Application Support");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->folder, library);
    EXPECT_EQ(folder->reason, "it is a symbolic link, which is not followed");

    // A tree removed with a link in it loses the link, never what it points at.
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("named/Documents/vfb/de2/1.mp3"), "one"));
    fs::create_symlink(users, root.file("named/Documents/vfb/de2/elsewhere"));
    EXPECT_TRUE(FileSystem::removeItem(root.file("named/Documents/vfb")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/Documents/vfb")));

    EXPECT_EQ(FileSystem::readFile(users + "/letter.txt"), kLetter);
    EXPECT_EQ(FileSystem::permissions(users + "/letter.txt"), 0644u);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(users))
        ++entries;
    EXPECT_EQ(entries, 1u);
    // Through the root's own link everything else works.
    EXPECT_TRUE(FileSystem::writeAtomically(root.file("named/Documents/a.json"), "{}", 0600, &reason))
        << reason;
    EXPECT_EQ(DataFile::read(root.file("named/Documents/a.json"), 1024), "{}");
}

// A file with a second name is not written where it is (reading it is harmless), and a file
// larger than its limit is not read, however large it claims or grows to be.
TEST(DataFile, AHardLinkIsNotWrittenAndALargeFileIsNotRead) {
    TempDataRoot root;
    const std::string usersFile = root.file("letter.txt");
    ASSERT_TRUE(FileSystem::writeAtomically(usersFile, kLetter, 0644));
    const std::string linked = root.file("analytics.jsonl");
    ASSERT_EQ(::link(usersFile.c_str(), linked.c_str()), 0);
    std::string reason;
    for (int flags : {O_WRONLY | O_APPEND | O_CREAT, O_RDWR | O_CREAT, O_WRONLY | O_TRUNC}) {
        EXPECT_LT(DataFile::open(linked, flags, 0600, &reason), 0) << flags;
        EXPECT_EQ(reason, "it has more than one hard link, which is not written through");
    }
    EXPECT_EQ(DataFile::problem(linked, {.writtenInPlace = true}),
              "it has more than one hard link, which is not written through");
    EXPECT_EQ(DataFile::problem(linked), std::nullopt);
    EXPECT_EQ(DataFile::read(linked, 1024), kLetter);
    EXPECT_EQ(FileSystem::readFile(usersFile), kLetter);

    const std::string large = root.file("Preferences.json");
    ASSERT_TRUE(FileSystem::writeAtomically(large, std::string(1025, 'x')));
    EXPECT_FALSE(DataFile::read(large, 1024, &reason));
    EXPECT_EQ(reason, "it is too large (1025 bytes, at most 1024)");
    EXPECT_EQ(DataFile::read(large, 1025), std::string(1025, 'x'));
    ASSERT_EQ(::truncate(large.c_str(), off_t(64) << 30), 0);
    EXPECT_EQ(DataFile::problem(large, {.maxBytes = 1024}),
              "it is too large (68719476736 bytes, at most 1024)");
    EXPECT_FALSE(FileSystem::readFile(large, 1024, &reason));
    EXPECT_EQ(reason, "it is too large (68719476736 bytes, at most 1024)");
    // A device that never ends is cut at the limit, outside the data root too.
    EXPECT_FALSE(FileSystem::readFile("/dev/zero", 1024, &reason));
    EXPECT_EQ(reason, "it is too large (1025 bytes, at most 1024)");
}

} // namespace
