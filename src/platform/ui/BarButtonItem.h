#pragma once
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/TargetAction.h"
#include "ui/Text.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace ui {

class View;

// The platform's numbering.
enum class BarButtonSystemItem : int {
    Done = 0,
    Cancel = 1,
    Edit = 2,
    Save = 3,
    Add = 4,
    FlexibleSpace = 5,
    FixedSpace = 6,
    Compose = 7,
    Reply = 8,
    Action = 9,
    Organize = 10,
    Bookmarks = 11,
    Search = 12,
    Refresh = 13,
    Stop = 14,
    Camera = 15,
    Trash = 16,
    Play = 17,
    Pause = 18,
    Rewind = 19,
    FastForward = 20,
    Undo = 21,
    Redo = 22,
};
enum class BarButtonItemStyle : int { Plain = 0, Bordered = 1, Done = 2 };
enum class BarMetrics : int { Default = 0, LandscapePhone = 1 };

// A button of a navigation bar or toolbar: a title, an image, a system item or a custom view.
// The bar that shows it makes the button; a tap sends the item's action. Takes appearance
// proxies (tint, background images, title attributes).
class BarButtonItem : public Object {
    UI_OBJECT(BarButtonItem, Object)

public:
    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> create(const std::string& title,
                                                 BarButtonItemStyle style = BarButtonItemStyle::Plain);
    static std::shared_ptr<BarButtonItem>
    createWithImage(const std::shared_ptr<Image>& image,
                    BarButtonItemStyle style = BarButtonItemStyle::Plain);
    static std::shared_ptr<BarButtonItem> createWithSystemItem(BarButtonSystemItem item);
    static std::shared_ptr<BarButtonItem> createWithCustomView(const std::shared_ptr<View>& view);

    // The action: a target's method by selector text ("done:" or "done"), a bound member
    // function (void (T::*)(), or taking the item), or a callback. Targets are held weakly.
    void setTarget(const std::shared_ptr<Object>& target, const std::string& selector);
    template <class T, class M> void setTarget(const std::shared_ptr<T>& target, M method) {
        _action = TargetAction{};
        _action.fn = detail::bindAction(target, method);
    }
    void setAction(std::function<void(BarButtonItem&)> action);
    bool hasAction() const { return static_cast<bool>(_action.fn) || _action.hasTarget; }
    // What a tap does (nothing while disabled).
    void sendAction();

    const std::string& title() const { return _title; }
    void setTitle(const std::string& title);
    const std::shared_ptr<Image>& image() const { return _image; }
    void setImage(const std::shared_ptr<Image>& image);
    BarButtonItemStyle style() const { return _style; }
    void setStyle(BarButtonItemStyle style);
    std::optional<BarButtonSystemItem> systemItem() const { return _systemItem; }
    bool isSpace() const;
    const std::shared_ptr<View>& customView() const { return _customView; }
    void setCustomView(const std::shared_ptr<View>& view);
    // Fixed spaces and fixed-width buttons (0: natural width).
    double width() const { return _width; }
    void setWidth(double w);
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool e);
    int tag() const { return _tag; }
    void setTag(int t) { _tag = t; }

    // Explicit value, else appearance, else the bar's tint.
    std::optional<Color> tintColor() const;
    void setTintColor(const std::optional<Color>& c);
    void setBackgroundImage(const std::shared_ptr<Image>& image, unsigned state, BarMetrics metrics);
    std::shared_ptr<Image> backgroundImageForState(unsigned state, BarMetrics metrics) const;
    // Backgrounds of the back button of a navigation bar (when this is a back item).
    void setBackButtonBackgroundImage(const std::shared_ptr<Image>& image, unsigned state,
                                      BarMetrics metrics);
    std::shared_ptr<Image> backButtonBackgroundImageForState(unsigned state, BarMetrics metrics) const;
    void setTitleTextAttributes(const TextAttributes& attributes, unsigned state);
    TextAttributes titleTextAttributesForState(unsigned state) const;

    // The title a system item shows ("Done", "Cancel", ...; empty for pictures and spaces), in
    // the first of the user's preferred languages that the platform speaks.
    static std::string systemItemTitle(BarButtonSystemItem item);

    // Bars: the bar that shows the item (appearance context) and what to do when it changes.
    void attachToBar(const std::shared_ptr<View>& bar, std::function<void()> changed);
    std::shared_ptr<View> bar() const { return _bar.lock(); }

private:
    void changed();
    using StateKey = std::pair<unsigned, int>;
    std::string _title;
    std::shared_ptr<Image> _image;
    BarButtonItemStyle _style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> _systemItem;
    std::shared_ptr<View> _customView;
    double _width = 0;
    bool _enabled = true;
    int _tag = 0;
    std::optional<Color> _tintColor;
    std::map<StateKey, std::shared_ptr<Image>> _backgrounds;
    std::map<StateKey, std::shared_ptr<Image>> _backButtonBackgrounds;
    std::map<unsigned, TextAttributes> _titleAttributes;
    TargetAction _action;
    std::weak_ptr<View> _bar;
    std::function<void()> _changed;
};

} // namespace ui
