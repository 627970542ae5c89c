/*
 * Shows a scrolling set of cells and supplementary views, holding live views only for what the
 * layout object reports for the visible bounds. reloadData merely sets a flag; the next layout
 * pass or query reads the counts from the data source, and tile then sends views that left the
 * bounds to reuse pools and asks the data source for those that came in. The data source can draw
 * on the same pools through the dequeue methods. Selection and press are kept as index paths, not
 * in cells, so a selection outlasts its cell scrolling away.
 */
#include "ui/CollectionView.h"

#include "core/Log.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>

namespace ui {

UI_DEFINE_CLASS(CollectionView, "CollectionView")

void CollectionView::registerMembers(ClassBuilder<CollectionView>& c) {
    c.property("collectionViewLayout", &CollectionView::collectionViewLayout,
               &CollectionView::setCollectionViewLayout)
        .property("backgroundView", &CollectionView::backgroundView, &CollectionView::setBackgroundView)
        .property("allowsSelection", &CollectionView::allowsSelection, &CollectionView::setAllowsSelection)
        .property("allowsMultipleSelection", &CollectionView::allowsMultipleSelection,
                  &CollectionView::setAllowsMultipleSelection)
        .method("reloadData", &CollectionView::reloadData);
}

std::shared_ptr<CollectionView> CollectionView::create(const Rect& frame,
                                                       std::shared_ptr<CollectionViewFlowLayout> layout) {
    auto c = std::make_shared<CollectionView>();
    // Set before initWithFrame, which would otherwise make a default layout.
    c->_layout = layout ? std::move(layout) : CollectionViewFlowLayout::create();
    c->initWithFrame(frame);
    return c;
}

CollectionView::CollectionView() {
    setBackgroundColor(Color::blackColor());
}

void CollectionView::initWithFrame(const Rect& frame) {
    ScrollView::initWithFrame(frame);
    // Loading and tiling use _layout without null checks, so each init path makes sure there is
    // one.
    if (!_layout) _layout = CollectionViewFlowLayout::create();
}

void CollectionView::initWithCoder(LayoutCoder& coder) {
    // Comes before the base class reads its values, so that the layout exists if any of them leads
    // back into this view.
    if (!_layout) _layout = CollectionViewFlowLayout::create();
    ScrollView::initWithCoder(coder);
}

void CollectionView::setCollectionViewLayout(const std::shared_ptr<CollectionViewFlowLayout>& layout) {
    // Null is replaced by a fresh flow layout, so _layout does not go back to null.
    _layout = layout ? layout : CollectionViewFlowLayout::create();
    // The layout passed in may still count as valid from earlier use; invalidating it makes tile
    // prepare it for this view.
    _layout->invalidateLayout();
    setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d) {
    _dataSource = std::move(d);
    // The cached counts came from the previous source.
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    _delegate = d;
    // The delegate is held twice: here with its full type for the item calls, and in the base
    // class for scrolling. An expired pointer locks to null and clears the base's one.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    // The delegate can also be the flow delegate, so measurements taken with the old one no longer
    // hold. This may run before init, hence the check.
    if (_layout) _layout->invalidateLayout();
}

std::shared_ptr<CollectionViewDelegateFlowLayout> CollectionView::flowDelegate() const {
    // Null when the delegate is gone or does not implement the flow interface.
    return std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(_delegate.lock());
}

void CollectionView::setBackgroundView(const std::shared_ptr<View>& v) {
    // The old view may have been moved to another parent meanwhile and must not be pulled out of
    // there.
    if (_backgroundView && _backgroundView->superview().get() == this) _backgroundView->removeFromSuperview();
    _backgroundView = v;
    if (v) insertSubviewAtIndex(v, 0);
    setNeedsLayout();
}

// ---- reuse ----

void CollectionView::registerClassForCellWithReuseIdentifier(const ClassInfo& cls,
                                                             const std::string& identifier) {
    // Registering an identifier again replaces the entry, be it a class or a layout.
    _cellRegistrations[identifier] = {&cls, {}};
}

void CollectionView::registerLayoutForCellWithReuseIdentifier(const std::string& layoutName,
                                                              const std::string& identifier) {
    _cellRegistrations[identifier] = {nullptr, layoutName};
}

void CollectionView::registerClassForSupplementaryViewOfKind(const ClassInfo& cls, const std::string& kind,
                                                             const std::string& identifier) {
    // The kind is part of the key, so one identifier can stand for different views in different
    // kinds.
    _supplementaryRegistrations[kind + "/" + identifier] = {&cls, {}};
}

void CollectionView::registerLayoutForSupplementaryViewOfKind(const std::string& layoutName,
                                                              const std::string& kind,
                                                              const std::string& identifier) {
    _supplementaryRegistrations[kind + "/" + identifier] = {nullptr, layoutName};
}

// Returns null when the class is not a reusable view or the layout yields none; the dequeue
// methods then log and fall back to a plain view.
std::shared_ptr<CollectionReusableView> CollectionView::makeReusable(const Registration& reg,
                                                                     const std::string& identifier) {
    std::shared_ptr<CollectionReusableView> v;
    if (reg.cls) {
        v = std::dynamic_pointer_cast<CollectionReusableView>(reg.cls->instantiate());
        // The frame is empty for now, as tile sets the real one.
        if (v) v->initWithFrame({});
    } else if (!reg.layout.empty()) {
        v = Layout::firstObjectOfClass<CollectionReusableView>(reg.layout);
    }
    // The identifier later names the pool to which the view returns.
    if (v) v->setReuseIdentifier(identifier);
    return v;
}

std::shared_ptr<CollectionViewCell>
CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier, const IndexPath&) {
    // The cell/ and supp/ prefixes keep the two sorts of view apart in one map; the key must match
    // the one passed to enqueue.
    auto& pool = _pool["cell/" + identifier];
    if (!pool.empty()) {
        auto c = std::dynamic_pointer_cast<CollectionViewCell>(pool.back());
        // Popped before the cast is checked, so an entry of the wrong type is dropped and a new
        // cell is made.
        pool.pop_back();
        if (c) {
            c->prepareForReuse();
            return c;
        }
    }
    auto it = _cellRegistrations.find(identifier);
    std::shared_ptr<CollectionViewCell> cell;
    if (it != _cellRegistrations.end())
        cell = std::dynamic_pointer_cast<CollectionViewCell>(makeReusable(it->second, identifier));
    // Callers get a usable cell even for an unknown identifier. It carries that identifier, so it
    // is pooled like the others.
    if (!cell) {
        core::logError("ui", "no cell class or layout registered for reuse identifier \"%s\"", identifier);
        cell = makeView<CollectionViewCell>();
        cell->setReuseIdentifier(identifier);
    }
    return cell;
}

