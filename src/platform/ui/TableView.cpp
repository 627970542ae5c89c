/*
 * Draws rows grouped in sections inside a scroll view, creating cells just for the rows that meet
 * the bounds. Setters and reloadData mark the data stale; ensureLoaded then empties the screen
 * state and computeGeometry asks the data source and delegate for counts, titles and heights,
 * storing absolute y positions. Each layout pass loads first, then tile recycles hidden cells,
 * makes missing ones and places headers and footers from that stored geometry. Queries load or lay
 * out on demand, so they can call back into the data source. Touches track one pressed row and end
 * in userSelect, which, unlike the programmatic selection calls, notifies the delegate.
 */
#include "ui/TableView.h"

#include "core/Log.h"
#include "core/TextCase.h"
#include "ui/Enums.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(TableView, "TableView")
UI_DEFINE_CLASS(TableViewHeaderFooterView, "TableViewHeaderFooterView")

void TableView::registerMembers(ClassBuilder<TableView>& c) {
    // Setting style overwrites both section heights and the background colour, so a layout that
    // also gives those needs style applied before them.
    c.property("style", &TableView::style, &TableView::setStyle, &enums::tableViewStyle())
        .property("rowHeight", &TableView::rowHeight, &TableView::setRowHeight)
        .property("sectionHeaderHeight", &TableView::sectionHeaderHeight, &TableView::setSectionHeaderHeight)
        .property("sectionFooterHeight", &TableView::sectionFooterHeight, &TableView::setSectionFooterHeight)
        .property("separatorStyle", &TableView::separatorStyle, &TableView::setSeparatorStyle,
                  &enums::tableViewCellSeparatorStyle())
        .property("separatorColor", &TableView::separatorColor, &TableView::setSeparatorColor)
        .property("separatorInset", &TableView::separatorInset, &TableView::setSeparatorInset)
        .property("tableHeaderView", &TableView::tableHeaderView, &TableView::setTableHeaderView)
        .property("tableFooterView", &TableView::tableFooterView, &TableView::setTableFooterView)
        .property("backgroundView", &TableView::backgroundView, &TableView::setBackgroundView)
        .property("allowsSelection", &TableView::allowsSelection, &TableView::setAllowsSelection)
        .property("allowsMultipleSelection", &TableView::allowsMultipleSelection,
                  &TableView::setAllowsMultipleSelection)
        .method("reloadData", &TableView::reloadData);
}

void TableViewHeaderFooterView::registerMembers(ClassBuilder<TableViewHeaderFooterView>& c) {
    c.readonly("textLabel", &TableViewHeaderFooterView::textLabel);
}

namespace {
// Grouped heights for when the delegate gives none: 38 with a title, 35 for an untitled first
// section under no table header view, otherwise the section height property, which setStyle sets
// to 10.
constexpr double kGroupedTitleHeader = 38;
constexpr double kGroupedFirstHeader = 35;
constexpr double kGroupedGap = 10;
} // namespace

// ---- header / footer ----

TableViewHeaderFooterView::TableViewHeaderFooterView() = default;

// The label is created here and not in the constructor, so textLabel() is null until this has run.
// Its clear background lets the bar colour of a plain header show through.
void TableViewHeaderFooterView::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    _label = Label::create();
    _label->setBackgroundColor(Color::clearColor());
    addSubview(_label);
}

// The grouped and footer flags are set after the view has been created, so fonts, colours and
// frames are chosen at layout time and not in initWithFrame.
void TableViewHeaderFooterView::layoutSubviews() {
    Rect b = bounds();
    if (grouped) {
        _label->setFont(Font::systemFont(footer ? 13 : 14));
        _label->setTextColor(Color::rgb255(109, 109, 114));
        _label->setNumberOfLines(footer ? 0 : 1);
        // These margins must match footerHeightFor: 15 on each side gives the width minus 30 it
        // measures with, and 7 above and below gives the 14 it adds. In the other branch a title
        // header 38 high puts its label at y 11, ending at 30, with 8 left below.
        if (footer)
            _label->setFrame({15, 7, b.width() - 30, b.height() - 14});
        else
            _label->setFrame({15, b.height() - 27, b.width() - 30, 19});
    } else {
        setBackgroundColor(Color::rgb255(247, 247, 247));
        _label->setFont(Font::boldSystemFont(14));
        _label->setTextColor(Color::blackColor());
        _label->setFrame({15, 0, b.width() - 30, b.height()});
    }
}

