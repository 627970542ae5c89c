/*
 * Shows a list of buttons, either in a dimmed window of its own at the bottom of the screen or in
 * a popover, and reports the choice to a delegate. The show methods lead to presentSheet or
 * presentPopover, which both get their content from makeList. A tap goes through tapped and
 * dismissWithClickedButtonIndex to finishDismiss, which clears what showing had set up. _visible
 * and _dismissing turn away calls that come at the wrong stage, and _keepAlive holds the sheet
 * from presentation until it is gone.
 */
#include "ui/ActionSheet.h"

#include "core/Log.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Enums.h"
#include "ui/Label.h"
#include "ui/PopoverController.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/TabBar.h"
#include "ui/Toolbar.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/internal/DialogButtons.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(ActionSheet, "ActionSheet")

void ActionSheet::registerMembers(ClassBuilder<ActionSheet>& c) {
    c.property("title", &ActionSheet::title, &ActionSheet::setTitle)
        .property("actionSheetStyle", &ActionSheet::actionSheetStyle, &ActionSheet::setActionSheetStyle,
                  &enums::actionSheetStyle())
        .property("tag", &ActionSheet::tag, &ActionSheet::setTag)
        .readonly("visible", &ActionSheet::isVisible)
        .method("dismissWithClickedButtonIndex:animated:", &ActionSheet::dismissWithClickedButtonIndex);
}

namespace {
// kMargin is the gap to the screen's edges and also the one between the button group and the
// cancel button.
constexpr double kMargin = 8;
constexpr double kRow = 44;

// Passes a tap outside the popover on to the sheet. The sheet owns this object through
// _popoverDelegate, so the link back is weak; a strong one would form a cycle.
class SheetPopoverDelegate : public PopoverControllerDelegate {
public:
    std::weak_ptr<ActionSheet> sheet;
    bool popoverControllerShouldDismissPopover(PopoverController&) override {
        if (auto s = sheet.lock()) s->popoverCancelled();
        return false; // the sheet takes the popover down itself
    }
};
} // namespace

std::shared_ptr<ActionSheet> ActionSheet::create(const std::string& title,
                                                 std::weak_ptr<ActionSheetDelegate> delegate,
                                                 const std::string& cancelButtonTitle,
                                                 const std::string& destructiveButtonTitle,
                                                 const std::vector<std::string>& otherButtonTitles) {
    auto s = std::make_shared<ActionSheet>();
    s->_title = title;
    s->_delegate = std::move(delegate);
    // Indices follow the order of adding: "Delete", "Copy" and "Cancel" get 0, 1 and 2. An empty
    // title adds no button, so without "Delete" the index of "Copy" is 0.
    if (!destructiveButtonTitle.empty()) s->setDestructiveButtonWithTitle(destructiveButtonTitle);
    for (auto& t : otherButtonTitles)
        s->addButtonWithTitle(t);
    if (!cancelButtonTitle.empty()) s->setCancelButtonWithTitle(cancelButtonTitle);
    return s;
}

ActionSheet::ActionSheet()
    : _buttons(std::make_unique<DialogButtons>()) {}

// Defined here because the header only declares DialogButtons, and destroying the unique_ptr needs
// the complete type.
ActionSheet::~ActionSheet() = default;

int ActionSheet::addButtonWithTitle(const std::string& title, std::function<void()> action) {
    return _buttons->add(title, std::move(action));
}
int ActionSheet::setCancelButtonWithTitle(const std::string& title, std::function<void()> action) {
    return _buttons->add(title, std::move(action), DialogButtons::Kind::Cancel);
}
int ActionSheet::setDestructiveButtonWithTitle(const std::string& title, std::function<void()> action) {
    return _buttons->add(title, std::move(action), DialogButtons::Kind::Destructive);
}
int ActionSheet::cancelButtonIndex() const {
    return _buttons->cancelIndex;
}
int ActionSheet::destructiveButtonIndex() const {
    return _buttons->destructiveIndex;
}
int ActionSheet::firstOtherButtonIndex() const {
    return _buttons->firstOtherIndex();
}
int ActionSheet::numberOfButtons() const {
    return static_cast<int>(_buttons->entries.size());
}
std::string ActionSheet::buttonTitleAtIndex(int index) const {
    return _buttons->titleAt(index);
}

// Null while the sheet is hidden, for an index out of range, and for the cancel button of a sheet
// in a popover, where that button is not made.
std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const {
    if (!_visible || index < 0 || index >= static_cast<int>(_shownButtons.size())) return nullptr;
    return _shownButtons[static_cast<size_t>(index)];
}

