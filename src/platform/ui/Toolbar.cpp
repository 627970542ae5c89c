/*
 * Lays out bar button items in a row over a background view. Changes to items, style, tint or
 * images only set _needsRebuild and ask for layout; the next layoutSubviews then rebuilds the item
 * views once, however many changes came before, and positions them. Style values come from the bar
 * itself if set, otherwise from its appearance proxies, otherwise from a default. Layout relies on
 * _views and _items having the same length and order.
 */
#include "ui/Toolbar.h"

#include "ui/Appearance.h"
#include "ui/Enums.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"
#include "ui/internal/BarSupport.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(Toolbar, "Toolbar")

void Toolbar::registerMembers(ClassBuilder<Toolbar>& c) {
    c.property("barStyle", &Toolbar::barStyle, &Toolbar::setBarStyle, &enums::barStyle())
        .property("barTintColor", &Toolbar::barTintColor, &Toolbar::setBarTintColor)
        .property("translucent", &Toolbar::isTranslucent, &Toolbar::setTranslucent)
        .method("setBackgroundImage:forBarMetrics:", &Toolbar::setBackgroundImage,
                {nullptr, &enums::barMetrics()});
}

std::shared_ptr<Toolbar> Toolbar::create(const Rect& frame) {
    return makeView<Toolbar>(frame);
}

Toolbar::Toolbar() {
    // The background may be drawn with partial alpha, so what lies behind must show through.
    setOpaque(false);
}

void Toolbar::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    setup();
}

void Toolbar::initWithCoder(LayoutCoder& coder) {
    setup();
    View::initWithCoder(coder);
}

void Toolbar::setup() {
    if (_background) return;
    _background = std::make_shared<BarBackgroundView>();
    addSubview(_background);
}

void Toolbar::setItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, bool) {
    _items = items;
    itemsDidChange();
}

void Toolbar::itemsDidChange() {
    _needsRebuild = true;
    setNeedsLayout();
}

void Toolbar::didMoveToWindow() {
    // Entering a window rebuilds the bar, which reads the appearance values again.
    if (window()) itemsDidChange();
}

void Toolbar::rebuild() {
    // Cleared first, so that a change reported while rebuilding sets it again and is not lost.
    _needsRebuild = false;
    // A view that has since moved to another parent is left there.
    for (auto& v : _views)
        if (v && v->superview().get() == this) v->removeFromSuperview();
    _views.clear();
    auto self = sharedAs<Toolbar>();
    // The bar holds its items, so a strong reference in their callback would keep the bar alive in
    // a cycle.
    std::weak_ptr<Toolbar> weak = self;
    for (auto& item : _items) {
        item->attachToBar(self, [weak] {
            if (auto t = weak.lock()) t->itemsDidChange();
        });
        auto v = viewForBarItem(item);
        if (v) addSubview(v);
        // Null is stored too, to keep the indices in step with _items.
        _views.push_back(v);
    }
    auto* bg = static_cast<BarBackgroundView*>(_background.get());
    Color base = barStyle() == BarStyle::Black ? Color::white(0.1) : Color::white(0.97);
    if (auto t = barTintColor()) base = *t;
    // Translucency scales the colour's own alpha: 1 becomes 0.92, 0.5 becomes 0.46.
    bg->color = isTranslucent() ? base.withAlpha(base.alpha() * 0.92) : base;
    bg->image = backgroundImageForBarMetrics(BarMetrics::Default);
    bg->hairline = 2;
    bg->setNeedsDisplay();
}