// ---- set-up ----

std::shared_ptr<TableView> TableView::create(const Rect& frame, TableViewStyle style) {
    auto t = std::make_shared<TableView>();
    t->setStyle(style);
    t->initWithFrame(frame);
    return t;
}

// Gives a table the plain look even when setStyle is not called; the member defaults for style and
// heights are the plain ones too.
TableView::TableView() {
    setAlwaysBounceVertical(true);
    setBackgroundColor(Color::whiteColor());
}

void TableView::initWithFrame(const Rect& frame) {
    ScrollView::initWithFrame(frame);
    setup();
}

void TableView::initWithCoder(LayoutCoder& coder) {
    setup();
    ScrollView::initWithCoder(coder);
}

void TableView::setup() {
    _setUp = true;
}

// Replaces the background colour and both section heights outright, so values set earlier are
// lost, even when the style stays the same. Set custom ones after the style.
void TableView::setStyle(TableViewStyle style) {
    _style = style;
    if (style == TableViewStyle::Grouped) {
        setBackgroundColor(Color::rgb255(239, 239, 244));
        _sectionHeaderHeight = kGroupedGap;
        _sectionFooterHeight = kGroupedGap;
    } else {
        setBackgroundColor(Color::whiteColor());
        _sectionHeaderHeight = 22;
        _sectionFooterHeight = 22;
    }
    _needsReload = true;
    setNeedsLayout();
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
    _dataSource = std::move(d);
    _needsReload = true;
    setNeedsLayout();
}

// The delegate is kept twice: here with its full type for the table's questions, and in the base
// class as a scroll view delegate. Both references are weak, so the caller must keep the delegate
// alive; an expired pointer clears the base one as well.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    _tableDelegate = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    _needsReload = true;
    setNeedsLayout();
}

// Only marks the geometry stale; the next layout or query does the work, so several setters in a
// row cost one reload. That reload also clears the selection, as with the other setters that set
// _needsReload.
void TableView::setRowHeight(double h) {
    _rowHeight = h;
    _needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double h) {
    _sectionHeaderHeight = h;
    _needsReload = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double h) {
    _sectionFooterHeight = h;
    _needsReload = true;
    setNeedsLayout();
}

// Separators don't affect geometry, so no reload is needed. Updating the visible cells is enough,
// because tile configures a cell again when it brings it on screen.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    _separatorStyle = s;
    for (auto& [ip, cell] : _visible)
        configureCell(*cell, ip);
}

void TableView::setSeparatorColor(const Color& c) {
    _separatorColor = c;
    for (auto& [ip, cell] : _visible)
        configureCell(*cell, ip);
}

void TableView::setSeparatorInset(const EdgeInsets& i) {
    _separatorInset = i;
    for (auto& [ip, cell] : _visible)
        configureCell(*cell, ip);
}

