#pragma once
#include "ui/Geometry.h"
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ActionSheet;
class BarButtonItem;
class Button;
class PopoverController;
class TabBar;
class Toolbar;
class View;
class Window;
struct DialogButtons;

enum class ActionSheetStyle : int { Automatic = -1, Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

// Every method optional.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    // A button was tapped, or (in a popover) the user tapped outside: the cancel index then.
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
    virtual void willPresentActionSheet(ActionSheet&) {}
    virtual void didPresentActionSheet(ActionSheet&) {}
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int buttonIndex) { (void)buttonIndex; }
};

// A list of choices. Made with titles, the destructive button has index 0, the others follow,
// the cancel button comes last; buttons added later get the next index. On phones (and when
// shown in a view, tab bar or toolbar) it slides up from the bottom of the screen over a dimmed
// screen; on tablets shown from a rectangle or bar item it appears in a popover pointing there,
// without its cancel button (a tap outside cancels). A tap tells the delegate the index, runs
// the button's block and takes the sheet down. A shown sheet keeps itself alive.
class ActionSheet : public Object {
    UI_OBJECT(ActionSheet, Object)

public:
    static constexpr double kAnimationDuration = 0.3;
    static std::shared_ptr<ActionSheet> create(const std::string& title,
                                               std::weak_ptr<ActionSheetDelegate> delegate = {},
                                               const std::string& cancelButtonTitle = {},
                                               const std::string& destructiveButtonTitle = {},
                                               const std::vector<std::string>& otherButtonTitles = {});
    ActionSheet();
    ~ActionSheet() override;

    const std::string& title() const { return _title; }
    void setTitle(const std::string& t) { _title = t; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return _delegate.lock(); }
    ActionSheetStyle actionSheetStyle() const { return _style; }
    void setActionSheetStyle(ActionSheetStyle s) { _style = s; }
    int tag() const { return _tag; }
    void setTag(int t) { _tag = t; }

    int addButtonWithTitle(const std::string& title, std::function<void()> action = {});
    int setCancelButtonWithTitle(const std::string& title, std::function<void()> action = {});
    int setDestructiveButtonWithTitle(const std::string& title, std::function<void()> action = {});
    int cancelButtonIndex() const;
    int destructiveButtonIndex() const;
    int firstOtherButtonIndex() const;
    int numberOfButtons() const;
    std::string buttonTitleAtIndex(int index) const;

    void showInView(const std::shared_ptr<View>& view);
    void showFromTabBar(const std::shared_ptr<TabBar>& tabBar);
    void showFromToolbar(const std::shared_ptr<Toolbar>& toolbar);
    // rect: in the view's coordinates. A popover on tablets, from the bottom on phones.
    void showFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated);
    void showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return _visible; }
    std::shared_ptr<Button> buttonAtIndex(int index) const;
    // The popover it is shown in (tablets), if any.
    std::shared_ptr<PopoverController> popoverController() const { return _popover; }

    // A tap outside the popover (the popover's delegate calls this).
    void popoverCancelled();

private:
    void presentSheet(bool animated);
    void presentPopover(const Rect& rect, const std::shared_ptr<View>& view,
                        const std::shared_ptr<BarButtonItem>& item, bool animated);
    std::shared_ptr<View> makeList(double width, bool includeCancel);
    void tapped(int index);
    void finishDismiss(int index);
    std::string _title;
    std::weak_ptr<ActionSheetDelegate> _delegate;
    ActionSheetStyle _style = ActionSheetStyle::Automatic;
    int _tag = 0;
    std::unique_ptr<DialogButtons> _buttons;
    bool _visible = false, _dismissing = false;
    std::shared_ptr<ActionSheet> _keepAlive;
    std::shared_ptr<Window> _window;
    std::shared_ptr<View> _sheet;
    std::shared_ptr<PopoverController> _popover;
    std::shared_ptr<void> _popoverDelegate;
    std::vector<std::shared_ptr<Button>> _shownButtons;
};

} // namespace ui
