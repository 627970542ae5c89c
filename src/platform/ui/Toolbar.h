#pragma once
#include "ui/BarButtonItem.h"
#include "ui/NavigationBar.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// A bar of bar button items in a row, left to right; flexible spaces share the room that is
// left, fixed spaces take their width. Takes appearance proxies.
class Toolbar : public View {
    UI_OBJECT(Toolbar, View)

public:
    static constexpr double kHeight = 44;
    static std::shared_ptr<Toolbar> create(const Rect& frame = {});
    Toolbar();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return _items; }
    void setItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, bool animated = false);

    BarStyle barStyle() const;
    void setBarStyle(BarStyle s);
    std::optional<Color> barTintColor() const;
    void setBarTintColor(const std::optional<Color>& c);
    bool isTranslucent() const;
    void setTranslucent(bool t);
    void setBackgroundImage(const std::shared_ptr<Image>& image, BarMetrics metrics);
    std::shared_ptr<Image> backgroundImageForBarMetrics(BarMetrics metrics) const;

    void itemsDidChange();
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void didMoveToWindow() override;
    void tintColorDidChange() override { itemsDidChange(); }
    void describe(ViewDescription& d) const override;

private:
    void setup();
    void rebuild();
    std::vector<std::shared_ptr<BarButtonItem>> _items;
    std::vector<std::shared_ptr<View>> _views; // one per item, null for spaces
    std::optional<BarStyle> _barStyle;
    std::optional<Color> _barTintColor;
    std::optional<bool> _translucent;
    std::map<int, std::shared_ptr<Image>> _backgrounds;
    std::shared_ptr<View> _background;
    bool _needsRebuild = true;
};

} // namespace ui
