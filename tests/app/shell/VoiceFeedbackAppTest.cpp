// Voice feedback in the launched application: the voices of the store reach the voice module
// and the voice picker at every launch; a workout in each of the five languages speaks its
// count-down, "to go" announcements, pause, counts and record with that language's voice and
// word order (the clips the audio output played); a clip missing from a voice leaves the rest
// of the sentence and is named once in the log; an outdated downloaded voice is offered for
// update in the user's language.
#include "HomeFixture.h"

#include "app/motion/ZVRizareModule.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/SettingsViewController.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/OperationQueue.h"
#include "device/AudioOutput.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFBVoicePickerTableViewController.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/widgets/WidgetStrings.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

#include <filesystem>
#include <regex>

namespace {

class VoiceAppTest : public HomeTest {
protected:
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{language()});
        HomeTest::SetUp();
        if (HasFatalFailure()) return;
        addShortLevel();
        settings()->setVfbEnabled(true);
        // With the reminder on, a passed day ends in praise (and its spoken record), not in the
        // question whether to set one.
        settings()->setEnableTrainingReminder(true);
        settings()->setEnableCrossPromoScreen(false);
        auto u = user();
        u.setTutorialShown(true);
        placeUser(kLevel, 0);
        lieStill();
        device::AudioOutput::clearPlayedClips();
    }
    void TearDown() override {
        device::MotionSource::useNone();
        ZVRizareModule::sharedZVRizareModule()->suppressMotionDetection(false);
        HomeTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }
    virtual std::string language() const { return "en"; }

    static constexpr int kLevel = 8;
    static std::shared_ptr<RizareSettings> settings() {
        return FrameworkManager::sharedFrameworkManager()->settings();
    }
    static std::shared_ptr<VoiceManager> voiceManager() {
        return VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager();
    }

    // A level of the test's own: day 1 of a set of 11 with a 10 s pause and a set of 1, and a
    // last day after it.
    void addShortLevel() {
        auto context = delegate->managedObjectContext();
        TrainingsPlanEntity plan(context->insert(TrainingsPlanEntity::kEntityName));
        plan.setName(user().trainingsPlan());
        plan.setLevel(kLevel);
        const std::vector<std::vector<std::pair<int, int>>> days = {{{11, 10}, {1, 0}}, {{5, 0}}};
        int number = 0;
        for (const auto& sets : days) {
            TrainingsDayEntity day(context->insert(TrainingsDayEntity::kEntityName));
            day.setDay(++number);
            day.setPauseDaysAfter(1);
            int total = 0;
            for (auto [target, pause] : sets) {
                TrainingsSetEntity set(context->insert(TrainingsSetEntity::kEntityName));
                set.setRepetitions(target);
                set.setPauseSeconds(pause);
                day.addSet(set);
                total += target;
            }
            day.setTotal(total);
            plan.addDay(day);
        }
        ASSERT_TRUE(database().save());
    }

    // Settings -> Language, as the Workout home's settings button leads there.
    std::shared_ptr<VoiceFBVoicePickerTableViewController> openVoicePicker() {
        home->settingsButtonPressed(nullptr);
        runFor(1);
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
        if (!navigation) return nullptr;
        auto screen = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
        if (!screen || !driver->tap(screen->tableView()->cellForRowAtIndexPath({0, 1}))) return nullptr;
        runFor(1);
        return std::dynamic_pointer_cast<VoiceFBVoicePickerTableViewController>(
            navigation->topViewController());
    }
    void closeSettings() {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
        ASSERT_TRUE(navigation);
        auto screen =
            std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front());
        ASSERT_TRUE(screen);
        screen->doneClicked();
        runFor(1);
    }
    // The texts of the picker's rows by section.
    static std::vector<std::vector<std::string>> rows(VoiceFBVoicePickerTableViewController& picker) {
        std::vector<std::vector<std::string>> out(2);
        auto table = picker.tableView();
        for (int section = 0; section < 2; ++section)
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
                out[static_cast<size_t>(section)].push_back(
                    picker.tableViewCellForRowAtIndexPath(*table, {section, row})->textLabel()->text());
        return out;
    }
    // Taps the row of the voice in the picker.
    static void chooseVoice(ui::AutomationDriver& driver, VoiceFBVoicePickerTableViewController& picker,
                            const std::string& systemName) {
        auto voices = voiceManager()->locallyAvaialableVoices();
        for (size_t i = 0; i < voices.size(); ++i) {
            if (voices[i]->systemName() != systemName) continue;
            ASSERT_TRUE(driver.tap(picker.tableView()->cellForRowAtIndexPath({0, static_cast<int>(i)})));
            runFor(1);
            return;
        }
        FAIL() << "no voice " << systemName;
    }

    // The phone lies still on the chest.
    static void lieStill() {
        device::SitUpParameters p;
        p.count = 0;
        p.leadIn = 600;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(p)));
    }
    // Waits for the set's active look, then does the sit-ups and lies still again.
    void doSitUps(int count) {
        auto screen = home->workoutController();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 90));
        const int before = screen->workout()->totalRepetitions();
        device::SitUpParameters p;
        p.count = count;
        p.leadIn = 1.0;
        p.period = 2.0;
        p.rest = 0.5;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(p));
        device::MotionSource::useTrace(trace);
        ASSERT_TRUE(driver->waitUntil([&] { return screen->workout()->totalRepetitions() == before + count; },
                                      trace->duration() + 2));
        lieStill();
    }
    // Stop & Save, the summary closed, and every phrase spoken.
    void stopAndSave() {
        slideStopAndSave();
        runFor(2);
        auto close = driver->findByAccessibilityLabel("close");
        ASSERT_TRUE(close);
        ASSERT_TRUE(driver->tap(close));
        runFor(1);
        ASSERT_TRUE(driver->waitUntil(
            [] {
                return VoiceFeedbackModule::sharedVoiceFeedbackModule()
                           ->sayOperationQueue()
                           ->operationCount() == 0;
            },
            60));
        runFor(4);
    }
    // The plan day: 11 sit-ups, the pause, 1 more, saved.
    void trainTheDay() {
        ASSERT_TRUE(driver->tap(home->startTrainingButton()));
        runFor(1);
        ASSERT_TRUE(home->workoutController());
        ASSERT_NO_FATAL_FAILURE(doSitUps(11));
        ASSERT_NO_FATAL_FAILURE(doSitUps(1));
        ASSERT_NO_FATAL_FAILURE(stopAndSave());
    }
    // A free training of 12 sit-ups, saved.
    void trainFreely() {
        ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
        runFor(1);
        ASSERT_TRUE(home->workoutController());
        ASSERT_NO_FATAL_FAILURE(doSitUps(12));
        ASSERT_NO_FATAL_FAILURE(stopAndSave());
    }

    // The voice clips played so far, as "<voice folder>/<word>".
    static std::vector<std::string> spokenClips() {
        std::vector<std::string> out;
        for (const auto& clip : device::AudioOutput::playedClips()) {
            std::filesystem::path path(clip.path);
            if (path.parent_path().parent_path().filename() != "vfb") continue;
            out.push_back(path.parent_path().filename().string() + "/" + path.stem().string());
        }
        return out;
    }
    static std::vector<std::string> inVoice(const std::string& voice, const std::vector<std::string>& words) {
        std::vector<std::string> out;
        for (const auto& word : words)
            out.push_back(voice + "/" + word);
        return out;
    }

    // Rewrites the voices table as the given rows (the next launch keeps a table of five).
    void storeVoices(const std::function<void(Voice&)>& change) {
        auto voices = database().allVoices();
        for (auto& voice : voices)
            change(*voice);
        ASSERT_TRUE(delegate->deleteAllInstancesOfEntity("VoiceEntity"));
        ASSERT_TRUE(database().insertVoices(voices));
    }
    // A downloaded copy of a built-in voice's pack in the documents folder, without some clips.
    static void installPack(const std::string& systemName, const std::vector<std::string>& without) {
        auto bundle = core::Bundle::main();
        ASSERT_TRUE(bundle);
        auto anyClip = bundle->pathForResource("go", "mp3", "vfb/" + systemName);
        ASSERT_TRUE(anyClip);
        std::filesystem::path target =
            std::filesystem::path(core::Folders::documentsDirectory()) / "vfb" / systemName;
        std::filesystem::create_directories(target);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(*anyClip).parent_path())) {
            if (std::find(without.begin(), without.end(), entry.path().stem().string()) != without.end())
                continue;
            std::filesystem::copy_file(entry.path(), target / entry.path().filename());
        }
    }
};

} // namespace