void TableView::setTableHeaderView(const std::shared_ptr<View>& v) {
    // Removes the old view only while it is still a child of this table; one that has since moved
    // to another parent is left there.
    if (_tableHeaderView && _tableHeaderView->superview().get() == this)
        _tableHeaderView->removeFromSuperview();
    _tableHeaderView = v;
    if (v) addSubview(v);
    // The view's height becomes the starting y of the first section, and computeGeometry reads it
    // from the frame. A view resized later therefore moves the rows only after another reload.
    _needsReload = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(const std::shared_ptr<View>& v) {
    if (_tableFooterView && _tableFooterView->superview().get() == this)
        _tableFooterView->removeFromSuperview();
    _tableFooterView = v;
    if (v) addSubview(v);
    _needsReload = true;
    setNeedsLayout();
}

void TableView::setBackgroundView(const std::shared_ptr<View>& v) {
    if (_backgroundView && _backgroundView->superview().get() == this) _backgroundView->removeFromSuperview();
    _backgroundView = v;
    // Index 0 keeps it behind the other subviews; tile sends it to the back again on each pass and
    // inserts new cells at index 1 above it.
    if (v) insertSubviewAtIndex(v, 0);
    setNeedsLayout();
}

// ---- reuse ----

void TableView::registerClassForCellReuseIdentifier(const ClassInfo& cls, const std::string& identifier) {
    _registeredClasses[identifier] = &cls;
    _registeredLayouts.erase(identifier);
}

void TableView::registerLayoutForCellReuseIdentifier(const std::string& layoutName,
                                                     const std::string& identifier) {
    _registeredLayouts[identifier] = layoutName;
    _registeredClasses.erase(identifier);
}

// Tries the pool first, taking the cell most recently put in, then the registered class, then the
// registered layout. prepareForReuse runs only on pooled cells, since new ones have no old content
// to drop.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto& pool = _reusePool[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    if (auto it = _registeredClasses.find(identifier); it != _registeredClasses.end()) {
        auto cell = std::dynamic_pointer_cast<TableViewCell>(it->second->instantiate());
        if (!cell) {
            core::logError("ui", "class %s registered for \"%s\" is no table view cell", it->second->name(),
                           identifier);
            return nullptr;
        }
        cell->initWithStyle(TableViewCellStyle::Default, identifier);
        return cell;
    }
    if (auto it = _registeredLayouts.find(identifier); it != _registeredLayouts.end()) {
        auto cell = Layout::firstObjectOfClass<TableViewCell>(it->second);
        // An identifier set inside the layout wins over the requested one. Such a cell later
        // returns to the pool under its own identifier, so a request by the registered name won't
        // find it there if the two differ.
        if (cell && cell->reuseIdentifier().empty()) cell->setReuseIdentifier(identifier);
        return cell;
    }
    return nullptr;
}

// Takes a cell off screen and pools it by its identifier. A cell with an empty identifier is not
// pooled, and the table lets go of it once the caller drops it from _visible, which each caller
// must do itself.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) _reusePool[cell->reuseIdentifier()].push_back(cell);
}

// ---- data ----

void TableView::reloadData() {
    _needsReload = true;
    ensureLoaded();
    setNeedsLayout();
}

// Runs a pending reload, and does nothing when none is pending or one is already running. The
// second check matters because the data source and delegate may query the table from inside
// computeGeometry; without it such a query could start a nested reload.
void TableView::ensureLoaded() {
    if (!_needsReload || _reloading) return;
    _reloading = true;
    // Cleared before the callbacks run, so a setter called from one of them marks the table stale
    // again and the next call here picks that up.
    _needsReload = false;
    // Holds the table alive in case a callback releases the last outside reference. The loop below
    // walks a copy of _visible, so changes to the map while cells are being removed can't break
    // the iteration.
    auto keep = sharedAs<TableView>();
    for (auto& [ip, cell] : std::map(_visible))
        enqueue(cell);
    _visible.clear();
    for (auto& [s, sup] : _headers)
        sup.view->removeFromSuperview();
    for (auto& [s, sup] : _footers)
        sup.view->removeFromSuperview();
    _headers.clear();
    _footers.clear();
    _selected.clear();
    _pressed.reset();
    computeGeometry();
    _reloading = false;
}

