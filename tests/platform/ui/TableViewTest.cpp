/*
 * Checks table views on geometry, headers, selection, cell reuse and scrolling. Most tests share a
 * grouped settings table inside a navigation controller, whose controller records what the table
 * asks of it and tells it. Two small data sources feed separate tables for floating headers and
 * for cells that narrow their own frame. The expected positions are running sums of header, row
 * and footer heights, so changing one height in a data source moves the numbers after it. Cells
 * exist only after layout, which is why the fixture and the tests lay out before looking them up.
 */
#include "ControllerTestSupport.h"
#include "ui/AutomationDriver.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewController.h"

using namespace ui;

namespace {

// A grouped settings list: two tall rows, a titled section of two, and twenty plain rows
// under a custom header.
class SettingsController : public TableViewController {
public:
    SettingsController()
        : TableViewController(TableViewStyle::Grouped) {}

    // Counts cells built because none could be reused; the scrolling test uses it to prove that
    // reuse happens.
    int created = 0;
    std::vector<IndexPath> selected, displayed;
    // The row holding the checkmark, empty until the first tap. Cells read it when they are
    // configured, so a change shows only after the row is reloaded.
    std::optional<IndexPath> checked;

    int numberOfSectionsInTableView(TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(TableView&, int s) override { return s == 2 ? 20 : 2; }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
        if (s == 1) return std::string("Sounds");
        return std::nullopt;
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                  const IndexPath& ip) override {
        // A dequeued cell still carries the text and accessory of its earlier row. That is why the
        // code below sets them in both branches, even to an empty string or None; skipping one
        // would let a checkmark turn up on the wrong row.
        auto cell = t.dequeueReusableCellWithIdentifier("SettingsCell");
        if (!cell) {
            cell = TableViewCell::create(TableViewCellStyle::Value1, "SettingsCell");
            ++created;
        }
        cell->textLabel()->setText("Row " + std::to_string(ip.section) + "." + std::to_string(ip.row));
        cell->detailTextLabel()->setText(ip.section == 0 ? "On" : "");
        if (ip.section == 0)
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        else
            cell->setAccessoryType(checked == ip ? TableViewCellAccessoryType::Checkmark
                                                 : TableViewCellAccessoryType::None);
        return cell;
    }
    // No value leaves the height to the table, which uses 44 points for sections 1 and 2.
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (ip.section == 0) return 71;
        return std::nullopt;
    }
    // Section 1 gives no height, so its titled header gets the table's own 38 points.
    std::optional<double> tableViewHeightForHeaderInSection(TableView&, int s) override {
        if (s == 0) return 34;
        if (s == 2) return 51;
        return std::nullopt;
    }
    // A null view lets the table build a header from the title, as it does for section 1.
    std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int s) override {
        if (s != 2) return nullptr;
        auto v = View::create();
        v->setAccessibilityIdentifier("more.header");
        auto l = Label::create({15, 20, 200, 20});
        l->setText("MORE");
        v->addSubview(l);
        return v;
    }
    void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, const IndexPath& ip) override {
        displayed.push_back(ip);
    }
    void tableViewDidSelectRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        selected.push_back(ip);
        // The old row is saved before checked is overwritten, because both rows must be redrawn.
        // With the mark on 1.1, a tap on 1.0 reloads 1.0 and 1.1; tapping the marked row again
        // reloads it just once. The update has to come before the reload, since the reload
        // configures the cells from checked.
        auto old = checked;
        checked = ip;
        std::vector<IndexPath> rows{ip};
        if (old && *old != ip) rows.push_back(*old);
        t.reloadRowsAtIndexPaths(rows);
        t.deselectRowAtIndexPath(ip, true);
    }
};

class TableViewTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        settings = std::make_shared<SettingsController>();
        nav = NavigationController::create(settings);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runPending();
        table = settings->tableView();
        // Lays the cells out now, so that tests can ask for visible cells and headers straight
        // away.
        window->layoutIfNeeded();
    }
    std::shared_ptr<SettingsController> settings;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, GeometryFollowsTheDelegateAndThePlatformDefaults) {
    EXPECT_EQ(table->numberOfSections(), 3);
    // Heights add up from the top: header 34, two rows of 71 to 176, footer 10 to 186, header 38
    // to 224, two rows of 44 to 312, footer 10 to 322, header 51 to 373.
    EXPECT_EQ(table->rectForHeaderInSection(0), (Rect{0, 0, 320, 34}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 105, 320, 71}));
    EXPECT_EQ(table->rectForFooterInSection(0), (Rect{0, 176, 320, 10})); // grouped gap
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 186, 320, 38})); // titled header
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (Rect{0, 224, 320, 44}));
    EXPECT_EQ(table->rectForHeaderInSection(2), (Rect{0, 322, 320, 51}));
    // 373 is where the last section's rows begin; twenty rows and the closing footer bring the
    // height to 1263.
    EXPECT_EQ(table->contentSize().height, 373 + 20 * 44 + 10);
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 230}), (IndexPath{1, 0}));
    EXPECT_FALSE(table->indexPathForRowAtPoint({10, 190})); // a header
    // Under the translucent bar the table reaches the top and is inset by the bars.
    EXPECT_EQ(table->frame(), (Rect{0, 0, 320, 480}));
    EXPECT_EQ(table->contentInset().top, 64);
    // Starting at minus the top inset puts the first header just below the bar, not behind it.
    EXPECT_EQ(table->contentOffset().y, -64);
}

