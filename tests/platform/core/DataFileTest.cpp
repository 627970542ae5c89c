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
        EXPECT_FALSE(DataFile::read(path, &reason));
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
    EXPECT_FALSE(DataFile::read(path, &reason));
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
    EXPECT_EQ(DataFile::read(path), "new");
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

} // namespace
