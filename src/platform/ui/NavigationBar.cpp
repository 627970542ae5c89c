/*
 * Keeps a stack of navigation items and shows the top one as subviews: a back button, side items
 * and a title over a background view. Changes to the items or the look do not touch those views at
 * once; they set a flag and ask for layout, and the next layout pass remakes the views before
 * placing them. Items report their own changes through handlers that hold the bar weakly. Look
 * values are resolved when read, from the bar's own setting, then the appearance proxies, then a
 * default.
 */
#include "ui/NavigationBar.h"

#include "ui/Appearance.h"
#include "ui/Enums.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"
#include "ui/internal/BarSupport.h"

#include <algorithm>

namespace ui {

namespace {
// The string is allocated once and not deleted, so static destruction at exit cannot end its life
// before its last reader.
std::string& backTitle() {
    static std::string* title = new std::string("Back"); // read while windows close at exit
    return *title;
}
} // namespace

// Bars are not told of the new title: a back button already on screen keeps its text until its bar
// rebuilds.
void NavigationBar::setDefaultBackTitle(std::string title) {
    backTitle() = std::move(title);
}

std::string NavigationBar::defaultBackTitle() {
    return backTitle();
}

UI_DEFINE_CLASS(NavigationBar, "NavigationBar")

void NavigationBar::registerMembers(ClassBuilder<NavigationBar>& c) {
    // The enum tables go with the arguments by position; nullptr stands for the image, which is
    // not an enum.
    c.property("barStyle", &NavigationBar::barStyle, &NavigationBar::setBarStyle, &enums::barStyle())
        .property("barTintColor", &NavigationBar::barTintColor, &NavigationBar::setBarTintColor)
        .property("translucent", &NavigationBar::isTranslucent, &NavigationBar::setTranslucent)
        .property("shadowImage", &NavigationBar::shadowImage, &NavigationBar::setShadowImage)
        .method("setBackgroundImage:forBarMetrics:", &NavigationBar::setBackgroundImage,
                {nullptr, &enums::barMetrics()})
        .method("backgroundImageForBarMetrics:", &NavigationBar::backgroundImageForBarMetrics,
                {&enums::barMetrics()});
}

std::shared_ptr<NavigationBar> NavigationBar::create(const Rect& frame) {
    return makeView<NavigationBar>(frame);
}

NavigationBar::NavigationBar() {
    setOpaque(false);
}

void NavigationBar::initWithFrame(const Rect& frame) {
    View::initWithFrame(frame);
    setup();
}

// Unlike in initWithFrame, setup comes before the base call, so the background is already the
// bar's subview when the base works through the coder.
void NavigationBar::initWithCoder(LayoutCoder& coder) {
    setup();
    View::initWithCoder(coder);
}

// The early return makes a second call harmless, so the bar has one background however it was
// initialised.
void NavigationBar::setup() {
    if (_background) return;
    auto bg = std::make_shared<BarBackgroundView>();
    _background = bg;
    addSubview(_background);
}

// ---- items ----

void NavigationBar::setItems(const std::vector<std::shared_ptr<NavigationItem>>& items, bool) {
    // Old items let go of the bar first, so one that leaves the stack can no longer trigger a
    // rebuild; one that stays gets a new handler below. Entries must not be null, as both loops
    // dereference them.
    for (auto& i : _items)
        i->setChangeHandler({});
    _items = items;
    // The bar owns its items and they own the handlers, so a strong pointer here would form a
    // cycle and keep the bar alive.
    std::weak_ptr<NavigationBar> weak = sharedAs<NavigationBar>();
    for (auto& i : _items)
        i->setChangeHandler([weak] {
            if (auto b = weak.lock()) b->itemsDidChange();
        });
    itemsDidChange();
}

void NavigationBar::pushNavigationItem(const std::shared_ptr<NavigationItem>& item, bool animated) {
    if (!item) return;
    auto items = _items;
    items.push_back(item);
    setItems(items, animated);
}

// Pops without asking the delegate; backButtonTapped does that beforehand. The last item can go
// too, which leaves the bar empty, and an empty stack gives null.
std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool animated) {
    if (_items.empty()) return nullptr;
    auto items = _items;
    auto top = items.back();
    items.pop_back();
    top->setChangeHandler({});
    setItems(items, animated);
    return top;
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return _items.empty() ? nullptr : _items.back();
}

