/*
 * Shows alerts one at a time from a shared queue. show() adds the alert and presents it if it is
 * alone; present() builds the window, box and buttons; finishDismiss() takes them down and
 * presents the next alert. A tap goes through tapped() to dismissWithClickedButtonIndex(), which
 * also serves dismissals from code. Three flags guide this: _queued while waiting, _visible from
 * present() to finishDismiss(), and _dismissing on the way out.
 */
#include "ui/AlertView.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/internal/DialogButtons.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace ui {

UI_DEFINE_CLASS(AlertView, "AlertView")

void AlertView::registerMembers(ClassBuilder<AlertView>& c) {
    c.property("title", &AlertView::title, &AlertView::setTitle)
        .property("message", &AlertView::message, &AlertView::setMessage)
        .property("tag", &AlertView::tag, &AlertView::setTag)
        .readonly("visible", &AlertView::isVisible)
        .method("show", &AlertView::show)
        .method("dismissWithClickedButtonIndex:animated:", &AlertView::dismissWithClickedButtonIndex);
}

namespace {

constexpr double kButtonHeight = 44;
// Room between a button's title and the button's edges.
constexpr double kTitleInset = 8;
// A title too wide for its row shrinks down to this part of its size; one that is wider still
// wraps onto more lines at its own size, the row growing with it.
constexpr double kMinimumTitleScale = 0.8;
constexpr double kWrappedTitleMargin = 10;

double naturalTitleWidth(const Button& button) {
    return button.titleLabel()->sizeThatFits({0, 0}).width;
}

// Makes the title fit a row of its own with `room` points for the text; the row's height.
double fitTitleInRow(Button& button, double room) {
    const double natural = naturalTitleWidth(button);
    if (natural <= room) return kButtonHeight;
    const auto& label = button.titleLabel();
    // In a row with 254 points of room, a title up to 317.5 wide shrinks; a wider one wraps.
    if (natural * kMinimumTitleScale <= room) {
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(kMinimumTitleScale);
        return kButtonHeight;
    }
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setTextAlignment(TextAlignment::Center);
    const double text = label->sizeThatFits({room, kUnbounded}).height;
    // Text 41 high gives a row of 41 + 20 = 61; a low one still gets 44.
    return std::max(kButtonHeight, std::ceil(text) + 2 * kWrappedTitleMargin);
}

// Alerts waiting to be shown; the front one is on the screen.
std::deque<std::shared_ptr<AlertView>>& queue() {
    // Strong references keep an alert alive after its caller lets go. The visible alert stays at
    // the front until finishDismiss() removes it.
    static std::deque<std::shared_ptr<AlertView>> q;
    return q;
}
} // namespace

std::shared_ptr<AlertView> AlertView::create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             const std::string& cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles) {
    auto a = std::make_shared<AlertView>();
    a->_title = title;
    a->_message = message;
    a->_delegate = std::move(delegate);
    if (!cancelButtonTitle.empty()) a->setCancelButtonWithTitle(cancelButtonTitle);
    for (auto& t : otherButtonTitles)
        a->addButtonWithTitle(t);
    return a;
}

AlertView::AlertView()
    : _buttons(std::make_unique<DialogButtons>()) {}

// Defined here because unique_ptr needs the full DialogButtons type to delete it, and the header
// only declares it.
AlertView::~AlertView() = default;

int AlertView::addButtonWithTitle(const std::string& title, std::function<void()> action) {
    return _buttons->add(title, std::move(action));
}

int AlertView::setCancelButtonWithTitle(const std::string& title, std::function<void()> action) {
    return _buttons->add(title, std::move(action), DialogButtons::Kind::Cancel);
}

int AlertView::setDestructiveButtonWithTitle(const std::string& title, std::function<void()> action) {
    return _buttons->add(title, std::move(action), DialogButtons::Kind::Destructive);
}

