#pragma once
// Private to the ui target: pieces shared by the navigation bar, toolbar and tab bar.
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <optional>

namespace ui {

// The image's alpha filled with the colour (template images of bars).
std::shared_ptr<Image> tintedImage(const Image& image, const Color& color);
// The picture of a system item that has no title (Add, Action, Refresh, ...); null for titled
// items and spaces. A template: tint it.
std::shared_ptr<Image> systemItemImage(BarButtonSystemItem item);

// A bar's own background image for the metrics, falling back to the default metrics (key 0);
// none when the bar set neither.
std::optional<std::shared_ptr<Image>>
backgroundForMetrics(const std::map<int, std::shared_ptr<Image>>& images, int metrics);

// The background of a bar: an image (stretched) or a colour, and a hairline on one edge.
class BarBackgroundView : public View {
public:
    BarBackgroundView();
    std::shared_ptr<Image> image;
    Color color;
    // 0: none, 1: along the bottom edge, 2: along the top edge.
    int hairline = 1;
    std::shared_ptr<Image> shadowImage;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
};

// The button a bar makes for a bar button item (not for custom views): its title or image in
// the tint colour, the item's background image and title attributes; a back button draws a
// chevron before its title.
class BarButton : public Button {
public:
    static std::shared_ptr<BarButton> create(const std::shared_ptr<BarButtonItem>& item, bool isBack);
    const std::shared_ptr<BarButtonItem>& item() const { return _item; }
    bool isBackButton() const { return _back; }
    void refresh();
    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void tintColorDidChange() override;
    void didMoveToSuperview() override;

private:
    std::shared_ptr<BarButtonItem> _item;
    bool _back = false;
};

// The view a bar shows for an item: its custom view, or a new button.
std::shared_ptr<View> viewForBarItem(const std::shared_ptr<BarButtonItem>& item, bool isBack = false);

} // namespace ui
