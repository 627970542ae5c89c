/*
 * Checks how the voice manager picks the current voice, builds the download addresses of voice
 * packs, prompts for updates and unpacks archives. The manager reads its voices from the fake
 * store through the shared framework, and reads them again when the voice settings change. Update
 * prompts and the marking of an installed voice wait for the main run loop, so tests call
 * runPending() before they look for either. The data root, configuration, alert presenter and
 * download extension belong to the whole process and are reset in TearDown.
 */
#include "VoiceTestSupport.h"
#include "ZipTestSupport.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "frameworks/module-framework/LanguageWordGender.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/module-framework/ZVFramework.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace voicetest;

namespace {

// Gives each test a data folder and a pack address of its own. Tests create their managers
// themselves, so they can first fill the voice table.
class VoiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Downloaded voices live under the documents folder, which follows this root, so files
        // land in the temporary folder.
        core::Folders::setDataRoot(dataRoot.path());
        core::Config::shared().setValue("voicePackAssetBaseUrl", "https://assets.example.test/");
    }
    void TearDown() override {
        // The presenter captures local variables of the test that has just ended, so it must not
        // stay installed.
        VoiceManager::setAlertPresenter(nullptr);
        core::Config::shared().setValues({});
        // Set on the shared framework by the address test; left in place it would change the
        // addresses that later tests expect.
        ZVFramework::sharedZVFramework()->setVfbVoicesDownloadURLExtension("");
        core::Folders::setDataRoot("");
    }
    // The id is written before setSettings(), so the manager finds the wanted voice on its first
    // look. All managers of one test share the same settings object, so a second call also changes
    // what the first manager will read at its next reload.
    std::shared_ptr<VoiceManager> makeManager(int voiceId = 0) {
        auto manager = VoiceManager::create();
        settings->setVfbVoiceId(voiceId);
        manager->setSettings(settings);
        return manager;
    }

    TempFolder dataRoot;
    ScopedVoiceStore scoped;
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
};

TEST_F(VoiceManagerTest, BuiltInVoicesNeedNoUpdateAndOfferNoDownload) {
    int prompts = 0;
    VoiceManager::setAlertPresenter([&](const VoiceUpdateAlert&) { ++prompts; });
    auto manager = makeManager();
    // A prompt would come from the run loop, so the zero below means something only after the loop
    // has turned.
    core::RunLoop::main().runPending();
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(manager->findVoicesThatNeedUpdates().empty());
    EXPECT_TRUE(manager->downloadableVoices().empty());
    // The five rows of FakeVoiceStore::builtInVoices().
    EXPECT_EQ(manager->locallyAvaialableVoices().size(), 5u);
}

TEST_F(VoiceManagerTest, CurrentVoiceFollowsTheSettingElseTheFirst) {
    auto manager = makeManager(200);
    ASSERT_TRUE(manager->currentVoice());
    EXPECT_EQ(manager->currentVoice()->systemName(), "it1");
    EXPECT_EQ(manager->currentLanguageWordGender()->genderForWord(std::string("minute")), WordGenderFemale);

    // No row has id 7, so the first row, en1, is taken.
    auto other = makeManager(7);
    EXPECT_EQ(other->currentVoice()->systemName(), "en1");

    // The held voice stays until the voice settings change.
    settings->setVfbVoiceId(300);
    EXPECT_EQ(other->currentVoice()->systemName(), "en1");
    int settingsData = 0;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifySettingsData, nullptr, [&](const core::Notification&) { ++settingsData; });
    core::NotificationCenter::defaultCenter().post(kNotifyVoiceSettingsChanged);
    EXPECT_GE(settingsData, 2); // both managers reloaded
    EXPECT_EQ(other->currentVoice()->systemName(), "fr1");
    EXPECT_EQ(other->currentLanguageWordGender()->genderForWord(std::string("mile")), WordGenderMale);
}

// With an empty table both the voice and the gender table are null, so callers have to check for
// it.
TEST_F(VoiceManagerTest, NoVoicesMeansNoCurrentVoice) {
    scoped.store->setRows({});
    auto manager = makeManager();
    EXPECT_EQ(manager->currentVoice(), nullptr);
    EXPECT_EQ(manager->currentLanguageWordGender(), nullptr);
}

