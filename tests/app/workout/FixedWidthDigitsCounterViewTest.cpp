/*
 * Checks a counter view that shows a count or a time in cells of equal width, one child label per
 * digit plus the colons. The tests set a value and a mode, then read the result back from the
 * child views: shown gives the text as it appears, extent the outer edges, and digits() the cells
 * themselves. Changing the number of cells lays the view out again, a new font waits for the next
 * layout, and colours take effect at once. Some states are also passed to snapshot under a name.
 */
#include "app/workout/FixedWidthDigitsCounterView.h"
#include "WorkoutViewsTestSupport.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/Layout.h"

#include <algorithm>

namespace {

using workout_test::WorkoutViewsTest;
using Counter = FixedWidthDigitsCounterView;

class FixedWidthDigitsCounterViewTest : public WorkoutViewsTest {
protected:
    // The default size puts the centre at 150 across and 60 down, the numbers that the layout test
    // expects.
    std::shared_ptr<Counter> counter(double width = 300, double height = 120) {
        auto view = Counter::create({0, 0, width, height});
        view->setFont(ui::Font::named(DefaultUIFontName, 90));
        view->setTextColor(ui::Color::rgb255(255, 212, 0));
        view->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
        return view;
    }
    // The text a person reads: every visible child label from left to right.
    static std::string shown(const Counter& view) {
        // Sorted by position because the order of the child views says nothing about reading
        // order: digits()[0] is the unit cell, at the right end. The sort works on a local copy.
        auto children = view.subviews();
        std::sort(children.begin(), children.end(),
                  [](const auto& a, const auto& b) { return a->frame().x() < b->frame().x(); });
        std::string text;
        // Colons are labels too and end up in the text, while an empty cell adds nothing. A
        // negative time therefore reads ":".
        for (const auto& child : children)
            if (auto label = std::dynamic_pointer_cast<ui::Label>(child); label && !label->isHidden())
                text += label->text();
        return text;
    }
    // Left edge of the first and right edge of the last child.
    static std::pair<double, double> extent(const Counter& view) {
        double left = 1e9, right = -1e9;
        // Hidden children count here as well. A view without children would return the two start
        // values, left greater than right.
        for (const auto& child : view.subviews()) {
            left = std::min(left, child->frame().minX());
            right = std::max(right, child->frame().maxX());
        }
        return {left, right};
    }
};

TEST_F(FixedWidthDigitsCounterViewTest, ValuesReadAsTheyShouldInBothModes) {
    struct Case {
        int mode;
        int value;
        const char* text;
        int digits;
        int colons;
    };
    // A time has at least three digits and one colon, so 0 reads 0:00. Minutes get a second digit
    // from 600 on, and hours add a colon from 3600 on: 3661 = 3600 + 60 + 1 reads 1:01:01.
    const int count = Counter::kModeCount, time = Counter::kModeTime;
    for (auto c :
         {Case{count, 0, "0", 1, 0}, Case{count, 7, "7", 1, 0}, Case{count, 10, "10", 2, 0},
          Case{count, 99, "99", 2, 0}, Case{count, 100, "100", 3, 0}, Case{count, 1234, "1234", 4, 0},
          Case{time, 0, "0:00", 3, 1}, Case{time, 59, "0:59", 3, 1}, Case{time, 60, "1:00", 3, 1},
          Case{time, 599, "9:59", 3, 1}, Case{time, 600, "10:00", 4, 1}, Case{time, 3599, "59:59", 4, 1},
          Case{time, 3600, "1:00:00", 5, 2}, Case{time, 3661, "1:01:01", 5, 2},
          Case{time, 36000, "10:00:00", 6, 2}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Counter::numberOfDigitsForValueInMode(c.value, c.mode), c.digits);
        EXPECT_EQ(Counter::numberOfColonsForValueInMode(c.value, c.mode), c.colons);
        // A new view per case, so that no cells of the previous value can hide a wrong count.
        auto view = counter();
        view->setValueWithMode(c.value, c.mode);
        EXPECT_EQ(shown(*view), c.text);
        EXPECT_EQ(view->digits().size(), static_cast<size_t>(c.digits));
        EXPECT_EQ(view->secondsOrCount(), c.value);
        // The view's own text stays empty because the child labels carry the value.
        EXPECT_EQ(view->text(), "");
    }
}

TEST_F(FixedWidthDigitsCounterViewTest, CellsShareOneWidthAndStayCentred) {
    auto view = counter();
    view->setValueWithMode(9, Counter::kModeCount);
    ASSERT_EQ(view->digits().size(), 1u);
    // Measured with a single 9 on show. The cells of the 10 must have this same width, narrow 1
    // included.
    const double cell = view->digits()[0]->frame().width();
    auto [left, right] = extent(*view);
    EXPECT_DOUBLE_EQ((left + right) / 2, 150);
    snapshot(*view, "digits_count_9");

    // One more digit: the view lays itself out again, every cell as wide as the widest digit.
    view->setValue(10);
    ASSERT_EQ(view->digits().size(), 2u);
    EXPECT_EQ(shown(*view), "10");
    for (const auto& digit : view->digits())
        EXPECT_DOUBLE_EQ(digit->frame().width(), cell);
    std::tie(left, right) = extent(*view);
    EXPECT_DOUBLE_EQ((left + right) / 2, 150);
    // Two cells and nothing between them: the width holds no gap.
    EXPECT_DOUBLE_EQ(right - left, 2 * cell);
    EXPECT_DOUBLE_EQ(view->digits()[0]->frame().midY(), 60);
    snapshot(*view, "digits_count_10");

    // A smaller value: the unit cell keeps its place while the count of cells stays.
    ui::Rect units = view->digits()[0]->frame();
    view->setValue(11);
    // 10 and 11 both need two cells, so the change of value must not move anything.
    EXPECT_EQ(view->digits()[0]->frame(), units);

    view->setValueWithMode(3599, Counter::kModeTime);
    std::tie(left, right) = extent(*view);
    // The colon adds to the sum of cell widths, so the centre is compared with a small tolerance
    // and not as an exact double.
    EXPECT_NEAR((left + right) / 2, 150, 1e-9);
    snapshot(*view, "digits_time_3599");
}

TEST_F(FixedWidthDigitsCounterViewTest, NegativeValueKeepsWhatIsShown) {
    auto view = counter();
    view->setValueWithMode(5, Counter::kModeTime);
    view->setValue(-1);
    EXPECT_EQ(shown(*view), "0:05");
    // The negative value is stored although the cells still show the old one, so secondsOrCount
    // and the visible text differ here.
    EXPECT_EQ(view->secondsOrCount(), -1);

    // A new mode with a negative value: empty cells, the colon alone.
    view->setValueWithMode(-1, Counter::kModeCount);
    EXPECT_EQ(shown(*view), "");
    EXPECT_EQ(view->digits().size(), 1u);
    auto timeView = counter();
    timeView->setValueWithMode(-1, Counter::kModeTime);
    EXPECT_EQ(shown(*timeView), ":");
    // The cells are those of the shortest time, 0:00, and exist before there is a digit to show.
    // That is why 42 can then fill them as 0:42.
    EXPECT_EQ(timeView->digits().size(), 3u);

    // The next real value fills the cells again.
    timeView->setValue(42);
    EXPECT_EQ(shown(*timeView), "0:42");
}

TEST_F(FixedWidthDigitsCounterViewTest, FontWaitsForLayoutColoursApplyAtOnce) {
    auto view = counter();
    // An hour gives five digits and two colons, so the loop over the child views below covers both
    // kinds of label.
    view->setValueWithMode(3600, Counter::kModeTime);
    ui::Font before = view->digits()[0]->font();
    view->setFont(ui::Font::named(DefaultUIFontName, 40));
    // Cell widths depend on the font, so the digits keep the old one until layout() runs. Reading
    // the size right after setFont gives the old value.
    EXPECT_EQ(view->digits()[0]->font(), before);
    view->setTextColor(ui::Color::rgb255(250, 250, 250));
    view->setShadowColor(ui::Color::blackColor());
    view->setShadowOffset({0, 2});
    for (const auto& child : view->subviews()) {
        auto label = std::dynamic_pointer_cast<ui::Label>(child);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textColor(), ui::Color::rgb255(250, 250, 250));
        EXPECT_EQ(label->shadowColor(), ui::Color::blackColor());
        EXPECT_EQ(label->shadowOffset(), ui::Size(0, 2));
    }
    view->layout();
    EXPECT_DOUBLE_EQ(view->digits()[0]->font().pointSize(), 40);
    // The colour set before the layout must survive it, and so must the value.
    EXPECT_EQ(view->digits()[0]->textColor(), ui::Color::rgb255(250, 250, 250));
    EXPECT_EQ(shown(*view), "1:00:00");
    snapshot(*view, "digits_time_3600");
}

TEST_F(FixedWidthDigitsCounterViewTest, LayoutResourceStylesTheDigits) {
    auto result = ui::Layout::parse("FixedWidthDigitsCounterView #counter frame=0,0,200,100\n"
                                    "  font = font(\"ChaletComprime-CologneSixty\", 60)\n"
                                    "  textColor = rgb(37, 37, 41)\n",
                                    nullptr);
    // Parsing has to succeed before the first top-level object is fetched, as at(0) throws on an
    // empty list. The cast then shows that the class name in the resource led to a counter.
    ASSERT_TRUE(result) << result.error;
    auto view = std::dynamic_pointer_cast<Counter>(result.topLevelObjects.at(0));
    ASSERT_TRUE(view);
    // The resource carries no value, so the cells are there to inspect once this call has made
    // them. They must take font and colour from the resource.
    view->setValueWithMode(12, Counter::kModeCount);
    EXPECT_DOUBLE_EQ(view->digits()[0]->font().pointSize(), 60);
    EXPECT_EQ(view->digits()[0]->textColor(), ui::Color::rgb255(37, 37, 41));
}

} // namespace
