/*
 * Checks how a bundle finds resources inside its package folder and reads values from Info.json.
 * Most cases build a small package in a temporary folder, while others use the real main package.
 * The main bundle path is shared by the whole process, so the test that redirects it also puts it
 * back.
 */
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include "TempDataRoot.h"

#include <gtest/gtest.h>

namespace {

using core::Bundle;
using core::FileSystem;

TEST(Bundle, MainPackageInformationValues) {
    auto main = Bundle::main();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->bundleIdentifier(), "com.zelvor.rizare");
    for (const char* key :
         {"CFBundleDisplayName", "CFBundleName", "CFBundleShortVersionString", "CFBundleVersion"}) {
        // Only the presence of these values is checked, so a new version number does not break the
        // test.
        EXPECT_TRUE(main->infoString(key).has_value()) << key;
    }
    EXPECT_TRUE(main->objectForInfoDictionaryKey("NoSuchKey").isNull());
    EXPECT_EQ(main->pathForResource("Info", "json"), FileSystem::join(main->resourcePath(), "Info.json"));
}

TEST(Bundle, ResourcesByNameTypeAndFolder) {
    TempDataRoot root;
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("pkg/beep.mp3"), "x"));
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("pkg/voices/de/1.mp3"), "x"));
    // The identifier is deliberately a number, for the check of wrong types at the end.
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("pkg/Info.json"), R"({"CFBundleIdentifier": 5})"));
    // This file really exists beside the package. The lookups that try to leave the package
    // therefore fail because they are refused, not because there is nothing to find.
    ASSERT_TRUE(FileSystem::writeAtomically(root.file("secret.txt"), "x"));
    auto bundle = Bundle::atPath(root.file("pkg"));
    ASSERT_TRUE(bundle);

    EXPECT_EQ(bundle->pathForResource("beep", "mp3"), root.file("pkg/beep.mp3"));
    // The type may be written with or without its leading dot.
    EXPECT_EQ(bundle->pathForResource("beep", ".mp3"), root.file("pkg/beep.mp3"));
    EXPECT_EQ(bundle->pathForResource("beep.mp3", ""), root.file("pkg/beep.mp3"));
    EXPECT_EQ(bundle->pathForResource("1", "mp3", "voices/de"), root.file("pkg/voices/de/1.mp3"));
    EXPECT_EQ(bundle->pathForResource("beep", "wav"), std::nullopt);
    // Subfolders are not searched: 1.mp3 is found only when its folder is named.
    EXPECT_EQ(bundle->pathForResource("1", "mp3"), std::nullopt);
    // Names never lead out of the package.
    EXPECT_EQ(bundle->pathForResource("../secret", "txt"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("secret", "txt", ".."), std::nullopt);
    EXPECT_EQ(bundle->pathForResource(root.file("secret"), "txt"), std::nullopt);
    // A wrong type in the information file reads as absent.
    EXPECT_EQ(bundle->bundleIdentifier(), "");

    EXPECT_FALSE(Bundle::atPath(root.file("nowhere")));
}

TEST(Bundle, MainCanBePointedElsewhere) {
    TempDataRoot root;
    ASSERT_TRUE(
        FileSystem::writeAtomically(root.file("pkg/Info.json"), R"({"CFBundleIdentifier": "test.pkg"})"));
    Bundle::setMainBundlePath(root.file("pkg"));
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "test.pkg");
    // Puts the real main package back, which the next line confirms, while the temporary folder
    // still exists.
    Bundle::setMainBundlePath("");
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "com.zelvor.rizare");

    ASSERT_TRUE(FileSystem::writeAtomically(root.file("broken/Info.json"), "{not json"));
    // The capture has to exist before the broken file is read, or the message would be missed.
    // Text that is not JSON gives an empty dictionary and a log entry.
    core::LogCapture log;
    EXPECT_TRUE(Bundle(root.file("broken")).infoDictionary().empty());
    EXPECT_TRUE(log.contains("unreadable information file"));
}

} // namespace
