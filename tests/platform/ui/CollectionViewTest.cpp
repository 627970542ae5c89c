/*
 * Puts a grid with a flow layout, a header and a recording data source into a window, then checks
 * item geometry, selection and cell reuse. The grid asks Actions for the item count, cells and
 * header, and reports taps back to it as the delegate. Tests change the shared layout or the item
 * count, and run layoutIfNeeded before they read frames or visible cells. The expected positions
 * follow from the sizes and spacings given in SetUp.
 */
#include "ui/CollectionView.h"
#include "ControllerTestSupport.h"
#include "ui/AutomationDriver.h"
#include "ui/Label.h"

using namespace ui;

namespace {

class HeaderView : public CollectionReusableView {
    UI_OBJECT(HeaderView, CollectionReusableView)
};
UI_DEFINE_CLASS(HeaderView, "TestCollectionHeaderView")
void HeaderView::registerMembers(ClassBuilder<HeaderView>&) {}

// Serves as both data source and delegate, so a test can change the input and read the grid's
// calls from one object.
class Actions : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int items = 7;
    std::vector<IndexPath> selected;
    int cellsServed = 0;
    int collectionViewNumberOfItemsInSection(CollectionView&, int) override { return items; }
    std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& c,
                                                                             const IndexPath& ip) override {
        // Counts cells handed out, reused ones included, so a rise after scrolling shows that the
        // grid asked again.
        ++cellsServed;
        auto cell = c.dequeueReusableCellWithReuseIdentifier("ActionCell", ip);
        // The label carries the item index, which lets the automation driver find one particular
        // cell.
        cell->setAccessibilityLabel("action " + std::to_string(ip.item()));
        return cell;
    }
    std::shared_ptr<CollectionReusableView>
    collectionViewViewForSupplementaryElementOfKind(CollectionView& c, const std::string& kind,
                                                    const IndexPath& ip) override {
        return c.dequeueReusableSupplementaryViewOfKind(kind, "Header", ip);
    }
    void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
        selected.push_back(ip);
    }
};

class CollectionViewTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        layout = CollectionViewFlowLayout::create();
        layout->setItemSize({70, 84});
        layout->setMinimumInteritemSpacing(5);
        layout->setMinimumLineSpacing(25);
        layout->setSectionInset({0, 20, 0, 20});
        layout->setHeaderReferenceSize({0, 35});
        grid = CollectionView::create({0, 0, 320, 300}, layout);
        // The identifiers registered here must match the strings Actions dequeues with, and
        // registration comes before the first layout, which requests cells and the header.
        grid->registerClassForCellWithReuseIdentifier(CollectionViewCell::staticClassInfo(), "ActionCell");
        grid->registerClassForSupplementaryViewOfKind(HeaderView::staticClassInfo(),
                                                      CollectionElementKindSectionHeader, "Header");
        actions = std::make_shared<Actions>();
        grid->setDataSource(actions);
        grid->setDelegate(actions);
        grid->setBounces(false);
        window->addSubview(grid);
        window->makeKeyAndVisible();
        grid->layoutIfNeeded();
    }
    std::shared_ptr<CollectionViewFlowLayout> layout;
    std::shared_ptr<CollectionView> grid;
    std::shared_ptr<Actions> actions;
};

TEST_F(CollectionViewTest, FlowLayoutSpreadsFullLines) {
    // 280 points of room: three 70-point items, 35 points apart; the last line keeps that grid.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), (Rect{20, 35, 70, 84}));
    // A fourth item would need 4 * 70 + 3 * 5 = 295 points, more than 280, so a line holds three.
    // The 70 points left over make two gaps of 35, hence x = 20 + 70 + 35 = 125.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), (Rect{125, 35, 70, 84}));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), (Rect{230, 35, 70, 84}));
    // The second line starts below the header, one item and the line spacing: 35 + 84 + 25 = 144.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 3}), (Rect{20, 144, 70, 84}));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 6}), (Rect{20, 253, 70, 84}));
    // The third line starts at 253 and is 84 high, which gives 337; with no bottom inset the
    // content ends there.
    EXPECT_EQ(grid->contentSize(), (Size{320, 337}));
    auto header = std::dynamic_pointer_cast<HeaderView>(grid->subviews().back());
    bool headerShown = false;
    for (auto& s : grid->subviews())
        if (auto h = std::dynamic_pointer_cast<HeaderView>(s)) {
            headerShown = true;
            EXPECT_EQ(h->frame(), (Rect{0, 0, 320, 35}));
            EXPECT_EQ(h->reuseIdentifier(), "Header");
        }
    // Without this check the loop would pass silently if the grid held no header at all.
    EXPECT_TRUE(headerShown);
    // A lone item of a full line is centred.
    layout->setItemSize({200, 50});
    grid->layoutIfNeeded();
    // The 280 points hold one 200-point item, and half of the remaining 80 is added to the inset:
    // 20 + 40 = 60.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), (Rect{60, 35, 200, 50}));
}

TEST_F(CollectionViewTest, TapSelectsAndCellsAreReused) {
    EXPECT_EQ(grid->visibleCells().size(), 7u); // rows reach 337, the last one partly shown
    AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("action 4")));
    EXPECT_EQ(actions->selected, (std::vector<IndexPath>{{0, 4}}));
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 4})->isSelected());
    // More items: scrolling hands cells out again.
    actions->items = 60;
    grid->reloadData();
    grid->layoutIfNeeded();
    // Reloading drops the selection made by the tap above.
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());
    int served = actions->cellsServed;
    size_t visible = grid->visibleCells().size();
    grid->setContentOffset({0, 1000});
    grid->layoutIfNeeded();
    EXPECT_GT(actions->cellsServed, served);
    // The allowance of three is one extra line, since scrolling can leave a different number of
    // lines partly in view.
    EXPECT_LE(grid->visibleCells().size(), visible + 3);
    for (auto& c : grid->visibleCells())
        EXPECT_EQ(c->reuseIdentifier(), "ActionCell");
    EXPECT_EQ(grid->indexPathForItemAtPoint({130, 1045}), (IndexPath{0, 28}));
    EXPECT_EQ(grid->indexPathForItemAtPoint({105, 1045}), std::nullopt); // between items
}

} // namespace
