#include "VoiceTestSupport.h"
#include "ZipTestSupport.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFBVoicePickerTableViewController.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/WidgetStrings.h"
#include "platform/ui/UiTestSupport.h"
#include "support/net/FakeHttpServer.h"
#include "support/net/ManualRequestLimits.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Renderer.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>

using namespace voicetest;

namespace {

constexpr char kAssetBase[] = "https://assets.example.test/";

// The picker with its pack URLs pointed at the loopback server (the asset server is https
// only; the paths stay the voice manager's).
class LoopbackPicker : public VoiceFBVoicePickerTableViewController {
public:
    std::string serverBase;
    std::vector<float> progressSeen;
    std::function<void(float)> onProgress;

    void downloadProgressForUpdatedTo(LargeFileDownloader& downloader, float fraction) override {
        progressSeen.push_back(fraction);
        VoiceFBVoicePickerTableViewController::downloadProgressForUpdatedTo(downloader, fraction);
        if (onProgress) onProgress(fraction);
    }

protected:
    std::optional<std::string> downloadURLForVoice(const Voice& voice) override {
        auto url = VoiceFBVoicePickerTableViewController::downloadURLForVoice(voice);
        return url ? std::optional(toLoopback(*url)) : url;
    }
    std::vector<std::string> updateURLsForVoice(const Voice& voice) override {
        auto urls = VoiceFBVoicePickerTableViewController::updateURLsForVoice(voice);
        for (auto& url : urls)
            url = toLoopback(url);
        return urls;
    }

private:
    std::string toLoopback(const std::string& url) const {
        std::string base = kAssetBase;
        return url.rfind(base, 0) == 0 ? serverBase + url.substr(base.size()) : url;
    }
};

// Row heights only: the packaged style sheet alone decides the look.
class HeightOnlyAppearance : public TableViewCellAppearanceDelegate {
public:
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 44.0;
    }
};

// A voice pack archive of exactly `size` bytes (the rest is the archive's comment).
std::string packArchive(const std::string& folder, const std::vector<ZipEntry>& entries, size_t size = 0) {
    std::string path = folder + "/pack.zip";
    EXPECT_TRUE(writeZip(path, entries));
    std::string bytes = core::FileSystem::readFile(path).value_or("");
    core::FileSystem::removeItem(path);
    if (size > bytes.size()) {
        size_t pad = size - bytes.size();
        bytes[bytes.size() - 2] = static_cast<char>(pad & 0xff);
        bytes[bytes.size() - 1] = static_cast<char>(pad >> 8);
        bytes.append(pad, ' ');
    }
    return bytes;
}

// The archive's bytes with a wrong CRC for its entry `index` (in the local header and in the
// central directory alike, so that only unpacking finds it out).
std::string withWrongCrc(std::string bytes, size_t index) {
    for (const auto& [signature, offset] : {std::pair<std::string, size_t>{"PK\x03\x04", 14},
                                            std::pair<std::string, size_t>{"PK\x01\x02", 16}}) {
        size_t at = bytes.find(signature);
        for (size_t i = 0; i < index && at != std::string::npos; ++i)
            at = bytes.find(signature, at + 4);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) bytes[at + offset] = static_cast<char>(bytes[at + offset] ^ 0x5a);
    }
    return bytes;
}

