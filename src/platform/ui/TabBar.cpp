/*
 * Lays out a row of equal-width buttons, one for each item, over a background view and a selection
 * indicator. Setters, item changes and tint changes leave the buttons alone: they set
 * _needsRebuild and ask for layout, and the next layoutSubviews throws the old buttons away,
 * builds new ones from the items and places them. A tap goes from the button by its index to
 * tapped, which moves the selection and then tells the delegate. Style getters return the bar's
 * own value if one was set, else what Appearance finds.
 */
#include "ui/TabBar.h"

#include "ui/Appearance.h"
#include "ui/Button.h"
#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"
#include "ui/internal/BarSupport.h"

#include <cmath>

namespace ui {

UI_DEFINE_CLASS(TabBar, "TabBar")

void TabBar::registerMembers(ClassBuilder<TabBar>& c) {
    c.property("barStyle", &TabBar::barStyle, &TabBar::setBarStyle, &enums::barStyle())
        .property("barTintColor", &TabBar::barTintColor, &TabBar::setBarTintColor)
        .property("translucent", &TabBar::isTranslucent, &TabBar::setTranslucent)
        .property("selectedImageTintColor", &TabBar::selectedImageTintColor,
                  &TabBar::setSelectedImageTintColor)
        .property("backgroundImage", &TabBar::backgroundImage, &TabBar::setBackgroundImage)
        .property("selectionIndicatorImage", &TabBar::selectionIndicatorImage,
                  &TabBar::setSelectionIndicatorImage);
}

namespace {
// One tab: the image above the title.
class TabBarButton : public Button {
public:
    // The base class lays out first and its frames are then replaced. The image is centred in a
    // band 30 high that starts at y 4: one 24 high lands at 4 + 3 = 7, one taller than 30 stays at
    // 4. The title ends 3 above the bottom, so in a bar 49 high it runs from 33 to 46.
    void layoutSubviews() override {
        Button::layoutSubviews();
        Rect b = bounds();
        auto img = currentImage();
        Size is = img ? img->size() : Size{};
        imageView()->setFrame({std::round((b.width() - is.width) / 2),
                               4 + std::max(0.0, (30 - is.height) / 2), is.width, is.height});
        titleLabel()->setFrame({0, b.height() - 16, b.width(), 13});
    }
    // Set once while rebuild makes the button. A changed badge brings a new button, so setting
    // this asks for no redraw.
    std::string badge;
    void drawRect(GraphicsContext& g, const Rect& r) override {
        Button::drawRect(g, r);
        if (badge.empty()) return;
        Font f = Font::boldSystemFont(13);
        // At 18 wide the badge is a circle, as its height is 18 and its radius 9; longer text
        // widens it to a pill. Text 7 wide needs 17 and gets 18, text 30 wide gets 40.
        double w = std::max(18.0, TextMetrics::sizeWithFont(badge, f).width + 10);
        Rect box{bounds().midX() + 6, 2, w, 18};
        g.setFillColor(Color::rgb255(255, 59, 48));
        g.beginPath();
        g.addRoundedRect(box, 9);
        g.fillPath();
        g.setFillColor(Color::whiteColor());
        g.drawText(badge, box.offsetBy(0, 0.5), f, LineBreakMode::Clip, TextAlignment::Center, 1);
    }
};
} // namespace

std::shared_ptr<TabBar> TabBar::create(const Rect& frame) {
    return makeView<TabBar>(frame);
}

TabBar::TabBar() {
    setOpaque(false);
}

void TabBar::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    setup();
}

// Unlike initWithFrame, this makes the bar's own views before the base class runs, so subviews
// that decoding adds come above the background and the indicator.
void TabBar::initWithCoder(LayoutCoder& coder) {
    setup();
    View::initWithCoder(coder);
}

// Both initializers come here; the test on _background keeps a second call from adding the two
// views again.
void TabBar::setup() {
    if (_background) return;
    _background = std::make_shared<BarBackgroundView>();
    addSubview(_background);
    _indicator = ImageView::create();
    _indicator->setPrivateSubview(true);
    _indicator->setHidden(true);
    addSubview(_indicator);
}

void TabBar::setItems(const std::vector<std::shared_ptr<TabBarItem>>& items, bool) {
    // The old handlers are cleared before the new ones are set, because an item may be in both
    // lists and has room for one handler. In the other order a kept item would end up with none.
    for (auto& i : _items)
        i->setChangeHandler({});
    _items = items;
    // The bar owns the items and they own the handlers, so a strong pointer in the handler would
    // be a cycle that keeps the bar alive.
    std::weak_ptr<TabBar> weak = sharedAs<TabBar>();
    for (auto& i : _items)
        i->setChangeHandler([weak] {
            if (auto b = weak.lock()) b->itemsDidChange();
        });
    auto sel = selectedItem();
    if (sel && std::find(_items.begin(), _items.end(), sel) == _items.end()) _selected.reset();
    itemsDidChange();
}

