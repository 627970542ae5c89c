/*
 * Connects a leaderboard row's views to the layout resource and places them for the device.
 * Loading from the resource connects the weak outlets, awakening then sets texts and fonts that
 * depend on the device, and each layout pass computes the frames from the content view's size. The
 * rank label's frame is left alone in layout, because the leaderboard screens move it when they
 * fill the row.
 */
#include "frameworks/me-area/leaderboard/LeaderboardCell.h"

#include "common/BundleUtils.h"
#include "common/ZVLocalization.h"
#include "common/ZVURLImageLoaderOperation.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(LeaderboardCell, "LeaderboardCell")

namespace {

// A weak outlet: the row's view tree owns its parts.
template <class V>
void weakOutlet(ui::ClassBuilder<LeaderboardCell>& c, const char* name,
                std::weak_ptr<V> LeaderboardCell::*member) {
    // Reading locks the weak pointer, so an outlet that is not connected, or whose view has gone,
    // reads as null; callers test for that.
    c.property(
        name, [member](const LeaderboardCell& cell) { return (cell.*member).lock(); },
        [member](LeaderboardCell& cell, std::shared_ptr<V> view) { cell.*member = view; });
}

// Where the parts of a row sit, by device (the rank label's frame is the screens' to set).
struct Metrics {
    double thumbX, thumbSize, nameX, scoreWidth, rightMargin;
    ui::Rect overallRankFrame;
};

Metrics metrics() {
    if (DeviceUtils::isIPad()) return {100, 46, 162, 150, 24, {20, 40, 70, 18}};
    return {56, 28, 94, 84, 12, {12, 22, 38, 13}};
}

} // namespace

// The entry number is registered for reading only; it is set through the C++ setter when a row is
// filled.
void LeaderboardCell::registerMembers(ui::ClassBuilder<LeaderboardCell>& c) {
    weakOutlet(c, "rankLabel", &LeaderboardCell::_rankLabel);
    weakOutlet(c, "overallRankLabel", &LeaderboardCell::_overallRankLabel);
    weakOutlet(c, "thumbView", &LeaderboardCell::_thumbView);
    weakOutlet(c, "thumbBorderView", &LeaderboardCell::_thumbBorderView);
    weakOutlet(c, "nameLabel", &LeaderboardCell::_nameLabel);
    weakOutlet(c, "moreLabel", &LeaderboardCell::_moreLabel);
    weakOutlet(c, "proBadge", &LeaderboardCell::_proBadge);
    weakOutlet(c, "scoreLabel", &LeaderboardCell::_scoreLabel);
    weakOutlet(c, "topSeparatorImageView", &LeaderboardCell::_topSeparatorImageView);
    weakOutlet(c, "bottomSeparatorImageView", &LeaderboardCell::_bottomSeparatorImageView);
    weakOutlet(c, "bottomSeparatorView", &LeaderboardCell::_bottomSeparatorView);
    c.readonly("entryNumber", &LeaderboardCell::entryNumber);
}

std::shared_ptr<LeaderboardCell>
LeaderboardCell::loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner) {
    return BundleUtils::loadNibNamedOfTypeWithOwner<LeaderboardCell>("LeaderboardCell", owner);
}

// The outlets are connected by this time, so their fonts can be set once per cell. The rank font
// is only a start value, as styling a row replaces it.
void LeaderboardCell::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    setReuseIdentifier(LEADERBOARD_CELL_IDENTIFIER);
    // The row draws its own lines; outside a list (the leader and the pinned row) nobody
    // would switch the platform's line off.
    ui::TableViewCell::Separator none;
    none.style = ui::TableViewCellSeparatorStyle::None;
    setSeparator(none);
    const bool tablet = DeviceUtils::isIPad();
    if (auto more = moreLabel()) {
        more->setText(localized("more", "more"));
        more->setFont(ui::Font::systemFont(tablet ? 18 : 11));
    }
    if (auto rank = rankLabel()) rank->setFont(ui::Font::systemFont(tablet ? 18 : 14));
    if (auto overall = overallRankLabel()) overall->setFont(ui::Font::systemFont(tablet ? 14 : 9));
    if (auto name = nameLabel()) name->setFont(ui::Font::systemFont(tablet ? 21 : 13));
    if (auto score = scoreLabel()) score->setFont(ui::Font::boldSystemFont(tablet ? 23 : 14));
    if (auto thumb = thumbView()) thumb->setBackgroundColor(ui::Color::whiteColor());
}

// An unchanged inset costs no layout pass; a new one takes effect at the next layout.
void LeaderboardCell::setSeparatorInsetLeft(double inset) {
    if (inset == _separatorInsetLeft) return;
    _separatorInsetLeft = inset;
    setNeedsLayout();
}

void LeaderboardCell::layoutSubviews() {
    // Runs first so that the content view has its final size before its bounds are read below.
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView()->bounds();
    const Metrics m = metrics();
    const double w = b.width(), h = b.height();

    if (auto border = thumbBorderView()) {
        // One point more on each side than the avatar, which leaves a visible frame. On a phone
        // the border is 30 wide, and in a row 44 high it starts at 7.
        const double size = m.thumbSize + 2;
        border->setFrame({m.thumbX, std::round((h - size) / 2), size, size});
        // Derived from the border's frame, not its bounds, so both views must share one parent.
        if (auto thumb = thumbView()) thumb->setFrame(border->frame().insetBy(1, 1));
    }
    // The score is placed from the right edge and the name takes what is left. On a phone row 320
    // wide the score starts at 320 - 12 - 84 = 224, and the name gets 224 - 8 - 94 = 122; in a
    // very narrow row its width stops at 0.
    const double scoreX = w - m.rightMargin - m.scoreWidth;
    if (auto score = scoreLabel()) score->setFrame({scoreX, 0, m.scoreWidth, h});
    if (auto name = nameLabel()) name->setFrame({m.nameX, 0, std::max(0.0, scoreX - 8 - m.nameX), h});
    if (auto overall = overallRankLabel()) overall->setFrame(m.overallRankFrame);
    if (auto more = moreLabel()) more->setFrame({0, 0, w, h});
    if (auto top = topSeparatorImageView()) top->setFrame({0, 0, w, 1});
    if (auto bottom = bottomSeparatorImageView()) bottom->setFrame({0, h - 1, w, 1});
    if (auto line = bottomSeparatorView()) {
        // Half a point is a single pixel on a double-resolution screen.
        const double thickness = DeviceUtils::isDoubleResolutionDevice() ? 0.5 : 1;
        // The line runs from the inset to the right edge: an inset of 94 in a width of 320 leaves
        // 226.
        line->setFrame(
            {_separatorInsetLeft, h - thickness, std::max(0.0, w - _separatorInsetLeft), thickness});
    }
}