VoiceList voicesWith(std::vector<std::shared_ptr<Voice>> extra) {
    auto rows = FakeVoiceStore::builtInVoices();
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

class VoicePickerTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        _profile = device::Device::current().profile();
        useDevice(device::DeviceProfile::phone(2));
        core::Folders::setDataRoot(dataRoot.path());
        core::Config::shared().setValue("voicePackAssetBaseUrl", kAssetBase);
        auto path = ZVStyleSheetTools::getFullFilePath("VorarStylesheet");
        ASSERT_TRUE(path);
        ZVStyleSheet::setGlobalStyleSheet(ZVStyleSheet::styleSheetWithContentsOfFile(*path));
        WidgetStrings::setLookup([](const std::string& key, const std::string&) {
            static const std::map<std::string, std::string> german = {{"Failed", "Fehlgeschlagen"},
                                                                      {"Downloading", "Wird geladen"},
                                                                      {"Cancel", "Abbrechen"},
                                                                      {"Language", "Sprache"}};
            auto it = german.find(key);
            return it == german.end() ? key : it->second;
        });
        auto& center = core::NotificationCenter::defaultCenter();
        observations.push_back(
            center.addObserver(kAppSettingChanged, nullptr, [this](const core::Notification& n) {
                posted.push_back(std::string(kAppSettingChanged) + " " +
                                 std::to_string(n.userInfo.at("vfbVoiceId").intOr(-1)));
            }));
        observations.push_back(
            center.addObserver(kNotifyVoiceSettingsChanged, nullptr, [this](const core::Notification&) {
                posted.push_back(kNotifyVoiceSettingsChanged);
            }));
    }
    void TearDown() override {
        if (window) window->setHidden(true);
        picker.reset();
        navigation.reset();
        window.reset();
        server.stop();
        UiTest::TearDown();
        observations.clear();
        VoiceFeedbackModule::resetSharedInstance();
        WidgetStrings::setLookup(nullptr);
        ZVStyleSheet::setGlobalStyleSheet(nullptr);
        core::Config::shared().setValues({});
        core::Folders::setDataRoot("");
        device::Device::current().setProfile(_profile);
        ui::Image::clearCache();
    }
    static void useDevice(const device::DeviceProfile& profile) {
        device::Device::current().setProfile(profile);
        ui::Image::setPreferredScale(profile.scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
    }

    // The voice module over these rows, and the picker pushed onto a navigation stack in a
    // window, as the settings screen shows it.
    void show(VoiceList rows, int currentVoiceId = 0,
              std::shared_ptr<TableViewCellAppearanceDelegate> appearance = nullptr,
              std::optional<VoiceList> voicesToUpdate = std::nullopt) {
        store->setRows(std::move(rows));
        settings->setVfbVoiceId(currentVoiceId);
        VoiceFeedbackModule::resetSharedInstance();
        VoiceFeedbackModule::sharedVoiceFeedbackModule()->setSettings(settings);
        runPending();

        picker = std::make_shared<LoopbackPicker>();
        picker->serverBase = server.baseUrl() + "/";
        picker->view()->setBackgroundColor(ui::Color::rgb(1.0, 212 / 255.0, 0.0));
        picker->setCellAppearanceDelegate(appearance ? appearance : cellAppearance);
        if (voicesToUpdate) picker->setVoicesToUpdate(*voicesToUpdate);

        window = ui::Window::create(ui::Screen::bounds());
        navigation = ui::NavigationController::create(ui::ViewController::create());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        navigation->pushViewController(picker, false);
        runFor(0.5);
        driver = std::make_unique<ui::AutomationDriver>(window);
    }

    // A shown row (a plain empty cell when the row is not on the screen, so that checks fail
    // instead of crashing).
    std::shared_ptr<ui::TableViewCell> cell(int section, int row) {
        window->layoutIfNeeded();
        auto shown = picker->tableView()->cellForRowAtIndexPath({section, row});
        EXPECT_TRUE(shown) << "row " << section << "," << row << " is not shown";
        return shown ? shown : ui::TableViewCell::create();
    }
    bool tapRow(int section, int row) { return driver->tap(cell(section, row)); }
    VoiceList locally() {
        return VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager()->locallyAvaialableVoices();
    }
    VoiceList downloadable() {
        return VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager()->downloadableVoices();
    }
    // Waits (on the manual clock) for the unpacking thread and its answer on the main thread.
    bool waitFor(const std::function<bool()>& done) { return core::RunLoop::main().runUntil(done, 20); }
    // Cancel on the panel, which leaves the picker, and the picker let go of, for a next case.
    void cancelAndLeavePicker() {
        ASSERT_TRUE(driver->tap(picker->progressCancelButton()));
        ASSERT_TRUE(waitFor(
            [&] { return navigation->topViewController() != picker && !navigation->isInTransition(); }));
        window->setHidden(true);
        picker.reset();
        runFor(0.5);
    }
    bool panelShown() const {
        return picker->outerProgressView()->superview() && !picker->outerProgressView()->isHidden();
    }
    std::string pngPath(const std::string& name) const { return (outputDir() / name).string(); }

    static std::shared_ptr<Voice> germanPack(int version = 1) {
        return makeVoice(2, "de2", 1, false, false, version);
    }

    TempFolder dataRoot;
    std::shared_ptr<FakeVoiceStore> store = std::make_shared<FakeVoiceStore>();
    ScopedVoiceStore scoped{store};
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<TableViewCellAppearanceDelegate> cellAppearance =
        RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance();
    fakehttp::FakeHttpServer server;
    std::vector<core::Observation> observations;
    std::vector<std::string> posted;

    std::shared_ptr<LoopbackPicker> picker;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;

private:
    device::DeviceProfile _profile;
};

