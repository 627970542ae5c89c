/*
 * Builds a sample screen that shows the toolkit's views at work: three tabs with a grouped table,
 * a page of controls and a grid of coloured cells. makeDemoScreen makes the three controllers and
 * passes each through inNavigation, which gives it a navigation bar and loads its view early, so
 * that viewDidLoad has set the tab's icon before the tab bar is built. Rows of the table push a
 * time picker or a web page, or show an alert. The contents are fixed samples; the one thing these
 * classes remember is the chosen sound.
 */
#include "host/DemoScreen.h"

#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/DatePicker.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"
#include "ui/WebView.h"

#include <cmath>
#include <string>
#include <vector>

namespace host {

namespace {

using namespace ui;

// Shared by the navigation bars and the controls, so that they change colour together.
const Color kYellow = Color::rgb255(255, 212, 0);

// A tab icon drawn in black on clear: a template the tab bar tints.
std::shared_ptr<Image> icon(int kind) {
    // The shapes are laid out in a square of 30 by 30 around its centre at 15, 15: the ring spans
    // 5 to 25 and its dot 11 to 19.
    ImageContext ic({30, 30}, false, 2);
    auto& g = ic.context();
    g.setFillColor(Color::blackColor());
    g.setStrokeColor(Color::blackColor());
    g.setLineWidth(2);
    switch (kind) {
    case 0:
        g.strokeEllipse({5, 5, 20, 20});
        g.fillEllipse({11, 11, 8, 8});
        break;
    case 1:
        g.strokeRect({6, 6, 18, 18});
        g.fillRect({10, 10, 10, 10});
        break;
    default:
        // Two by two squares of side 9, set 11 apart: they span 5 to 14 and 16 to 25, which leaves
        // a gap of 2 between them. A kind other than 0 or 1 lands here as well.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                g.fillRect({5.0 + c * 11, 5.0 + r * 11, 9, 9});
        break;
    }
    return ic.image();
}

// The page behind the "Reminder" row. Its frames are fixed for a width of 320 and counted from the
// top of the view, with no edge extended under the bars: the label ends at 44 and the picker
// starts at 50.
class TimeController : public ViewController {
public:
    void viewDidLoad() override {
        setTitle("Reminder");
        view()->setBackgroundColor(Color::rgb255(239, 239, 244));
        setEdgesForExtendedLayout(RectEdge::None);
        auto label = Label::create({20, 20, 280, 24});
        label->setText("Remind me at");
        label->setTextColor(Color::white(0.4));
        view()->addSubview(label);
        auto picker = DatePicker::create({0, 50, 320, 216});
        picker->setDatePickerMode(DatePickerMode::Time);
        picker->setBackgroundColor(Color::whiteColor());
        view()->addSubview(picker);
    }
};

// The page behind the "Terms of Service" row. The web view starts with the bounds the view has
// while loading and is flexible both ways, so that it follows when the view gets its final size.
class WebController : public ViewController {
public:
    void viewDidLoad() override {
        setTitle("Terms");
        setEdgesForExtendedLayout(RectEdge::None);
        auto web = WebView::create(view()->bounds());
        web->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        view()->addSubview(web);
        // A raw string, so the quotes in the markup need no escapes; the markup must not contain a
        // closing parenthesis followed by a quote, which would end it.
        web->loadHTMLString(R"(<html><head><title>Terms</title></head><body style="font-family:sans-serif">
<h2>Terms of Service</h2><p>This screen is drawn by <b>litehtml</b> on the toolkit's own drawing.</p>
<ul><li>Tables, lists and links</li><li>Style sheets</li></ul>
<p><a href="http://127.0.0.1/">A link</a> asks the web view's delegate first.</p></body></html>)");
    }
};

// The table is described in several places that have to agree: the number of sections, the rows in
// each, the titles, the texts, and the section and row numbers that the cell and selection methods
// compare with. The arrays are indexed without a check, so a section or row added to the counts
// needs its entry in them too.
class SettingsController : public TableViewController {
public:
    SettingsController()
        : TableViewController(TableViewStyle::Grouped) {}
    void viewDidLoad() override {
        setTitle("Settings");
        tabBarItem()->setImage(icon(0));
        navigationItem()->setRightBarButtonItem(
            BarButtonItem::createWithSystemItem(BarButtonSystemItem::Done));
    }
    int numberOfSectionsInTableView(TableView&) override { return 3; }
    // Gives 3, 3 and 2 rows. The last section is one short of the text table's width, so the empty
    // text that fills the table there is not asked for.
    int tableViewNumberOfRowsInSection(TableView&, int s) override { return s == 0 ? 3 : s == 1 ? 3 : 2; }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
        static const char* titles[] = {"General", "Sounds", "About"};
        return std::string(titles[s]);
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                  const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("SettingsCell");
        if (!cell) cell = TableViewCell::create(TableViewCellStyle::Value1, "SettingsCell");
        // A cell taken from the queue still looks like the row it last showed. Accessory, detail
        // text and selection style are therefore reset before the row sets its own; otherwise a
        // switch or checkmark could turn up on another row.
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        cell->detailTextLabel()->setText("");
        cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
        static const char* rows[3][3] = {{"Voice feedback", "Reminder", "Show an alert"},
                                         {"Beep", "Voice", "Silent"},
                                         {"Terms of Service", "Version", ""}};
        cell->textLabel()->setText(rows[ip.section][ip.row]);
        if (ip.section == 0 && ip.row == 0) {
            auto sw = Switch::create();
            sw->setOn(true);
            cell->setAccessoryView(sw);
            // The switch is what reacts in this row; a tap on the row itself does nothing, so it
            // is not highlighted either.
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        } else if (ip.section == 0 && ip.row == 1) {
            cell->detailTextLabel()->setText("07:30");
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        } else if (ip.section == 1) {
            // The checkmark follows _sound, so one row of the section has it at a time.
            cell->setAccessoryType(ip.row == _sound ? TableViewCellAccessoryType::Checkmark
                                                    : TableViewCellAccessoryType::None);
        } else if (ip.section == 2 && ip.row == 0) {
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        } else if (ip.section == 2 && ip.row == 1) {
            cell->detailTextLabel()->setText("1.0");
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        }
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        // Needs a navigation controller around this one, which inNavigation provides. A new page
        // is made at each tap, so the picker does not keep what was set on an earlier visit.
        if (ip.section == 0 && ip.row == 1)
            navigationController()->pushViewController(std::make_shared<TimeController>(), true);
        if (ip.section == 0 && ip.row == 2) {
            auto alert = AlertView::create("Rizare", "The toolkit shows alerts over everything.", {},
                                           "Cancel", {"OK"});
            alert->show();
        }
        if (ip.section == 1) {
            // The new choice is stored before the reload, because the cells read it while they are
            // rebuilt: from "Beep" to "Silent", _sound goes from 0 to 2 and the checkmark moves
            // with it.
            _sound = ip.row;
            t.reloadData();
        }
        if (ip.section == 2 && ip.row == 0)
            navigationController()->pushViewController(std::make_shared<WebController>(), true);
        // Runs for whichever row was tapped, so that none stays highlighted after its page or
        // alert is closed.
        t.deselectRowAtIndexPath(ip, true);
    }

private:
    // The chosen row of the "Sounds" section, 0 to 2. It starts at "Beep" and lives as long as
    // this controller.
    int _sound = 0;
};

// Shows a text field, a segmented control and a button, one below the other. The frames are fixed:
// each is 280 wide at x 20, which leaves equal margins on a view 320 wide, and they span 24 to 60,
// 80 to 109 and 130 to 174 from top to bottom.
class ControlsController : public ViewController {
public:
    void viewDidLoad() override {
        setTitle("Controls");
        tabBarItem()->setImage(icon(1));
        setEdgesForExtendedLayout(RectEdge::None);
        auto v = view();
        v->setBackgroundColor(Color::rgb255(37, 37, 41));
        auto field = TextField::create({20, 24, 280, 36});
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->setPlaceholder("Your name");
        v->addSubview(field);
        auto segments = SegmentedControl::create({"Day", "Week", "Month"}, {20, 80, 280, 29});
        // Counted from 0, so "Week" is selected at first.
        segments->setSelectedSegmentIndex(1);
        segments->setTintColor(kYellow);
        v->addSubview(segments);
        auto alertButton = Button::create(ButtonType::Custom, {20, 130, 280, 44});
        alertButton->setBackgroundColor(kYellow);
        alertButton->layer()->setCornerRadius(8);
        alertButton->setTitle("ACTION SHEET", ControlState::Normal);
        alertButton->setTitleColor(Color::rgb255(37, 37, 41), ControlState::Normal);
        // The action captures nothing. The button belongs to this controller's view, so an action
        // that held a shared pointer to the controller would keep both alive.
        alertButton->addAction(
            [](Control&) {
                auto sheet = ActionSheet::create("Share your workout", {}, "Cancel", {}, {"Mail", "Message"});
                sheet->showInView(nullptr);
            },
            ControlEvent::TouchUpInside);
        v->addSubview(alertButton);
    }
};

// Feeds its own grid: it is the data source and the delegate at once, and the grid asks it for the
// number of cells and then for each cell.
class GridController : public ViewController, public CollectionViewDataSource, public CollectionViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("Grid");
        tabBarItem()->setImage(icon(2));
        setEdgesForExtendedLayout(RectEdge::None);
        auto layout = CollectionViewFlowLayout::create();
        // On a view 320 wide the insets leave 280. Four cells would need 4 * 70 + 3 * 5 = 295, so
        // three go in a row, and the 14 cells fill five rows, the last with two.
        layout->setItemSize({70, 84});
        layout->setMinimumInteritemSpacing(5);
        layout->setMinimumLineSpacing(25);
        layout->setSectionInset({20, 20, 0, 20});
        auto grid = CollectionView::create(view()->bounds(), layout);
        grid->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        grid->setBackgroundColor(Color::whiteColor());
        // Must come before the first cell is asked for, under the same identifier: the cell method
        // uses what it gets from the queue without making a cell itself.
        grid->registerClassForCellWithReuseIdentifier(CollectionViewCell::staticClassInfo(), "ActionCell");
        // shared_from_this needs a controller already owned by a shared pointer, as
        // std::make_shared provides; it could not be called from the constructor. The cast is
        // dynamic because the interface is a separate base class.
        grid->setDataSource(std::dynamic_pointer_cast<CollectionViewDataSource>(shared_from_this()));
        grid->setDelegate(std::dynamic_pointer_cast<CollectionViewDelegate>(shared_from_this()));
        view()->addSubview(grid);
    }
    int collectionViewNumberOfItemsInSection(CollectionView&, int) override { return 14; }
    std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& c,
                                                                             const IndexPath& ip) override {
        auto cell = c.dequeueReusableCellWithReuseIdentifier("ActionCell", ip);
        // The 14 is the number of items, so the hue runs from 0 to 13/14 and no colour repeats.
        // Change both together.
        double hue = ip.item() / 14.0;
        // Three cosine waves a third of a turn apart, moved into 0 to 1. Item 0 gives about 1,
        // 0.26 and 0.23, a red; item 7, at hue 0.5, gives about 0, 0.74 and 0.77, a teal. It is
        // set at each request, so a reused cell does not keep its old colour.
        cell->contentView()->setBackgroundColor(Color(0.5 + 0.5 * std::cos(6.283 * hue),
                                                      0.5 + 0.5 * std::cos(6.283 * (hue - 0.33)),
                                                      0.5 + 0.5 * std::cos(6.283 * (hue - 0.66))));
        cell->contentView()->layer()->setCornerRadius(10);
        return cell;
    }
};

std::shared_ptr<NavigationController> inNavigation(const std::shared_ptr<ViewController>& root) {
    auto nav = NavigationController::create(root);
    nav->navigationBar()->setBarTintColor(kYellow);
    nav->navigationBar()->setTranslucent(false);
    // Has to come before the tab bar item is handed on: the icon is set in viewDidLoad, and a tab
    // not yet opened would otherwise have none.
    root->loadViewIfNeeded();
    // The tab bar controller holds the navigation controller, not the root, so the root's item has
    // to be passed up to it.
    nav->setTabBarItem(root->tabBarItem());
    return nav;
}

} // namespace

// The order of the list is the order of the tabs. All three root views are loaded by the time this
// returns.
std::shared_ptr<ui::ViewController> makeDemoScreen() {
    auto tabs = TabBarController::create();
    tabs->setViewControllers({inNavigation(std::make_shared<SettingsController>()),
                              inNavigation(std::make_shared<ControlsController>()),
                              inNavigation(std::make_shared<GridController>())});
    tabs->tabBar()->setTintColor(Color::rgb255(37, 37, 41));
    return tabs;
}

} // namespace host