std::shared_ptr<CollectionReusableView>
CollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind, const std::string& identifier,
                                                       const IndexPath&) {
    std::string key = kind + "/" + identifier;
    auto& pool = _pool["supp/" + key];
    if (!pool.empty()) {
        auto v = pool.back();
        pool.pop_back();
        v->prepareForReuse();
        return v;
    }
    auto it = _supplementaryRegistrations.find(key);
    std::shared_ptr<CollectionReusableView> v;
    if (it != _supplementaryRegistrations.end()) v = makeReusable(it->second, identifier);
    if (!v) {
        core::logError("ui", "no view registered for %s \"%s\"", kind, identifier);
        v = makeView<CollectionReusableView>();
        v->setReuseIdentifier(identifier);
    }
    return v;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionReusableView>& v, const std::string& poolKey) {
    v->removeFromSuperview();
    // A view without an identifier could not be asked for again, so it is detached but not kept.
    if (!v->reuseIdentifier().empty()) _pool[poolKey].push_back(v);
}

// ---- data ----

void CollectionView::reloadData() {
    // Only marks the data as stale, so several calls before the next layout pass cost one load.
    _needsReload = true;
    setNeedsLayout();
}

void CollectionView::ensureLoaded() {
    if (!_needsReload) return;
    // Cleared first: the data source may ask this view for its counts while it is being queried,
    // and that must not start another load.
    _needsReload = false;
    // Walks a copy, so detaching a view cannot disturb the iteration.
    for (auto& [ip, c] : std::map(_visible))
        enqueue(c, "cell/" + c->reuseIdentifier());
    _visible.clear();
    for (auto& [key, v] : std::map(_visibleSupplementary))
        enqueue(v, "supp/" + key.first + "/" + v->reuseIdentifier());
    _visibleSupplementary.clear();
    // After a reload an index path may mean another item, so selection and press are dropped.
    _selected.clear();
    _pressed.reset();
    _counts.clear();
    auto ds = dataSource();
    // No data source gives no sections, and a negative answer counts as zero.
    int sections = ds ? std::max(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
    for (int s = 0; s < sections; ++s)
        _counts.push_back(std::max(0, ds->collectionViewNumberOfItemsInSection(*this, s)));
    _layout->invalidateLayout();
}

int CollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(_counts.size());
}

int CollectionView::numberOfItemsInSection(int section) {
    ensureLoaded();
    // A section out of range has no items.
    if (section < 0 || section >= static_cast<int>(_counts.size())) return 0;
    return _counts[static_cast<size_t>(section)];
}