TEST_F(VoicePickerTest, ChoosingABuiltInVoiceMovesTheCheckMarkAndSavesTheSetting) {
    auto heightOnly = std::make_shared<HeightOnlyAppearance>(); // the picker holds it weakly
    show(FakeVoiceStore::builtInVoices(), 0, heightOnly);
    auto table = picker->tableView();
    EXPECT_EQ(picker->title(), "Sprache");
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->numberOfRowsInSection(1), 0); // the built-in voices are never downloads
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(cell(0, row)->imageView()->image());
        EXPECT_EQ(cell(0, row)->accessoryType(), row == 0 ? ui::TableViewCellAccessoryType::Checkmark
                                                          : ui::TableViewCellAccessoryType::None);
        // Every row has the row style; odd rows also the second one.
        auto expected =
            row % 2 == 1 ? ui::Color::rgb255(0xcb, 0xcf, 0xd4) : ui::Color::rgb255(0xd5, 0xd8, 0xdc);
        EXPECT_TRUE(ui_test::near(cell(0, row)->backgroundColor(), expected.red(), expected.green(),
                                  expected.blue()));
        EXPECT_TRUE(
            ui_test::near(cell(0, row)->textLabel()->textColor(), 0x50 / 255.0, 0x50 / 255.0, 0x50 / 255.0));
    }
    EXPECT_EQ(cell(0, 2)->textLabel()->text(), "es1 voice");

    ASSERT_TRUE(tapRow(0, 2));
    runFor(0.5);

    EXPECT_EQ(settings->vfbVoiceId(), 100);
    EXPECT_EQ(posted, (std::vector<std::string>{"kAppSettingChanged 100", kNotifyVoiceSettingsChanged}));
    EXPECT_EQ(cell(0, 0)->accessoryType(), ui::TableViewCellAccessoryType::None);
    EXPECT_EQ(cell(0, 2)->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager()->currentVoice()->systemName(),
              "es1");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(VoicePickerTest, DownloadingAPackUnpacksItAndChoosesTheVoice) {
    std::string archive = packArchive(
        dataRoot.path(), {{"5.mp3", "five"}, {"sitUps.mp3", "sit-ups"}, {"ein.mp3", "ein"}}, 1000);
    ASSERT_EQ(archive.size(), 1000u);
    fakehttp::Reply reply = fakehttp::Reply::text(200, archive, "application/zip");
    reply.chunkSize = 400;
    reply.delayBetweenChunks = 0.15; // each piece arrives on its own
    server.route("GET", "/voices/ios/de2/de2_v3.zip", reply);
    show(voicesWith({germanPack(), makeVoice(9, "xx1", 7, false, false, 3)}));

    ASSERT_EQ(picker->tableView()->numberOfRowsInSection(1), 2);
    EXPECT_TRUE(cell(1, 0)->imageView()->image());
    EXPECT_FALSE(cell(1, 1)->imageView()->image()); // a language without a flag

    bool panelSeen = false;
    picker->onProgress = [&](float fraction) {
        if (fraction > 0.5f) return;
        panelSeen = panelShown() && picker->progressActivityIndicator()->isAnimating() &&
                    picker->progressVoiceLabel()->text() == "de2 voice" &&
                    picker->progressDownloadLabel()->text() == "Wird geladen";
        EXPECT_TRUE(driver->screenshot(pngPath("VoicePickerDownloading.png")));
    };
    ASSERT_TRUE(tapRow(1, 0)); // returns when the download is over

    EXPECT_TRUE(panelSeen);
    EXPECT_EQ(picker->progressSeen, (std::vector<float>{0.4f, 0.8f, 1.0f}));
    EXPECT_FLOAT_EQ(picker->progressView()->progress(), 1.0f);
    EXPECT_FALSE(picker->currentFileDownloader());

    ASSERT_TRUE(waitFor([&] { return !panelShown(); }));
    std::string pack = dataRoot.path() + "/Documents/vfb/de2";
    if (!core::FileSystem::isDirectory(pack)) pack = core::Folders::documentsDirectory() + "/vfb/de2";
    EXPECT_EQ(core::FileSystem::readFile(pack + "/sitUps.mp3"), "sit-ups");
    EXPECT_FALSE(core::FileSystem::exists(pack + "/download.zip"));
    EXPECT_EQ(store->markedAvailable, std::vector<int>{2});
    EXPECT_EQ(store->allVoices()[5]->version(), 3); // the full pack is the newest version

    // The voice moved up to the voices on the device and is the current one.
    ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), 6);
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(cell(0, 5)->textLabel()->text(), "de2 voice");
    EXPECT_EQ(cell(0, 5)->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(cell(0, 0)->accessoryType(), ui::TableViewCellAccessoryType::None);
    EXPECT_EQ(settings->vfbVoiceId(), 2);
    EXPECT_EQ(posted, (std::vector<std::string>{"kAppSettingChanged 2", kNotifyVoiceSettingsChanged}));
}

