#pragma once
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {

class ImageView;
class Label;

// The platform's numbering.
enum class TableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType : int {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3
};
enum class TableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellSeparatorStyle : int { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// One row of a table: a content view with a text label, a detail label (value1: at the right
// in grey; value2: after a narrow title; subtitle: below in a small font) and an image view,
// an accessory (disclosure chevron, checkmark, or a view) at the right, and background views
// for the normal and the selected look. The labels and the image view are made when first
// asked for. From a layout, child views go into the content view.
class TableViewCell : public View {
    UI_OBJECT(TableViewCell, View)

public:
    static constexpr double kMargin = 15;
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                                 const std::string& reuseIdentifier = {});
    TableViewCell();
    virtual void initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier);
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    TableViewCellStyle style() const { return _style; }
    // Layouts set the style before the labels are used.
    void setStyle(TableViewCellStyle style);
    const std::string& reuseIdentifier() const { return _reuseIdentifier; }
    void setReuseIdentifier(const std::string& id) { _reuseIdentifier = id; }
    // Called before the table hands the cell out again.
    virtual void prepareForReuse();

    const std::shared_ptr<View>& contentView() const { return _contentView; }
    std::shared_ptr<Label> textLabel();
    // Null in the default style.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return _accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType t);
    // Shown instead of the accessory type when set.
    const std::shared_ptr<View>& accessoryView() const { return _accessoryView; }
    void setAccessoryView(const std::shared_ptr<View>& view);
    TableViewCellSelectionStyle selectionStyle() const { return _selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle s);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);

    const std::shared_ptr<View>& backgroundView() const { return _backgroundView; }
    void setBackgroundView(const std::shared_ptr<View>& view);
    // A grey view by default.
    std::shared_ptr<View> selectedBackgroundView();
    void setSelectedBackgroundView(const std::shared_ptr<View>& view);

    int indentationLevel() const { return _indentationLevel; }
    void setIndentationLevel(int level);
    double indentationWidth() const { return _indentationWidth; }
    void setIndentationWidth(double w);

    // The separator along the bottom edge (the table sets it up).
    struct Separator {
        TableViewCellSeparatorStyle style = TableViewCellSeparatorStyle::SingleLine;
        Color color = Color::rgb255(200, 199, 204);
        double leftInset = kMargin;
        bool lineOnTop = false; // first row of a grouped section
    };
    void setSeparator(const Separator& s);
    const Separator& separator() const { return _separator; }

    void layoutSubviews() override;
    void describe(ViewDescription& d) const override;

private:
    void setup();
    void updateSelectionLook(bool animated);
    Rect accessoryRect() const;
    TableViewCellStyle _style = TableViewCellStyle::Default;
    std::string _reuseIdentifier;
    std::shared_ptr<View> _contentView;
    std::shared_ptr<Label> _textLabel, _detailTextLabel;
    std::shared_ptr<ImageView> _imageView;
    TableViewCellAccessoryType _accessoryType = TableViewCellAccessoryType::None;
    std::shared_ptr<View> _accessoryView;
    std::shared_ptr<View> _accessoryGlyph; // drawn disclosure or checkmark
    TableViewCellSelectionStyle _selectionStyle = TableViewCellSelectionStyle::Default;
    bool _selected = false, _highlighted = false;
    std::shared_ptr<View> _backgroundView, _selectedBackgroundView;
    std::shared_ptr<View> _separatorView, _topSeparatorView;
    Separator _separator;
    int _indentationLevel = 0;
    double _indentationWidth = 10;
    uint64_t _selectionGeneration = 0;
};

} // namespace ui
