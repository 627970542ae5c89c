// A leaderboard row as the base screen styles and fills it: kinds of rows, friends and
// community boards, ranks without a number, rows without a slot, and rows whose entry has not
// arrived.
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"
#include "frameworks/me-area/leaderboard/LeaderboardBaseViewController.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardSlot.h"
#include "support/ManualClockFixture.h"

#include "core/Locale.h"
#include "device/Device.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using Base = LeaderboardBaseViewController;

// Builds a slot from the fields a row shows. Entry number and rank are neighbouring ints, so their
// order matters: cellSlot(3, 17, ...) reads "3" with "(17)" beneath it on a friends board.
std::shared_ptr<ZVNLeaderboardSlot> cellSlot(int entry, int rank, const std::string& name, float score,
                                             bool isFriend = false) {
    auto s = std::make_shared<ZVNLeaderboardSlot>();
    s->setEntryNumber(entry);
    s->setRank(rank);
    s->setName(name);
    s->setScore(score);
    s->setIsFriend(isFriend);
    return s;
}

// Device profile and locale are process-wide settings that decide the expected frames and number
// separators, so the fixture sets both before each test and resets them afterwards.
class LeaderboardCellTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // Read before the phone profile replaces it, so that TearDown can put back whatever was
        // set.
        _profile = device::Device::current().profile();
        device::Device::current().setProfile(device::DeviceProfile::phone(2.0));
        core::Locale::setCurrentIdentifier(std::string("en_US"));
        screen = std::make_shared<Base>();
        // Loaded once the phone profile is in place. A test for another device has to change the
        // profile and load a cell of its own.
        cell = LeaderboardCell::loadFromNibWithOwner(nullptr);
        ASSERT_TRUE(cell);
    }
    void TearDown() override {
        // Avatar answers (none here: no picture address) arrive on the main queue.
        loop().runPending();
        device::Device::current().setProfile(_profile);
        // Unlike the profile, the earlier locale is not saved: the identifier is simply cleared,
        // so a later test that depends on separators must set its own.
        core::Locale::setCurrentIdentifier(std::nullopt);
        ManualClockTest::TearDown();
    }
    // A null view counts as not shown, so a false result does not prove that the view exists.
    bool shown(const std::shared_ptr<ui::View>& view) const { return view && !view->isHidden(); }
    // Gives the name of the picture in the row, or "" when the row has no image at all.
    std::string avatar() const {
        auto image = cell->thumbView()->image();
        return image ? image->name() : "";
    }

    std::shared_ptr<Base> screen;
    std::shared_ptr<LeaderboardCell> cell;

private:
    device::DeviceProfile _profile;
};

TEST_F(LeaderboardCellTest, AFilledRowOnTheCommunityAndOnTheFriendsBoard) {
    EXPECT_EQ(cell->reuseIdentifier(), "LeaderboardCell");
    screen->styleCellOfTypeStyle(*cell, Base::kCellTypeMiddle, Base::kCellStyleNormal);
    // Entry 1234 and rank 1240 differ on purpose: the rank label must show the entry number, not
    // the rank.
    screen->updateCellWithSlotFriendsOnly(*cell, cellSlot(1234, 1240, "Lena K.", 40211.6f, true), false);
    EXPECT_EQ(cell->entryNumber(), 1234);
    EXPECT_EQ(cell->rankLabel()->text(), "1,234");
    EXPECT_EQ(cell->nameLabel()->text(), "Lena K.");
    // 40211.6 is rounded up, where cutting off the fraction would give 40211. The score also has
    // no thousands separator, unlike the entry number.
    EXPECT_EQ(cell->scoreLabel()->text(), "40212") << "whole numbers";
    EXPECT_EQ(avatar(), "default_friend_photo");
    EXPECT_FALSE(shown(cell->overallRankLabel()));
    EXPECT_EQ(cell->rankLabel()->frame(), (ui::Rect{12, 8, 38, 21}));
    EXPECT_EQ(cell->thumbBorderView()->backgroundColor(), ui::Color(1.0, 0.808, 0.0, 1.0)) << "a friend";
    EXPECT_EQ(cell->backgroundColor(), ui::Color(0.145, 0.145, 0.161, 1.0));
    EXPECT_EQ(cell->scoreLabel()->textColor(), ui::Color(1.0, 0.808, 0.0, 1.0));
    EXPECT_EQ(cell->nameLabel()->textColor(), LeaderboardLightGrayColor);

    // On a friends board the overall rank shows under a raised entry number.
    screen->updateCellWithSlotFriendsOnly(*cell, cellSlot(3, 17, "Tom B.", 12, false), true);
    // The cell is the one filled for the community board above, so this fill must also undo what
    // that one left: the hidden label, the lower frame and the friend's border.
    EXPECT_TRUE(shown(cell->overallRankLabel()));
    EXPECT_EQ(cell->overallRankLabel()->text(), "(17)");
    EXPECT_EQ(cell->rankLabel()->frame(), (ui::Rect{12, 2, 38, 21}));
    // The border follows the slot's friend flag, not the board: Tom B. is no friend, so it is
    // white even here.
    EXPECT_EQ(cell->thumbBorderView()->backgroundColor(), ui::Color::whiteColor());

    // Without a rank the entry shows "-", the overall rank "(0)".
    screen->updateCellWithSlotFriendsOnly(*cell, cellSlot(9, 0, "New", 0), true);
    // Rank 0 replaces the entry number too: the slot carries entry 9, yet no 9 appears.
    EXPECT_EQ(cell->rankLabel()->text(), "-");
    EXPECT_EQ(cell->overallRankLabel()->text(), "(0)");
}

