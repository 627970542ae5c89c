#pragma once
// The application's screens laid out on every device in every language, for the checks that
// each text fits: its whole text in its box, no smaller than small print, every letter of it
// inside what draws it, on the screen and 2 points off its sides, clear of the other texts and
// icons on show. PNGs in build/ui/home/fit for a person to look at.
#include "HomeFixture.h"

#include "frameworks/widgets/Styling/UI.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/Renderer.h"
#include "ui/ScrollView.h"
#include "ui/TabBar.h"
#include "ui/Text.h"
#include "ui/TextInk.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace textfit {

struct Case {
    const char* device;
    device::DeviceProfile (*profile)(double);
    const char* language;
    const char* locale;
};

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << c.device << " " << c.language;
}

// Every device in every language.
inline std::vector<Case> cases() {
    std::vector<Case> all;
    const std::pair<const char*, device::DeviceProfile (*)(double)> devices[] = {
        {"phone", &device::DeviceProfile::phone},
        {"tallphone", &device::DeviceProfile::tallPhone},
        {"tablet", &device::DeviceProfile::tablet}};
    const std::pair<const char*, const char*> languages[] = {
        {"en", "en_US"}, {"de", "de_DE"}, {"es", "es_ES"}, {"it", "it_IT"}, {"fr", "fr_FR"}};
    for (const auto& [device, profile] : devices)
        for (const auto& [language, locale] : languages)
            all.push_back({device, profile, language, locale});
    return all;
}

inline std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.device) + "_" + info.param.language;
}

// Where a label lays its text out, in its own points: its width at the size it is drawn at,
// placed by its alignment, its lines as high as the font gives them, where the label puts
// them in its bounds.
inline ui::Rect laidOutText(const ui::Label& label) {
    const ui::Rect bounds = label.bounds();
    const ui::Font font = label.font().withSize(label.actualFontSize());
    const ui::Size size = ui::TextMetrics::measure(
        label.text(), font, label.numberOfLines() == 1 ? ui::kUnbounded : bounds.width(),
        ui::LineBreakMode::WordWrap, label.numberOfLines());
    const double width = std::min(size.width, bounds.width());
    const double height = std::min(size.height, bounds.height());
    double x = bounds.x() + (bounds.width() - width) / 2;
    if (label.textAlignment() == ui::TextAlignment::Right) x = bounds.maxX() - width;
    if (label.textAlignment() == ui::TextAlignment::Left) x = bounds.x();
    return {x, label.textRectForBounds(bounds, label.numberOfLines()).y(), width, height};
}

// The same in window points.
inline ui::Rect drawnText(const ui::Label& label) {
    return label.convertRectToView(laidOutText(label), nullptr);
}

class TextFitTest : public HomeTestInLanguage<Case> {
protected:
    // Within a thousandth of a point.
    static bool contains(const ui::Rect& outer, const ui::Rect& inner) {
        constexpr double e = 0.001;
        return inner.minX() >= outer.minX() - e && inner.maxX() <= outer.maxX() + e &&
               inner.minY() >= outer.minY() - e && inner.maxY() <= outer.maxY() + e;
    }

    device::DeviceProfile profile() const override { return GetParam().profile(1.0); }
    bool tablet() const { return std::string(GetParam().device) == "tablet"; }
    std::string language() const { return GetParam().language; }

    ui::Rect screenBounds() const { return delegate->window()->bounds(); }
    // The whole screen, alerts over the window included.
    void picture(const std::string& what) {
        const auto dir = testsupport::pictureFolder("ui/home/fit");
        EXPECT_TRUE(ui::Renderer::writeScreenPNG(
            1.0, (dir / (what + "-" + GetParam().device + "-" + GetParam().language + ".png")).string()));
    }

    // Every label on show below the view: its whole text in its box, no smaller than small
    // print (the platform's own bars and alerts keep their system sizes), the ink of every
    // letter inside its box (where the label draws), on the screen and off its sides; every
    // picture on show on the screen. What a scroll view has scrolled out of sight is not on
    // show; what it shows in part keeps off the sides.
    void expectFits(const ui::View& view, const std::string& where, bool smallPrint = true) {
        shown.clear();
        expectFitsIn(view, where, smallPrint, screenBounds(), screenBounds(), false);
    }