double TableView::headerHeightFor(int section, const std::optional<std::string>& title) {
    auto d = delegate();
    bool grouped = _style == TableViewStyle::Grouped;
    if (d) {
        // A delegate height of 0 hides a plain header but falls through to the defaults in the
        // grouped style, while 0.001 is taken as given in both.
        if (auto h = d->tableViewHeightForHeaderInSection(*this, section); h && (*h > 0 || !grouped))
            return *h;
    }
    if (grouped) {
        if (title) return kGroupedTitleHeader;
        return section == 0 && !_tableHeaderView ? kGroupedFirstHeader : _sectionHeaderHeight;
    }
    // The view is requested only to learn whether there is one, and is then discarded;
    // makeSupplementary asks again when the header comes on screen. The delegate can thus be asked
    // for views of sections far out of sight.
    bool hasView = d && d->tableViewViewForHeaderInSection(*this, section);
    return title || hasView ? _sectionHeaderHeight : 0;
}

double TableView::footerHeightFor(int section, const std::optional<std::string>& title) {
    auto d = delegate();
    bool grouped = _style == TableViewStyle::Grouped;
    if (d) {
        if (auto h = d->tableViewHeightForFooterInSection(*this, section); h && (*h > 0 || !grouped))
            return *h;
    }
    if (grouped) {
        if (!title) return _sectionFooterHeight;
        // Grouped footer text wraps, so its height depends on the table's width at load time. A
        // text measured at 31.2 is rounded up to 32 and gets 14 for margins, giving 46.
        double w = std::max(0.0, bounds().width() - 30);
        return std::ceil(TextMetrics::measure(*title, Font::systemFont(13), w).height) + 14;
    }
    bool hasView = d && d->tableViewViewForFooterInSection(*this, section);
    return title || hasView ? _sectionFooterHeight : 0;
}

// Walks the sections from top to bottom, carrying y along. In a plain table with a 22 high header,
// two rows of 44 and no footer, the first section has y 0, rows at 22 and 66, and ends at 110,
// where the next begins. Negative counts are treated as 0, and without a data source there are no
// sections.
void TableView::computeGeometry() {
    _sections.clear();
    auto ds = dataSource();
    auto d = delegate();
    double y = _tableHeaderView ? _tableHeaderView->frame().height() : 0;
    int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.y = y;
        sec.headerTitle = ds->tableViewTitleForHeaderInSection(*this, s);
        sec.footerTitle = ds->tableViewTitleForFooterInSection(*this, s);
        sec.headerHeight = headerHeightFor(s, sec.headerTitle);
        double ry = y + sec.headerHeight;
        int rows = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            double h = _rowHeight;
            if (d)
                if (auto dh = d->tableViewHeightForRowAtIndexPath(*this, {s, r})) h = *dh;
            sec.rowY.push_back(ry);
            sec.rowHeight.push_back(h);
            ry += h;
        }
        sec.footerHeight = footerHeightFor(s, sec.footerTitle);
        y = ry + sec.footerHeight;
        // A section joins _sections only when finished, so a callback that asks about the section
        // being measured gets the empty answer, such as 0 rows.
        _sections.push_back(std::move(sec));
    }
    if (_tableFooterView) y += _tableFooterView->frame().height();
    _contentHeight = y;
    setContentSize({bounds().width(), _contentHeight});
}

// Drops the visible cells of the given rows so that the layout at the end fetches new ones; rows
// off screen need no replacing. Invalid paths are skipped, and the selection is kept, unlike with
// reloadData.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    ensureLoaded();
    auto d = delegate();
    bool heightsChanged = false;
    for (auto& ip : paths) {
        if (!isValid(ip)) continue;
        if (auto it = _visible.find(ip); it != _visible.end()) {
            enqueue(it->second);
            _visible.erase(it);
        }
        double h = _rowHeight;
        if (d)
            if (auto dh = d->tableViewHeightForRowAtIndexPath(*this, ip)) h = *dh;
        // Compares with the stored height, since one changed row shifts all rows below it. If all
        // heights match, the geometry stays valid and the other visible cells remain in place.
        if (h != _sections[static_cast<size_t>(ip.section)].rowHeight[static_cast<size_t>(ip.row)])
            heightsChanged = true;
    }
    if (heightsChanged) {
        // Heights moved rows: lay every section out again, keeping cells and selection.
        auto selected = _selected;
        for (auto& [ip, cell] : std::map(_visible))
            enqueue(cell);
        _visible.clear();
        computeGeometry();
        _selected = selected;
    }
    setNeedsLayout();
    layoutIfNeeded();
}

int TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(_sections.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(_sections.size())) return 0;
    return static_cast<int>(_sections[static_cast<size_t>(section)].rowY.size());
}

bool TableView::isValid(const IndexPath& ip) const {
    return ip.section >= 0 && ip.section < static_cast<int>(_sections.size()) && ip.row >= 0 &&
           ip.row < static_cast<int>(_sections[static_cast<size_t>(ip.section)].rowY.size());
}

// ---- geometry ----

Rect TableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(_sections.size())) return {};
    auto& s = _sections[static_cast<size_t>(section)];
    return {0, s.y, bounds().width(), s.end() - s.y};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    ensureLoaded();
    if (!isValid(ip)) return {};
    auto& s = _sections[static_cast<size_t>(ip.section)];
    return {0, s.rowY[static_cast<size_t>(ip.row)], bounds().width(),
            s.rowHeight[static_cast<size_t>(ip.row)]};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(_sections.size())) return {};
    auto& s = _sections[static_cast<size_t>(section)];
    return {0, s.y, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(_sections.size())) return {};
    auto& s = _sections[static_cast<size_t>(section)];
    return {0, s.rowsEnd(), bounds().width(), s.footerHeight};
}

// Finds the row by content position. With rows of 44 at 22, 66 and 110, y 70 makes upper_bound
// stop at 110, and one step back gives row 1, which covers 66 up to but not including 110. A y of
// 10 lies in the header and a point past the last row in the footer; both give no row. A floating
// header drawn over a row is not considered.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    for (size_t si = 0; si < _sections.size(); ++si) {
        auto& s = _sections[si];
        if (p.y < s.y || p.y >= s.end()) continue;
        auto it = std::upper_bound(s.rowY.begin(), s.rowY.end(), p.y);
        if (it == s.rowY.begin()) return std::nullopt;
        size_t r = static_cast<size_t>(it - s.rowY.begin()) - 1;
        if (p.y < s.rowY[r] + s.rowHeight[r]) return IndexPath{static_cast<int>(si), static_cast<int>(r)};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [ip, c] : _visible)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& r) {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (size_t si = 0; si < _sections.size(); ++si) {
        auto& s = _sections[si];
        if (s.end() <= r.minY() || s.y >= r.maxY()) continue;
        auto first = std::upper_bound(s.rowY.begin(), s.rowY.end(), r.minY());
        // Steps back one row because the row starting at or before the top edge may reach into the
        // rect. With rows of 44 at 22, 66 and 110 and a rect from 70 to 120, the walk starts at
        // row 1 and returns rows 1 and 2. The paths come out in section and row order.
        size_t i = first == s.rowY.begin() ? 0 : static_cast<size_t>(first - s.rowY.begin()) - 1;
        for (; i < s.rowY.size() && s.rowY[i] < r.maxY(); ++i)
            if (s.rowY[i] + s.rowHeight[i] > r.minY())
                out.push_back({static_cast<int>(si), static_cast<int>(i)});
    }
    return out;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
    // Runs pending layout first, so the answer reflects a waiting reload and not the old cells. A
    // row outside the bounds has no cell and gives null.
    layoutIfNeeded();
    auto it = _visible.find(ip);
    return it == _visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, c] : _visible)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : _visible)
        out.push_back(ip);
    return out;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
    layoutIfNeeded();
    auto it = _headers.find(section);
    return it == _headers.end() ? nullptr : it->second.view;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    ensureLoaded();
    if (!isValid(ip)) return;
    Rect r = rectForRowAtIndexPath(ip);
    Rect b = bounds();
    EdgeInsets in = contentInset();
    double visibleHeight = b.height() - in.top - in.bottom;
    double y = b.y();
    switch (position) {
    case TableViewScrollPosition::Top:
        y = r.y() - in.top;
        // Leaves room for the pinned header. For a row at 110, a top inset of 64 and a 22 high
        // header, the offset is 24: the header is pinned at 88 and ends at 110, just where the row
        // starts.
        if (_style == TableViewStyle::Plain) y -= _sections[static_cast<size_t>(ip.section)].headerHeight;
        break;
    case TableViewScrollPosition::Middle:
        // Centres within the area left by the insets. With a row centre at 500, height 568 and a
        // top inset of 64, the visible height is 504 and the offset 184, which shows the row
        // centre at 316, halfway between 64 and 568.
        y = r.midY() - in.top - visibleHeight / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = r.maxY() - b.height() + in.bottom;
        break;
    case TableViewScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    Point mn = minimumContentOffset(), mx = maximumContentOffset();
    // Rows near either end can't reach the requested position without scrolling past the content,
    // so the offset is held within the scroll limits.
    setContentOffset({b.x(), std::clamp(y, mn.y, mx.y)}, animated);
}

