#include "frameworks/me-area/libs/social/common/ZVSActivity.h"

#include "core/RunLoop.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <algorithm>
#include <memory>

namespace {

constexpr double kPanelSize = 150;

struct Indicator {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::ActivityIndicatorView> spinner;
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<core::Timer> hideTimer;
    std::string text;
    bool error = false;
};

Indicator& indicator() {
    static Indicator shared;
    return shared;
}

void present(const std::string& text, bool error) {
    Indicator& i = indicator();
    if (!i.window) {
        i.window = ui::Window::create();
        i.window->setWindowLevel(ui::WindowLevel::StatusBar);
        i.window->setBackgroundColor(ui::Color::clearColor());
        i.window->setUserInteractionEnabled(false);
        i.panel = ui::View::create({0, 0, kPanelSize, kPanelSize});
        i.panel->setBackgroundColor(ui::Color::white(0, 0.8));
        i.panel->layer()->setCornerRadius(10);
        i.spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge);
        i.label = ui::Label::create({8, 96, kPanelSize - 16, 44});
        i.label->setTextColor(ui::Color::whiteColor());
        i.label->setFont(ui::Font::boldSystemFont(14));
        i.label->setTextAlignment(ui::TextAlignment::Center);
        i.label->setNumberOfLines(2);
        i.panel->addSubview(i.spinner);
        i.panel->addSubview(i.label);
        i.window->addSubview(i.panel);
    }
    if (i.hideTimer) i.hideTimer->invalidate();
    i.hideTimer = nullptr;
    i.text = text;
    i.error = error;
    // The window is no larger than the panel, so the screens around it still take touches.
    const ui::Rect screen = ui::Screen::bounds();
    i.window->setFrame(
        {(screen.width() - kPanelSize) / 2, (screen.height() - kPanelSize) / 2, kPanelSize, kPanelSize});
    i.spinner->setCenter({kPanelSize / 2, 56});
    i.label->setText(error ? "\xE2\x9C\x95  " + text : text);
    if (error) {
        i.spinner->stopAnimating();
        i.spinner->setHidden(true);
        // Long enough to read, then gone.
        const double seconds = std::clamp(1.5 + 0.06 * static_cast<double>(text.size()), 1.5, 5.0);
        i.hideTimer = core::RunLoop::main().after(seconds, [] { ZVSActivity::hide(); });
    } else {
        i.spinner->setHidden(false);
        i.spinner->startAnimating();
    }
    i.window->setHidden(false);
}

} // namespace

void ZVSActivity::show(const std::string& text) {
    present(text, false);
}

void ZVSActivity::showError(const std::string& text) {
    present(text, true);
}

void ZVSActivity::hide() {
    Indicator& i = indicator();
    if (i.hideTimer) i.hideTimer->invalidate();
    i.hideTimer = nullptr;
    if (i.spinner) i.spinner->stopAnimating();
    if (i.window) i.window->setHidden(true);
    i.text.clear();
    i.error = false;
}

bool ZVSActivity::isVisible() {
    return indicator().window && !indicator().window->isHidden();
}

std::string ZVSActivity::text() {
    return isVisible() ? indicator().text : std::string();
}

bool ZVSActivity::isShowingError() {
    return isVisible() && indicator().error;
}