    // `panel`: the sides that the text keeps off, those of the screen or of the panel of a
    // controller of its own (a level's column, a message) that it stands on, whichever are
    // nearer.
    void expectFitsIn(const ui::View& view, const std::string& where, bool smallPrint, ui::Rect visible,
                      ui::Rect panel, bool scrolled) {
        if (view.isHidden() || view.alpha() <= 0) return;
        if (dynamic_cast<const ui::TabBar*>(&view) || dynamic_cast<const ui::NavigationBar*>(&view))
            smallPrint = false;
        const ui::Rect screen = screenBounds();
        const ui::Rect frame = view.convertRectToView(view.bounds(), nullptr);
        if (scrolled && !frame.intersects(visible)) return;
        if (view.viewController()) {
            const double left = std::max(panel.minX(), frame.minX()),
                         right = std::min(panel.maxX(), frame.maxX());
            panel = {left, panel.y(), std::max(0.0, right - left), panel.height()};
        }
        const auto inside = [&](const ui::Rect& r) {
            const double left = std::max(screen.minX(), panel.minX()) + 2;
            const double right = std::min(screen.maxX(), panel.maxX()) - 2;
            return contains(scrolled ? ui::Rect{left, r.y(), right - left, r.height()}
                                     : ui::Rect{left, screen.y(), right - left, screen.height()},
                            r);
        };
        // A panel moved out of the screen (the tablet's statistics while a message shows) is
        // not on show.
        if (!frame.isEmpty() && !frame.intersects(screen)) return;
        coverWith(view, frame);
        if (auto label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) {
            EXPECT_FALSE(label->isTruncated())
                << where << ": " << label->text() << " at " << label->actualFontSize() << " in "
                << label->bounds().width() << " x " << label->bounds().height();
            if (smallPrint) {
                EXPECT_GE(label->actualFontSize(), UI::smallPrintFontSize() - 0.01)
                    << where << ": " << label->text();
            }
            const ui::Rect text = drawnText(*label);
            EXPECT_TRUE(inside(text)) << where << ": " << label->text() << " from " << text.x() << ", "
                                      << text.y() << " to " << text.maxX() << ", " << text.maxY();
            expectInkInside(*label, where);
            expectApart({drawnInk(*label), label->text(), false}, where);
        }
        if (auto image = dynamic_cast<const ui::ImageView*>(&view); image && image->image()) {
            const ui::Rect area =
                scrolled ? ui::Rect{screen.x(), frame.y(), screen.width(), frame.height()} : screen;
            EXPECT_TRUE(contains(area, frame)) << where << ": an icon at " << frame.x() << ", " << frame.y();
            // Where a centred picture is smaller than its view, only the picture is drawn.
            ui::Rect drawn = frame;
            if (image->contentMode() == ui::ContentMode::Center) {
                const ui::Size size = image->image()->size();
                drawn = {frame.midX() - size.width / 2, frame.midY() - size.height / 2, size.width,
                         size.height};
            }
            expectApart({drawn, "an icon", true}, where);
        }
        if (dynamic_cast<const ui::ScrollView*>(&view)) {
            visible = visible.intersection(frame);
            scrolled = true;
        }
        for (const auto& sub : view.subviews())
            if (sub) expectFitsIn(*sub, where, smallPrint, visible, panel, scrolled);
    }

    // What the screen shows, in window points, in the order it is drawn: a text or an icon.
    struct Shown {
        ui::Rect rect;
        std::string what;
        bool icon;
    };
    std::vector<Shown> shown;

    // A view with a ground of its own, drawn over what was shown before it, hides what lies
    // under it (the boards under the leaderboard's login panel, a table scrolled under the
    // bar).
    void coverWith(const ui::View& view, const ui::Rect& frame) {
        auto image = dynamic_cast<const ui::ImageView*>(&view);
        const bool bar =
            dynamic_cast<const ui::TabBar*>(&view) || dynamic_cast<const ui::NavigationBar*>(&view);
        if (!bar && !(image && image->image()) && view.backgroundColor().alpha() < 0.99) return;
        std::erase_if(shown, [&](const Shown& s) {
            const ui::Rect under = frame.intersection(s.rect);
            return under.width() > 0 && under.height() > 0;
        });
    }

    // The ink of the label's letters in window points; where no ink is known, its text's box.
    static ui::Rect drawnInk(const ui::Label& label) {
        const ui::Rect text = laidOutText(label);
        if (label.attributedText()) return label.convertRectToView(text, nullptr);
        const ui::Rect ink = ui::textInkBounds(label.text(), label.font().withSize(label.actualFontSize()),
                                               label.numberOfLines() == 1 ? ui::kUnbounded : text.width(),
                                               ui::LineBreakMode::WordWrap, label.numberOfLines());
        if (ink.isEmpty()) return label.convertRectToView(text, nullptr);
        return label.convertRectToView(ink.offsetBy(text.x(), text.y()), nullptr);
    }

    // A text keeps clear of every other text and icon on show, but for a picture that it
    // stands on (a button's ground, a panel's, the summary's rays).
    void expectApart(const Shown& item, const std::string& where) {
        for (const Shown& other : shown) {
            if (item.icon && other.icon) continue;
            const Shown& text = item.icon ? other : item;
            const Shown& icon = item.icon ? item : other;
            if (icon.icon && contains(icon.rect, text.rect)) continue;
            // Two texts two points apart at least: closer, their letters look as if they touch.
            const double apart = item.icon || other.icon ? 0 : 1;
            const ui::Rect overlap =
                item.rect.insetBy(-apart, -apart).intersection(other.rect.insetBy(-apart, -apart));
            EXPECT_FALSE(overlap.width() > 0 && overlap.height() > 0)
                << where << ": " << item.what << " at " << item.rect.x() << ", " << item.rect.y() << " to "
                << item.rect.maxX() << ", " << item.rect.maxY() << " runs into " << other.what << " at "
                << other.rect.x() << ", " << other.rect.y() << " to " << other.rect.maxX() << ", "
                << other.rect.maxY();
        }
        shown.push_back(item);
    }

    // The ink of the label's letters inside its bounds: nothing draws a label's text outside
    // them. A quarter of a point is the slack of smoothing at the edges.
    static void expectInkInside(const ui::Label& label, const std::string& where) {
        if (label.attributedText()) return;
        const ui::Rect text = laidOutText(label);
        const ui::Font font = label.font().withSize(label.actualFontSize());
        ui::Rect ink =
            ui::textInkBounds(label.text(), font, label.numberOfLines() == 1 ? ui::kUnbounded : text.width(),
                              ui::LineBreakMode::WordWrap, label.numberOfLines());
        if (ink.isEmpty()) return;
        ink = ink.offsetBy(text.x(), text.y());
        EXPECT_TRUE(contains(label.bounds().insetBy(-0.25, -0.25), ink))
            << where << ": the ink of " << label.text() << " reaches from " << ink.x() << ", " << ink.y()
            << " to " << ink.maxX() << ", " << ink.maxY() << " out of its box " << label.bounds().width()
            << " x " << label.bounds().height();
    }
};

} // namespace textfit
