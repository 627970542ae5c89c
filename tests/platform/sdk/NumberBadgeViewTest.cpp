// The number badge draws a filled pill with the count, and nothing for zero unless asked.
#include "sdk/NumberBadgeView.h"
#include "sdk/RewardsService.h"

#include "core/RunLoop.h"
#include "ui/Image.h"
#include "ui/Renderer.h"

#include <gtest/gtest.h>

namespace {

ui::Color centre(const sdk::NumberBadgeView& badge) {
    auto image = ui::Renderer::renderView(badge, 1.0);
    // Left of the digits, inside the pill.
    return image->pixelAt(7, image->pixelHeight() / 2);
}

TEST(NumberBadgeView, drawsTheCountAndHidesZero) {
    auto badge = sdk::NumberBadgeView::create({{0, 0}, {40, 24}});
    badge->setFillColor(ui::Color::rgb255(255, 212, 0));
    EXPECT_EQ(centre(*badge).alpha(), 0) << "zero shows nothing";

    badge->setValue(12);
    ui::Color fill = centre(*badge);
    EXPECT_NEAR(fill.red(), 1.0, 0.02);
    EXPECT_NEAR(fill.green(), 212.0 / 255.0, 0.02);
    EXPECT_GT(badge->badgeSize().width, badge->badgeSize().height) << "two digits make a pill";

    badge->setValue(0);
    badge->setHideWhenZero(false);
    EXPECT_GT(centre(*badge).alpha(), 0.9);
    // The badge's deferred layout runs here, not in whichever test comes next.
    core::RunLoop::main().runPending();
}

TEST(RewardsService, offWithoutKeyAndReportsCounts) {
    auto& service = sdk::RewardsService::shared();
    service.reset();
    service.start("");
    EXPECT_FALSE(service.isStarted());
    EXPECT_FALSE(service.presentActivity(sdk::RewardsService::ActivityType::Portal));

    int heard = -1;
    service.setUserUpdatedHandler(
        [&](const sdk::RewardsService::User& u) { heard = u.unclaimedAchievementCount; });
    service.setUnclaimedAchievementCount(-4);
    EXPECT_EQ(heard, 0);
    service.start("key");
    EXPECT_TRUE(service.presentActivity(sdk::RewardsService::ActivityType::Portal));
    service.reset();
}

} // namespace
