#pragma once
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {

// A view a collection view hands out again by reuse identifier (cells, section headers).
class CollectionReusableView : public View {
    UI_OBJECT(CollectionReusableView, View)

public:
    const std::string& reuseIdentifier() const { return _reuseIdentifier; }
    void setReuseIdentifier(const std::string& id) { _reuseIdentifier = id; }
    // Called before the view is handed out again.
    virtual void prepareForReuse() {}
    void describe(ViewDescription& d) const override;

private:
    std::string _reuseIdentifier;
};

// One item of a collection view: a content view (children from a layout go there) over an
// optional background view; the selected background view shows while selected or
// highlighted.
class CollectionViewCell : public CollectionReusableView {
    UI_OBJECT(CollectionViewCell, CollectionReusableView)

public:
    CollectionViewCell();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    const std::shared_ptr<View>& contentView() const { return _contentView; }
    const std::shared_ptr<View>& backgroundView() const { return _backgroundView; }
    void setBackgroundView(const std::shared_ptr<View>& v);
    const std::shared_ptr<View>& selectedBackgroundView() const { return _selectedBackgroundView; }
    void setSelectedBackgroundView(const std::shared_ptr<View>& v);
    bool isSelected() const { return _selected; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return _highlighted; }
    virtual void setHighlighted(bool h);

    void prepareForReuse() override;
    void layoutSubviews() override;
    void describe(ViewDescription& d) const override;

private:
    void setup();
    void updateLook();
    std::shared_ptr<View> _contentView, _backgroundView, _selectedBackgroundView;
    bool _selected = false, _highlighted = false;
};

} // namespace ui
