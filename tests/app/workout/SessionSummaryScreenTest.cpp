// The session summary over a plain screen: record state, contents, sound and closing.
#include "WorkoutScreenFixture.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "core/Locale.h"
#include "support/CutTexts.h"
#include "ui/Label.h"

namespace {

using workout_test::WorkoutScreenTest;

// Each test shows a finished workout's summary over a plain home controller and reads the labels,
// frames and sounds that result. The window, home controller, dismissal counter, database and
// settings manager come from the base fixture.
class SessionSummaryTest : public WorkoutScreenTest {
protected:
    // The locale setters are static, so the last language set by the text-fitting test would
    // otherwise still apply to tests that compare English titles.
    void TearDown() override {
        WorkoutScreenTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }

    // A finished workout of one set per count; each set's repetitions `spacing` seconds apart.
    std::shared_ptr<RizareWorkout> finished(const std::vector<int>& counts, double spacing = 1.0) {
        auto workout = RizareWorkout::create(3);
        for (int count : counts) {
            auto set = RizareSet::freeTrainingSetForWorkout(workout);
            workout->addSet(set);
            // Time passes only between repetitions, so a set of n lasts (n - 1) * spacing: a count
            // of 2 at 95 seconds makes a workout of 95 seconds. A count of 0 still adds its set,
            // with no repetitions in it.
            for (int i = 0; i < count; ++i) {
                if (i > 0) loop().runFor(spacing);
                set->countRepetition();
            }
        }
        return workout;
    }

    // Reads the screen size when called, so useDevice() has to come first. Each call replaces the
    // window and home controller, which is why the looping tests dismiss the summary and hide the
    // window before calling again.
    std::shared_ptr<SessionSummaryViewController> show(const std::shared_ptr<RizareWorkout>& workout) {
        ui::Size size = ui::Screen::portraitSize();
        window = ui::Window::create({0, 0, size.width, size.height});
        home = ui::ViewController::create();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        auto summary = SessionSummaryViewController::loadFromNib();
        summary->setSession(workout);
        // The block notes whether home still presents something at the moment it runs, which tells
        // a close reported after the dismissal from one reported before it.
        summary->setOnCloseBlock([this] {
            ++dismissals;
            closedWhilePresented = home->presentedViewController() != nullptr;
        });
        home->presentViewController(summary, true);
        // Three seconds let the entry animation finish, so frames and alpha can be compared with
        // their resting values.
        loop().runFor(3.0);
        return summary;
    }

    // Starts as true so that the expectation of false can only be met by the close block having
    // run.
    bool closedWhilePresented = true;
};

TEST_F(SessionSummaryTest, RecordStateDecidesTitleNumberAndFirstLine) {
    struct Case {
        int stored;
        std::vector<int> sets;
        bool newRecord;
        const char* title;
        const char* number;
        const char* line1;
        const char* sets_text;
    };
    // A record is the best single set and must be beaten, not equalled. In the first case 20
    // equals the stored 20, so the number is the session's total, 20 + 0 + 12 = 32, and the empty
    // set is left out of the list. In the third, 10 beats 9 and the number is that set's 10, not
    // the total of 14.
    const Case cases[] = {
        {20, {20, 0, 12}, false, "SESSION SUMMARY", "32", "Personal Record", "20 - 12"},
        {0, {5}, true, "NEW RECORD!", "5", "Previous Record", "5"},
        {9, {4, 10}, true, "NEW RECORD!", "10", "Previous Record", "4 - 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::to_string(c.stored));
        // Zero stands for no stored workout at all, and previousRecord() is then expected to be 0.
        if (c.stored) storeRecord(c.stored);
        auto summary = show(finished(c.sets));
        EXPECT_EQ(summary->isNewRecord(), c.newRecord);
        EXPECT_EQ(summary->previousRecord(), c.stored);
        EXPECT_EQ(summary->sessionSummaryLabel()->text(), c.title);
        EXPECT_EQ(summary->numberOfExercisesLabel()->text(), c.number);
        EXPECT_EQ(summary->sessionDetailsLine1Label()->text(), c.line1);
        EXPECT_EQ(summary->sessionDetailsLine1ValueLabel()->text(), std::to_string(c.stored));
        EXPECT_EQ(summary->sessionDetailsLine2ValueLabel()->text(), c.sets_text);
        home->dismissViewControllerAnimated(false);
        window->setHidden(true);
        // The next case starts from an empty history.
        for (auto& w : db->workoutsForUser(manager->currentUserEntity()))
            ASSERT_TRUE(context()->deleteObject(w.object()));
        ASSERT_TRUE(db->save());
    }
}

TEST_F(SessionSummaryTest, DurationIncludesEveryPartOfTheWorkout) {
    struct Case {
        double seconds;
        const char* text;
    };
    // One gap between two repetitions gives the whole duration: 95 seconds is 1:35, and 3725 is
    // 3600 + 2 * 60 + 5, which brings in the hours and a padded minute field.
    for (Case c : {Case{95, "1:35"}, Case{3725, "1:02:05"}}) {
        SCOPED_TRACE(c.text);
        auto summary = show(finished({2}, c.seconds));
        EXPECT_EQ(summary->sessionDetailsLine3ValueLabel()->text(), c.text);
        home->dismissViewControllerAnimated(false);
        window->setHidden(true);
    }
}

TEST_F(SessionSummaryTest, SoundOnlyWithVoiceFeedbackAndCloseRunsTheBlockAfterDismissal) {
    manager->settings()->setVfbEnabled(false);
    auto summary = show(finished({3}));
    EXPECT_EQ(timesPlayed("summary.mp3"), 0);
    // The entry animation runs all the same: the share panel rests at the bottom.
    EXPECT_NEAR(summary->shareButtonsView()->frame().maxY(), 480, 0.5);
    EXPECT_DOUBLE_EQ(summary->sessionDetailsView()->alpha(), 1.0);
    ui::AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("close")));
    loop().runFor(0.5);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(closedWhilePresented);
    EXPECT_FALSE(home->presentedViewController());

