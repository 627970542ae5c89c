// The workout screen's captions in the languages whose words run longest: the last set's
// "TRAINING COMPLETED" and the personal record beside it keep apart and inside the screen on
// a phone and a tablet, and the count-down's "GET READY", with no record beside it, stands in
// the middle at its size. PNGs in build/ui/workout for a person to look at.
#include "WorkoutScreenFixture.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/TrainingViewController.h"

#include "core/Locale.h"
#include "support/CutTexts.h"
#include "ui/Label.h"

#include <algorithm>

namespace {

using workout_test::WorkoutScreenTest;

struct Case {
    const char* name;
    device::DeviceProfile (*profile)(double);
    double scale;
    const char* language;
};

// Where a label's text is drawn, in window points: its width at the size it is drawn at,
// placed by its alignment, as high as a line.
ui::Rect drawnText(const ui::Label& label) {
    const ui::Size natural = label.sizeThatFits({1e6, 1e6});
    const double scale = label.font().pointSize() > 0 ? label.actualFontSize() / label.font().pointSize() : 1;
    const ui::Rect bounds = label.bounds();
    const double width = std::min(natural.width * scale, bounds.width());
    const double height = label.font().withSize(label.actualFontSize()).lineHeight();
    double x = bounds.x() + (bounds.width() - width) / 2;
    if (label.textAlignment() == ui::TextAlignment::Right) x = bounds.maxX() - width;
    if (label.textAlignment() == ui::TextAlignment::Left) x = bounds.x();
    const ui::Rect text{x, bounds.y() + (bounds.height() - height) / 2, width, height};
    return label.convertRectToView(text, nullptr);
}

class WorkoutCaptionsFitTest : public WorkoutScreenTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        WorkoutScreenTest::SetUp();
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
        core::Locale::setCurrentIdentifier(std::string(GetParam().language));
    }
    void TearDown() override {
        WorkoutScreenTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }
};

TEST_P(WorkoutCaptionsFitTest, TrainingCompletedAndThePersonalRecordKeepApart) {
    useDevice(GetParam().profile(GetParam().scale));
    storeRecord(2);
    auto training = TrainingViewController::loadFromNib();
    training->setTrainingsDay(planDay({{3, 0}}));
    present(training);
    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 8));
    const double trace = sitUps(3);
    ASSERT_TRUE(runUntil([&] { return screen->workout()->totalRepetitions() == 3; }, trace + 1));
    runFor(1.5);
    auto completed = screen->subtitle2Label();
    auto record = screen->personalRecordLabel();
    ASSERT_FALSE(completed->isHidden());
    ASSERT_EQ(record->alpha(), 1.0);
    writePNG(std::string("Workout-") + GetParam().name + "-completed");

    const ui::Rect screenBounds = screen->view()->convertRectToView(screen->view()->bounds(), nullptr);
    for (const auto& label : {completed, record, screen->personalRecordValueLabel()}) {
        const ui::Rect text = drawnText(*label);
        EXPECT_EQ(screenBounds.intersection(text), text) << label->text();
        // Shrunk at most as far as the label allows, and never cut.
        EXPECT_LE(label->sizeThatFits({1e6, 1e6}).width * label->actualFontSize() / label->font().pointSize(),
                  label->bounds().width() + 0.5)
            << label->text();
    }
    const ui::Rect completedText = drawnText(*completed);
    for (const auto& beside : {record, screen->personalRecordValueLabel()}) {
        const ui::Rect text = drawnText(*beside);
        EXPECT_FALSE(completedText.intersects(text.insetBy(-4, -4)))
            << completed->text() << " touches " << beside->text();
    }
}

TEST_P(WorkoutCaptionsFitTest, TheCountDownsCaptionHasTheWholeWidthWhileNoRecordShows) {
    useDevice(GetParam().profile(GetParam().scale));
    storeRecord(2);
    auto training = TrainingViewController::loadFromNib();
    training->setTrainingsDay(planDay({{3, 0}}));
    present(training);
    runFor(1);
    auto caption = screen->subtitle2Label();
    ASSERT_FALSE(caption->isHidden());
    ASSERT_EQ(screen->personalRecordLabel()->alpha(), 0) << "still counting down";
    writePNG(std::string("Workout-") + GetParam().name + "-count-down");
    // Drawn at its size, in full, in the middle: the record's place is free.
    EXPECT_EQ(caption->actualFontSize(), caption->font().pointSize()) << caption->text();
    EXPECT_EQ(testsupport::cutTexts(*window), std::vector<std::string>{});
    const ui::Rect text = drawnText(*caption);
    const ui::Rect screenBounds = screen->view()->convertRectToView(screen->view()->bounds(), nullptr);
    EXPECT_NEAR(text.midX(), screenBounds.midX(), 1) << caption->text();
}

INSTANTIATE_TEST_SUITE_P(Languages, WorkoutCaptionsFitTest,
                         ::testing::Values(Case{"phone-en", &device::DeviceProfile::phone, 2, "en"},
                                           Case{"phone-es", &device::DeviceProfile::phone, 2, "es"},
                                           Case{"phone-fr", &device::DeviceProfile::phone, 2, "fr"},
                                           Case{"phone-de", &device::DeviceProfile::phone, 2, "de"},
                                           Case{"tall-phone-de", &device::DeviceProfile::tallPhone, 2, "de"},
                                           Case{"tablet-es", &device::DeviceProfile::tablet, 1, "es"},
                                           Case{"tablet-it", &device::DeviceProfile::tablet, 1, "it"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
