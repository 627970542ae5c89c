/*
 * Draws columns of rows and lets touches or the mouse wheel choose one row in each. Row counts
 * come from the data source on first use and stay cached until a reload clears the loaded flag,
 * while widths, heights and titles are asked of the delegate whenever they are needed. Code that
 * reads the cached counts or the selection goes through ensureLoaded() first. A touch records its
 * component and offset, drawing shifts that column by the offset, and the end of the touch turns
 * it into a row, selects it and tells the delegate.
 */
#include "ui/PickerView.h"

#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(PickerView, "PickerView")

void PickerView::registerMembers(ClassBuilder<PickerView>& c) {
    c.property("showsSelectionIndicator", &PickerView::showsSelectionIndicator,
               &PickerView::setShowsSelectionIndicator)
        .method("reloadAllComponents", &PickerView::reloadAllComponents)
        .method("selectRow:inComponent:animated:", &PickerView::selectRow)
        .method("selectedRowInComponent:", &PickerView::selectedRowInComponent);
}

namespace {
constexpr double kPickerMargin = 9;
constexpr double kGap = 5;
} // namespace

std::shared_ptr<PickerView> PickerView::create(const Rect& frame) {
    Rect f = frame;
    // An empty size gets the default one; the origin passed in is kept.
    if (f.size.isEmpty()) f.size = {320, kDefaultHeight};
    return makeView<PickerView>(f);
}

PickerView::PickerView() {
    setOpaque(false);
    setClipsToBounds(true);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> d) {
    _dataSource = std::move(d);
    reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
    _delegate = std::move(d);
    // A redraw is enough here: the cached counts come from the data source, and what the delegate
    // supplies is not cached.
    setNeedsDisplay();
}

void PickerView::setShowsSelectionIndicator(bool s) {
    _showsIndicator = s;
    setNeedsDisplay();
}

void PickerView::ensureLoaded() {
    if (_loaded) return;
    // Set before the data source is asked, so that a data source calling back into the picker does
    // not start a second load.
    _loaded = true;
    _rows.clear();
    auto ds = dataSource();
    int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    for (int c = 0; c < n; ++c) {
        int rows = std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, c));
        _rows.push_back(rows);
        // The selection outlives a reload where it can: row 7 of a component that now has 5 rows
        // becomes row 4, a component without a selection starts at row 0, and one without rows has
        // no entry.
        auto it = _selected.find(c);
        if (rows == 0)
            _selected.erase(c);
        else if (it == _selected.end())
            _selected[c] = 0;
        else
            it->second = std::clamp(it->second, 0, rows - 1);
    }
    // Drops selections of components that no longer exist; erase returns the next entry, so the
    // loop continues from a valid iterator.
    for (auto it = _selected.begin(); it != _selected.end();)
        it = it->first >= n ? _selected.erase(it) : std::next(it);
}

int PickerView::numberOfComponents() {
    ensureLoaded();
    return static_cast<int>(_rows.size());
}

int PickerView::numberOfRowsInComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(_rows.size())) return 0;
    return _rows[static_cast<size_t>(component)];
}

void PickerView::reloadAllComponents() {
    _loaded = false;
    setNeedsDisplay();
}

void PickerView::reloadComponent(int) {
    reloadAllComponents();
}

int PickerView::selectedRowInComponent(int component) {
    ensureLoaded();
    auto it = _selected.find(component);
    return it == _selected.end() ? -1 : it->second;
}

void PickerView::selectRow(int row, int component, bool) {
    int rows = numberOfRowsInComponent(component);
    // Covers an index out of range as well, since that counts as 0 rows. The delegate is not told
    // from here; the touch and wheel handlers do that themselves.
    if (rows == 0) return;
    _selected[component] = std::clamp(row, 0, rows - 1);
    setNeedsDisplay();
}

Size PickerView::rowSizeForComponent(int component) {
    ensureLoaded();
    double h = kDefaultRowHeight;
    if (auto d = delegate())
        if (auto rh = d->pickerViewRowHeightForComponent(*this, component)) h = *rh;
    return {rectForComponent(component).width(), h};
}

Rect PickerView::rectForComponent(int component) {
    ensureLoaded();
    int n = static_cast<int>(_rows.size());
    if (component < 0 || component >= n) return {};
    Rect b = bounds();
    // Width left for the columns after margins and gaps. With 320 points and two components of no
    // given width, avail is 297, each gets 148.5, and the columns start at 9 and 162.5.
    double avail = std::max(0.0, b.width() - 2 * kPickerMargin - kGap * (n - 1));
    std::vector<double> widths(static_cast<size_t>(n), 0);
    double given = 0;
    int open = 0;
    auto d = delegate();
    for (int c = 0; c < n; ++c) {
        std::optional<double> w = d ? d->pickerViewWidthForComponent(*this, c) : std::nullopt;
        if (w) {
            widths[static_cast<size_t>(c)] = *w;
            given += *w;
        } else {
            // Marks a column without a width of its own; it receives its share once the given
            // widths are summed.
            widths[static_cast<size_t>(c)] = -1;
            ++open;
        }
    }
    double share = open ? std::max(0.0, (avail - given) / open) : 0;
    double total = kGap * (n - 1);
    for (auto& w : widths) {
        if (w < 0) w = share;
        total += w;
    }
    double x = std::round((b.width() - total) / 2);
    for (int c = 0; c < component; ++c)
        x += widths[static_cast<size_t>(c)] + kGap;
    return {x, 0, widths[static_cast<size_t>(component)], b.height()};
}

std::string PickerView::titleFor(int row, int component) {
    if (auto d = delegate())
        if (auto t = d->pickerViewTitleForRow(*this, row, component)) return *t;
    return "?";
}