    manager->settings()->setVfbEnabled(true);
    window->setHidden(true);
    // The first summary left the play count at 0, so a count of 1 here belongs to this one alone.
    show(finished({3}));
    EXPECT_EQ(timesPlayed("summary.mp3"), 1);
}

TEST_F(SessionSummaryTest, OnATallPhoneTheDetailsRestOnTheSharePanel) {
    // Must precede show(), which sizes the window from the current device.
    useDevice(device::DeviceProfile::tallPhone(2));
    auto summary = show(finished({8, 12}));
    writePNG("Summary-tallphone");
    ui::Rect details = summary->sessionDetailsView()->frame();
    EXPECT_DOUBLE_EQ(details.height(), 142);
    EXPECT_DOUBLE_EQ(details.maxY(), summary->shareButtonsView()->frame().y());
    EXPECT_NEAR(summary->shareButtonsView()->frame().maxY(), 568, 0.5);
}

TEST_F(SessionSummaryTest, NoTextIsCutWhereItsRowHasRoom) {
    struct Device {
        const char* name;
        device::DeviceProfile (*profile)(double);
        double scale;
    };
    const Device devices[] = {{"phone", &device::DeviceProfile::phone, 2},
                              {"tall-phone", &device::DeviceProfile::tallPhone, 2},
                              {"tablet", &device::DeviceProfile::tablet, 1}};
    for (const auto& d : devices) {
        useDevice(d.profile(d.scale));
        for (const char* language : {"en", "de", "es", "it", "fr"}) {
            core::Locale::setPreferredLanguages(std::vector<std::string>{language});
            core::Locale::setCurrentIdentifier(std::string(language));
            // The record stands, then a new one: the first line names either record.
            for (bool record : {false, true}) {
                const std::string name = std::string(d.name) + "-" + language + (record ? "-record" : "");
                SCOPED_TRACE(name);
                // With 12 stored, {10, 12, 8} only equals the record while {9, 14} beats it. The
                // first workout has 9 + 11 + 7 = 27 gaps of 200 seconds, 5400 in all, so its
                // duration reads 1:30:00.
                storeRecord(12);
                // Over an hour: the duration's longest form.
                auto summary = show(record ? finished({9, 14}) : finished({10, 12, 8}, 200));
                // Stops the test if the wrong variant is on screen, since the text check below
                // would then pass for texts it was not meant to cover.
                ASSERT_EQ(summary->isNewRecord(), record);
                EXPECT_EQ(testsupport::cutTexts(*window), std::vector<std::string>{});
                writePNG("Summary-" + name);
                home->dismissViewControllerAnimated(false);
                window->setHidden(true);
                // Clearing the history makes the next pass compare against its own stored 12; a 14
                // left behind would keep {9, 14} from being a new record.
                for (auto& w : db->workoutsForUser(manager->currentUserEntity()))
                    ASSERT_TRUE(context()->deleteObject(w.object()));
                ASSERT_TRUE(db->save());
            }
        }
    }
}

} // namespace