TEST_F(TableViewTest, HeadersFromTitlesAndFromTheDelegate) {
    auto titled = std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(1));
    ASSERT_TRUE(titled);
    // The data source returns "Sounds"; the grouped header shows it in capitals.
    EXPECT_EQ(titled->textLabel()->text(), "SOUNDS");
    EXPECT_EQ(titled->frame(), table->rectForHeaderInSection(1));
    table->setContentOffset({0, 300});
    auto custom = table->headerViewForSection(2);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->accessibilityIdentifier(), "more.header");
    EXPECT_EQ(custom->frame(), table->rectForHeaderInSection(2));
}

TEST_F(TableViewTest, TapSelectsReloadsTheRowAndDeselectsAnimated) {
    AutomationDriver driver(window);
    auto row = driver.findByText("Row 1.1");
    ASSERT_TRUE(row);
    EXPECT_TRUE(driver.tap(row));
    EXPECT_EQ(settings->selected, (std::vector<IndexPath>{{1, 1}}));
    // The delegate deselects the row with animation, but the selection itself is gone at once;
    // only the highlight lingers.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // Looked up after the tap, because the reload may have put another cell in this row.
    auto cell = table->cellForRowAtIndexPath({1, 1});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::Checkmark);
    // Another row moves the checkmark.
    EXPECT_TRUE(driver.tap(driver.findByText("Row 1.0")));
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->accessoryType(), TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->accessoryType(), TableViewCellAccessoryType::None);
}

TEST_F(TableViewTest, SelectionInCodeAndAnimatedDeselection) {
    table->selectRowAtIndexPath(IndexPath{0, 0}, false, TableViewScrollPosition::None);
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());
    table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
    // Selecting a second row replaces the first, so the table holds one selection at a time.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}}));
    EXPECT_FALSE(cell->isSelected());
    auto second = table->cellForRowAtIndexPath({0, 1});
    table->deselectRowAtIndexPath({0, 1}, true);
    EXPECT_FALSE(second->isSelected());
    EXPECT_FALSE(second->selectedBackgroundView()->isHidden()); // still fading
    runFor(0.35);
    EXPECT_TRUE(second->selectedBackgroundView()->isHidden());
    EXPECT_TRUE(settings->selected.empty()); // no delegate calls for selections in code
}

TEST_F(TableViewTest, ScrollingReusesCellsAndDoesNotSelect) {
    size_t firstScreen = table->visibleCells().size();
    // Nothing has scrolled off yet, so there was no cell to reuse and each visible row needed a
    // new one.
    EXPECT_EQ(settings->created, static_cast<int>(firstScreen));
    AutomationDriver driver(window);
    // Drag the content up over a row: the row is not selected.
    for (int i = 0; i < 6; ++i) {
        // Six drags of 280 points cover 1680, more than the 1263 points of content, so the end is
        // reached even without the glide. The wait lets one glide finish before the next drag
        // starts.
        driver.drag({160, 400}, {160, 120}, 0.3, 8);
        driver.wait(3);
    }
    EXPECT_TRUE(settings->selected.empty());
    auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back(), (IndexPath{2, 19}));
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
    // Cells left the screen and came back as other rows: no more were made than fit on the
    // screen at once (480 points of 44-point rows).
    EXPECT_LE(settings->created, 12);
    EXPECT_GE(settings->displayed.size(), 29u);
    for (auto& c : table->visibleCells())
        EXPECT_EQ(c->superview(), table);
}

