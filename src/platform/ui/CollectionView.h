/*
 * Declares a scrolling grid of items and the interfaces it uses to get its content and report on
 * it. The data source gives counts and views, the flow layout turns counts and sizes into frames,
 * and the delegate can refuse or observe what the user does. Control also runs backwards: while it
 * prepares, the layout asks the view for its width, its counts and its flow delegate. Data source
 * and delegate are held weakly, so their owners must keep them alive, while the layout, the
 * background view, and the visible and pooled views are shared. Index paths key the visible cells
 * and the selection alike.
 */
#pragma once
#include "ui/CollectionViewCell.h"
#include "ui/CollectionViewFlowLayout.h"
#include "ui/IndexPath.h"
#include "ui/ScrollView.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

// Declaring the name is enough here, since registrations take a reference and store a pointer.
class ClassInfo;
class CollectionView;

// Only the item count and the cell are required. A source that overrides nothing else has one
// section and no supplementary views.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int collectionViewNumberOfItemsInSection(CollectionView&, int section) = 0;
    // Cells come from dequeueReusableCellWithReuseIdentifier.
    virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&,
                                                                                     const IndexPath&) = 0;
    // The flow layout reserves header and footer space from the reference sizes alone and does not
    // ask here first, so a null answer for a section with a header height of 30 still leaves a 30
    // point gap.
    virtual std::shared_ptr<CollectionReusableView>
    collectionViewViewForSupplementaryElementOfKind(CollectionView&, const std::string& /*kind*/,
                                                    const IndexPath&) {
        return nullptr;
    }
};

// Every method optional.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Both "should" questions default to true, so a delegate that overrides neither refuses
    // nothing.
    virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView&, const IndexPath&) {
        return true;
    }
    virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewWillDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// Per-item and per-section answers for a flow layout; empty answers mean the layout's values.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    // The layout asks this for each item of each section whenever it prepares, on screen or not.
    // With 1000 items that is 1000 calls per pass, so an implementation should be cheap and should
    // not depend on the cell existing.
    virtual std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView&,
                                                                           const IndexPath&) {
        return std::nullopt;
    }
    // Replaces the section's inset as a whole. To change one edge, start from the layout's
    // sectionInset and return all four.
    virtual std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(CollectionView&, int) {
        return std::nullopt;
    }
    // Space between two lines of the section; none is added before the first line or after the
    // last.
    virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView&,
                                                                                          int) {
        return std::nullopt;
    }
    // A lower bound: it decides how many items fit on a line, after which a full line is stretched
    // to the available width.
    virtual std::optional<double>
    collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(CollectionView&, int) {
        return std::nullopt;
    }
    // Only the height has an effect, because the header spans the full width of the view. A height
    // of 0 leaves the header out, which differs from an empty answer, where the layout's own size
    // applies.
    virtual std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView&, int) {
        return std::nullopt;
    }
    virtual std::optional<Size> collectionViewLayoutReferenceSizeForFooterInSection(CollectionView&, int) {
        return std::nullopt;
    }
};