// With three items this is index 1; with one or none there is nothing to go back to.
std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    return _items.size() < 2 ? nullptr : _items[_items.size() - 2];
}

// Cheap to call repeatedly: several changes before the next layout share one rebuild.
void NavigationBar::itemsDidChange() {
    _needsRebuild = true;
    setNeedsLayout();
}

void NavigationBar::backButtonTapped() {
    auto top = topItem();
    if (!top) return;
    // The delegate may drop the last other reference to the bar during its callbacks, so this one
    // keeps the bar alive until the method ends.
    auto keep = sharedAs<NavigationBar>();
    auto d = delegate();
    if (d && !d->navigationBarShouldPopItem(*this, *top)) return;
    auto popped = popNavigationItemAnimated(true);
    if (d && popped) d->navigationBarDidPopItem(*this, *popped);
}

void NavigationBar::rebuild() {
    // Cleared first, so that a change reported during the rebuild sets it again and is not lost.
    _needsRebuild = false;
    auto removeView = [this](std::shared_ptr<View>& v) {
        // A custom view may have moved to another parent since the last rebuild; it is then only
        // forgotten here, not pulled out of its new place.
        if (v && v->superview().get() == this) v->removeFromSuperview();
        v = nullptr;
    };
    removeView(_backButton);
    for (auto& v : _leftViews)
        removeView(v);
    for (auto& v : _rightViews)
        removeView(v);
    _leftViews.clear();
    _rightViews.clear();
    if (_titleLabel) _titleLabel->removeFromSuperview();
    _titleLabel = nullptr;
    removeView(_titleView);

    auto top = topItem();
    // Done before the check for a top item, so a bar without items still gets its background.
    updateBackground();
    if (!top) return;
    auto self = sharedAs<NavigationBar>();
    std::weak_ptr<NavigationBar> weak = self;
    auto onChange = [weak] {
        if (auto b = weak.lock()) b->itemsDidChange();
    };

    auto back = backItem();
    // Left items take the back button's place unless the top item says they supplement it.
    if (back && !top->hidesBackButton() &&
        (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton())) {
        // The item below decides the button: its own back item if it has one, else its title, else
        // the default. Above an item titled "A" the button reads "A"; above an untitled one it
        // reads "Back" unless another default was set.
        auto item = back->backBarButtonItem();
        if (!item) {
            item = BarButtonItem::create(back->title().empty() ? defaultBackTitle() : back->title());
            // Appearance defaults of back buttons count for the one made here too.
        }
        item->attachToBar(self, onChange);
        auto button = BarButton::create(item, true);
        // Drops the targets the new button carries, so a tap runs the pop action added next.
        button->removeTarget(nullptr, ControlEvent::AllEvents);
        button->addAction(
            [weak](Control&) {
                if (auto b = weak.lock()) b->backButtonTapped();
            },
            ControlEvent::TouchUpInside);
        _backButton = button;
        addSubview(_backButton);
    }
    for (auto& item : top->leftBarButtonItems()) {
        item->attachToBar(self, onChange);
        if (auto v = viewForBarItem(item)) {
            _leftViews.push_back(v);
            addSubview(v);
        }
    }
    for (auto& item : top->rightBarButtonItems()) {
        item->attachToBar(self, onChange);
        if (auto v = viewForBarItem(item)) {
            _rightViews.push_back(v);
            addSubview(v);
        }
    }
    if (top->titleView()) {
        _titleView = top->titleView();
        addSubview(_titleView);
    } else {
        _titleLabel = Label::create();
        auto attrs = titleTextAttributes();
        _titleLabel->setFont(attrs.font.value_or(Font::boldSystemFont(17)));
        _titleLabel->setTextColor(attrs.textColor.value_or(
            barStyle() == BarStyle::Black ? Color::whiteColor() : Color::blackColor()));
        if (attrs.shadowColor && !attrs.shadowColor->isClear())
            _titleLabel->setShadowColor(attrs.shadowColor);
        if (attrs.shadowOffset) _titleLabel->setShadowOffset(*attrs.shadowOffset);
        _titleLabel->setTextAlignment(TextAlignment::Center);
        _titleLabel->setText(top->title());
        addSubview(_titleLabel);
    }
}