int PickerView::componentAt(Point p) {
    int n = numberOfComponents();
    for (int c = 0; c < n; ++c) {
        Rect r = rectForComponent(c);
        // Half the gap belongs to the column on either side, so a touch between two columns still
        // finds one: with columns ending at 157.5 and starting at 162.5, the border is at 160.
        if (p.x >= r.x() - kGap / 2 && p.x < r.maxX() + kGap / 2) return c;
    }
    return -1;
}

// ---- touches ----

void PickerView::touchesBegan(const TouchList& touches, const Event&) {
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    _dragComponent = componentAt(p);
    _dragStartY = p.y;
    _dragOffset = 0;
    _dragMoved = false;
}

void PickerView::touchesMoved(const TouchList& touches, const Event&) {
    if (_dragComponent < 0 || touches.empty()) return;
    double dy = touches.front()->locationInView(this).y - _dragStartY;
    // Beyond 5 points the touch counts as a drag for good, even if the finger returns to where it
    // began.
    if (std::abs(dy) > 5) _dragMoved = true;
    _dragOffset = dy;
    setNeedsDisplay();
}

void PickerView::touchesEnded(const TouchList& touches, const Event&) {
    int c = _dragComponent;
    _dragComponent = -1;
    if (c < 0 || touches.empty()) return;
    // Keeps the view alive if the delegate lets go of it during the callbacks below.
    auto keep = sharedAs<PickerView>();
    int rows = numberOfRowsInComponent(c);
    if (rows == 0) return;
    double rh = std::max(1.0, rowSizeForComponent(c).height);
    Point p = touches.front()->locationInView(this);
    int current = selectedRowInComponent(c);
    int target = current;
    // Pulling the wheel down brings earlier rows to the middle, hence the minus: 50 points over
    // 32-point rows is 1.56, so two rows back. A tap counts rows from the middle instead: 42
    // points below it is 1.31, so one row on.
    if (_dragMoved)
        target = current - static_cast<int>(std::lround(_dragOffset / rh));
    else
        target = current + static_cast<int>(std::lround((p.y - bounds().midY()) / rh));
    target = std::clamp(target, 0, rows - 1);
    _dragOffset = 0;
    setNeedsDisplay();
    // A tap on the selected row reports nothing, whereas a drag that settles back on it still
    // tells the delegate.
    if (target == current && !_dragMoved) return;
    selectRow(target, c, true);
    if (auto d = delegate()) d->pickerViewDidSelectRow(*this, target, c);
}

bool PickerView::scrollWheel(Point location, int rows) {
    const int c = componentAt(location);
    // A wheel turn is refused during a drag, which works out its target from the selected row when
    // it ends.
    if (c < 0 || rows == 0 || _dragComponent >= 0) return false;
    const int count = numberOfRowsInComponent(c);
    if (count == 0) return false;
    const int current = selectedRowInComponent(c);
    const int target = std::clamp(current + rows, 0, count - 1);
    if (target == current) return false;
    auto keep = sharedAs<PickerView>();
    selectRow(target, c, true);
    if (auto d = delegate()) d->pickerViewDidSelectRow(*this, target, c);
    return true;
}

void PickerView::touchesCancelled(const TouchList&, const Event&) {
    _dragComponent = -1;
    _dragOffset = 0;
    setNeedsDisplay();
}

// ---- drawing ----

void PickerView::drawRect(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    int n = numberOfComponents();
    double mid = b.midY();
    for (int c = 0; c < n; ++c) {
        Rect col = rectForComponent(c);
        // At least 1 point, because the height is a divisor below and the delegate may answer 0.
        double rh = std::max(1.0, rowSizeForComponent(c).height);
        int rows = _rows[static_cast<size_t>(c)];
        int sel = selectedRowInComponent(c);
        double offset = c == _dragComponent ? _dragOffset : 0;
        int span = static_cast<int>(std::ceil(b.height() / 2 / rh)) + 1;
        for (int r = std::max(0, sel - span - 1); r < std::min(rows, sel + span + 2); ++r) {
            double y = mid + (r - sel) * rh + offset;
            // Distance from the middle, 1 being the view's edge. Opacity falls with it: a row 64
            // points off in a 216-point view has dist 0.59 and alpha 0.56, and the lowest alpha is
            // 0.2.
            double dist = std::abs(y - mid) / (b.height() / 2);
            if (dist > 1.1) continue;
            Font f = Font::systemFont(std::min(21.0, rh * 0.7));
            double alpha = std::clamp(1.0 - dist * 0.75, 0.2, 1.0);
            bool centred = std::abs(y - mid) < rh / 2;
            g.setFillColor(Color::white(centred ? 0 : 0.25, alpha));
            double lh = f.lineHeight();
            g.drawText(titleFor(r, c), Rect{col.x() + 4, y - lh / 2, col.width() - 8, lh}, f,
                       LineBreakMode::TruncateTail, TextAlignment::Center, 1);
        }
    }
    if (_showsIndicator && n > 0) {
        double rh = rowSizeForComponent(0).height;
        g.setFillColor(Color::white(0.8));
        g.fillRect({b.x(), mid - rh / 2, b.width(), 0.5});
        g.fillRect({b.x(), mid + rh / 2, b.width(), 0.5});
    }
}

Size PickerView::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : 320, kDefaultHeight};
}

void PickerView::describe(ViewDescription& d) const {
    View::describe(d);
    // Loading is lazy and changes the cache, so this const method needs a non-const view of itself
    // and may query the data source.
    auto& self = const_cast<PickerView&>(*this);
    int n = self.numberOfComponents();
    std::string sel;
    for (int c = 0; c < n; ++c)
        sel += (c ? "," : "") + std::to_string(self.selectedRowInComponent(c));
    d.addNumber("components", n);
    if (n) d.add("selected", sel);
}

} // namespace ui
