// Where the window goes and how large it shows the screen: as asked where it fits the display,
// smaller (and said) where it does not, and a size the user asked for kept.
#include "host/WindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(WindowPlacement, FitsTheUsableAreaUnlessASizeWasAsked) {
    const ui::Size phone{320, 480}, tallPhone{320, 568}, tablet{768, 1024}, tabletLandscape{1024, 768};
    const host::DisplayArea fullHd{0, 0, 1920, 1080}, withPanel{0, 0, 1920, 1048}, small{0, 0, 1280, 1024},
        panelOnTheLeft{64, 0, 1216, 1024}, unknown{};
    struct Case {
        const char* what;
        ui::Size points;
        double scale;
        host::DisplayArea usable;
        std::optional<host::PixelSize> asked;
        double shownScale;
        int x, y, width, height;
        bool said;
    };
    const Case cases[] = {
        {"phone at 1", phone, 1, fullHd, {}, 1, 800, 300, 320, 480, false},
        {"phone at 2", phone, 2, fullHd, {}, 2, 640, 60, 640, 960, false},
        // Its landscape face (960 wide) fits too: the scale stays when the workout turns it.
        {"phone at 2, a panel", phone, 2, withPanel, {}, 2, 640, 44, 640, 960, false},
        {"tall phone at 2", tallPhone, 2, withPanel, {}, 1.84, 665, 1, 589, 1046, true},
        {"tablet at 1", tablet, 1, fullHd, {}, 1, 576, 28, 768, 1024, false},
        {"tablet at 1 under a panel", tablet, 1, withPanel, {}, 1, 576, 12, 768, 1024, false},
        {"tablet at 2", tablet, 2, fullHd, {}, 1.05, 556, 2, 807, 1076, true},
        {"tablet at 2, 1280x1024", tablet, 2, small, {}, 1, 256, 0, 768, 1024, true},
        {"tablet turned, at 2", tabletLandscape, 2, small, {}, 1, 128, 128, 1024, 768, true},
        {"tablet at 2, a panel on the left", tablet, 2, panelOnTheLeft, {}, 1, 288, 0, 768, 1024, true},
        // Nothing known of the display: as asked.
        {"tablet at 2, display unknown", tablet, 2, unknown, {}, 2, 0, 0, 1536, 2048, false},
        // A size asked for is kept, larger than the display or not, either way round.
        {"tablet asked 1536x2048", tablet, 1, small, host::PixelSize{1536, 2048}, 2, 0, 0, 1536, 2048, false},
        {"tablet asked 600x800", tablet, 2, small, host::PixelSize{600, 800}, 600.0 / 768, 340, 112, 600, 800,
         false},
        {"tablet turned, asked 600x800", tabletLandscape, 2, small, host::PixelSize{600, 800}, 600.0 / 768,
         240, 212, 800, 600, false},
        {"phone asked 400x400", phone, 1, fullHd, host::PixelSize{400, 400}, 400.0 / 480, 826, 340, 267, 400,
         false},
    };
    for (const Case& c : cases) {
        const host::WindowPlacement p = host::placeWindow(c.points, c.scale, c.usable, c.asked);
        EXPECT_NEAR(p.scale, c.shownScale, 1e-9) << c.what;
        EXPECT_EQ(p.width, c.width) << c.what;
        EXPECT_EQ(p.height, c.height) << c.what;
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
        EXPECT_EQ(!p.note.empty(), c.said) << c.what << ": " << p.note;
        // Whatever was not asked for fits the usable area.
        if (!c.asked && c.usable.width > 0) {
            EXPECT_LE(p.x + p.width, c.usable.x + c.usable.width) << c.what;
            EXPECT_LE(p.y + p.height, c.usable.y + c.usable.height) << c.what;
            EXPECT_GE(p.x, c.usable.x) << c.what;
        }
    }
    // The log line names what did not fit and what the window does instead.
    EXPECT_EQ(host::placeWindow(tablet, 2, small).note,
              "the screen of 768x1024 points at scale 2 (1536x2048 pixels) does not fit the usable 1280x1024 "
              "of the display: the window shows it at scale 1.00");
}

TEST(WindowPlacement, SizesReadAsWidthTimesHeight) {
    EXPECT_EQ(host::parsePixelSize("640x960"), (host::PixelSize{640, 960}));
    EXPECT_EQ(host::parsePixelSize("16384x1"), (host::PixelSize{16384, 1}));
    for (const char* wrong : {"", "640", "x960", "640x", "640x960x2", "-640x960", "640X960", "0x10",
                              "16385x10", " 640x960", "640x 960", "99999999999x1"})
        EXPECT_FALSE(host::parsePixelSize(wrong)) << wrong;
}

} // namespace