// Language 7 lies outside the 0 to 4 used by the built-in voices. The manager answers with null,
// not with the table of some default language.
TEST_F(VoiceManagerTest, UnknownLanguageHasNoGenderTable) {
    scoped.store->setRows({makeVoice(9, "xx1", 7, true, true, 3)});
    auto manager = makeManager(9);
    EXPECT_EQ(manager->currentLanguageWordGender(), nullptr);
}

// The full pack names the newest version, 3, whatever version the voice has. Updates go one
// version at a time: a voice at 1 needs u1_2 and then u2_3, a voice at 2 only u2_3, and a voice at
// 3 none.
TEST_F(VoiceManagerTest, PackUrls) {
    auto manager = makeManager();
    auto v1 = makeVoice(5, "de2", 1, false, false, 1);
    EXPECT_EQ(manager->downloadURLForVoice(*v1), "https://assets.example.test/voices/ios/de2/de2_v3.zip");
    EXPECT_EQ(manager->updateURLsForVoice(*v1),
              (std::vector<std::string>{"https://assets.example.test/voices/ios/de2/de2_u1_2.zip",
                                        "https://assets.example.test/voices/ios/de2/de2_u2_3.zip"}));
    v1->setVersion(2);
    EXPECT_EQ(manager->updateURLsForVoice(*v1),
              std::vector<std::string>{"https://assets.example.test/voices/ios/de2/de2_u2_3.zip"});
    v1->setVersion(3);
    EXPECT_TRUE(manager->updateURLsForVoice(*v1).empty());

    // The extension is added to the platform folder, so "ios" becomes "ios-hd" while the file name
    // stays the same.
    ZVFramework::sharedZVFramework()->setVfbVoicesDownloadURLExtension("-hd");
    EXPECT_EQ(manager->downloadURLForVoice(*v1), "https://assets.example.test/voices/ios-hd/de2/de2_v3.zip");

    // Packs come only from a configured https base.
    core::Config::shared().setValue("voicePackAssetBaseUrl", "http://assets.example.test/");
    EXPECT_EQ(manager->downloadURLForVoice(*v1), std::nullopt);
    // Back to version 1, where two updates would be due, so the empty list comes from the http
    // base and not from the version.
    v1->setVersion(1);
    EXPECT_TRUE(manager->updateURLsForVoice(*v1).empty());
    core::Config::shared().setValues({});
    EXPECT_EQ(manager->downloadURLForVoice(*v1), std::nullopt);
}

TEST_F(VoiceManagerTest, ClipPathsOfBuiltInAndDownloadedVoices) {
    auto bundle = core::Bundle::main();
    ASSERT_TRUE(bundle);
    auto en = makeVoice(0, "en1", 0, true, true, 3);
    // The path of a built-in voice is relative to the package, whereas soundFilePathForText()
    // returns one that can be opened.
    EXPECT_EQ(en->path(), "vfb/en1");
    auto five = en->soundFilePathForText("5");
    ASSERT_TRUE(five);
    EXPECT_TRUE(core::FileSystem::exists(*five));
    EXPECT_EQ(std::filesystem::path(*five).filename(), "5.mp3");
    EXPECT_EQ(en->soundFilePathForText("noSuchWord"), std::nullopt);

    auto downloaded = makeVoice(5, "de2", 1, false, true, 3);
    EXPECT_EQ(downloaded->path(), core::Folders::documentsDirectory() + "/vfb/de2");
    // No go.mp3 was written here: for a downloaded voice the path is put together without asking
    // whether the file exists. A built-in voice gives nullopt for a missing word, as above.
    EXPECT_EQ(downloaded->soundFilePathForText("go"), downloaded->path() + "/go.mp3");
    // The beep is the package's own, for every voice.
    EXPECT_EQ(downloaded->soundFilePathForText("beep"), bundle->pathForResource("beep", "mp3"));
    EXPECT_TRUE(core::FileSystem::exists(*downloaded->soundFilePathForText("beep")));
}