// Items placed by a flow layout in a scroll view. Cells and section headers come from the data
// source, which dequeues them by reuse identifier (registered classes or layout resources);
// only the visible ones are kept. A tap selects an item and tells the delegate.
class CollectionView : public ScrollView {
    UI_OBJECT(CollectionView, ScrollView)

public:
    static std::shared_ptr<CollectionView> create(const Rect& frame = {},
                                                  std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);
    CollectionView();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    // Refers to the member itself, so the result changes with a later setCollectionViewLayout;
    // copy the pointer to keep the old layout. A layout serves one view at a time, as it notifies
    // only the view that last prepared it.
    const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return _layout; }
    void setCollectionViewLayout(const std::shared_ptr<CollectionViewFlowLayout>& layout);
    void setDataSource(std::weak_ptr<CollectionViewDataSource> d);
    // Null once the source has been destroyed or when none was set; otherwise the returned pointer
    // keeps it alive while the caller uses it.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return _dataSource.lock(); }
    // Also the scroll view's delegate; a CollectionViewDelegateFlowLayout also answers the layout.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return _delegate.lock(); }
    // Can be null, in which case the layout uses its own values for every section and item.
    std::shared_ptr<CollectionViewDelegateFlowLayout> flowDelegate() const;
    const std::shared_ptr<View>& backgroundView() const { return _backgroundView; }
    void setBackgroundView(const std::shared_ptr<View>& v);
    bool allowsSelection() const { return _allowsSelection; }
    // Stores the flag only. Items that are already selected stay in the selection.
    void setAllowsSelection(bool a) { _allowsSelection = a; }
    bool allowsMultipleSelection() const { return _allowsMultipleSelection; }
    // Switching this off does not trim a selection that already holds several items.
    void setAllowsMultipleSelection(bool a) { _allowsMultipleSelection = a; }

    // ---- reuse ----
    void registerClassForCellWithReuseIdentifier(const ClassInfo& cls, const std::string& identifier);
    void registerLayoutForCellWithReuseIdentifier(const std::string& layoutName,
                                                  const std::string& identifier);
    void registerClassForSupplementaryViewOfKind(const ClassInfo& cls, const std::string& kind,
                                                 const std::string& identifier);
    void registerLayoutForSupplementaryViewOfKind(const std::string& layoutName, const std::string& kind,
                                                  const std::string& identifier);
    // A waiting cell or a new one of the registered class or layout (an unregistered
    // identifier is a programming error: logged, and a plain cell comes back).
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                               const IndexPath& ip);
    std::shared_ptr<CollectionReusableView>
    dequeueReusableSupplementaryViewOfKind(const std::string& kind, const std::string& identifier,
                                           const IndexPath& ip);

    // ---- data ----
    void reloadData();
    // The layout calls this and numberOfItemsInSection from prepareLayout, after it has dropped
    // its old frames, so neither may rely on item frames.
    int numberOfSections();
    int numberOfItemsInSection(int section);
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::optional<IndexPath> indexPathForItemAtPoint(Point p);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    Rect frameForItemAtIndexPath(const IndexPath& ip);

    // ---- selection (no delegate calls) ----
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {_selected.begin(), _selected.end()}; }
    void selectItemAtIndexPath(const IndexPath& ip, bool animated);
    void deselectItemAtIndexPath(const IndexPath& ip, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;
    void describe(ViewDescription& d) const override;

private:
    // How to make a view for one identifier: from a class or from a named layout resource.
    struct Registration {
        // Not owned, so the class info has to outlive the registration.
        const ClassInfo* cls = nullptr;
        std::string layout;
    };
    using SupplementaryKey = std::pair<std::string, IndexPath>;
    void ensureLoaded();
    void tile();
    std::shared_ptr<CollectionReusableView> makeReusable(const Registration& reg,
                                                         const std::string& identifier);
    void enqueue(const std::shared_ptr<CollectionReusableView>& v, const std::string& poolKey);
    void clearPress();
    void userSelect(const IndexPath& ip);

    std::shared_ptr<CollectionViewFlowLayout> _layout;
    std::weak_ptr<CollectionViewDataSource> _dataSource;
    std::weak_ptr<CollectionViewDelegate> _delegate;
    std::shared_ptr<View> _backgroundView;
    bool _allowsSelection = true, _allowsMultipleSelection = false;
    std::map<std::string, Registration> _cellRegistrations;
    std::map<std::string, Registration> _supplementaryRegistrations; // kind + "/" + identifier
    // Views waiting for reuse, by pool key. The pool shares ownership, which keeps a view alive
    // after it has left the screen.
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> _pool;
    std::vector<int> _counts;
    bool _needsReload = true;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> _visible;
    // The kind is part of the key because the header and the footer of section s share the index
    // path {s, 0}; with the path alone one would replace the other.
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> _visibleSupplementary;
    // Being a set, it holds an item once at most, and indexPathsForSelectedItems returns items in
    // index path order, not in the order they were selected.
    std::set<IndexPath> _selected;
    // Room for a single path, so one item at most is recorded as pressed; empty when there is
    // none.
    std::optional<IndexPath> _pressed;
};

} // namespace ui