// ---- tiling ----

void TableView::configureCell(TableViewCell& cell, const IndexPath& ip) {
    TableViewCell::Separator sep;
    sep.style = _separatorStyle;
    sep.color = _separatorColor;
    sep.leftInset = _separatorInset.left;
    // Grouped sections are framed by full-width lines: the first row gets a line on top and the
    // last row's separator loses its left inset. A section with a single row gets both.
    if (isValid(ip) && _style == TableViewStyle::Grouped) {
        auto& s = _sections[static_cast<size_t>(ip.section)];
        sep.lineOnTop = ip.row == 0;
        if (ip.row + 1 == static_cast<int>(s.rowY.size())) sep.leftInset = 0;
    }
    cell.setSeparator(sep);
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    auto ds = dataSource();
    // The data source is held weakly and may be gone while rows from the last load remain, in
    // which case the fallback below applies too.
    std::shared_ptr<TableViewCell> cell = ds ? ds->tableViewCellForRowAtIndexPath(*this, ip) : nullptr;
    if (!cell) {
        // A data source that gives no cell is a programming error; an empty row keeps the
        // table usable.
        core::logError("ui", "table view data source returned no cell for row %s", ip.description());
        cell = TableViewCell::create();
    }
    return cell;
}

// A view from the delegate wins over the title. Null means neither exists, and the section's
// height then remains as empty space, as between untitled grouped sections.
std::shared_ptr<View> TableView::makeSupplementary(int section, bool header) {
    auto d = delegate();
    auto& s = _sections[static_cast<size_t>(section)];
    if (d) {
        auto v = header ? d->tableViewViewForHeaderInSection(*this, section)
                        : d->tableViewViewForFooterInSection(*this, section);
        if (v) return v;
    }
    const auto& title = header ? s.headerTitle : s.footerTitle;
    if (!title) return nullptr;
    auto v = makeView<TableViewHeaderFooterView>();
    v->grouped = _style == TableViewStyle::Grouped;
    v->footer = !header;
    // Grouped headers are capitals in the language's own rules ("réglages" -> "RÉGLAGES").
    v->textLabel()->setText(v->grouped && header ? core::TextCase::upper(*title) : *title);
    return v;
}