// A fresh install: the voice module holds the five voices the launch wrote, and the picker
// lists them with the check mark on the voice of the settings. A later launch over a table
// that changed meanwhile shows the changed table.
TEST_F(VoiceAppTest, theVoiceModuleAndThePickerHoldTheVoicesOfTheStore) {
    ASSERT_EQ(voiceManager()->voices().size(), 5u);
    ASSERT_TRUE(voiceManager()->currentVoice());
    EXPECT_EQ(voiceManager()->currentVoice()->systemName(), "en1");
    auto picker = openVoicePicker();
    ASSERT_TRUE(picker);
    auto names = rows(*picker);
    ASSERT_EQ(names[0].size(), 5u);
    EXPECT_TRUE(names[1].empty());
    std::vector<std::string> folders;
    for (const auto& voice : voiceManager()->locallyAvaialableVoices())
        folders.push_back(voice->systemName());
    EXPECT_EQ(folders, (std::vector<std::string>{"en1", "de1", "es1", "it1", "fr1"}));
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({0, 0})->accessoryType(),
              ui::TableViewCellAccessoryType::Checkmark);
    screenshot("voice-picker");
    closeSettings();

    // The Italian voice is no longer on the device: the next launch offers it for download.
    storeVoices([](Voice& voice) {
        if (voice.systemName() == "it1") voice.setIsAvailableLocally(false);
    });
    ASSERT_NO_FATAL_FAILURE(relaunch());
    picker = openVoicePicker();
    ASSERT_TRUE(picker);
    names = rows(*picker);
    EXPECT_EQ(names[0].size(), 4u);
    ASSERT_EQ(names[1].size(), 1u);
    EXPECT_NE(names[1][0].find("Italian"), std::string::npos) << names[1][0];
}