// ---- look ----

BarStyle NavigationBar::barStyle() const {
    // Look getters read the optional field, on the bar and on proxies alike, because it tells "not
    // set" from a value that equals the default.
    if (_barStyle) return *_barStyle;
    return Appearance::find<NavigationBar, BarStyle>(*this, this,
                                                     [](const NavigationBar& p) { return p._barStyle; })
        .value_or(BarStyle::Default);
}

void NavigationBar::setBarStyle(BarStyle s) {
    _barStyle = s;
    itemsDidChange();
}

std::optional<Color> NavigationBar::barTintColor() const {
    if (_barTintColor) return _barTintColor;
    return Appearance::find<NavigationBar, Color>(*this, this,
                                                  [](const NavigationBar& p) { return p._barTintColor; });
}

void NavigationBar::setBarTintColor(const std::optional<Color>& c) {
    // An empty value removes the bar's own tint, so the appearance proxies apply again.
    _barTintColor = c;
    itemsDidChange();
}

bool NavigationBar::isTranslucent() const {
    if (_translucent) return *_translucent;
    return Appearance::find<NavigationBar, bool>(*this, this,
                                                 [](const NavigationBar& p) { return p._translucent; })
        .value_or(true);
}

void NavigationBar::setTranslucent(bool t) {
    _translucent = t;
    itemsDidChange();
}

void NavigationBar::setBackgroundImage(const std::shared_ptr<Image>& image, BarMetrics metrics) {
    _backgrounds[static_cast<int>(metrics)] = image;
    itemsDidChange();
}

std::shared_ptr<Image> NavigationBar::backgroundImageForBarMetrics(BarMetrics metrics) const {
    int m = static_cast<int>(metrics);
    if (auto i = backgroundForMetrics(_backgrounds, m)) return *i;
    return Appearance::find<NavigationBar, std::shared_ptr<Image>>(
               *this, this, [m](const NavigationBar& p) { return backgroundForMetrics(p._backgrounds, m); })
        .value_or(nullptr);
}

std::shared_ptr<Image> NavigationBar::shadowImage() const {
    if (_shadowImage) return *_shadowImage;
    return Appearance::find<NavigationBar, std::shared_ptr<Image>>(
               *this, this, [](const NavigationBar& p) { return p._shadowImage; })
        .value_or(nullptr);
}

void NavigationBar::setShadowImage(const std::shared_ptr<Image>& image) {
    // A null image still fills the optional: it counts as an explicit "no shadow" and hides one
    // set through appearance.
    _shadowImage = image;
    itemsDidChange();
}

TextAttributes NavigationBar::titleTextAttributes() const {
    if (_titleAttributes) return *_titleAttributes;
    return Appearance::find<NavigationBar, TextAttributes>(
               *this, this, [](const NavigationBar& p) { return p._titleAttributes; })
        .value_or(TextAttributes{});
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes) {
    _titleAttributes = attributes;
    itemsDidChange();
}

// The extension enters only the background's frame, so a new layout is enough and the item views
// stay.
void NavigationBar::setBackgroundTopExtension(double e) {
    if (e == _topExtension) return;
    _topExtension = e;
    setNeedsLayout();
}