// Only voices that are on the device and older than version 3 count. Here that is de2, so the
// title says 1 although de3 is just as old.
TEST_F(VoiceManagerTest, OutdatedDownloadedVoiceIsOfferedForUpdate) {
    auto rows = FakeVoiceStore::builtInVoices();
    rows.push_back(makeVoice(5, "de2", 1, false, true, 1));
    rows.push_back(makeVoice(6, "de3", 1, false, false, 1)); // not on the device: nothing to update
    scoped.store->setRows(rows);
    std::vector<VoiceUpdateAlert> prompts;
    VoiceManager::setAlertPresenter([&](const VoiceUpdateAlert& alert) { prompts.push_back(alert); });
    auto manager = makeManager();
    EXPECT_TRUE(prompts.empty()); // shown later, from the main run loop
    core::RunLoop::main().runPending();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "1 Voices Need an Update");
    EXPECT_EQ(prompts[0].cancelButtonTitle, "Update Later");
    EXPECT_EQ(prompts[0].otherButtonTitle, "Update Now");
    ASSERT_EQ(manager->voicesToUpdate().size(), 1u);

    std::vector<int> requested;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyUpdateVoicesWithObject, nullptr, [&](const core::Notification& n) {
            EXPECT_EQ(n.object, manager.get());
            const core::Array* list = n.userObject().asArray();
            // The assertion leaves only this callback, not the test; a missing list would then
            // show as an empty requested below.
            ASSERT_TRUE(list);
            for (const auto& v : *list)
                requested.push_back(v.object<Voice>()->voiceId());
        });
    // Index 0 is "Update Later" and posts nothing, but the list stays. That is why index 1 can
    // still send voice 5 afterwards, and only then is the list emptied.
    manager->alertViewClickedButtonAtIndex(0);
    EXPECT_TRUE(requested.empty());
    manager->alertViewClickedButtonAtIndex(1);
    EXPECT_EQ(requested, std::vector<int>{5});
    EXPECT_TRUE(manager->voicesToUpdate().empty());
}

// Downloaded packs: unpacking into the voice's folder, refusing hostile archives.
class VoicePackTest : public VoiceManagerTest {
protected:
    void SetUp() override {
        VoiceManagerTest::SetUp();
        auto rows = FakeVoiceStore::builtInVoices();
        rows.push_back(makeVoice(5, "de2", 1, false, false, 1));
        scoped.store->setRows(rows);
        // Created after the rows are set, so its first read already includes de2.
        manager = makeManager();
        // de2 is the only row that is not on the device, so it is the only entry; at() throws if
        // the list is empty.
        voice = manager->downloadableVoices().at(0);
        folder = voice->path();
        ASSERT_TRUE(core::FileSystem::createDirectories(folder));
        // unzipVoiceFromZip() gets just the file name and looks for it in the voice's folder, so
        // the tests write the archive there.
        archive = folder + "/download.zip";
    }
    std::shared_ptr<VoiceManager> manager;
    std::shared_ptr<Voice> voice;
    std::string folder;
    std::string archive;
};

TEST_F(VoicePackTest, GoodPackIsUnpackedAndTheVoiceMarkedOnTheMainThread) {
    ASSERT_TRUE(writeZip(archive, {{"5.mp3", "five"}, {"sub/", ""}, {"sub/go.mp3", "go"}}));
    bool ok = false;
    // Unpacking runs on a background thread; marking the voice belongs to the main thread.
    std::thread worker([&] { ok = manager->unzipVoiceFromZip(voice, "download.zip"); });
    // Joining blocks the main thread, so unpacking has to finish without waiting for it. The
    // marking is merely queued, and the voice still counts as downloadable until runPending().
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(core::FileSystem::readFile(folder + "/5.mp3"), "five");
    EXPECT_EQ(core::FileSystem::readFile(folder + "/sub/go.mp3"), "go");
    EXPECT_FALSE(core::FileSystem::exists(archive));
    EXPECT_TRUE(scoped.store->markedAvailable.empty());
    EXPECT_EQ(manager->downloadableVoices().size(), 1u);

    core::RunLoop::main().runPending();
    EXPECT_EQ(scoped.store->markedAvailable, std::vector<int>{5});
    EXPECT_TRUE(manager->downloadableVoices().empty());
    // The five built-in voices and the new one.
    EXPECT_EQ(manager->locallyAvaialableVoices().size(), 6u);
}