void Toolbar::layoutSubviews() {
    if (!_background) return;
    // Must come before the loops below, which index _views by item.
    if (_needsRebuild) rebuild();
    Rect b = bounds();
    _background->setFrame(b);
    sendSubviewToBack(_background);
    const double margin = 12, gap = 10;
    std::vector<double> widths(_items.size(), 0);
    double fixed = 0;
    int flexible = 0;
    for (size_t i = 0; i < _items.size(); ++i) {
        auto& item = _items[i];
        if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            ++flexible;
            continue;
        }
        if (item->systemItem() == BarButtonSystemItem::FixedSpace)
            widths[i] = item->width();
        else if (_views[i])
            widths[i] = std::dynamic_pointer_cast<BarButton>(_views[i]) ? _views[i]->sizeThatFits({}).width
                                                                        : _views[i]->frame().width();
        fixed += widths[i];
    }
    size_t shown =
        static_cast<size_t>(std::count_if(_views.begin(), _views.end(), [](auto& v) { return v; }));
    double gaps = shown > 1 ? gap * static_cast<double>(shown - 1) : 0;
    // With a width of 320, buttons of 50 and 60 and one flexible space between them, flex is 320 -
    // 24 - 110 - 10 = 176. The second button starts at 12 + 50 + 10 + 176 = 248 and ends at 308,
    // the right margin. A crowded bar gives 0, never a negative space.
    double flex = flexible ? std::max(0.0, (b.width() - 2 * margin - fixed - gaps) / flexible) : 0;
    double x = margin;
    for (size_t i = 0; i < _items.size(); ++i) {
        if (_items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            x += flex;
            continue;
        }
        if (!_views[i]) {
            // Spaces add no gap of their own, matching the count of shown views above.
            x += widths[i];
            continue;
        }
        double h = std::dynamic_pointer_cast<BarButton>(_views[i]) ? 30 : _views[i]->frame().height();
        // Centres vertically on whole units: a button 30 high in a bar of 44 gets y = 7.
        _views[i]->setFrame({x, std::round((b.height() - h) / 2), widths[i], h});
        x += widths[i] + gap;
    }
}

Size Toolbar::sizeThatFits(Size size) const {
    // The height is fixed whatever is asked; a width of zero or less falls back to the current
    // one.
    return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

BarStyle Toolbar::barStyle() const {
    if (_barStyle) return *_barStyle;
    // Reads the proxy's raw field, not its getter, so a proxy without a value counts as unset
    // instead of supplying the default.
    return Appearance::find<Toolbar, BarStyle>(*this, this, [](const Toolbar& p) { return p._barStyle; })
        .value_or(BarStyle::Default);
}
void Toolbar::setBarStyle(BarStyle s) {
    _barStyle = s;
    itemsDidChange();
}
std::optional<Color> Toolbar::barTintColor() const {
    if (_barTintColor) return _barTintColor;
    return Appearance::find<Toolbar, Color>(*this, this, [](const Toolbar& p) { return p._barTintColor; });
}
void Toolbar::setBarTintColor(const std::optional<Color>& c) {
    // An empty value removes the bar's own tint and lets the appearance value through again.
    _barTintColor = c;
    itemsDidChange();
}
bool Toolbar::isTranslucent() const {
    if (_translucent) return *_translucent;
    return Appearance::find<Toolbar, bool>(*this, this, [](const Toolbar& p) { return p._translucent; })
        .value_or(true);
}
void Toolbar::setTranslucent(bool t) {
    _translucent = t;
    itemsDidChange();
}
void Toolbar::setBackgroundImage(const std::shared_ptr<Image>& image, BarMetrics metrics) {
    _backgrounds[static_cast<int>(metrics)] = image;
    itemsDidChange();
}
std::shared_ptr<Image> Toolbar::backgroundImageForBarMetrics(BarMetrics metrics) const {
    int m = static_cast<int>(metrics);
    if (auto i = backgroundForMetrics(_backgrounds, m)) return *i;
    return Appearance::find<Toolbar, std::shared_ptr<Image>>(
               *this, this, [m](const Toolbar& p) { return backgroundForMetrics(p._backgrounds, m); })
        .value_or(nullptr);
}

void Toolbar::describe(ViewDescription& d) const {
    View::describe(d);
    if (auto t = barTintColor()) d.addColor("barTint", *t);
    if (!isTranslucent()) d.addFlag("opaque");
}

} // namespace ui
