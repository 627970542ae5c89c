#pragma once
#include "ui/BarButtonItem.h"
#include "ui/Text.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Label;
class NavigationBar;
class NavigationItem;

enum class BarStyle : int { Default = 0, Black = 1 };

class NavigationBarDelegate {
public:
    virtual ~NavigationBarDelegate() = default;
    // The back button was tapped; false keeps the item (the delegate may pop by itself).
    virtual bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) { return true; }
    virtual void navigationBarDidPopItem(NavigationBar&, NavigationItem&) {}
};

// A bar across the top that shows a stack of navigation items: the top item's title (or title
// view) in the middle, its bar button items at the sides and a back button to the item below.
// Its background reaches up under the status bar when the bar sits right below it. Takes
// appearance proxies.
class NavigationBar : public View {
    UI_OBJECT(NavigationBar, View)

public:
    static constexpr double kHeight = 44;
    static std::shared_ptr<NavigationBar> create(const Rect& frame = {});
    // The back button's title when the item below has none ("Back"); the application gives
    // its translation.
    static void setDefaultBackTitle(std::string title);
    static std::string defaultBackTitle();
    NavigationBar();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return _items; }
    void setItems(const std::vector<std::shared_ptr<NavigationItem>>& items, bool animated = false);
    void pushNavigationItem(const std::shared_ptr<NavigationItem>& item, bool animated = false);
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<NavigationItem> topItem() const;
    // The item below the top one (the back button leads to it).
    std::shared_ptr<NavigationItem> backItem() const;
    void setDelegate(std::weak_ptr<NavigationBarDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<NavigationBarDelegate> delegate() const { return _delegate.lock(); }

    // Look: explicit values, else appearance, else the style's default.
    BarStyle barStyle() const;
    void setBarStyle(BarStyle s);
    std::optional<Color> barTintColor() const;
    void setBarTintColor(const std::optional<Color>& c);
    bool isTranslucent() const;
    void setTranslucent(bool t);
    void setBackgroundImage(const std::shared_ptr<Image>& image, BarMetrics metrics);
    std::shared_ptr<Image> backgroundImageForBarMetrics(BarMetrics metrics) const;
    std::shared_ptr<Image> shadowImage() const;
    void setShadowImage(const std::shared_ptr<Image>& image);
    TextAttributes titleTextAttributes() const;
    void setTitleTextAttributes(const TextAttributes& attributes);

    // How far the background reaches above the bar (the status bar's height when the bar sits
    // right below it; containers set it).
    double backgroundTopExtension() const { return _topExtension; }
    void setBackgroundTopExtension(double e);

    // The views shown for the top item (tests, automation).
    std::shared_ptr<View> backButtonView() const { return _backButton; }
    std::shared_ptr<Label> titleLabel() const { return _titleLabel; }

    // Rebuilds the item views (items call this when they change).
    void itemsDidChange();
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void tintColorDidChange() override { itemsDidChange(); }
    void didMoveToWindow() override;
    void describe(ViewDescription& d) const override;

private:
    void setup();
    void backButtonTapped();
    void rebuild();
    void updateBackground();
    std::vector<std::shared_ptr<NavigationItem>> _items;
    std::weak_ptr<NavigationBarDelegate> _delegate;
    std::optional<BarStyle> _barStyle;
    std::optional<Color> _barTintColor;
    std::optional<bool> _translucent;
    std::map<int, std::shared_ptr<Image>> _backgrounds;
    std::optional<std::shared_ptr<Image>> _shadowImage;
    std::optional<TextAttributes> _titleAttributes;
    double _topExtension = 0;

    std::shared_ptr<View> _background;
    std::shared_ptr<View> _backButton;
    std::vector<std::shared_ptr<View>> _leftViews, _rightViews;
    std::shared_ptr<Label> _titleLabel;
    std::shared_ptr<View> _titleView;
    bool _needsRebuild = true;
};

} // namespace ui