int AlertView::cancelButtonIndex() const {
    return _buttons->cancelIndex;
}
int AlertView::destructiveButtonIndex() const {
    return _buttons->destructiveIndex;
}
int AlertView::firstOtherButtonIndex() const {
    return _buttons->firstOtherIndex();
}
int AlertView::numberOfButtons() const {
    return static_cast<int>(_buttons->entries.size());
}
std::string AlertView::buttonTitleAtIndex(int index) const {
    return _buttons->titleAt(index);
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const {
    if (!_visible || index < 0 || index >= static_cast<int>(_shownButtons.size())) return nullptr;
    return _shownButtons[static_cast<size_t>(index)];
}

std::shared_ptr<AlertView> AlertView::visibleAlert() {
    auto& q = queue();
    // While a did-dismiss callback runs, the front alert may still be waiting, so its flag is
    // checked too.
    return !q.empty() && q.front()->_visible ? q.front() : nullptr;
}

void AlertView::show() {
    if (_visible || _queued) return;
    // shared_from_this() needs a shared owner, so an alert must be held by a shared_ptr before it
    // is shown.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    _queued = true;
    queue().push_back(self);
    // A size of 1 means nothing is up or waiting; otherwise finishDismiss() of the alert ahead
    // brings this one up.
    if (queue().size() == 1) present();
}

void AlertView::present() {
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    _queued = false;
    _visible = true;
    _dismissing = false;
    // Told before the labels are made, so a title or message the delegate sets here still shows.
    if (auto d = delegate()) d->willPresentAlertView(*this);
    auto window = makeDialogWindow(0.4);
    _window = window;
    Rect screen = _window->bounds();

    // The box: title, message, buttons.
    auto box = View::create();
    box->setBackgroundColor(Color::white(0.97));
    box->layer()->setCornerRadius(7);
    box->setClipsToBounds(true);
    box->setAccessibilityIdentifier("alert");
    double y = 19, w = kWidth, inner = w - 32;
    for (int part = 0; part < 2; ++part) {
        const std::string& text = part == 0 ? _title : _message;
        if (text.empty()) continue;
        auto l = Label::create();
        l->setText(text);
        l->setFont(part == 0 ? Font::boldSystemFont(17) : Font::systemFont(13));
        l->setNumberOfLines(0);
        l->setTextAlignment(TextAlignment::Center);
        double h = std::ceil(l->sizeThatFits({inner, kUnbounded}).height);
        l->setFrame({16, y, inner, h});
        box->addSubview(l);
        y += h + 4;
    }
    // With a title 21 high and no message, y is 19 + 21 + 4 = 44, and the buttons start at 59.
    y += 15;
    // Two buttons stand side by side (cancel first) when both titles fit half the width as
    // they are; otherwise every button has a row of its own, cancel at the bottom.
    size_t n = _buttons->entries.size();
    std::vector<std::shared_ptr<Button>> made(n);
    bool sideBySide = n == 2;
    for (size_t i = 0; i < n; ++i) {
        auto& e = _buttons->entries[i];
        made[i] = makeDialogButton(e.title, e.kind, false);
        made[i]->setContentEdgeInsets({0, kTitleInset, 0, kTitleInset});
        // Half the box is 135, less 8 at each edge, so a title may take 119 points. One wider
        // title sends both buttons to rows.
        sideBySide = sideBySide && naturalTitleWidth(*made[i]) <= w / 2 - 2 * kTitleInset;
    }
    // With cancel at index 0, three buttons in rows come out as 1, 2, 0, and two side by side as
    // 0, 1.
    std::vector<int> order;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<int>(i) != _buttons->cancelIndex) order.push_back(static_cast<int>(i));
    if (_buttons->cancelIndex >= 0) {
        if (sideBySide)
            order.insert(order.begin(), _buttons->cancelIndex);
        else
            order.push_back(_buttons->cancelIndex);
    }
    // Filled by button index, not by place on the screen, so buttonAtIndex() can look up directly.
    _shownButtons.assign(n, nullptr);
    // The alert holds its buttons and they hold their actions, so a strong pointer in an action
    // would close a cycle.
    std::weak_ptr<AlertView> weak = self;
    auto separator = [&](Rect r) {
        auto s = View::create(r);
        s->setBackgroundColor(Color::white(0.78));
        s->setPrivateSubview(true);
        box->addSubview(s);
    };
    for (size_t k = 0; k < order.size(); ++k) {
        int index = order[k];
        auto& b = made[static_cast<size_t>(index)];
        b->addAction(
            [weak, index](Control&) {
                if (auto a = weak.lock()) a->tapped(index);
            },
            ControlEvent::TouchUpInside);
        Rect f;
        if (sideBySide) {
            f = {static_cast<double>(k) * w / 2, y, w / 2, kButtonHeight};
        } else {
            f = {0, y, w, fitTitleInRow(*b, w - 2 * kTitleInset)};
            y += f.height();
        }
        b->setFrame(f);
        separator({f.x(), f.y(), f.width(), 0.5});
        if (sideBySide && k == 1) separator({f.x(), f.y(), 0.5, f.height()});
        box->addSubview(b);
        _shownButtons[static_cast<size_t>(index)] = b;
    }
    // Side by side the buttons share one row, so its height is added once, after the loop.
    if (sideBySide) y += kButtonHeight;
    box->setFrame({std::round((screen.width() - w) / 2), std::round((screen.height() - y) / 2), w, y});
    // Centred still when the screen turns under it.
    window->centred = box;
    _window->addSubview(box);
    _window->makeKeyAndVisible();
    if (!View::areAnimationsEnabled()) {
        if (auto d = delegate()) d->didPresentAlertView(*this);
        return;
    }
    _window->setAlpha(0);
    View::animate(
        kAnimationDuration, [window] { window->setAlpha(1); },
        [weak](bool) {
            auto a = weak.lock();
            // A quick tap can start the dismissal during the fade-in; did-present is then not
            // sent.
            if (a && a->_visible && !a->_dismissing)
                if (auto d = a->delegate()) d->didPresentAlertView(*a);
        });
}