TEST_F(VoicePackTest, HostileArchivesAreRefusedWhole) {
    // The names climb out of the folder directly, from inside a subfolder, by an absolute path and
    // with a backslash; the last entry is a link. Where a good 5.mp3 comes first, its absence
    // afterwards shows that one bad entry rejects the entries before it too.
    const std::vector<std::vector<ZipEntry>> hostile = {
        {{"5.mp3", "five"}, {"../escaped.mp3", "x"}},
        {{"5.mp3", "five"}, {"sub/../../escaped.mp3", "x"}},
        {{"/tmp/absolute.mp3", "x"}},
        {{"..\\escaped.mp3", "x"}},
        {{"5.mp3", "five"}, {"link.mp3", "../../escaped.mp3", true}},
    };
    for (const auto& entries : hostile) {
        // A refused archive is deleted, so each round has to write its own.
        ASSERT_TRUE(writeZip(archive, entries));
        EXPECT_FALSE(manager->unzipVoiceFromZip(voice, "download.zip")) << entries.back().name;
        EXPECT_FALSE(core::FileSystem::exists(archive));
        EXPECT_FALSE(core::FileSystem::exists(folder + "/5.mp3"))
            << "nothing is written from a refused archive";
        // Seen from the voice's folder, both ../escaped.mp3 and sub/../../escaped.mp3 end up one
        // level above it, which is where this looks.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "escaped.mp3"));
        EXPECT_FALSE(std::filesystem::is_symlink(folder + "/link.mp3"));
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/tmp/absolute.mp3")));
    // Turns the loop first, so that a marking queued by mistake would show in the checks below.
    core::RunLoop::main().runPending();
    EXPECT_TRUE(scoped.store->markedAvailable.empty());
    EXPECT_EQ(manager->downloadableVoices().size(), 1u);
}

TEST_F(VoicePackTest, DamagedOrMissingArchiveFails) {
    // No archive has been written yet, so this is the missing case; the text file below is the
    // damaged one, and it is deleted after the failure.
    EXPECT_FALSE(manager->unzipVoiceFromZip(voice, "download.zip"));
    ASSERT_TRUE(core::FileSystem::writeAtomically(archive, "not a zip archive"));
    EXPECT_FALSE(manager->unzipVoiceFromZip(voice, "download.zip"));
    EXPECT_FALSE(core::FileSystem::exists(archive));
    core::RunLoop::main().runPending();
    EXPECT_TRUE(scoped.store->markedAvailable.empty());
}

// The new pack takes the voice's files over, but not a link planted among them: what it
// points at is neither written nor copied, and the pack's own file takes its name.
TEST_F(VoicePackTest, ALinkAmongTheVoicesFilesIsNotFollowed) {
    const std::string usersFile = std::filesystem::path(folder).parent_path().string() + "/letter.txt";
    ASSERT_TRUE(core::FileSystem::writeAtomically(usersFile, "the only copy"));
    ASSERT_TRUE(core::FileSystem::writeAtomically(folder + "/kept.mp3", "kept"));
    // The pack brings its own 7.mp3 but no linked.mp3, so the first link gives way to a real file
    // and the second is simply not carried over, unlike the ordinary kept.mp3.
    std::filesystem::create_symlink(usersFile, folder + "/7.mp3");
    std::filesystem::create_symlink(usersFile, folder + "/linked.mp3");
    ASSERT_TRUE(writeZip(archive, {{"7.mp3", "seven"}}));
    ASSERT_TRUE(manager->unzipVoiceFromZip(voice, "download.zip"));
    EXPECT_EQ(core::FileSystem::readFile(usersFile), "the only copy");
    EXPECT_FALSE(std::filesystem::is_symlink(folder + "/7.mp3"));
    EXPECT_EQ(core::FileSystem::readFile(folder + "/7.mp3"), "seven");
    EXPECT_EQ(core::FileSystem::readFile(folder + "/kept.mp3"), "kept");
    // symlink_status() looks at the link itself; a plain exists() on the path would follow it to
    // its target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder + "/linked.mp3")));
    // The pack was installed, so its queued marking is run here and not left for the next test.
    core::RunLoop::main().runPending();
}

// A voice's folder, or the voices' folder, that is a link to a folder of the user's (planted
// after the download): the pack is not installed, and nothing there is made, swapped, emptied
// or removed, the downloaded archive included.
TEST_F(VoicePackTest, AVoiceFolderThatIsALinkIsNeitherFilledNorEmptied) {
    namespace fs = std::filesystem;
    const fs::path vfb = fs::path(folder).parent_path();
    for (const bool wholeVoicesFolder : {false, true}) {
        SCOPED_TRACE(wholeVoicesFolder ? "voices folder" : "voice folder");
        const std::string users = dataRoot.path() + "/users";
        // Either way the voice's path leads here. With the voices folder linked,
        // vfb/de2/download.zip is users/de2/download.zip; with only the voice's folder linked, it
        // is users/download.zip.
        const std::string usersVoice = wholeVoicesFolder ? users + "/de2" : users;
        ASSERT_TRUE(core::FileSystem::writeAtomically(usersVoice + "/5.mp3", "the user's"));
        ASSERT_TRUE(writeZip(usersVoice + "/download.zip", {{"5.mp3", "five"}, {"6.mp3", "six"}}));
        const fs::path link = wholeVoicesFolder ? vfb : fs::path(folder);
        // Clears the real folder away so that the link can take its name. The parent may be gone
        // or not, so it is created again if needed.
        fs::remove_all(link);
        fs::create_directories(link.parent_path());
        fs::create_symlink(wholeVoicesFolder ? users : usersVoice, link);
        // Comparing the paths before and after shows anything added or removed. A replaced file
        // would keep its name, so the content of 5.mp3 is checked separately.
        std::vector<std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(users))
            before.push_back(entry.path().string());

        EXPECT_FALSE(manager->unzipVoiceFromZip(voice, "download.zip"));
        EXPECT_EQ(core::FileSystem::readFile(usersVoice + "/5.mp3"), "the user's");
        std::vector<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(users))
            after.push_back(entry.path().string());
        EXPECT_EQ(after, before);
        EXPECT_TRUE(fs::is_symlink(link));
        // Removes just the link; the folder it points to goes in the next step, and then the real
        // voice folder is rebuilt for the next round.
        fs::remove(link);
        fs::remove_all(users);
        ASSERT_TRUE(core::FileSystem::createDirectories(folder));
    }
    core::RunLoop::main().runPending();
    EXPECT_TRUE(scoped.store->markedAvailable.empty());
}