// Null clears the selection; an item that is not in the bar is ignored. The delegate is not told,
// so the controller can call this from its own selection code without being called back.
void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
    if (item && std::find(_items.begin(), _items.end(), item) == _items.end()) return;
    _selected = item;
    itemsDidChange();
}

// Marks the buttons as stale without building them, so several changes in a row cost one rebuild
// at the next layout.
void TabBar::itemsDidChange() {
    _needsRebuild = true;
    setNeedsLayout();
}

// The buttons hold colours and images worked out when they were built, so entering a window has
// them worked out again.
void TabBar::didMoveToWindow() {
    if (window()) itemsDidChange();
}

// The index was captured when the button was built, so it is checked against the present list. A
// tap on the tab already selected still reaches the delegate, which the controller needs for going
// back to the root.
void TabBar::tapped(size_t index) {
    if (index >= _items.size()) return;
    auto item = _items[index];
    if (!item->isEnabled()) return;
    // The delegate may drop the bar or replace its items during the call; this pointer and the
    // copy of the item above keep both alive until it returns.
    auto keep = sharedAs<TabBar>();
    setSelectedItem(item);
    if (auto d = delegate()) d->tabBarDidSelectItem(*this, *item);
}

// Pending changes are laid out first, so that _buttons matches _items by index. The item is
// compared by identity; one that is not in the bar gives null.
std::shared_ptr<Button> TabBar::buttonForItem(const TabBarItem& item) {
    if (_needsRebuild) layoutIfNeeded();
    for (size_t i = 0; i < _items.size() && i < _buttons.size(); ++i)
        if (_items[i].get() == &item) return _buttons[i];
    return nullptr;
}

void TabBar::rebuild() {
    // Cleared before the work starts, so a change reported while the buttons are being built still
    // leads to another rebuild.
    _needsRebuild = false;
    for (auto& b : _buttons)
        b->removeFromSuperview();
    _buttons.clear();
    auto sel = selectedItem();
    Color selectedTint = selectedImageTintColor().value_or(tintColor());
    Color unselected = Color::white(0.57);
    std::weak_ptr<TabBar> weak = sharedAs<TabBar>();
    for (size_t i = 0; i < _items.size(); ++i) {
        auto& item = _items[i];
        bool isSelected = item == sel;
        auto b = std::make_shared<TabBarButton>();
        b->initWithFrame({});
        b->titleLabel()->setFont(Font::systemFont(10));
        b->setTitle(item->title(), ControlState::Normal);
        b->setTitleColor(isSelected ? selectedTint : unselected, ControlState::Normal);
        b->setAdjustsImageWhenHighlighted(false);
        // A finished image for the tab's state wins and keeps its own colours. Failing that, a
        // template is tinted: the selected image if the tab is selected and has one, else the
        // plain image. A selected item with just a finished unselected image thus shows its plain
        // image in the selected tint.
        std::shared_ptr<Image> img;
        if (isSelected && item->finishedSelectedImage())
            img = item->finishedSelectedImage();
        else if (!isSelected && item->finishedUnselectedImage())
            img = item->finishedUnselectedImage();
        else if (auto src = (isSelected && item->selectedImage()) ? item->selectedImage() : item->image())
            img = tintedImage(*src, isSelected ? selectedTint : unselected);
        b->setImage(img, ControlState::Normal);
        b->setSelected(isSelected);
        b->setEnabled(item->isEnabled());
        b->badge = item->badgeValue();
        b->setAccessibilityLabel(item->title());
        b->addAction(
            [weak, i](Control&) {
                if (auto t = weak.lock()) t->tapped(i);
            },
            ControlEvent::TouchUpInside);
        addSubview(b);
        _buttons.push_back(b);
    }
    auto* bg = static_cast<BarBackgroundView*>(_background.get());
    Color base = barStyle() == BarStyle::Black ? Color::white(0.1) : Color::white(0.97);
    if (auto t = barTintColor()) base = *t;
    // Translucency scales the alpha the colour already has: 1 becomes 0.92 and 0.5 becomes 0.46.
    bg->color = isTranslucent() ? base.withAlpha(base.alpha() * 0.92) : base;
    bg->image = backgroundImage();
    bg->hairline = 2;
    bg->setNeedsDisplay();
    auto indicator = std::static_pointer_cast<ImageView>(_indicator);
    indicator->setImage(selectionIndicatorImage());
}