// A failed download (refused by the server, or a pack folder that cannot be written) shows the
// voice's name followed by " ... " and the failure word, and stays until Cancel.
TEST_F(VoicePickerTest, AFailedDownloadStaysOnThePanelUntilCancel) {
    std::string archive = packArchive(dataRoot.path(), {{"5.mp3", "five"}});
    std::atomic<int> status{404}; // read by the server's thread
    server.route("GET", "/voices/ios/de2/de2_v3.zip", [&](const fakehttp::RecordedRequest&) {
        int answer = status;
        return fakehttp::Reply::text(answer, answer == 200 ? archive : "missing", "application/zip");
    });
    show(voicesWith({germanPack()}));
    struct Case {
        const char* name;
        int status;
        bool blockPackFolder;
    } cases[] = {{"not found", 404, false}, {"pack folder not writable", 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        std::string vfb = core::Folders::documentsDirectory() + "/vfb";
        if (c.blockPackFolder) {
            core::FileSystem::createDirectories(core::Folders::documentsDirectory());
            core::FileSystem::writeAtomically(vfb, "a file where the packs should go");
        }
        ASSERT_TRUE(tapRow(1, 0));
        runFor(1);

        EXPECT_TRUE(panelShown());
        EXPECT_EQ(picker->progressVoiceLabel()->text(), "de2 voice ... Fehlgeschlagen");
        EXPECT_TRUE(picker->progressView()->isHidden());
        EXPECT_FALSE(picker->progressActivityIndicator()->isAnimating());
        EXPECT_FALSE(picker->currentFileDownloader());
        EXPECT_EQ(downloadable().size(), 1u);
        EXPECT_TRUE(store->markedAvailable.empty());
        EXPECT_TRUE(posted.empty());
        if (!c.blockPackFolder) {
            EXPECT_TRUE(driver->screenshot(pngPath("VoicePickerFailed.png")));
        }

        ASSERT_TRUE(driver->tap(picker->progressCancelButton()));
        runFor(1);
        EXPECT_FALSE(panelShown());
        core::FileSystem::removeItem(vfb);
    }
    // The table takes taps again.
    ASSERT_TRUE(tapRow(0, 1));
    EXPECT_EQ(settings->vfbVoiceId(), 1);
}

// Cancel is a button on the panel: the run loop keeps turning during the download, so the
// tap arrives while the server has not answered yet (a moment after the row's: a tap at once
// would be the second of a double click, which the panel that the first one opened does not
// take).
TEST_F(VoicePickerTest, CancelStopsTheDownloadWithoutAReport) {
    show(voicesWith({germanPack()}));
    bool cancelTapped = false;
    fakehttp::Reply late = fakehttp::Reply::text(200, "late", "application/zip");
    late.delayBeforeHead = 30; // ended early when the server stops
    server.route("GET", "/voices/ios/de2/de2_v3.zip", [&, late](const fakehttp::RecordedRequest&) {
        core::RunLoop::main().async([&] {
            clock->advance(ui::Window::kBurstInterval + 0.05);
            cancelTapped = driver->tap(picker->progressCancelButton());
        });
        return late;
    });

    ASSERT_TRUE(tapRow(1, 0));

    EXPECT_TRUE(cancelTapped);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(picker->progressVoiceLabel()->text(), "de2 voice"); // no failure shown
    EXPECT_FALSE(picker->currentFileDownloader());
    server.stop();
    runFor(1);
    EXPECT_EQ(downloadable().size(), 1u);
    EXPECT_TRUE(store->markedAvailable.empty());
    EXPECT_TRUE(posted.empty());
}

// A pack may take as long as it needs, but not at a drip: 100 bytes every 20 s keeps the
// download from idling for its minute, yet once three minutes brought less than 1 KiB a second
// it fails and the panel says so, instead of downloading for weeks. Each piece goes out when the
// one before has reached the picker and the clock has moved on.
TEST_F(VoicePickerTest, APackThatDripsFailsAfterThreeSlowMinutes) {
    // The download's speed is measured on the manual clock, which the test moves.
    testsupport::ManualRequestLimits limits(clock);
    fakehttp::Reply drip = fakehttp::Reply::text(200, std::string(100000, 'z'), "application/zip");
    drip.chunkSize = 100;
    drip.gate = std::make_shared<fakehttp::Gate>();
    drip.gate->open(2); // the head and the first piece
    server.route("GET", "/voices/ios/de2/de2_v3.zip", drip);
    show(voicesWith({germanPack()}));
    const double start = clock->timeIntervalSince1970();
    picker->onProgress = [&](float) {
        clock->advance(20);
        drip.gate->open();
    };

    ASSERT_TRUE(tapRow(1, 0)); // returns when the download is over
    runFor(0.5);

    // The speed is judged when the three minutes are over (a piece may arrive meanwhile).
    EXPECT_GE(clock->timeIntervalSince1970() - start, 180.0);
    EXPECT_LE(clock->timeIntervalSince1970() - start, 201.0);
    EXPECT_LE(picker->progressSeen.size(), 10u);
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(picker->progressVoiceLabel()->text(), "de2 voice ... Fehlgeschlagen");
    EXPECT_FALSE(picker->currentFileDownloader());
    EXPECT_EQ(downloadable().size(), 1u);
    EXPECT_TRUE(store->markedAvailable.empty());
}

// Update mode: each voice's update archives in order, then the screen closes itself.
TEST_F(VoicePickerTest, UpdateModeAppliesEveryArchiveAndCloses) {
    server.route(
        "GET", "/voices/ios/de2/de2_u1_2.zip",
        fakehttp::Reply::text(200, packArchive(dataRoot.path(), {{"5.mp3", "five v2"}, {"old.mp3", "v2"}}),
                              "application/zip"));
    server.route(
        "GET", "/voices/ios/de2/de2_u2_3.zip",
        fakehttp::Reply::text(200, packArchive(dataRoot.path(), {{"5.mp3", "five v3"}}), "application/zip"));
    auto installed = makeVoice(2, "de2", 1, false, true, 1);
    show(voicesWith({installed}), 0, nullptr, VoiceList{installed});

    ASSERT_TRUE(
        waitFor([&] { return navigation->topViewController() != picker && !navigation->isInTransition(); }));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/voices/ios/de2/de2_u1_2.zip");
    EXPECT_EQ(requests[1].path, "/voices/ios/de2/de2_u2_3.zip");
    std::string pack = core::Folders::documentsDirectory() + "/vfb/de2";
    EXPECT_EQ(core::FileSystem::readFile(pack + "/5.mp3"), "five v3");
    EXPECT_EQ(core::FileSystem::readFile(pack + "/old.mp3"), "v2");
    EXPECT_EQ(store->allVoices()[5]->version(), 3);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(posted, std::vector<std::string>{kNotifyVoiceSettingsChanged});
    EXPECT_TRUE(VoiceFeedbackModule::sharedVoiceFeedbackModule()
                    ->voiceManager()
                    ->findVoicesThatNeedUpdates()
                    .empty());
}

// An update archive that fails (an entry with a wrong CRC after a good one; a small archive
// that would unpack to megabytes) changes nothing of the installed voice, neither its files
// nor its version, leaves nothing behind, and the panel says why.
TEST_F(VoicePickerTest, AFailedUpdateKeepsTheVoiceWholeAndSaysWhy) {
    struct Case {
        const char* name;
        std::string archive;
        const char* why;
    } cases[] = {
        {"wrong CRC",
         withWrongCrc(packArchive(dataRoot.path(), {{"5.mp3", "five v2"}, {"6.mp3", "six v2"}}), 1),
         "The downloaded pack is damaged."},
        {"zip bomb", packArchive(dataRoot.path(), {{"5.mp3", std::string(10 * 1024 * 1024, '5')}}),
         "The downloaded pack is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.archive.size(), 64u * 1024);
        server.route("GET", "/voices/ios/de2/de2_u1_2.zip",
                     fakehttp::Reply::text(200, c.archive, "application/zip"));
        const std::string vfb = core::Folders::documentsDirectory() + "/vfb";
        ASSERT_TRUE(core::FileSystem::writeAtomically(vfb + "/de2/5.mp3", "five v1"));
        ASSERT_TRUE(core::FileSystem::writeAtomically(vfb + "/de2/6.mp3", "six v1"));
        auto installed = makeVoice(2, "de2", 1, false, true, 1);
        const size_t before = server.requestCount();
        show(voicesWith({installed}), 0, nullptr, VoiceList{installed});

        ASSERT_TRUE(waitFor([&] { return !picker->progressFailureLabel()->isHidden(); }));
        EXPECT_EQ(picker->progressFailureLabel()->text(), c.why);
        EXPECT_EQ(picker->progressVoiceLabel()->text(), "de2 voice ... Fehlgeschlagen");
        EXPECT_TRUE(panelShown());
        EXPECT_EQ(core::FileSystem::readFile(vfb + "/de2/5.mp3"), "five v1");
        EXPECT_EQ(core::FileSystem::readFile(vfb + "/de2/6.mp3"), "six v1");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(vfb))
            left.push_back(entry.path().lexically_relative(vfb).string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"de2", "de2/5.mp3", "de2/6.mp3"}));
        EXPECT_EQ(store->allVoices()[5]->version(), 1);
        EXPECT_TRUE(store->markedAvailable.empty());
        EXPECT_EQ(server.requestCount() - before, 1u) << "no further archive after a failed one";
        EXPECT_TRUE(driver->screenshot(pngPath(std::string("VoicePickerUpdateFailed-") +
                                               (c.name[0] == 'z' ? "TooLarge" : "Damaged") + ".png")));

        ASSERT_NO_FATAL_FAILURE(cancelAndLeavePicker());
    }
}