TEST_F(LeaderboardCellTest, TheOwnRowAndTheShowMoreRow) {
    screen->styleCellOfTypeStyle(*cell, Base::kCellTypeTop, Base::kCellStyleMe);
    EXPECT_EQ(cell->backgroundColor(), ui::Color(1.0, 0.831, 0.0, 1.0));
    EXPECT_TRUE(cell->rankLabel()->font().isBold());
    const ui::Color dark = ui::Color::rgb255(58, 59, 61);
    for (auto& label : {cell->rankLabel(), cell->overallRankLabel(), cell->nameLabel(), cell->scoreLabel()})
        EXPECT_EQ(label->textColor(), dark);
    EXPECT_EQ(cell->thumbBorderView()->backgroundColor(), LeaderboardLightGrayColor);
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);

    // Restyles the own row without loading a new cell, as reuse does, so the bold font set above
    // has to be taken back.
    screen->styleCellOfTypeStyle(*cell, Base::kCellTypeBottom, Base::kCellStyleMore);
    EXPECT_TRUE(shown(cell->moreLabel()));
    EXPECT_EQ(cell->moreLabel()->text(), "more");
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             cell->rankLabel(), cell->overallRankLabel(), cell->nameLabel(), cell->scoreLabel(),
             cell->thumbBorderView(), cell->thumbView(), cell->proBadge()})
        EXPECT_FALSE(shown(view));
    EXPECT_FALSE(cell->rankLabel()->font().isBold());
}

TEST_F(LeaderboardCellTest, ARowWithoutASlotKeepsItsContentAndAMissingEntryShowsOnlyItsNumber) {
    screen->styleCellOfTypeStyle(*cell, Base::kCellTypeMiddle, Base::kCellStyleNormal);
    screen->updateCellWithSlotFriendsOnly(*cell, cellSlot(7, 7, "Mara D.", 300), true);
    // A null slot leaves the labels as the previous fill set them; it does not clear the row.
    screen->updateCellWithSlotFriendsOnly(*cell, nullptr, true);
    EXPECT_EQ(cell->rankLabel()->text(), "7");
    EXPECT_EQ(cell->nameLabel()->text(), "Mara D.");
    EXPECT_EQ(cell->scoreLabel()->text(), "300");

    // Reused for an entry that has not come: nothing of entry 7 stays.
    cell->thumbView()->setImage(ui::Image::fromColor(ui::Color::rgb255(1, 2, 3), {4, 4}));
    // Only a number is passed, no slot, so name, score, overall rank and picture must all be reset
    // here or they would still be those of entry 7.
    screen->updateCellWithMissingEntryNumberFriendsOnly(*cell, 2048, true);
    EXPECT_EQ(cell->entryNumber(), 2048);
    EXPECT_EQ(cell->rankLabel()->text(), "2,048");
    EXPECT_EQ(cell->nameLabel()->text(), "");
    EXPECT_EQ(cell->scoreLabel()->text(), "");
    EXPECT_EQ(cell->overallRankLabel()->text(), "");
    EXPECT_EQ(avatar(), "default_friend_photo");
    EXPECT_EQ(cell->thumbBorderView()->backgroundColor(), ui::Color::whiteColor());
}

TEST_F(LeaderboardCellTest, TabletFramesAndLocaleSeparators) {
    // The profile changes before the load below, because the fixture's own cell was loaded for the
    // phone.
    device::Device::current().setProfile(device::DeviceProfile::tablet());
    core::Locale::setCurrentIdentifier(std::string("de_DE"));
    auto tabletCell = LeaderboardCell::loadFromNibWithOwner(nullptr);
    ASSERT_TRUE(tabletCell);
    screen->styleCellOfTypeStyle(*tabletCell, Base::kCellTypeMiddle, Base::kCellStyleNormal);
    screen->updateCellWithSlotFriendsOnly(*tabletCell, cellSlot(12345, 2, "Ida", 1), false);
    EXPECT_EQ(tabletCell->rankLabel()->text(), "12.345");
    EXPECT_EQ(tabletCell->rankLabel()->frame(), (ui::Rect{20, 17, 70, 30}));
    // The friends board raises the entry number by 7 points here, from y 17 to 10; on the phone it
    // is 6, from 8 to 2.
    screen->updateCellWithSlotFriendsOnly(*tabletCell, cellSlot(1, 2, "Ida", 1), true);
    EXPECT_EQ(tabletCell->rankLabel()->frame(), (ui::Rect{20, 10, 70, 30}));
    EXPECT_EQ(tabletCell->scoreLabel()->font().pointSize(), 23);
}

} // namespace