void TabBar::layoutSubviews() {
    if (!_background) return;
    if (_needsRebuild) rebuild();
    // Frames are set after the rebuild, as new buttons start with an empty frame.
    Rect b = bounds();
    _background->setFrame(b);
    sendSubviewToBack(_background);
    size_t n = _buttons.size();
    double w = n ? b.width() / static_cast<double>(n) : 0;
    auto sel = selectedItem();
    _indicator->setHidden(true);
    for (size_t i = 0; i < n; ++i) {
        // Both edges are rounded and the width is their difference, so neighbours meet without
        // gaps or overlaps. Three tabs in 320 have edges at 0, 107, 213 and 320, hence widths of
        // 107, 106 and 107.
        Rect f{std::round(i * w), 0, std::round((i + 1) * w) - std::round(i * w), b.height()};
        _buttons[i]->setFrame(f);
        auto indicator = std::static_pointer_cast<ImageView>(_indicator);
        // The indicator was hidden before the loop and comes back just for a selected tab with an
        // indicator image. It goes right above the background, which keeps it behind the buttons.
        if (_items[i] == sel && indicator->image()) {
            Size s = indicator->image()->size();
            indicator->setFrame({f.midX() - s.width / 2, 0, s.width, std::min(s.height, b.height())});
            indicator->setHidden(false);
            insertSubviewAbove(_indicator, _background);
        }
    }
}

// The height asked for is ignored: 320 by 100 gives 320 by 49. A width of zero or less falls back
// to the present width.
Size TabBar::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

BarStyle TabBar::barStyle() const {
    if (_barStyle) return *_barStyle;
    // The lambda reads the proxy's raw field and not its getter, so a value the proxy doesn't have
    // stays unset and the default here can apply.
    return Appearance::find<TabBar, BarStyle>(*this, this, [](const TabBar& p) { return p._barStyle; })
        .value_or(BarStyle::Default);
}
void TabBar::setBarStyle(BarStyle s) {
    _barStyle = s;
    itemsDidChange();
}
std::optional<Color> TabBar::barTintColor() const {
    if (_barTintColor) return _barTintColor;
    return Appearance::find<TabBar, Color>(*this, this, [](const TabBar& p) { return p._barTintColor; });
}
// An empty colour removes the bar's own value, and the getter goes back to Appearance.
void TabBar::setBarTintColor(const std::optional<Color>& c) {
    _barTintColor = c;
    itemsDidChange();
}
bool TabBar::isTranslucent() const {
    if (_translucent) return *_translucent;
    return Appearance::find<TabBar, bool>(*this, this, [](const TabBar& p) { return p._translucent; })
        .value_or(true);
}
void TabBar::setTranslucent(bool t) {
    _translucent = t;
    itemsDidChange();
}
std::optional<Color> TabBar::selectedImageTintColor() const {
    if (_selectedImageTint) return _selectedImageTint;
    return Appearance::find<TabBar, Color>(*this, this, [](const TabBar& p) { return p._selectedImageTint; });
}
void TabBar::setSelectedImageTintColor(const std::optional<Color>& c) {
    _selectedImageTint = c;
    itemsDidChange();
}
std::shared_ptr<Image> TabBar::backgroundImage() const {
    if (_backgroundImage) return *_backgroundImage;
    return Appearance::find<TabBar, std::shared_ptr<Image>>(
               *this, this, [](const TabBar& p) { return p._backgroundImage; })
        .value_or(nullptr);
}
// A null image counts as a value of its own: the optional is then set, so the getter returns null
// and no longer asks Appearance. The selection indicator image works the same way.
void TabBar::setBackgroundImage(const std::shared_ptr<Image>& image) {
    _backgroundImage = image;
    itemsDidChange();
}
std::shared_ptr<Image> TabBar::selectionIndicatorImage() const {
    if (_selectionIndicator) return *_selectionIndicator;
    return Appearance::find<TabBar, std::shared_ptr<Image>>(
               *this, this, [](const TabBar& p) { return p._selectionIndicator; })
        .value_or(nullptr);
}
void TabBar::setSelectionIndicatorImage(const std::shared_ptr<Image>& image) {
    _selectionIndicator = image;
    itemsDidChange();
}

void TabBar::describe(ViewDescription& d) const {
    View::describe(d);
    auto sel = selectedItem();
    // With nothing selected no index is written at all.
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i] == sel) d.addNumber("selectedIndex", static_cast<double>(i));
    if (auto t = barTintColor()) d.addColor("barTint", *t);
    if (!isTranslucent()) d.addFlag("opaque");
}

} // namespace ui