// Answers from the layout, so it also works for items without a live cell; an unknown item gives
// an empty rect.
Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) {
    ensureLoaded();
    if (!_layout->isValid()) _layout->prepareLayout(*this);
    auto* a = _layout->layoutAttributesForItemAtIndexPath(ip);
    return a ? a->frame : Rect{};
}

// Finishes pending layout first, so the answer fits the current data and scroll position. Null
// means that the item has no live cell.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) {
    layoutIfNeeded();
    auto it = _visible.find(ip);
    return it == _visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    // The map is sorted by index path, so cells come in item order and not in the order they were
    // created.
    for (auto& [ip, c] : _visible)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : _visible)
        out.push_back(ip);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
    ensureLoaded();
    if (!_layout->isValid()) _layout->prepareLayout(*this);
    // Asks for a 1 by 1 rect at the point, which may also touch neighbours, so the frame is tested
    // exactly. An empty kind marks a cell; headers and the like are no hit.
    for (auto& a : _layout->layoutAttributesForElementsInRect({p.x, p.y, 1, 1}))
        if (a.kind.empty() && a.frame.contains(p)) return a.indexPath;
    return std::nullopt;
}

// Compares addresses among the live cells without laying out, so a cell that is back in the pool
// has no index path.
std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    for (auto& [ip, c] : _visible)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

// ---- tiling ----

void CollectionView::tile() {
    // The bounds move with the scroll offset and so name the visible part of the content: at
    // offset 300 and height 480, that is 300 to 780.
    Rect b = bounds();
    if (_backgroundView) {
        // Set anew on each pass, so the background stays put while the content scrolls.
        _backgroundView->setFrame(b);
        sendSubviewToBack(_backgroundView);
    }
    // Prepared only when invalid; plain scrolling costs just the rect query below.
    if (!_layout->isValid()) {
        _layout->prepareLayout(*this);
        setContentSize(_layout->collectionViewContentSize());
    }
    auto wanted = _layout->layoutAttributesForElementsInRect(b);
    std::set<IndexPath> cells;
    std::set<SupplementaryKey> supps;
    for (auto& a : wanted) {
        if (a.kind.empty())
            cells.insert(a.indexPath);
        else
            supps.insert({a.kind, a.indexPath});
    }
    // Views that left are pooled before new ones are requested, so the data source can get them
    // back within the same pass.
    for (auto it = _visible.begin(); it != _visible.end();) {
        if (cells.count(it->first)) {
            ++it;
            continue;
        }
        enqueue(it->second, "cell/" + it->second->reuseIdentifier());
        it = _visible.erase(it);
    }
    for (auto it = _visibleSupplementary.begin(); it != _visibleSupplementary.end();) {
        if (supps.count(it->first)) {
            ++it;
            continue;
        }
        // Must be the same key that dequeueReusableSupplementaryViewOfKind builds: supp/, kind,
        // identifier.
        enqueue(it->second, "supp/" + it->first.first + "/" + it->second->reuseIdentifier());
        it = _visibleSupplementary.erase(it);
    }
    auto ds = dataSource();
    auto d = delegate();
    for (auto& a : wanted) {
        if (a.kind.empty()) {
            auto it = _visible.find(a.indexPath);
            if (it == _visible.end()) {
                // Only items coming into view are requested; a blank cell takes the place if the
                // source returns none.
                auto cell = ds ? ds->collectionViewCellForItemAtIndexPath(*this, a.indexPath) : nullptr;
                if (!cell) {
                    core::logError("ui", "collection view data source returned no cell for item %s",
                                   a.indexPath.description());
                    cell = makeView<CollectionViewCell>();
                }
                // Written for false as well, since a recycled cell may still carry the selection
                // of its former item.
                cell->setSelected(_selected.count(a.indexPath) > 0);
                cell->setFrame(a.frame);
                if (d) d->collectionViewWillDisplayCell(*this, *cell, a.indexPath);
                // Inserted at the bottom, just above the background view if there is one, so
                // supplementary views stay on top of cells.
                insertSubviewAtIndex(cell, _backgroundView ? 1 : 0);
                _visible.emplace(a.indexPath, cell);
            } else {
                // A cell already shown keeps its content and only follows the layout.
                it->second->setFrame(a.frame);
            }
        } else {
            SupplementaryKey key{a.kind, a.indexPath};
            auto it = _visibleSupplementary.find(key);
            if (it == _visibleSupplementary.end()) {
                auto v = ds ? ds->collectionViewViewForSupplementaryElementOfKind(*this, a.kind, a.indexPath)
                            : nullptr;
                // No view is a valid answer here. Nothing is recorded, so the source is asked
                // again on the next pass.
                if (!v) continue;
                v->setFrame(a.frame);
                addSubview(v);
                _visibleSupplementary.emplace(key, v);
            } else {
                it->second->setFrame(a.frame);
            }
        }
    }
}

