/*
 * Shows a progress or error box in a window of its own, built the first time it is needed and
 * reused afterwards. Both ways of showing run through present, which drops a pending hide timer,
 * stores text, kind and owner, lays out the panel and hands back a new number. Whether the window
 * is on the screen is decided in update alone, from the _visible flag and the owner's place in
 * front, so showing, hiding and screen changes all end there. A showing can therefore last while
 * its window is hidden behind another screen.
 */
#include "sdk/ProgressHUD.h"

#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Text.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace sdk {

namespace {

// Above the application's window, below alerts.
constexpr double kWindowLevel = ui::WindowLevel::Normal + 1;
constexpr double kPadding = 20;
constexpr double kGap = 12;
constexpr double kMarkSize = 37;
constexpr double kMaximumTextWidth = 200;
constexpr double kMinimumPanelWidth = 100;

// The cross shown in place of the spinner for an error.
class ErrorMarkView : public ui::View {
public:
    void drawRect(ui::GraphicsContext& context, const ui::Rect&) override {
        ui::Rect b = bounds();
        context.setStrokeColor(ui::Color::whiteColor());
        context.setLineWidth(3);
        context.setLineCap(ui::LineCap::Round);
        // The inset is half the line width, because a stroke is centred on its path: in a 37-point
        // view the ellipse is 34 wide and its outer edge just touches the bounds instead of being
        // cut off.
        context.strokeEllipse({b.x() + 1.5, b.y() + 1.5, b.width() - 3, b.height() - 3});
        // For a width of 37 the inset is 11.84, so the arms of the cross run from 11.84 to 25.16,
        // well inside the ring.
        const double inset = b.width() * 0.32;
        context.beginPath();
        context.moveTo({b.x() + inset, b.y() + inset});
        context.lineTo({b.maxX() - inset, b.maxY() - inset});
        context.moveTo({b.maxX() - inset, b.y() + inset});
        context.lineTo({b.x() + inset, b.maxY() - inset});
        context.strokePath();
    }
};

ui::Font textFont() {
    return ui::Font::boldSystemFont(16);
}

} // namespace

ProgressHUD& ProgressHUD::shared() {
    static ProgressHUD* hud = new ProgressHUD(); // lives as long as the process
    return *hud;
}

double ProgressHUD::errorDisplaySeconds(const std::string& text) {
    // size() counts bytes, so text outside ASCII is shown longer than its letters suggest. 10
    // bytes give 1.5 + 0.6 = 2.1 seconds; from 59 bytes on the sum passes 5 and is cut to it.
    return std::clamp(kMinimumErrorSeconds + kErrorSecondsPerCharacter * static_cast<double>(text.size()),
                      kMinimumErrorSeconds, kMaximumErrorSeconds);
}

ProgressHUD::Showing ProgressHUD::show(const std::string& text,
                                       const std::shared_ptr<ui::ViewController>& owner) {
    return present(text, false, owner);
}

ProgressHUD::Showing ProgressHUD::showError(const std::string& text,
                                            const std::shared_ptr<ui::ViewController>& owner) {
    const Showing showing = present(text, true, owner);
    // Set after present, which clears any timer it finds. The plain hide needs no number here: a
    // later show cancels this timer first, so it cannot take away a newer box.
    _hideTimer = core::RunLoop::main().after(errorDisplaySeconds(text), [] { ProgressHUD::shared().hide(); });
    return showing;
}

void ProgressHUD::hide(Showing showing) {
    // After show returned 1 and another show returned 2, hide(1) does nothing. The _visible test
    // is needed as well, since _showing keeps its last number once the box is hidden.
    if (_visible && showing == _showing) hide();
}

// Ends whatever showing lasts, whoever started it. The text stays, so text() still returns the
// last one.
void ProgressHUD::hide() {
    if (_hideTimer) {
        _hideTimer->invalidate();
        _hideTimer.reset();
    }
    _visible = false;
    _error = false;
    _owner.reset();
    _hasOwner = false;
    // There is no spinner until the first show, and hide may be called before that.
    if (_spinner) _spinner->stopAnimating();
    update();
}

bool ProgressHUD::isVisible() const {
    return _visible && _window && !_window->isHidden();
}

