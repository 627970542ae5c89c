// Every letter of every navigation-bar title that the application shows, in every language on
// every device: read from the rendered picture, the title's ink reaches as high, as low and as
// wide inside the title's box as the font puts the text's ink (accents above the capitals
// included). The leaderboard's boards, the reminder page, the training plan and the voice
// picker are opened as a person opens them; the titles of the other screens (the terms, the
// social network's login page, the invitation picker, the mail composer, the photo picker)
// stand on a screen pushed over the settings, as the bar shows every title alike.
#include "TextFitFixture.h"

#include "app/shell/SettingsViewController.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardViewController.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/SystemText.h"
#include "ui/TabBarController.h"

#include <cmath>

namespace {

class TitleLettersTest : public textfit::TextFitTest {
protected:
    // The title on the bar of the stack: its ink in the picture, inside the title's box,
    // against the ink of the text as the font lays it out.
    void expectWholeTitle(ui::NavigationController& stack, const std::string& where) {
        runFor(1);
        auto bar = stack.navigationBar();
        ASSERT_TRUE(bar) << where;
        auto title = bar->titleLabel();
        ASSERT_TRUE(title && !title->text().empty()) << where;
        const std::string text = title->text();
        const ui::Rect expected = ui::textInkBounds(text, title->font().withSize(title->actualFontSize()));
        ASSERT_FALSE(expected.isEmpty()) << where;

        constexpr double scale = 2;
        auto picture = driver->screenshot(scale);
        ASSERT_TRUE(picture);
        const ui::Rect box = title->convertRectToView(title->bounds(), nullptr);
        const ui::Color color = title->textColor();
        const int left = std::max(0, int(std::floor(box.x() * scale)));
        const int top = std::max(0, int(std::floor(box.y() * scale)));
        const int right = std::min(picture->pixelWidth(), int(std::ceil(box.maxX() * scale)));
        const int bottom = std::min(picture->pixelHeight(), int(std::ceil(box.maxY() * scale)));
        int inkTop = bottom, inkBottom = top - 1, inkLeft = right, inkRight = left - 1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const ui::Color p = picture->pixelAt(x, y);
                const double away =
                    std::max({std::abs(p.red() - color.red()), std::abs(p.green() - color.green()),
                              std::abs(p.blue() - color.blue())});
                if (away > 0.35) continue;
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        // Two pixels of slack: the smoothed edge of a stroke is not the title's colour.
        EXPECT_GE(inkBottom - inkTop + 1, expected.height() * scale - 2)
            << where << ": the letters of " << text << " drawn " << (inkBottom - inkTop + 1) / scale
            << " points high in the title's box, the font puts ink " << expected.height() << " points high";
        EXPECT_GE(inkRight - inkLeft + 1, expected.width() * scale - 2)
            << where << ": the letters of " << text << " drawn " << (inkRight - inkLeft + 1) / scale
            << " points wide, the font puts ink " << expected.width() << " points wide";
    }

    std::shared_ptr<ui::NavigationController> tab(int index) const {
        auto tabs = delegate->tabBarController();
        tabs->setSelectedIndex(index);
        runFor(1);
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(index));
    }
};

TEST_P(TitleLettersTest, everyLetterOfEveryTitleIsDrawn) {
    // The leaderboard's full board, of the community and of the friends.
    auto leaderboard = tab(2);
    ASSERT_TRUE(leaderboard);
    auto landing =
        std::dynamic_pointer_cast<LeaderboardOverviewViewController>(leaderboard->topViewController());
    ASSERT_TRUE(landing);
    landing->overallShowMore(nullptr);
    runFor(1);
    auto board = std::dynamic_pointer_cast<LeaderboardViewController>(leaderboard->topViewController());
    ASSERT_TRUE(board);
    for (int i = 0; i < 2; ++i) {
        expectWholeTitle(*leaderboard, "leaderboard");
        if (i == 0) picture("title-leaderboard");
        board->toggleFriends(nullptr);
    }
    tab(1);

    // The screens that the settings lead to.
    home->settingsButtonPressed(nullptr);
    runFor(1);
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(stack);
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(stack->topViewController());
    ASSERT_TRUE(settings);
    for (void (SettingsViewController::*open)() :
         {&SettingsViewController::showReminderSettings, &SettingsViewController::showTrainingsplan,
          &SettingsViewController::showLanguagePicker}) {
        (settings.get()->*open)();
        runFor(1);
        ASSERT_NE(stack->topViewController(), settings);
        expectWholeTitle(*stack, "a screen of the settings");
        stack->popToRootViewControllerAnimated(false);
        runFor(0.5);
    }

    // The titles of the screens that stand on a bar of their own.
    for (const std::string& title :
         {localized("Terms of Service", "Terms of Service"), ui::SystemText::localized("Log In"),
          ZVSStrings::localized("Facebook Invite"), ui::SystemText::localized("New Message"),
          ui::SystemText::localized("Camera"), ui::SystemText::localized("Photos")}) {
        auto screen = ui::ViewController::create();
        screen->setTitle(title);
        stack->pushViewController(screen, false);
        expectWholeTitle(*stack, title);
        stack->popViewControllerAnimated(false);
        runFor(0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleLettersTest, ::testing::ValuesIn(textfit::cases()), textfit::caseName);

} // namespace
