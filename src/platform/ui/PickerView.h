#pragma once
#include "ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

// Every method optional.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    // Default: the components share the width.
    virtual std::optional<double> pickerViewWidthForComponent(PickerView&, int) { return std::nullopt; }
    virtual std::optional<double> pickerViewRowHeightForComponent(PickerView&, int) { return std::nullopt; }
    virtual std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int component) {
        (void)row;
        (void)component;
        return std::nullopt;
    }
    // After the user chose a row (not after selectRow in code).
    virtual void pickerViewDidSelectRow(PickerView&, int row, int component) {
        (void)row;
        (void)component;
    }
};

// Wheels of rows side by side (components), each with one row in the middle band selected.
// A tap on a row above or below the band selects it; a drag turns the wheel and it settles on
// the nearest row; the mouse wheel turns it row by row. The titles are drawn (no views per row).
class PickerView : public View {
    UI_OBJECT(PickerView, View)

public:
    static constexpr double kDefaultHeight = 216;
    static constexpr double kDefaultRowHeight = 32;
    static std::shared_ptr<PickerView> create(const Rect& frame = {});
    PickerView();

    void setDataSource(std::weak_ptr<PickerViewDataSource> d);
    std::shared_ptr<PickerViewDataSource> dataSource() const { return _dataSource.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> d);
    std::shared_ptr<PickerViewDelegate> delegate() const { return _delegate.lock(); }
    bool showsSelectionIndicator() const { return _showsIndicator; }
    void setShowsSelectionIndicator(bool s);

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    void reloadAllComponents();
    void reloadComponent(int component);
    // -1 when the component has no rows.
    int selectedRowInComponent(int component);
    void selectRow(int row, int component, bool animated);
    Size rowSizeForComponent(int component);
    // The component's column in this view's coordinates.
    Rect rectForComponent(int component);

    // The mouse wheel over the component at the location (this view's points) turns it by
    // `rows`, positive towards the later rows; the row it stops at is chosen as the user's
    // choice. False when the component is at its end that way.
    bool scrollWheel(Point location, int rows);

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;
    void describe(ViewDescription& d) const override;

private:
    void ensureLoaded();
    int componentAt(Point p);
    std::string titleFor(int row, int component);
    std::weak_ptr<PickerViewDataSource> _dataSource;
    std::weak_ptr<PickerViewDelegate> _delegate;
    bool _showsIndicator = true;
    bool _loaded = false;
    std::vector<int> _rows;
    std::map<int, int> _selected;
    // A drag in progress: the component and how far the wheel turned (points).
    int _dragComponent = -1;
    double _dragStartY = 0;
    double _dragOffset = 0;
    bool _dragMoved = false;
};

} // namespace ui