bool ProgressHUD::ownerInFront() const {
    // _hasOwner tells a box shown without an owner from one whose owner has been destroyed: both
    // leave the weak pointer empty, but the first covers any screen and the second must stay
    // hidden.
    if (!_hasOwner) return true;
    auto owner = _owner.lock();
    return owner && owner->isShownInFront();
}

void ProgressHUD::update() {
    if (!_window) return;
    _window->setHidden(!(_visible && ownerInFront()));
}

void ProgressHUD::ensureWindow() {
    if (_window) return;
    _window = ui::Window::create();
    _window->setWindowLevel(kWindowLevel);
    _window->setBackgroundColor(ui::Color::clearColor());
    _window->setOpaque(false);
    // Over the whole screen and taking its touches: nothing beneath can be used, nor left,
    // while the box shows. Hidden, the window takes nothing.
    _window->setUserInteractionEnabled(true);
    // A screen presented over the owner's, or gone from over it, moves the box behind or back
    // in front.
    _screens = core::NotificationCenter::defaultCenter().addObserver(
        ui::kScreensDidChangeNotification, nullptr, [](const core::Notification&) { shared().update(); });

    _panel = ui::View::create();
    _panel->setBackgroundColor(ui::Color::white(0, 0.88));
    _panel->layer()->setCornerRadius(10);
    _panel->setClipsToBounds(true);
    // Centred still when the screen turns under it.
    _panel->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    _window->addSubview(_panel);

    _spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge);
    _panel->addSubview(_spinner);

    _errorMark = ui::makeView<ErrorMarkView>(ui::Rect{0, 0, kMarkSize, kMarkSize});
    _errorMark->setBackgroundColor(ui::Color::clearColor());
    _errorMark->setOpaque(false);
    _panel->addSubview(_errorMark);

    _label = ui::Label::create();
    _label->setFont(textFont());
    _label->setTextColor(ui::Color::whiteColor());
    _label->setBackgroundColor(ui::Color::clearColor());
    _label->setTextAlignment(ui::TextAlignment::Center);
    _label->setNumberOfLines(0);
    _panel->addSubview(_label);
}

ProgressHUD::Showing ProgressHUD::present(const std::string& text, bool error,
                                          const std::shared_ptr<ui::ViewController>& owner) {
    if (_hideTimer) {
        _hideTimer->invalidate();
        _hideTimer.reset();
    }
    ensureWindow();
    _text = text;
    _error = error;
    _visible = true;
    // Held weakly, so a box left showing does not keep its screen alive.
    _owner = owner;
    _hasOwner = owner != nullptr;
    _label->setText(text);
    // Mark and spinner share one frame, so exactly one of them may be visible.
    _errorMark->setHidden(!error);
    _spinner->setHidden(error);
    if (error) {
        _spinner->stopAnimating();
    } else {
        _spinner->startAnimating();
    }
    // Uses _text and the window, so both must be set by now; the window is placed before update
    // can reveal it.
    layout();
    update();
    // Incremented before it is returned: the first showing is 1, which leaves 0 free to mean none
    // in showing().
    return ++_showing;
}

void ProgressHUD::layout() {
    // Taken anew for each showing, since the screen's bounds may have changed since the last one.
    _window->setFrame(ui::Screen::bounds());
    ui::Size textSize =
        _text.empty()
            ? ui::Size{0, 0}
            : ui::TextMetrics::sizeWithFontConstrainedToSize(_text, textFont(), {kMaximumTextWidth, 400});
    // Without text, 37 + 40 = 77 is raised to the minimum of 100; a text 150 wide gives 190.
    const double width = std::max(kMinimumPanelWidth, std::max(kMarkSize, textSize.width) + 2 * kPadding);
    // The gap counts only when there is text: 77 high without it, and 20 + 37 + 12 + 20 + 20 = 109
    // with a text 20 high.
    const double height = kPadding + kMarkSize + (_text.empty() ? 0 : kGap + textSize.height) + kPadding;
    ui::Rect screen = _window->bounds();
    _panel->setFrame(
        {std::round(screen.midX() - width / 2), std::round(screen.midY() - height / 2), width, height});
    const ui::Rect mark{std::round((width - kMarkSize) / 2), kPadding, kMarkSize, kMarkSize};
    _spinner->setFrame(mark);
    _errorMark->setFrame(mark);
    _label->setFrame({kPadding, kPadding + kMarkSize + kGap, width - 2 * kPadding, textSize.height});
}

} // namespace sdk