// Builds the title and button views and, as a side effect, refills _shownButtons, whose positions
// match the button indices. The sheet must be owned by a shared_ptr, as shared_from_this is used
// here.
std::shared_ptr<View> ActionSheet::makeList(double width, bool includeCancel) {
    // Automatic and Default both give the light look.
    bool dark = _style == ActionSheetStyle::BlackTranslucent || _style == ActionSheetStyle::BlackOpaque;
    Color groupColor =
        dark ? Color::white(0.1, _style == ActionSheetStyle::BlackOpaque ? 1 : 0.85) : Color::white(0.97);
    auto list = View::create();
    std::weak_ptr<ActionSheet> weak = std::static_pointer_cast<ActionSheet>(shared_from_this());
    _shownButtons.assign(_buttons->entries.size(), nullptr);
    auto group = View::create();
    group->setBackgroundColor(groupColor);
    group->layer()->setCornerRadius(includeCancel ? 4 : 0);
    group->setClipsToBounds(true);
    double y = 0;
    if (!_title.empty()) {
        auto l = Label::create();
        l->setText(_title);
        l->setFont(Font::systemFont(13));
        l->setTextColor(dark ? Color::white(0.8) : Color::white(0.56));
        l->setTextAlignment(TextAlignment::Center);
        l->setNumberOfLines(0);
        // The text wraps within 16 points on either side, and 28 points of height are added around
        // it.
        double h = std::ceil(l->sizeThatFits({width - 32, kUnbounded}).height) + 28;
        l->setFrame({16, 0, width - 32, h});
        group->addSubview(l);
        y = h;
    }
    auto addButton = [&](const std::shared_ptr<View>& parent, int index, double at) {
        auto& e = _buttons->entries[static_cast<size_t>(index)];
        auto b = makeDialogButton(e.title, e.kind, dark);
        // The sheet holds its buttons, so the action captures it weakly to avoid a cycle.
        b->addAction(
            [weak, index](Control&) {
                if (auto s = weak.lock()) s->tapped(index);
            },
            ControlEvent::TouchUpInside);
        b->setFrame({0, at, width, kRow});
        // A row at the top of its parent gets no separator. With a title the first button does get
        // one, which divides the two; the cancel button in its own box does not.
        if (at > 0) {
            auto sep = View::create({0, at, width, 0.5});
            sep->setBackgroundColor(Color::white(dark ? 0.3 : 0.8));
            sep->setPrivateSubview(true);
            parent->addSubview(sep);
        }
        parent->addSubview(b);
        _shownButtons[static_cast<size_t>(index)] = b;
    };
    for (size_t i = 0; i < _buttons->entries.size(); ++i) {
        // The cancel button is left out of the group wherever it stands among the entries. Its
        // place in _shownButtons stays null unless it is added below.
        if (static_cast<int>(i) == _buttons->cancelIndex) continue;
        addButton(group, static_cast<int>(i), y);
        y += kRow;
    }
    group->setFrame({0, 0, width, y});
    list->addSubview(group);
    // Without a title, two buttons make 88 points; a separate cancel button brings the total to 88
    // + 8 + 44 = 140.
    double total = y;
    if (includeCancel && _buttons->cancelIndex >= 0) {
        auto cancel = View::create({0, y + kMargin, width, kRow});
        cancel->setBackgroundColor(groupColor);
        cancel->layer()->setCornerRadius(4);
        cancel->setClipsToBounds(true);
        addButton(cancel, _buttons->cancelIndex, 0);
        _shownButtons[static_cast<size_t>(_buttons->cancelIndex)]->setFrame({0, 0, width, kRow});
        list->addSubview(cancel);
        total = y + kMargin + kRow;
    }
    list->setFrame({0, 0, width, total});
    list->setAccessibilityIdentifier("actionSheet");
    return list;
}

// The view is not used: the sheet appears in a window of its own, as it does for a tab bar or
// toolbar.
void ActionSheet::showInView(const std::shared_ptr<View>&) {
    presentSheet(true);
}

void ActionSheet::showFromTabBar(const std::shared_ptr<TabBar>&) {
    presentSheet(true);
}

void ActionSheet::showFromToolbar(const std::shared_ptr<Toolbar>&) {
    presentSheet(true);
}

// A popover needs a view that is in a window to point into; without one the sheet comes from the
// bottom, on tablets too.
void ActionSheet::showFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated) {
    if (Screen::isTablet() && view && view->window())
        presentPopover(rect, view, nullptr, animated);
    else
        presentSheet(animated);
}

void ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
    if (Screen::isTablet() && item)
        presentPopover({}, nullptr, item, animated);
    else
        presentSheet(animated);
}