void TableView::placeSupplementaries(const Rect& visible) {
    double w = bounds().width();
    double top = visible.y() + contentInset().top;
    for (int pass = 0; pass < 2; ++pass) {
        bool header = pass == 0;
        auto& map = header ? _headers : _footers;
        for (size_t si = 0; si < _sections.size(); ++si) {
            int section = static_cast<int>(si);
            auto& s = _sections[si];
            double h = header ? s.headerHeight : s.footerHeight;
            Rect r{0, header ? s.y : s.rowsEnd(), w, h};
            // Plain tables keep the header of the section at the top in view.
            if (header && _style == TableViewStyle::Plain && h > 0)
                r.origin.y = std::clamp(top, s.y, std::max(s.y, s.end() - h));
            bool shown = h > 0 && r.maxY() > visible.minY() && r.y() < visible.maxY();
            auto it = map.find(section);
            if (!shown) {
                if (it != map.end()) {
                    it->second.view->removeFromSuperview();
                    map.erase(it);
                }
                continue;
            }
            if (it == map.end()) {
                auto v = makeSupplementary(section, header);
                if (!v) continue;
                it = map.emplace(section, Supplementary{v, true}).first;
                addSubview(v);
            }
            it->second.view->setFrame(r);
            // Cells are inserted low in the subview order, but headers must still cover the rows
            // that scroll beneath them.
            bringSubviewToFront(it->second.view);
        }
    }
}

// Needs current geometry, so ensureLoaded must have run. It brings the subviews in line with the
// bounds and can be repeated freely: rows that stay visible keep their cells.
void TableView::tile() {
    Rect b = bounds();
    if (_backgroundView) {
        _backgroundView->setFrame(b);
        sendSubviewToBack(_backgroundView);
    }
    if (_tableHeaderView) {
        Rect f = _tableHeaderView->frame();
        _tableHeaderView->setFrame({0, 0, b.width(), f.height()});
    }
    if (_tableFooterView) {
        Rect f = _tableFooterView->frame();
        _tableFooterView->setFrame({0, _contentHeight - f.height(), b.width(), f.height()});
    }
    // The width follows the table when it is resized; the height stays as computed at the last
    // load.
    if (contentSize().width != b.width()) setContentSize({b.width(), _contentHeight});

    auto wanted = indexPathsForRowsInRect(b);
    std::set<IndexPath> keep(wanted.begin(), wanted.end());
    // Hidden cells go to the pool before new ones are requested, so the data source can get them
    // back within the same pass instead of creating more.
    for (auto it = _visible.begin(); it != _visible.end();) {
        if (keep.count(it->first)) {
            ++it;
            continue;
        }
        enqueue(it->second);
        it = _visible.erase(it);
    }
    auto d = delegate();
    for (auto& ip : wanted) {
        auto it = _visible.find(ip);
        if (it == _visible.end()) {
            auto cell = makeCell(ip);
            if (d)
                if (auto level = d->tableViewIndentationLevelForRowAtIndexPath(*this, ip))
                    cell->setIndentationLevel(*level);
            // A reused cell may still carry the state of its former row, so selection is taken
            // from _selected and the highlight is cleared.
            cell->setSelected(_selected.count(ip) > 0, false);
            cell->setHighlighted(false, false);
            configureCell(*cell, ip);
            cell->setFrame(rectForRowAtIndexPath(ip));
            // Comes after the table's own settings and before the cell is inserted, so the
            // delegate can adjust a finished cell. Its changes to separator or frame don't last,
            // because later passes set both again in the branch below.
            if (d) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, ip);
            insertSubviewAtIndex(cell, _backgroundView ? 1 : 0);
            it = _visible.emplace(ip, cell).first;
        } else {
            configureCell(*it->second, ip);
            it->second->setFrame(rectForRowAtIndexPath(ip));
        }
    }
    placeSupplementaries(b);
}

void TableView::layoutSubviews() {
    ensureLoaded();
    tile();
    ScrollView::layoutSubviews();
}

// ---- selection ----

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    // With several rows selected, this is the first in index path order, not the one selected
    // last.
    if (_selected.empty()) return std::nullopt;
    return *_selected.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {_selected.begin(), _selected.end()};
}