TEST_F(VoicePackTest, LastUpdateArchiveMakesThePackNewest) {
    // Marks de2 as present in the store directly, without an archive. The notification then makes
    // the manager read the table again and find it at version 1, which is outdated.
    scoped.store->setVoiceLocallyAvailable(*voice);
    core::NotificationCenter::defaultCenter().post(kNotifyVoiceSettingsChanged);
    ASSERT_EQ(manager->findVoicesThatNeedUpdates().size(), 1u);
    // de2 was added to the table last, so it is also the last of the local voices.
    auto current = manager->locallyAvaialableVoices().back();
    int version = current->version();
    // The list is worked out once, before the loop, while the voice is at version 1. It has two
    // entries, so the body runs for versions 2 and 3 even though the voice changes meanwhile.
    for (const auto& url : manager->updateURLsForVoice(*current)) {
        (void)url;
        ASSERT_TRUE(writeZip(archive, {{"5.mp3", "five v" + std::to_string(version + 1)}}));
        // The increment happens in this call, so the content written above with version + 1
        // matches the version passed here: 2 in the first round, 3 in the second.
        ASSERT_TRUE(manager->unzipVoiceFromZip(current, "download.zip", ++version));
        core::RunLoop::main().runPending();
        // After the step to 2 the voice is still behind the newest version, so it must stay on the
        // list until the last archive is in.
        if (version < 3) {
            EXPECT_EQ(manager->findVoicesThatNeedUpdates().size(), 1u);
        }
    }
    EXPECT_EQ(version, 3);
    EXPECT_TRUE(manager->findVoicesThatNeedUpdates().empty());
    EXPECT_EQ(core::FileSystem::readFile(folder + "/5.mp3"), "five v3");
    // A new manager (the next launch) does not prompt again.
    int prompts = 0;
    VoiceManager::setAlertPresenter([&](const VoiceUpdateAlert&) { ++prompts; });
    // Reads fresh records from the store, so this passes only if version 3 was saved there and not
    // just set on the first manager's voice.
    auto next = makeManager();
    core::RunLoop::main().runPending();
    EXPECT_EQ(prompts, 0);
}

} // namespace
