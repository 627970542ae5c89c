// The level chooser: one button per level of the user's plan with its range and completed
// mark, placed in one centred row; choosing a level moves the user there.
#include "HomeFixture.h"

#include "app/base/ExerciseTexts.h"

#include "common/StringUtils.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "core/NotificationCenter.h"
#include "ui/ImageView.h"

namespace {

class LevelChooserTest : public HomeTest {
protected:
    void showChooser() {
        home->showLevelChooser();
        runFor(1);
        ASSERT_TRUE(chooser());
    }
    int posts = 0;
    core::Observation counting = core::NotificationCenter::defaultCenter().addObserver(
        LevelScreenDidSelectLevelNotification, nullptr, [this](const core::Notification&) { ++posts; });
};

TEST_F(LevelChooserTest, buttonsShowEachLevelsRangeAndCompletedMark) {
    ASSERT_TRUE(database().markTrainingsPlanCompleteForUser(database().trainingsPlanForLevel(2), user()));
    showChooser();
    auto shown = chooser();
    const auto plans = database().allTrainingsPlans(user().trainingsPlan().value_or(""));
    ASSERT_EQ(shown->levelButtons().size(), plans.size());
    ASSERT_GE(plans.size(), 3u);
    EXPECT_EQ(shown->topLabel()->text(), "Choose your level");

    const std::string plural = StringUtils::localizedUppercaseString(LocalizedExercisePlural());
    int previous = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& button = shown->levelButtons()[i];
        const int maximum = plans[i].maximumNumberOfRepetitions();
        EXPECT_EQ(button->bottomLabel()->text(), core::format("%d-%d %@", previous + 1, maximum, plural));
        EXPECT_EQ(button->levelNumberLabel()->text(), core::format("%02d", static_cast<int>(i + 1)));
        EXPECT_EQ(button->starImage()->image(),
                  ui::Image::named(core::format("star_level_%d", static_cast<int>(i + 1))));
        EXPECT_EQ(button->isCompleted(), i == 1);
        EXPECT_EQ(button->completedImage()->isHidden(), i != 1);
        previous = maximum;
        // One row, 3 points apart, inside the screen, at mid height.
        auto frame = button->view()->frame();
        EXPECT_GE(frame.x(), 0);
        EXPECT_LE(frame.maxX(), shown->view()->bounds().width());
        EXPECT_DOUBLE_EQ(frame.midY(), shown->view()->bounds().height() * 0.5);
        if (i > 0) {
            EXPECT_NEAR(frame.x() - shown->levelButtons()[i - 1]->view()->frame().maxX(), 3, 1);
        }
    }
    // The slogan sits between the row and the bottom edge.
    auto caption = shown->captionLabel();
    EXPECT_GT(caption->frame().y(), shown->levelButtons().back()->view()->frame().maxY());
    screenshot("level-chooser-phone");
}

// The width a label's text takes at the size it is drawn at.
double chooserTextWidth(const ui::Label& label) {
    const double natural = label.sizeThatFits({1e6, 1e6}).width;
    return natural * label.actualFontSize() / label.font().pointSize();
}

TEST_F(LevelChooserTest, theLevelColumnsKeepAMarginAroundTheirCaptionsInEveryLanguage) {
    for (const char* language : {"en", "it", "fr"}) {
        SCOPED_TRACE(language);
        core::Locale::setPreferredLanguages(std::vector<std::string>{language});
        showChooser();
        auto shown = chooser();
        for (const auto& button : shown->levelButtons()) {
            const double column = button->view()->bounds().width();
            for (const auto& label : {button->topLabel(), button->levelNumberLabel()}) {
                // Centred, shrunk when it must, and some 4 points from either edge (the measure
                // of shrunk text is good to a point).
                const double text = chooserTextWidth(*label);
                EXPECT_LE(text, column - 7) << label->text() << " in a column of " << column;
            }
        }
        screenshot(std::string("level-chooser-phone-") + language);
        delegate->tabBarController()->dismissViewControllerAnimated(false);
        runFor(1);
    }
    core::Locale::setPreferredLanguages(std::nullopt);
}

TEST_F(LevelChooserTest, choosingAnotherLevelStartsItOrPutsACompletedOneAtItsEnd) {
    placeUser(1, 4);
    ASSERT_TRUE(database().markTrainingsPlanCompleteForUser(database().trainingsPlanForLevel(3), user()));

    // The level he follows: nothing changes, but the chooser goes.
    showChooser();
    chooseLevel(1);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(presented());
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 4);

    // A level completed before: at its last day, so START TRAINING asks to restart.
    showChooser();
    chooseLevel(3);
    EXPECT_EQ(user().trainingsPlanLevel(), 3);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(),
              static_cast<int>(database().trainingsPlanForLevel(3).numberOfDays()));

    // A level not completed yet starts at day 1.
    showChooser();
    chooseLevel(2);
    EXPECT_EQ(user().trainingsPlanLevel(), 2);
    EXPECT_EQ(user().lastCompletedTrainingsPlanDay(), 0);
    EXPECT_EQ(home->trainingDayLabel()->text(), "0");
    EXPECT_EQ(posts, 3);
}

TEST_F(LevelChooserTest, pressingAndDraggingOffPostsNothing) {
    showChooser();
    auto button = chooser()->levelButtons()[1];
    const auto resting = button->view()->frame();
    const auto centre = driver->centerOf(*button->button());
    driver->drag(centre, {centre.x, centre.y + 400}, 0.3, 10);
    runFor(1);
    EXPECT_EQ(button->view()->frame(), resting);
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(chooser());
    // Choosing still works afterwards.
    chooseLevel(2);
    EXPECT_EQ(posts, 1);
}

} // namespace