// In single selection mode the other rows are deselected first, even when the new path is empty or
// invalid, so passing no path clears the selection. In multiple selection mode no path changes
// nothing. The loop walks a copy because deselecting erases from _selected.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                                     TableViewScrollPosition position) {
    ensureLoaded();
    if (!_allowsMultipleSelection)
        for (auto& s : std::set(_selected))
            if (!ip || s != *ip) deselectRowAtIndexPath(s, false);
    if (!ip || !isValid(*ip)) return;
    _selected.insert(*ip);
    if (auto it = _visible.find(*ip); it != _visible.end()) it->second->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    if (!_selected.erase(ip)) return;
    if (auto it = _visible.find(ip); it != _visible.end()) it->second->setSelected(false, animated);
}

// Handles a tap. The delegate may redirect it to another row or refuse it, and a refusal leaves
// the current selection alone. In multiple mode a tap on a selected row deselects it; in single
// mode it reports the row as selected again.
void TableView::userSelect(const IndexPath& ip) {
    auto keep = sharedAs<TableView>();
    auto d = delegate();
    std::optional<IndexPath> target = d ? d->tableViewWillSelectRowAtIndexPath(*this, ip) : ip;
    if (!target || !isValid(*target)) return;
    if (_allowsMultipleSelection && _selected.count(*target)) {
        deselectRowAtIndexPath(*target, false);
        if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
        return;
    }
    if (!_allowsMultipleSelection)
        for (auto& s : std::set(_selected))
            if (s != *target) {
                // State changes before each callback, and deselections are reported ahead of the
                // new selection, so the delegate sees the old row already gone.
                deselectRowAtIndexPath(s, false);
                if (d) d->tableViewDidDeselectRowAtIndexPath(*this, s);
            }
    _selected.insert(*target);
    if (auto it = _visible.find(*target); it != _visible.end()) it->second->setSelected(true, false);
    if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
}

void TableView::clearPress() {
    if (!_pressed) return;
    if (auto it = _visible.find(*_pressed); it != _visible.end()) it->second->setHighlighted(false, false);
    _pressed.reset();
}

void TableView::touchesBegan(const TouchList& touches, const Event&) {
    clearPress();
    // A touch that lands while the table is still gliding starts no press, so stopping a scroll
    // doesn't select the row under the finger.
    if (touches.empty() || !_allowsSelection || isDecelerating()) return;
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!ip) return;
    if (auto d = delegate(); d && !d->tableViewShouldHighlightRowAtIndexPath(*this, *ip)) return;
    _pressed = ip;
    if (auto it = _visible.find(*ip); it != _visible.end()) it->second->setHighlighted(true, false);
}

void TableView::touchesMoved(const TouchList& touches, const Event&) {
    if (!_pressed || touches.empty()) return;
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    // Leaving the row ends the press for good: _pressed is then empty, so sliding back neither
    // highlights nor selects it.
    if (ip != _pressed) clearPress();
}

void TableView::touchesEnded(const TouchList& touches, const Event&) {
    if (!_pressed || touches.empty()) return;
    auto pressed = *_pressed;
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    // The row is copied beforehand because this resets _pressed. Clearing first also means the
    // highlight is gone before userSelect calls the delegate.
    clearPress();
    if (ip == pressed) userSelect(pressed);
}

void TableView::touchesCancelled(const TouchList&, const Event&) {
    clearPress();
}

void TableView::describe(ViewDescription& d) const {
    ScrollView::describe(d);
    if (_style == TableViewStyle::Grouped) d.add("style", "grouped");
    // Being const, this doesn't trigger a load, so the count is that of the last load and is 0
    // before the first.
    d.addNumber("sections", static_cast<double>(_sections.size()));
    if (_separatorStyle == TableViewCellSeparatorStyle::None) d.add("separators", "none");
    if (!_selected.empty()) {
        std::string sel;
        for (auto& ip : _selected)
            sel += (sel.empty() ? "" : ",") + ip.description();
        d.add("selected", sel);
    }
}

} // namespace ui