void AlertView::tapped(int index) {
    if (!_visible || _dismissing) return;
    // Keeps the alert alive while the delegate and the block run, as either may dismiss it and so
    // drop it from the queue.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
    _buttons->run(index);
    // If the delegate or the block has already started a fade-out, _dismissing turns this call
    // away.
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    // A waiting alert leaves the queue without any delegate call.
    if (!_visible) {
        // Not up yet: it no longer waits.
        if (_queued) {
            auto& q = queue();
            q.erase(std::remove(q.begin(), q.end(), self), q.end());
            _queued = false;
        }
        return;
    }
    if (_dismissing) return;
    _dismissing = true;
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
    if (!animated || !View::areAnimationsEnabled()) {
        finishDismiss(index);
        return;
    }
    // The fade holds the window itself, since finishDismiss() clears _window.
    auto window = _window;
    std::weak_ptr<AlertView> weak = self;
    View::animate(
        kAnimationDuration, [window] { window->setAlpha(0); },
        [weak, index](bool) {
            if (auto a = weak.lock()) a->finishDismiss(index);
        });
}

void AlertView::finishDismiss(int index) {
    if (!_visible) return;
    // The queue may own the last reference, so this one must last past the erase and the delegate
    // call.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    _visible = false;
    _dismissing = false;
    if (_window) _window->setHidden(true);
    _window = nullptr;
    _shownButtons.clear();
    auto& q = queue();
    q.erase(std::remove(q.begin(), q.end(), self), q.end());
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
    // The did-dismiss callback may have shown an alert on the emptied queue; that one is already
    // visible and must not be presented twice.
    if (!q.empty() && !q.front()->_visible) q.front()->present();
}

} // namespace ui