void CollectionView::layoutSubviews() {
    // Must precede the validity test, as a load invalidates the layout.
    ensureLoaded();
    // A content width that differs from the bounds means the layout was prepared for another
    // width, for example before a resize.
    if (_layout->isValid() && _layout->collectionViewContentSize().width != bounds().width())
        _layout->invalidateLayout();
    tile();
    // Comes last, when content size and subviews are up to date.
    ScrollView::layoutSubviews();
}

// ---- selection ----

void CollectionView::selectItemAtIndexPath(const IndexPath& ip, bool) {
    // A pending reload clears the selection, so it has to run before the new one is stored, not
    // after.
    ensureLoaded();
    // Single selection drops the others first, walking a copy because deselecting erases from the
    // set. The delegate is not told here; userSelect does that for taps.
    if (!_allowsMultipleSelection)
        for (auto& s : std::set(_selected))
            if (s != ip) deselectItemAtIndexPath(s, false);
    _selected.insert(ip);
    // An item without a live cell gets its look in tile when it scrolls in.
    if (auto it = _visible.find(ip); it != _visible.end()) it->second->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool) {
    // Nothing to do for an item that was not selected.
    if (!_selected.erase(ip)) return;
    if (auto it = _visible.find(ip); it != _visible.end()) it->second->setSelected(false);
}

void CollectionView::userSelect(const IndexPath& ip) {
    // Keeps this view alive while delegate calls run, as they may drop its last owner.
    auto keep = sharedAs<CollectionView>();
    auto d = delegate();
    // With multiple selection, tapping a selected item toggles it off without asking the delegate.
    // With single selection it stays selected and the did-select call is sent again.
    if (_allowsMultipleSelection && _selected.count(ip)) {
        deselectItemAtIndexPath(ip, false);
        if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, ip);
        return;
    }
    // Asked before anything changes, so a refusal leaves the old selection in place.
    if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, ip)) return;
    if (!_allowsMultipleSelection)
        for (auto& s : std::set(_selected))
            if (s != ip) {
                deselectItemAtIndexPath(s, false);
                if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, s);
            }
    _selected.insert(ip);
    if (auto it = _visible.find(ip); it != _visible.end()) it->second->setSelected(true);
    // Sent after set and cell are updated, so the delegate sees the new selection.
    if (d) d->collectionViewDidSelectItemAtIndexPath(*this, ip);
}

void CollectionView::clearPress() {
    if (!_pressed) return;
    // The pressed cell may have been recycled meanwhile, so it is looked up again by index path.
    if (auto it = _visible.find(*_pressed); it != _visible.end()) it->second->setHighlighted(false);
    _pressed.reset();
}

void CollectionView::touchesBegan(const TouchList& touches, const Event&) {
    clearPress();
    // A touch while the view is still gliding does not press an item.
    if (touches.empty() || !_allowsSelection || isDecelerating()) return;
    auto ip = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (!ip) return;
    // A refusal leaves _pressed empty, so lifting the finger will not select either.
    if (auto d = delegate(); d && !d->collectionViewShouldHighlightItemAtIndexPath(*this, *ip)) return;
    _pressed = ip;
    if (auto it = _visible.find(*ip); it != _visible.end()) it->second->setHighlighted(true);
}

void CollectionView::touchesMoved(const TouchList& touches, const Event&) {
    if (!_pressed || touches.empty()) return;
    // Leaving the item ends the press for good; sliding back does not restore it.
    if (indexPathForItemAtPoint(touches.front()->locationInView(this)) != _pressed) clearPress();
}

void CollectionView::touchesEnded(const TouchList& touches, const Event&) {
    if (!_pressed || touches.empty()) return;
    // Copied because clearPress resets _pressed. The highlight goes before the delegate hears of
    // the selection.
    auto pressed = *_pressed;
    auto ip = indexPathForItemAtPoint(touches.front()->locationInView(this));
    clearPress();
    // Selects only if the finger lifts over the item where it went down; no item under the point
    // never matches.
    if (ip == pressed) userSelect(pressed);
}

void CollectionView::touchesCancelled(const TouchList&, const Event&) {
    clearPress();
}

void CollectionView::describe(ViewDescription& d) const {
    ScrollView::describe(d);
    // Reports the sections of the last load and does not start one, so a pending reload is not
    // reflected.
    d.addNumber("sections", static_cast<double>(_counts.size()));
}

} // namespace ui