void ActionSheet::presentSheet(bool animated) {
    if (_visible) return;
    _keepAlive = std::static_pointer_cast<ActionSheet>(shared_from_this());
    _visible = true;
    _dismissing = false;
    // Sent before makeList runs, so buttons or a title the delegate sets in this call still
    // appear.
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    // The dimmed window takes the touches outside the sheet (they do nothing).
    _window = makeDialogWindow(0.4);
    std::weak_ptr<ActionSheet> weak = _keepAlive;
    Rect screen = _window->bounds();
    // At most 304 points wide: 320 less a margin on either side.
    double width = std::min(screen.width(), 320.0) - 2 * kMargin;
    _sheet = makeList(width, true);
    Rect f = _sheet->frame();
    // On a screen of 375 by 667 a list 140 high gets x = 36 (35.5 rounded) and y = 667 - 140 - 8 =
    // 519.
    Rect shown{std::round((screen.width() - width) / 2), screen.height() - f.height() - kMargin, width,
               f.height()};
    // At the bottom, centred, still when the screen turns under it.
    _sheet->setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin |
                                Autoresizing::FlexibleTopMargin);
    _window->addSubview(_sheet);
    _window->makeKeyAndVisible();
    if (!animated || !View::areAnimationsEnabled()) {
        _sheet->setFrame(shown);
        if (auto d = delegate()) d->didPresentActionSheet(*this);
        return;
    }
    // Starts just below the screen: in the same example y is 519 + 148 = 667, the bottom edge.
    _sheet->setFrame(shown.offsetBy(0, f.height() + kMargin));
    auto sheet = _sheet;
    View::animate(
        kAnimationDuration, 0, AnimationOption::CurveEaseOut, [sheet, shown] { sheet->setFrame(shown); },
        [weak](bool) {
            // The sheet may have been dismissed while it was sliding in; the delegate is then not
            // told that it was presented.
            auto s = weak.lock();
            if (s && s->_visible && !s->_dismissing)
                if (auto d = s->delegate()) d->didPresentActionSheet(*s);
        });
}

// Points at the item if there is one, otherwise at rect in view. Here too the delegate hears of it
// before the list is built, so its changes to the buttons count.
void ActionSheet::presentPopover(const Rect& rect, const std::shared_ptr<View>& view,
                                 const std::shared_ptr<BarButtonItem>& item, bool animated) {
    if (_visible) return;
    _keepAlive = std::static_pointer_cast<ActionSheet>(shared_from_this());
    _visible = true;
    _dismissing = false;
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    const double width = 272;
    auto content = ViewController::create();
    auto list = makeList(width, false);
    content->setView(list);
    content->setPreferredContentSize(list->frame().size);
    _popover = PopoverController::create(content);
    auto pd = std::make_shared<SheetPopoverDelegate>();
    pd->sheet = _keepAlive;
    // Kept as a shared_ptr to void, as the delegate's class is known in this file only.
    _popoverDelegate = pd;
    _popover->setDelegate(pd);
    if (item)
        _popover->presentPopoverFromBarButtonItem(item, PopoverArrowDirection::Any, animated);
    else
        _popover->presentPopoverFromRect(rect, view, PopoverArrowDirection::Any, animated);
    // Whether presenting worked is read from the popover's visibility. On failure the state is
    // undone, or the _visible check would turn away every later attempt to show the sheet.
    if (!_popover->isPopoverVisible()) {
        core::logWarning("ui", "Action sheet could not be shown in a popover");
        _visible = false;
        _popover = nullptr;
        // Comes last because it may release the last reference to the sheet; no member may be
        // touched after it.
        _keepAlive = nullptr;
        return;
    }
    if (auto d = delegate()) d->didPresentActionSheet(*this);
}

// Takes the same path as a tap on the cancel button, so that button's action runs although the
// popover does not show it.
void ActionSheet::popoverCancelled() {
    tapped(_buttons->cancelIndex);
}

// Taps during the slide out are ignored, so one showing reports one choice. The delegate and the
// button's action run first; if either has already begun the dismissal, the call at the end does
// nothing and the index given there stands.
void ActionSheet::tapped(int index) {
    if (!_visible || _dismissing) return;
    // Keeps the sheet alive to the end of the method, since a dismissal inside these calls can
    // drop _keepAlive.
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
    _buttons->run(index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!_visible || _dismissing) return;
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    // Set before the delegate is told, so a dismissal it asks for in that call has no effect.
    _dismissing = true;
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, index);
    if (!View::areAnimationsEnabled()) animated = false;
    if (_popover) {
        _popover->dismissPopoverAnimated(animated);
        // The popover may still be animating, but the sheet counts as dismissed at once; only the
        // bottom sheet waits for its slide to end.
        finishDismiss(index);
        return;
    }
    if (!animated || !_sheet) {
        finishDismiss(index);
        return;
    }
    auto sheet = _sheet;
    // Measured from the current frame, as autoresizing may have moved the sheet since it was
    // shown.
    Rect gone = sheet->frame().offsetBy(0, sheet->frame().height() + kMargin);
    std::weak_ptr<ActionSheet> weak = self;
    View::animate(
        kAnimationDuration, 0, AnimationOption::CurveEaseIn, [sheet, gone] { sheet->setFrame(gone); },
        [weak, index](bool) {
            if (auto s = weak.lock()) s->finishDismiss(index);
        });
}

// The check of _visible lets the teardown run once per showing. The local reference is needed
// because clearing _keepAlive may drop the last other one while members are still in use.
void ActionSheet::finishDismiss(int index) {
    if (!_visible) return;
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    _visible = false;
    _dismissing = false;
    if (_window) _window->setHidden(true);
    _window = nullptr;
    _sheet = nullptr;
    _popover = nullptr;
    _popoverDelegate = nullptr;
    _shownButtons.clear();
    _keepAlive = nullptr;
    // Told last, when all state is cleared: the delegate sees an invisible sheet and can show it
    // again from this call.
    if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

} // namespace ui
