#pragma once
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Locale.h"
#include "platform/core/TempDataRoot.h"

#include <gtest/gtest.h>

#include <string>

// A test of its own: a fresh data root (documents folder and user defaults), an empty
// application package in a temporary folder, and fixed preferred languages.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        package = root.file("package");
        core::FileSystem::createDirectories(package);
        core::Bundle::setMainBundlePath(package);
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    }
    void TearDown() override {
        core::Bundle::setMainBundlePath("");
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }

    // Writes <bundle>/strings/<language>.lproj/<table>.strings.
    static void writeStrings(const std::string& bundle, const std::string& language, const std::string& text,
                             const std::string& table = "Localizable") {
        ASSERT_TRUE(core::FileSystem::writeAtomically(
            bundle + "/strings/" + language + ".lproj/" + table + ".strings", text));
    }
    static void writeFile(const std::string& path, const std::string& text) {
        ASSERT_TRUE(core::FileSystem::writeAtomically(path, text));
    }
    void setLanguages(std::vector<std::string> languages) { core::Locale::setPreferredLanguages(languages); }

    TempDataRoot root;
    std::string package;
};