// An update while the voices' folder, or the voice's own, is a link to a folder of the user's:
// the update fails on the panel, and nothing where the link points is written, swapped or
// removed.
TEST_F(VoicePickerTest, AnUpdateThroughALinkedVoiceFolderFailsAndLeavesItAlone) {
    namespace fs = std::filesystem;
    server.route(
        "GET", "/voices/ios/de2/de2_u1_2.zip",
        fakehttp::Reply::text(200, packArchive(dataRoot.path(), {{"5.mp3", "five v2"}}), "application/zip"));
    const std::string vfb = core::Folders::documentsDirectory() + "/vfb";
    for (const bool wholeVoicesFolder : {true, false}) {
        SCOPED_TRACE(wholeVoicesFolder ? "voices folder" : "voice folder");
        const std::string users = dataRoot.path() + "/users";
        ASSERT_TRUE(core::FileSystem::writeAtomically(users + "/de2/5.mp3", "the user's"));
        fs::remove_all(vfb);
        if (wholeVoicesFolder) {
            fs::create_symlink(users, vfb);
        } else {
            fs::create_directories(vfb);
            fs::create_symlink(users + "/de2", vfb + "/de2");
        }
        auto installed = makeVoice(2, "de2", 1, false, true, 1);
        show(voicesWith({installed}), 0, nullptr, VoiceList{installed});

        ASSERT_TRUE(
            waitFor([&] { return picker->progressVoiceLabel()->text() == "de2 voice ... Fehlgeschlagen"; }));
        EXPECT_TRUE(panelShown());
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(users))
            left.push_back(entry.path().lexically_relative(users).string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"de2", "de2/5.mp3"}));
        EXPECT_EQ(core::FileSystem::readFile(users + "/de2/5.mp3"), "the user's");
        EXPECT_TRUE(fs::is_symlink(wholeVoicesFolder ? vfb : vfb + "/de2"));
        EXPECT_EQ(store->allVoices()[5]->version(), 1);

        ASSERT_NO_FATAL_FAILURE(cancelAndLeavePicker());
        fs::remove_all(vfb);
        fs::remove_all(users);
    }
}

