#pragma once
#include "ui/IndexPath.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

class ClassInfo;
class Label;
class TableView;

enum class TableViewStyle : int { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation : int {
    Fade = 0,
    Right = 1,
    Left = 2,
    Top = 3,
    Bottom = 4,
    None = 5,
    Middle = 6,
    Automatic = 100
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int) {
        return std::nullopt;
    }
};

// Every method optional; empty answers mean the table's own values.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Default: the table's rowHeight.
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    // Default: none without a title or view; else the table's sectionHeaderHeight (plain) or the
    // grouped spacing. In the grouped style 0 also means the default (hence 0.001 for "none").
    virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<double> tableViewHeightForFooterInSection(TableView&, int) { return std::nullopt; }
    // Null: a plain header showing the data source's title, if any.
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, const IndexPath&) {}
    virtual std::optional<int> tableViewIndentationLevelForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    virtual bool tableViewShouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    // The row to select instead (none: select nothing).
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
        return ip;
    }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
};

// A simple header or footer: a label (grey capitals in the grouped style).
class TableViewHeaderFooterView : public View {
    UI_OBJECT(TableViewHeaderFooterView, View)

public:
    TableViewHeaderFooterView();
    void initWithFrame(const Rect& frame) override;
    const std::shared_ptr<Label>& textLabel() const { return _label; }
    // Grouped tables draw titles as grey capitals, plain ones on a grey bar.
    bool grouped = false;
    bool footer = false;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> _label;
};

// Rows in sections, plain (floating section headers) or grouped, in a scroll view. Asks its
// data source for counts and cells and its delegate for heights, header views and what
// selection does; keeps only the visible cells and hands hidden ones out again by reuse
// identifier. A tap highlights the row and selects it when the finger lifts (unless the table
// scrolled meanwhile). reloadData forgets the selection.
class TableView : public ScrollView {
    UI_OBJECT(TableView, ScrollView)

public:
    static constexpr double kDefaultRowHeight = 44;
    static std::shared_ptr<TableView> create(const Rect& frame = {},
                                             TableViewStyle style = TableViewStyle::Plain);
    TableView();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    TableViewStyle style() const { return _style; }
    // Layouts set it first; it picks the default colours and heights.
    void setStyle(TableViewStyle style);
    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    std::shared_ptr<TableViewDataSource> dataSource() const { return _dataSource.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> delegate() const { return _tableDelegate.lock(); }

    double rowHeight() const { return _rowHeight; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return _sectionHeaderHeight; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return _sectionFooterHeight; }
    void setSectionFooterHeight(double h);
    TableViewCellSeparatorStyle separatorStyle() const { return _separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    Color separatorColor() const { return _separatorColor; }
    void setSeparatorColor(const Color& c);
    EdgeInsets separatorInset() const { return _separatorInset; }
    void setSeparatorInset(const EdgeInsets& i);
    const std::shared_ptr<View>& tableHeaderView() const { return _tableHeaderView; }
    void setTableHeaderView(const std::shared_ptr<View>& v);
    const std::shared_ptr<View>& tableFooterView() const { return _tableFooterView; }
    void setTableFooterView(const std::shared_ptr<View>& v);
    // Behind the rows, as large as the table.
    const std::shared_ptr<View>& backgroundView() const { return _backgroundView; }
    void setBackgroundView(const std::shared_ptr<View>& v);
    bool allowsSelection() const { return _allowsSelection; }
    void setAllowsSelection(bool a) { _allowsSelection = a; }
    bool allowsMultipleSelection() const { return _allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool a) { _allowsMultipleSelection = a; }

    // ---- reuse ----
    void registerClassForCellReuseIdentifier(const ClassInfo& cls, const std::string& identifier);
    template <class T> void registerCellClass(const std::string& identifier) {
        registerClassForCellReuseIdentifier(T::staticClassInfo(), identifier);
    }
    // Cells made from the first TableViewCell of a layout resource.
    void registerLayoutForCellReuseIdentifier(const std::string& layoutName, const std::string& identifier);
    // A cell waiting for reuse, or a new one of the registered class or layout; null when
    // neither.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // ---- data ----
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation = TableViewRowAnimation::None);
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // ---- geometry (content coordinates) ----
    Rect rectForSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& ip);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r);
    // Visible cells only.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::shared_ptr<View> headerViewForSection(int section);
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);

    // ---- selection (no delegate calls) ----
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;
    void describe(ViewDescription& d) const override;

private:
    struct Section {
        double y = 0;
        double headerHeight = 0, footerHeight = 0;
        std::optional<std::string> headerTitle, footerTitle;
        std::vector<double> rowY, rowHeight;
        double rowsEnd() const { return rowY.empty() ? y + headerHeight : rowY.back() + rowHeight.back(); }
        double end() const { return rowsEnd() + footerHeight; }
    };
    struct Supplementary {
        std::shared_ptr<View> view;
        bool fromDelegate = false;
    };
    void setup();
    void ensureLoaded();
    void computeGeometry();
    double headerHeightFor(int section, const std::optional<std::string>& title);
    double footerHeightFor(int section, const std::optional<std::string>& title);
    void tile();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip);
    void configureCell(TableViewCell& cell, const IndexPath& ip);
    std::shared_ptr<View> makeSupplementary(int section, bool header);
    void placeSupplementaries(const Rect& visible);
    bool isValid(const IndexPath& ip) const;
    void userSelect(const IndexPath& ip);
    void clearPress();

    TableViewStyle _style = TableViewStyle::Plain;
    std::weak_ptr<TableViewDataSource> _dataSource;
    std::weak_ptr<TableViewDelegate> _tableDelegate;
    double _rowHeight = kDefaultRowHeight;
    double _sectionHeaderHeight = 22, _sectionFooterHeight = 22;
    TableViewCellSeparatorStyle _separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    Color _separatorColor = Color::rgb255(200, 199, 204);
    EdgeInsets _separatorInset{0, 15, 0, 0};
    std::shared_ptr<View> _tableHeaderView, _tableFooterView, _backgroundView;
    bool _allowsSelection = true, _allowsMultipleSelection = false;

    std::map<std::string, const ClassInfo*> _registeredClasses;
    std::map<std::string, std::string> _registeredLayouts;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> _reusePool;

    bool _needsReload = true;
    bool _reloading = false;
    std::vector<Section> _sections;
    double _contentHeight = 0;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> _visible;
    std::map<int, Supplementary> _headers, _footers;
    std::set<IndexPath> _selected;
    std::optional<IndexPath> _pressed;
    bool _setUp = false;
};

} // namespace ui