namespace {

struct LanguageCase {
    const char* language;
    const char* voice;
    // The phrases of the day's workout: the "to go" of the first set (11), after its first
    // sit-up (10), and of the second set (1).
    std::vector<std::string> toGo11, toGo10, toGo1;
};

class VoiceWorkoutTest : public VoiceAppTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    std::string language() const override { return GetParam().language; }
};

} // namespace

// The user chooses the voice of his language in the picker and trains the day and a free
// training: the count-down, the targets and what is left to go (in the language's order, with
// its form of one), the pause, a count of ten and the new records are spoken in that voice.
TEST_P(VoiceWorkoutTest, aWorkoutSpeaksInTheChosenVoice) {
    const LanguageCase& c = GetParam();
    auto picker = openVoicePicker();
    ASSERT_TRUE(picker);
    ASSERT_NO_FATAL_FAILURE(chooseVoice(*driver, *picker, c.voice));
    ASSERT_TRUE(voiceManager()->currentVoice());
    EXPECT_EQ(settings()->vfbVoiceId(), voiceManager()->currentVoice()->voiceId());
    EXPECT_EQ(voiceManager()->currentVoice()->systemName(), c.voice);
    closeSettings();

    ASSERT_NO_FATAL_FAILURE(trainTheDay());
    std::vector<std::string> words = {"getReady", "3", "2", "1", "go"};
    words.insert(words.end(), c.toGo11.begin(), c.toGo11.end());
    words.insert(words.end(), c.toGo10.begin(), c.toGo10.end());
    words.insert(words.end(), {"rest", "getReady", "3", "2", "1", "go"});
    words.insert(words.end(), c.toGo1.begin(), c.toGo1.end());
    words.push_back("record");
    EXPECT_EQ(spokenClips(), inVoice(c.voice, words));

    device::AudioOutput::clearPlayedClips();
    ASSERT_NO_FATAL_FAILURE(trainFreely());
    EXPECT_EQ(spokenClips(), inVoice(c.voice, {"getReady", "3", "2", "1", "go", "10", "record"}));
}

INSTANTIATE_TEST_SUITE_P(
    FiveLanguages, VoiceWorkoutTest,
    ::testing::Values(
        LanguageCase{
            "en", "en1", {"11", "sitUps", "toGo0"}, {"10", "sitUps", "toGo0"}, {"1", "vorAr", "toGo0"}},
        LanguageCase{
            "de", "de1", {"toGo1", "11", "sitUps"}, {"toGo1", "10", "sitUps"}, {"toGo1", "1", "vorAr"}},
        LanguageCase{
            "es", "es1", {"toGo1", "11", "sitUps"}, {"toGo1", "10", "sitUps"}, {"toGo1", "1", "vorAr"}},
        LanguageCase{
            "it", "it1", {"11", "sitUps", "toGo0"}, {"10", "sitUps", "toGo0"}, {"1", "vorAr", "toGo0"}},
        LanguageCase{
            "fr", "fr1", {"11", "sitUps", "toGo0"}, {"10", "sitUps", "toGo0"}, {"1", "vorAr", "toGo0"}}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.language); });

