/*
 * Holds what a bar button shows and does, and reports changes through one callback. attachToBar
 * stores that callback and a weak link to the bar; before that, changed does nothing. Lookups of
 * tint, backgrounds and title attributes try the item's own values first, then the appearance
 * proxies with the bar as context, so proxies bound to containers apply only while the bar is
 * alive. sendAction passes the item itself as the sender to whichever action was set last.
 */
#include "ui/BarButtonItem.h"

#include "ui/Appearance.h"
#include "ui/Control.h"
#include "ui/Enums.h"
#include "ui/Reflection.h"
#include "ui/SystemText.h"
#include "ui/View.h"

namespace ui {

UI_DEFINE_CLASS(BarButtonItem, "BarButtonItem")

void BarButtonItem::registerMembers(ClassBuilder<BarButtonItem>& c) {
    // Enum tables are matched to a method's arguments by position; the image argument has none,
    // hence the nullptr below.
    const EnumTable* st = &enums::controlState();
    const EnumTable* bm = &enums::barMetrics();
    c.property("title", &BarButtonItem::title, &BarButtonItem::setTitle)
        .property("image", &BarButtonItem::image, &BarButtonItem::setImage)
        .property("style", &BarButtonItem::style, &BarButtonItem::setStyle, &enums::barButtonItemStyle())
        .property("width", &BarButtonItem::width, &BarButtonItem::setWidth)
        .property("enabled", &BarButtonItem::isEnabled, &BarButtonItem::setEnabled)
        .property("tag", &BarButtonItem::tag, &BarButtonItem::setTag)
        .property(
            "tintColor", [](const BarButtonItem& i) { return i.tintColor(); }, &BarButtonItem::setTintColor)
        .property("customView", &BarButtonItem::customView, &BarButtonItem::setCustomView)
        .method("setBackgroundImage:forState:barMetrics:", &BarButtonItem::setBackgroundImage,
                {nullptr, st, bm})
        .method("setBackButtonBackgroundImage:forState:barMetrics:",
                &BarButtonItem::setBackButtonBackgroundImage, {nullptr, st, bm});
}

std::shared_ptr<BarButtonItem> BarButtonItem::create(const std::string& title, BarButtonItemStyle style) {
    auto i = std::make_shared<BarButtonItem>();
    i->_title = title;
    i->_style = style;
    return i;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithImage(const std::shared_ptr<Image>& image,
                                                              BarButtonItemStyle style) {
    auto i = std::make_shared<BarButtonItem>();
    i->_image = image;
    i->_style = style;
    return i;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithSystemItem(BarButtonSystemItem item) {
    auto i = std::make_shared<BarButtonItem>();
    i->_systemItem = item;
    i->_title = systemItemTitle(item);
    // Only Done takes the Done style; the rest, spaces included, are Bordered. The fields are
    // written directly, as no bar can be attached yet.
    i->_style = item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    return i;
}

std::shared_ptr<BarButtonItem> BarButtonItem::createWithCustomView(const std::shared_ptr<View>& view) {
    auto i = std::make_shared<BarButtonItem>();
    i->_customView = view;
    return i;
}

std::string BarButtonItem::systemItemTitle(BarButtonSystemItem item) {
    switch (item) {
    case BarButtonSystemItem::Done:
        return SystemText::localized("Done");
    case BarButtonSystemItem::Cancel:
        return SystemText::localized("Cancel");
    case BarButtonSystemItem::Edit:
        return SystemText::localized("Edit");
    case BarButtonSystemItem::Save:
        return SystemText::localized("Save");
    case BarButtonSystemItem::Undo:
        return SystemText::localized("Undo");
    case BarButtonSystemItem::Redo:
        return SystemText::localized("Redo");
    default:
        return {};
    }
}

bool BarButtonItem::isSpace() const {
    return _systemItem && (*_systemItem == BarButtonSystemItem::FlexibleSpace ||
                           *_systemItem == BarButtonSystemItem::FixedSpace);
}

void BarButtonItem::setTarget(const std::shared_ptr<Object>& target, const std::string& selector) {
    // Starts from a blank action, so a callback set earlier is dropped. hasTarget records that a
    // target was given, so hasAction stays true after the weakly held target is gone; a null
    // target leaves it false.
    _action = TargetAction{};
    _action.target = target;
    _action.hasTarget = target != nullptr;
    _action.selector = selector;
}

void BarButtonItem::setAction(std::function<void(BarButtonItem&)> action) {
    _action = TargetAction{};
    if (!action) return;
    _action.fn = [action = std::move(action)](const std::shared_ptr<Object>& sender) {
        // The item arrives as the sender instead of being captured, which would make it own itself
        // through its action.
        if (auto i = std::dynamic_pointer_cast<BarButtonItem>(sender)) action(*i);
    };
}

void BarButtonItem::sendAction() {
    if (!_enabled) return;
    // Keeps the item alive while its action runs, as the action may drop the last outside
    // reference. The item must be owned by a shared_ptr.
    auto self = shared_from_this();
    _action.send(self);
}

void BarButtonItem::changed() {
    if (_changed) _changed();
}

void BarButtonItem::setTitle(const std::string& title) {
    // An equal title stops here and the bar is not told; setImage and setStyle notify even for the
    // same value.
    if (title == _title) return;
    _title = title;
    changed();
}

void BarButtonItem::setImage(const std::shared_ptr<Image>& image) {
    _image = image;
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    _style = style;
    changed();
}

void BarButtonItem::setCustomView(const std::shared_ptr<View>& view) {
    _customView = view;
    changed();
}

void BarButtonItem::setWidth(double w) {
    _width = w;
    changed();
}

void BarButtonItem::setEnabled(bool e) {
    if (e == _enabled) return;
    _enabled = e;
    // A custom view that is a Control takes the new state too; other views are left as they are.
    if (auto c = std::dynamic_pointer_cast<Control>(_customView)) c->setEnabled(e);
    changed();
}

std::optional<Color> BarButtonItem::tintColor() const {
    if (_tintColor) return _tintColor;
    auto bar = _bar.lock();
    return Appearance::find<BarButtonItem, Color>(*this, bar.get(),
                                                  [](const BarButtonItem& p) { return p._tintColor; });
}

void BarButtonItem::setTintColor(const std::optional<Color>& c) {
    _tintColor = c;
    changed();
}

namespace {
template <class Map> std::shared_ptr<Image> lookupState(const Map& m, unsigned state, int metrics) {
    // Gives up the metrics before the state: for state 1 and metrics 1 the keys are (1, 1), (1,
    // 0), (0, 1), (0, 0). A stored null image is passed over like a missing key, so setting null
    // uncovers the next fallback.
    for (auto key : {std::make_pair(state, metrics), std::make_pair(state, 0), std::make_pair(0u, metrics),
                     std::make_pair(0u, 0)}) {
        auto it = m.find(key);
        if (it != m.end() && it->second) return it->second;
    }
    return nullptr;
}
} // namespace

void BarButtonItem::setBackgroundImage(const std::shared_ptr<Image>& image, unsigned state,
                                       BarMetrics metrics) {
    _backgrounds[{state, static_cast<int>(metrics)}] = image;
    changed();
}

std::shared_ptr<Image> BarButtonItem::backgroundImageForState(unsigned state, BarMetrics metrics) const {
    int m = static_cast<int>(metrics);
    // All four keys of the item's own map come before the proxies, so its own image for state 0
    // beats a proxy's image for the exact state.
    if (auto i = lookupState(_backgrounds, state, m)) return i;
    auto bar = _bar.lock();
    return Appearance::find<BarButtonItem, std::shared_ptr<Image>>(
               *this, bar.get(),
               [&](const BarButtonItem& p) -> std::optional<std::shared_ptr<Image>> {
                   if (auto i = lookupState(p._backgrounds, state, m)) return i;
                   // No value makes find go on to the next proxy; a null image returned as a value
                   // would end the search.
                   return std::nullopt;
               })
        .value_or(nullptr);
}

void BarButtonItem::setBackButtonBackgroundImage(const std::shared_ptr<Image>& image, unsigned state,
                                                 BarMetrics metrics) {
    _backButtonBackgrounds[{state, static_cast<int>(metrics)}] = image;
    changed();
}

std::shared_ptr<Image> BarButtonItem::backButtonBackgroundImageForState(unsigned state,
                                                                        BarMetrics metrics) const {
    int m = static_cast<int>(metrics);
    // Same order as for ordinary backgrounds but on a separate map, so an ordinary background is
    // not a fallback here.
    if (auto i = lookupState(_backButtonBackgrounds, state, m)) return i;
    auto bar = _bar.lock();
    return Appearance::find<BarButtonItem, std::shared_ptr<Image>>(
               *this, bar.get(),
               [&](const BarButtonItem& p) -> std::optional<std::shared_ptr<Image>> {
                   if (auto i = lookupState(p._backButtonBackgrounds, state, m)) return i;
                   return std::nullopt;
               })
        .value_or(nullptr);
}

void BarButtonItem::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
    _titleAttributes[state] = attributes;
    changed();
}

TextAttributes BarButtonItem::titleTextAttributesForState(unsigned state) const {
    auto own = [state](const std::map<unsigned, TextAttributes>& m) -> std::optional<TextAttributes> {
        auto it = m.find(state);
        // Falls back to state 0. The set found is returned whole, without merging, so attributes
        // it leaves out are not filled in from state 0 or a proxy, and an empty set still counts
        // as found.
        if (it == m.end()) it = m.find(0);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
    if (auto a = own(_titleAttributes)) return *a;
    auto bar = _bar.lock();
    return Appearance::find<BarButtonItem, TextAttributes>(
               *this, bar.get(), [&](const BarButtonItem& p) { return own(p._titleAttributes); })
        .value_or(TextAttributes{});
}

void BarButtonItem::attachToBar(const std::shared_ptr<View>& bar, std::function<void()> changed) {
    // Held weakly, so an item does not keep its bar alive. A second call replaces both the bar and
    // the callback.
    _bar = bar;
    _changed = std::move(changed);
}

} // namespace ui