// Pictures of the screen for a person to look at: the list and the failure panel, on a
// phone and on a tablet.
TEST_F(VoicePickerTest, RendersOnPhoneAndTablet) {
    server.route("GET", "/voices/ios/de2/de2_v3.zip", fakehttp::Reply::text(404, ""));
    struct Case {
        const char* name;
        device::DeviceProfile profile;
    } cases[] = {{"Phone", device::DeviceProfile::phone(2)}, {"Tablet", device::DeviceProfile::tablet(1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useDevice(c.profile);
        show(voicesWith({germanPack(), makeVoice(9, "xx1", 7, false, false, 3)}), 1);
        ASSERT_TRUE(driver->screenshot(pngPath(std::string("VoicePicker") + c.name + ".png")));
        ASSERT_TRUE(tapRow(1, 0));
        runFor(1);
        ASSERT_TRUE(panelShown());
        auto panel = picker->innerProgressView();
        auto center = driver->centerOf(*panel);
        EXPECT_NEAR(center.x, ui::Screen::bounds().size.width / 2, 1);
        ASSERT_TRUE(driver->screenshot(pngPath(std::string("VoicePickerFailed") + c.name + ".png")));
        ASSERT_TRUE(driver->tap(picker->progressCancelButton()));
        window->setHidden(true);
        picker.reset();
        runFor(0.5);
    }
}

} // namespace
