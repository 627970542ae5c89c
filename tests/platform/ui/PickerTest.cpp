#include "ControllerTestSupport.h"
#include "core/DateFormat.h"
#include "ui/AutomationDriver.h"
#include "ui/DatePicker.h"
#include "ui/PickerView.h"

using namespace ui;

namespace {

class Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    std::vector<std::pair<int, int>> chosen;
    int numberOfComponentsInPickerView(PickerView&) override { return 3; }
    int pickerViewNumberOfRowsInComponent(PickerView&, int c) override { return c == 1 ? 100 : 10; }
    std::optional<double> pickerViewWidthForComponent(PickerView&, int c) override {
        static const double widths[] = {67, 100, 60};
        return widths[c];
    }
    std::optional<double> pickerViewRowHeightForComponent(PickerView&, int c) override {
        return c == 0 ? 43 : 40;
    }
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int c) override {
        return std::to_string(c) + ":" + std::to_string(row);
    }
    void pickerViewDidSelectRow(PickerView&, int row, int c) override { chosen.push_back({c, row}); }
};

class PickerTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        window->makeKeyAndVisible();
    }
};

TEST_F(PickerTest, ComponentsRowsAndSelection) {
    auto picker = PickerView::create({0, 100, 320, 216});
    auto wheels = std::make_shared<Wheels>();
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    window->addSubview(picker);
    EXPECT_EQ(picker->numberOfComponents(), 3);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 100);
    // 67 + 100 + 60 and two 5-point gaps, centred.
    EXPECT_EQ(picker->rectForComponent(0), (Rect{42, 0, 67, 216}));
    EXPECT_EQ(picker->rectForComponent(2), (Rect{219, 0, 60, 216}));
    EXPECT_EQ(picker->rowSizeForComponent(0), (Size{67, 43}));
    picker->selectRow(5, 1, false);
    EXPECT_EQ(picker->selectedRowInComponent(1), 5);
    EXPECT_TRUE(wheels->chosen.empty()); // selections in code are not reported
    picker->selectRow(500, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(1), 99);

    AutomationDriver driver(window);
    // A tap one row below the band selects the next row.
    EXPECT_TRUE(driver.tapAt({77, 100 + 108 + 43}));
    EXPECT_EQ(wheels->chosen, (std::vector<std::pair<int, int>>{{0, 1}}));
    // A drag up by two rows turns the wheel on by two.
    driver.drag({246, 250}, {246, 170}, 0.3, 6);
    EXPECT_EQ(wheels->chosen.back(), (std::pair<int, int>{2, 2}));
    EXPECT_EQ(picker->selectedRowInComponent(2), 2);
}

TEST_F(PickerTest, DatePickerInTimeMode) {
    core::Calendar utc("UTC", "en_US");
    auto picker = DatePicker::create({0, 100, 320, 216});
    picker->setCalendar(utc);
    picker->setDatePickerMode(DatePickerMode::Time);
    auto at = [&](int h, int m) {
        core::DateComponents dc;
        dc.year = 2026;
        dc.month = 1;
        dc.day = 5;
        dc.hour = h;
        dc.minute = m;
        return *utc.dateFromComponents(dc);
    };
    picker->setDate(at(19, 30));
    auto wheels = picker->pickerView();
    ASSERT_EQ(wheels->numberOfComponents(), 3); // hour, minute, AM/PM in en_US
    EXPECT_EQ(wheels->selectedRowInComponent(0), 7);
    EXPECT_EQ(wheels->selectedRowInComponent(1), 30);
    EXPECT_EQ(wheels->selectedRowInComponent(2), 1);
    window->addSubview(picker);
    int changes = 0;
    picker->addAction([&](Control&) { ++changes; }, ControlEvent::ValueChanged);
    AutomationDriver driver(window);
    Rect hours = wheels->rectForComponent(0);
    double rowHeight = wheels->rowSizeForComponent(0).height;
    EXPECT_TRUE(driver.tapAt({hours.midX(), 100 + 108 + 2 * rowHeight}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->date(), at(21, 30));
    // Beyond the maximum it comes back to it.
    picker->setMaximumDate(at(22, 0));
    EXPECT_TRUE(driver.tapAt({hours.midX(), 100 + 108 + 2 * rowHeight}));
    EXPECT_EQ(picker->date(), at(22, 0));
    EXPECT_EQ(wheels->selectedRowInComponent(0), 10);
    EXPECT_EQ(wheels->selectedRowInComponent(1), 0);
    // A 24-hour locale has no AM/PM wheel.
    picker->setCalendar(core::Calendar("UTC", "de_DE"));
    EXPECT_EQ(wheels->numberOfComponents(), 2);
    EXPECT_EQ(wheels->selectedRowInComponent(0), 22);
}

// The date wheels read as the locale writes a date with its month's name: in the order of the
// locale's own pattern and with the month named as that pattern names it. The order expected is
// where ICU's text of the date has what each wheel shows; a few rows also spell it out.
TEST_F(PickerTest, DateWheelsFollowTheLocalesOwnDateOrder) {
    const struct {
        const char* locale;
        const char* wheels;   // the shown rows, left to right (empty: ICU's order alone)
        int year, month, day; // after the first wheel turned back by a row
    } cases[] = {
        {"en_US", "December 18 1988", 1988, 11, 18},
        {"de_DE", "18 Dezember 1988", 1988, 12, 17},
        {"es_ES", "18 diciembre 1988", 1988, 12, 17},
        {"it_IT", "", 1988, 12, 17},
        {"fr_FR", "", 1988, 12, 17},
        {"hu_HU", "1988 december 18", 1987, 12, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const core::Calendar calendar("UTC", c.locale);
        auto dateOf = [&](int y, int m, int d) {
            core::DateComponents dc;
            dc.year = y;
            dc.month = m;
            dc.day = d;
            dc.hour = 12;
            return *calendar.dateFromComponents(dc);
        };
        auto picker = DatePicker::create({0, 100, 320, 216});
        picker->setCalendar(calendar);
        picker->setDatePickerMode(DatePickerMode::Date);
        picker->setDate(dateOf(1988, 12, 18));
        window->addSubview(picker);
        auto& wheels = *picker->pickerView();
        ASSERT_EQ(wheels.numberOfComponents(), 3);

        const std::string written =
            core::DateFormatter::withTemplate("yMMMMd", c.locale, "UTC").string(picker->date());
        std::string shown;
        size_t before = 0;
        for (int i = 0; i < 3; ++i) {
            auto title =
                wheels.delegate()->pickerViewTitleForRow(wheels, wheels.selectedRowInComponent(i), i);
            ASSERT_TRUE(title);
            shown += (i ? " " : "") + *title;
            const size_t at = written.find(*title);
            ASSERT_NE(at, std::string::npos) << *title << " is not in " << written;
            if (i) {
                EXPECT_GT(at, before) << *title << " comes too early for " << written;
            }
            before = at;
        }
        if (*c.wheels) {
            EXPECT_EQ(shown, c.wheels);
        }

        // The wheels still set the field they show.
        const Rect first = wheels.rectForComponent(0);
        EXPECT_TRUE(wheels.scrollWheel({first.midX(), first.midY()}, -1));
        EXPECT_EQ(picker->date(), dateOf(c.year, c.month, c.day));
        picker->removeFromSuperview();
    }
}

} // namespace