TEST_F(TableViewTest, ScrollToRowPositions) {
    const IndexPath target{2, 10};
    Rect r = table->rectForRowAtIndexPath(target);
    table->scrollToRowAtIndexPath(target, TableViewScrollPosition::Middle, false);
    // The bar hides the top 64 points, so the middle is that of the 416 points below it. The row
    // spans 813 to 857 with its middle at 835, which gives an offset of 835 - 64 - 208 = 563.
    double visibleMiddle = table->contentOffset().y + 64 + (480 - 64) / 2.0;
    EXPECT_NEAR(r.midY(), visibleMiddle, 0.01);
    table->scrollToRowAtIndexPath(target, TableViewScrollPosition::Top, true);
    runFor(0.5);
    EXPECT_NEAR(table->contentOffset().y, r.y() - 64, 0.01);
    // Row 0.0 ends at y 105, so placing it at the bottom would need an offset far above the
    // content's start.
    table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->contentOffset().y, -64); // clamped at the top
    ASSERT_TRUE(table->cellForRowAtIndexPath({0, 0}));
}

// Plain tables keep the current section's header at the top.
class PlainList : public TableViewDataSource {
public:
    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 10; }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
        return "Section " + std::to_string(s);
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath&) override {
        auto c = t.dequeueReusableCellWithIdentifier("Plain");
        return c ? c : TableViewCell::create(TableViewCellStyle::Default, "Plain");
    }
};

TEST_F(TableViewTest, PlainHeadersFloat) {
    auto list = std::make_shared<PlainList>();
    auto plain = TableView::create({0, 0, 320, 200});
    plain->setDataSource(list);
    window->addSubview(plain);
    plain->layoutIfNeeded();
    // Section 0 takes a 22-point header and ten rows of 44, so the next header starts at 462.
    EXPECT_EQ(plain->rectForHeaderInSection(1), (Rect{0, 22 + 440, 320, 22}));
    plain->setContentOffset({0, 100});
    plain->layoutIfNeeded();
    EXPECT_EQ(plain->headerViewForSection(0)->frame().y(), 100);
    // The next header pushes the floating one up.
    plain->setContentOffset({0, 450});
    plain->layoutIfNeeded();
    // Section 0 ends at 462 and its header is 22 tall, so it can float no lower than 440. At
    // offset 450 its top 10 points are already out of view.
    EXPECT_EQ(plain->headerViewForSection(0)->frame().y(), 440);
    EXPECT_EQ(plain->headerViewForSection(1)->frame().y(), 462);
}

} // namespace

namespace {

// Tablet rows sit in a narrower column.
class ColumnCell : public TableViewCell {
public:
    // Keeps the row position and height the table assigns but replaces x and width: 118 + 532 +
    // 118 = 768, a centred column in the table below.
    void setFrame(const Rect& f) override { TableViewCell::setFrame({118, f.y(), 532, f.height()}); }
};

class ColumnList : public TableViewDataSource {
public:
    // No section count is given, and the table then has a single section, as the content height of
    // 198 confirms.
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 2; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath&) override {
        auto c = t.dequeueReusableCellWithIdentifier("Column");
        if (!c) {
            // Built directly because the cell must be a ColumnCell for its setFrame to apply. The
            // identifier has to match the one dequeued above, or the cell would not be found for
            // reuse.
            auto cell = std::make_shared<ColumnCell>();
            cell->initWithStyle(TableViewCellStyle::Default, "Column");
            c = cell;
        }
        return c;
    }
};

TEST_F(TableViewTest, HeaderFooterAndBackgroundViewsAndCellFrames) {
    auto list = std::make_shared<ColumnList>();
    // This local table hides the fixture's member of the same name for the rest of the test.
    auto table = TableView::create({0, 0, 768, 400});
    table->setDataSource(list);
    table->setTableHeaderView(View::create({0, 0, 10, 80}));
    table->setTableFooterView(View::create({0, 0, 10, 30}));
    auto background = View::create();
    table->setBackgroundView(background);
    window->addSubview(table);
    table->layoutIfNeeded();
    // The table stretches the 10-point-wide header view to its own width and keeps its height of
    // 80.
    EXPECT_EQ(table->tableHeaderView()->frame(), (Rect{0, 0, 768, 80}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{0, 80, 768, 44}));
    EXPECT_EQ(table->tableFooterView()->frame(), (Rect{0, 168, 768, 30}));
    // Header 80, two rows of 44 and footer 30.
    EXPECT_EQ(table->contentSize().height, 198);
    EXPECT_EQ(background->frame(), table->bounds());
    // First among the subviews means drawn first, so the background lies beneath the cells.
    EXPECT_EQ(table->subviews().front(), background);
    auto cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    // The row's rect still spans the full 768 points; only the cell's own frame is narrowed.
    EXPECT_EQ(cell->frame(), (Rect{118, 124, 532, 44}));
    EXPECT_EQ(table->indexPathForCell(*cell), (IndexPath{0, 1}));
}

} // namespace
