#pragma once
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class AlertView;
class Button;
class View;
class Window;
struct DialogButtons;

// Every method optional.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // A button was tapped (not called for dismissals in code).
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
};

// A message over everything with buttons. With a cancel title the cancel button has index 0
// and the other titles follow from 1; buttons added later get the next index. Two buttons
// stand side by side (cancel at the left) when both titles fit half the width; otherwise the
// buttons stand in a column (cancel at the bottom), where a title too wide for its row
// shrinks a little and then wraps, so that no title is cut.
// A tap tells the delegate the button's index, runs the button's block (the block-based
// form), and takes the alert down (0.2 s fade). Alerts shown while another is up wait their
// turn. A shown alert keeps itself alive until it is gone.
class AlertView : public Object {
    UI_OBJECT(AlertView, Object)

public:
    static constexpr double kAnimationDuration = 0.2;
    static constexpr double kWidth = 270;
    static std::shared_ptr<AlertView> create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate = {},
                                             const std::string& cancelButtonTitle = {},
                                             const std::vector<std::string>& otherButtonTitles = {});
    AlertView();
    ~AlertView() override;

    const std::string& title() const { return _title; }
    void setTitle(const std::string& t) { _title = t; }
    const std::string& message() const { return _message; }
    void setMessage(const std::string& m) { _message = m; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { _delegate = std::move(d); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return _delegate.lock(); }
    int tag() const { return _tag; }
    void setTag(int t) { _tag = t; }

    // Each returns the new button's index; the block runs when it is tapped.
    int addButtonWithTitle(const std::string& title, std::function<void()> action = {});
    int setCancelButtonWithTitle(const std::string& title, std::function<void()> action = {});
    int setDestructiveButtonWithTitle(const std::string& title, std::function<void()> action = {});
    int cancelButtonIndex() const;
    int destructiveButtonIndex() const;
    int firstOtherButtonIndex() const;
    int numberOfButtons() const;
    std::string buttonTitleAtIndex(int index) const;

    void show();
    // Takes the alert down as if the button was chosen (the delegate hears will/did dismiss,
    // not clicked).
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return _visible; }
    // The shown button for an index (null while hidden).
    std::shared_ptr<Button> buttonAtIndex(int index) const;
    // The alert currently on the screen, if any.
    static std::shared_ptr<AlertView> visibleAlert();

private:
    void present();
    void tapped(int index);
    void finishDismiss(int index);
    std::string _title, _message;
    std::weak_ptr<AlertViewDelegate> _delegate;
    int _tag = 0;
    std::unique_ptr<DialogButtons> _buttons;
    bool _visible = false, _queued = false, _dismissing = false;
    std::shared_ptr<Window> _window;
    std::vector<std::shared_ptr<Button>> _shownButtons;
};

} // namespace ui
