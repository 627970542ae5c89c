/*
 * Declares the bar and the delegate it reports taps to. The bar owns its items and builds a button
 * for each, while the selection and the delegate are weak pointers. What is set on the bar or its
 * items is stored and passes through itemsDidChange, and the buttons catch up at the next layout.
 */
#pragma once
#include "ui/NavigationBar.h"
#include "ui/TabBarItem.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Button;
class TabBar;

class TabBarDelegate {
public:
    virtual ~TabBarDelegate() = default;
    // Called for taps, after the selection has moved, and also when the tapped item was already
    // selected. Selecting in code does not call it.
    virtual void tabBarDidSelectItem(TabBar&, TabBarItem&) {}
};

// A bar of tab bar items across the bottom, one selected. A tap selects an item and tells the
// delegate. Template images are tinted (selected: the selected image tint or tint colour;
// others grey); finished images show as they are. Takes appearance proxies.
class TabBar : public View {
    UI_OBJECT(TabBar, View)

public:
    static constexpr double kHeight = 49;
    static std::shared_ptr<TabBar> create(const Rect& frame = {});
    TabBar();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return _items; }
    void setItems(const std::vector<std::shared_ptr<TabBarItem>>& items, bool animated = false);
    // Null when nothing is selected.
    std::shared_ptr<TabBarItem> selectedItem() const { return _selected.lock(); }
    void setSelectedItem(const std::shared_ptr<TabBarItem>& item);
    // Held weakly, since a delegate such as TabBarController owns the bar itself.
    void setDelegate(std::weak_ptr<TabBarDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<TabBarDelegate> delegate() const { return _delegate.lock(); }

    BarStyle barStyle() const;
    void setBarStyle(BarStyle s);
    std::optional<Color> barTintColor() const;
    void setBarTintColor(const std::optional<Color>& c);
    bool isTranslucent() const;
    void setTranslucent(bool t);
    std::optional<Color> selectedImageTintColor() const;
    void setSelectedImageTintColor(const std::optional<Color>& c);
    std::shared_ptr<Image> backgroundImage() const;
    void setBackgroundImage(const std::shared_ptr<Image>& image);
    std::shared_ptr<Image> selectionIndicatorImage() const;
    void setSelectionIndicatorImage(const std::shared_ptr<Image>& image);

    // The button shown for an item (tests, automation).
    std::shared_ptr<Button> buttonForItem(const TabBarItem& item);

    void itemsDidChange();
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void didMoveToWindow() override;
    // Titles and template images have the tint worked into them when built, so a new tint needs
    // new buttons.
    void tintColorDidChange() override { itemsDidChange(); }
    void describe(ViewDescription& d) const override;

private:
    void setup();
    void rebuild();
    void tapped(size_t index);
    std::vector<std::shared_ptr<TabBarItem>> _items;
    // After a rebuild, the button at an index belongs to the item at that index in _items.
    std::vector<std::shared_ptr<Button>> _buttons;
    std::weak_ptr<TabBarItem> _selected;
    std::weak_ptr<TabBarDelegate> _delegate;
    // For the optionals from here to _selectionIndicator, empty means not set on this bar, so the
    // getters ask Appearance.
    std::optional<BarStyle> _barStyle;
    std::optional<Color> _barTintColor;
    std::optional<bool> _translucent;
    std::optional<Color> _selectedImageTint;
    std::optional<std::shared_ptr<Image>> _backgroundImage;
    std::optional<std::shared_ptr<Image>> _selectionIndicator;
    std::shared_ptr<View> _background;
    std::shared_ptr<View> _indicator;
    // Starts true so that the first layout builds the buttons and colours the background.
    bool _needsRebuild = true;
};

} // namespace ui