void NavigationBar::updateBackground() {
    // The cast relies on setup having made the background; layoutSubviews checks for it before a
    // rebuild gets here.
    auto* bg = static_cast<BarBackgroundView*>(_background.get());
    bool translucent = isTranslucent();
    Color base = barStyle() == BarStyle::Black ? Color::white(0.1) : Color::white(0.97);
    if (auto t = barTintColor()) base = *t;
    // Translucency scales the colour's own alpha: a tint with alpha 0.5 is drawn at 0.46.
    bg->color = translucent ? base.withAlpha(base.alpha() * 0.92) : base;
    bg->image = backgroundImageForBarMetrics(BarMetrics::Default);
    bg->shadowImage = shadowImage();
    bg->hairline = 1;
    bg->setNeedsDisplay();
}

void NavigationBar::didMoveToWindow() {
    // Appearance proxies set since the bar was made count from now on.
    if (window()) itemsDidChange();
}

// ---- layout ----

Size NavigationBar::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

void NavigationBar::layoutSubviews() {
    if (!_background) return;
    // Must come before any placing, since it replaces the views placed below.
    if (_needsRebuild) rebuild();
    Rect b = bounds();
    // With an extension of 20, a 320 by 44 bar gets a background at y -20, 64 high, whose lower
    // edge still meets the bar's.
    _background->setFrame({0, -_topExtension, b.width(), b.height() + _topExtension});
    sendSubviewToBack(_background);
    const double margin = 8, gap = 8;
    // Bar buttons are measured anew while custom views keep their size. With fromRight, x is the
    // view's right edge. The width is returned so the caller can move its edge.
    auto place = [&](const std::shared_ptr<View>& v, double x, bool fromRight) {
        Size s = v->frame().size;
        if (std::dynamic_pointer_cast<BarButton>(v)) s = v->sizeThatFits({});
        double y = std::round((b.height() - s.height) / 2);
        v->setFrame({fromRight ? x - s.width : x, y, s.width, s.height});
        return s.width;
    };
    double left = margin;
    // The back button starts at the bar's edge, without the margin: a 60 wide button leaves left
    // at 68.
    if (_backButton) left += place(_backButton, 0, false) - margin + gap;
    for (auto& v : _leftViews)
        left += place(v, left, false) + gap;
    double right = b.width() - margin;
    // Works inwards, so the first right item is outermost. In a 320 wide bar a 40 wide item sits
    // at x 272 and leaves right at 264.
    for (auto& v : _rightViews)
        right -= place(v, right, true) + gap;
    std::shared_ptr<View> title = _titleView ? _titleView : std::static_pointer_cast<View>(_titleLabel);
    if (!title) return;
    Size s = _titleView ? _titleView->frame().size : _titleLabel->sizeThatFits({kUnbounded, b.height()});
    double room = std::max(0.0, right - left);
    s.width = std::min(s.width, room);
    double x = std::round((b.width() - s.width) / 2);
    // The title is centred in the whole bar and shifted only when it would overlap the sides. With
    // left 68, right 264 and a 190 wide title, the centred x of 65 becomes 68. The inner max keeps
    // the upper bound from falling below left, which std::clamp requires.
    x = std::clamp(x, left, std::max(left, right - s.width));
    if (_titleView) {
        title->setFrame({x, std::round((b.height() - s.height) / 2), s.width, s.height});
        return;
    }
    // The title's box is the bar's height: the label centres the line in it as before, and
    // accents that a display face puts above the line's top have the bar's room to be drawn
    // in, so every title stands on the same line whether or not it has accents.
    title->setFrame({x, 0, s.width, b.height()});
}

// Goes through the getters, so values that come from appearance proxies are described as well.
void NavigationBar::describe(ViewDescription& d) const {
    View::describe(d);
    if (auto top = topItem(); top && !top->title().empty()) d.addText("title", top->title());
    if (barStyle() == BarStyle::Black) d.add("style", "black");
    if (auto t = barTintColor()) d.addColor("barTint", *t);
    if (!isTranslucent()) d.addFlag("opaque");
    d.addImage("background", backgroundImageForBarMetrics(BarMetrics::Default).get());
}

} // namespace ui