// A downloaded voice whose pack lacks a word: every sentence with it is spoken without it, and
// the log names the missing clip once however often it was wanted.
TEST_F(VoiceAppTest, aClipMissingFromTheVoiceIsLeftOutAndNamedOnce) {
    ASSERT_NO_FATAL_FAILURE(installPack("en1", {"toGo0"}));
    storeVoices([](Voice& voice) {
        if (voice.systemName() == "en1") voice.setIsBuiltIn(false);
    });
    ASSERT_NO_FATAL_FAILURE(relaunch());
    ASSERT_TRUE(voiceManager()->currentVoice());
    ASSERT_FALSE(voiceManager()->currentVoice()->isBuiltIn());
    int notFound = 0;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyVoiceFeedbackFileNotFoundForText, nullptr, [&](const core::Notification& n) {
            EXPECT_EQ(n.userObject().stringOr(""), "toGo0");
            ++notFound;
        });
    core::LogCapture log;
    device::AudioOutput::clearPlayedClips();

    ASSERT_NO_FATAL_FAILURE(trainTheDay());
    EXPECT_EQ(spokenClips(),
              inVoice("en1", {"getReady", "3", "2", "1", "go", "11", "sitUps", "10", "sitUps", "rest",
                              "getReady", "3", "2", "1", "go", "1", "vorAr", "record"}));
    EXPECT_EQ(notFound, 3);
    std::vector<std::string> named;
    for (const auto& line : log.lines())
        if (line.find("toGo0") != std::string::npos) named.push_back(line);
    ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_NE(named[0].find("en1"), std::string::npos) << named[0];
}

namespace {

struct PromptCase {
    const char* language;
    const char* title;
    const char* later;
    const char* now;
};

class VoiceUpdatePromptTest : public VoiceAppTest, public ::testing::WithParamInterface<PromptCase> {
protected:
    std::string language() const override { return GetParam().language; }
};

} // namespace

// A downloaded voice stored at an older pack version: the next launch asks in the user's
// language whether to update it; "Update Later" leaves it, "Update Now" asks for its update.
TEST_P(VoiceUpdatePromptTest, anOutdatedVoiceIsOfferedForUpdateAtLaunch) {
    const PromptCase& c = GetParam();
    EXPECT_FALSE(ui::AlertView::visibleAlert()); // the built-in voices need nothing
    ASSERT_NO_FATAL_FAILURE(installPack("fr1", {}));
    storeVoices([](Voice& voice) {
        if (voice.systemName() != "fr1") return;
        voice.setIsBuiltIn(false);
        voice.setVersion(2);
    });
    std::vector<std::string> asked;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyUpdateVoicesWithObject, nullptr, [&](const core::Notification& n) {
            if (const auto* list = n.userObject().asArray())
                for (const auto& item : *list)
                    if (auto voice = item.object<Voice>()) asked.push_back(voice->systemName());
        });

    for (int answer : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(relaunch());
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        const std::string english = "You can update the voices now or later but you might not have the full "
                                    "voice feedback functionality "
                                    "available to you until you update. If you choose later you have to go "
                                    "to voice feedback settings "
                                    "and manually start the update.";
        EXPECT_EQ(alert->message(), WidgetStrings::localized(english, ""));
        EXPECT_EQ(alert->message() == english, std::string(c.language) == "en") << alert->message();
        EXPECT_EQ(alert->buttonTitleAtIndex(0), c.later);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), c.now);
        screenshot(std::string("voice-update-prompt-") + c.language);
        ASSERT_TRUE(driver->tap(alert->buttonAtIndex(answer)));
        runFor(1);
        EXPECT_FALSE(ui::AlertView::visibleAlert());
        EXPECT_EQ(asked, answer == 1 ? std::vector<std::string>{"fr1"} : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    FiveLanguages, VoiceUpdatePromptTest,
    ::testing::Values(PromptCase{"en", "1 Voices Need an Update", "Update Later", "Update Now"},
                      PromptCase{"de", "1 Stimmen brauchen ein Update", "Später", "Aktualisieren"},
                      PromptCase{"es", "1 voces necesitan una actualización", "Más tarde",
                                 "Actualizar ahora"},
                      PromptCase{"it", "1 voci richiedono un aggiornamento", "Più tardi", "Aggiorna ora"},
                      PromptCase{"fr", "1 voix doivent être mises à jour", "Plus tard", "Mettre à jour"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.language); });
