/*
 * Builds a tab bar controller around a navigation stack, pushes a detail screen over a list, and
 * compares the text dump of the whole window with a stored golden file. The list supplies its own
 * rows, and the detail screen sets up its label and bar button when its view loads. The push
 * happens once the window is visible; pending work and layout then run before the dump, so that
 * the dump shows the settled state. A picture of the screen is written beside it.
 */
#include "ControllerTestSupport.h"
#include "GoldenSupport.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Renderer.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TableViewController.h"
#include "ui/ViewDump.h"

using namespace ui;

namespace {

class ListController : public TableViewController {
public:
    ListController()
        : TableViewController(TableViewStyle::Plain) {}
    void viewDidLoad() override {
        setTitle("History");
        setEdgesForExtendedLayout(RectEdge::None);
        tableView()->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 3; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                  const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("Day");
        // Dequeuing returns null when no cell is free for reuse, and the fallback then creates one
        // under the same identifier so it can be reused later.
        if (!cell) cell = TableViewCell::create(TableViewCellStyle::Subtitle, "Day");
        // Rows count from 0 and days from 1: row 1 reads "Day 2" with 20 + 1 * 5 = 25 sit-ups, the
        // same values the detail screen shows.
        cell->textLabel()->setText("Day " + std::to_string(ip.row + 1));
        cell->detailTextLabel()->setText(std::to_string(20 + ip.row * 5) + " sit-ups");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

class DetailController : public ViewController {
public:
    void viewDidLoad() override {
        setTitle("Day 2");
        setEdgesForExtendedLayout(RectEdge::None);
        view()->setBackgroundColor(Color::rgb255(37, 37, 41));
        auto label = Label::create({20, 20, 280, 40});
        label->setText("25 sit-ups");
        label->setTextColor(Color::whiteColor());
        view()->addSubview(label);
        navigationItem()->setRightBarButtonItem(
            BarButtonItem::createWithSystemItem(BarButtonSystemItem::Done));
    }
};

class ContainerDumpTest : public ui_test::ControllerTest {};

TEST_F(ContainerDumpTest, NavigationStackInsideATabBar) {
    auto list = std::make_shared<ListController>();
    auto nav = NavigationController::create(list);
    nav->navigationBar()->setTranslucent(false);
    nav->navigationBar()->setBarTintColor(Color::rgb255(255, 212, 0));
    nav->setTabBarItem(TabBarItem::create("History"));
    auto other = ViewController::create();
    other->setTitle("Settings");
    auto tabs = TabBarController::create();
    tabs->setViewControllers({nav, other});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The push is not animated, so the dump cannot catch the stack halfway through a slide.
    nav->pushViewController(std::make_shared<DetailController>(), false);
    runPending();
    window->layoutIfNeeded();
    // Changes to titles, colours or frames above can alter the dump and then call for a new golden
    // file.
    ui_test::expectGolden("NavigationInTabBar.txt", ViewDump::dump(*window));
    EXPECT_TRUE(Renderer::writeScreenPNG(1.0, (outputDir() / "NavigationInTabBar.png").string()));
}

} // namespace
