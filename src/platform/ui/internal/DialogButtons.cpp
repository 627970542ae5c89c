/*
 * Supplies a dialog's dimmed window, which centres its chosen view again at each layout pass, and
 * the styled buttons, to which the caller still has to add actions.
 */
#include "ui/internal/DialogButtons.h"

#include "ui/Label.h"
#include "ui/Screen.h"

#include <cmath>

namespace ui {

void DialogWindow::layoutSubviews() {
    Window::layoutSubviews();
    auto view = centred.lock();
    // The position is worked out in this window's bounds, so it only fits a direct child.
    if (!view || view->superview().get() != this) return;
    const Rect b = bounds();
    const Size size = view->frame().size;
    // A view 275 wide in a window 320 wide would start at 22.5; rounding gives 23.
    view->setFrame({std::round((b.width() - size.width) / 2), std::round((b.height() - size.height) / 2),
                    size.width, size.height});
}

std::shared_ptr<DialogWindow> makeDialogWindow(double dimAlpha) {
    auto w = makeView<DialogWindow>(Screen::bounds());
    w->setWindowLevel(WindowLevel::Alert);
    w->setBackgroundColor(Color::white(0, dimAlpha));
    return w;
}

std::shared_ptr<Button> makeDialogButton(const std::string& title, DialogButtons::Kind kind, bool dark) {
    auto b = Button::create(ButtonType::System);
    b->setTitle(title, ControlState::Normal);
    // Destructive is tested first, so it stays red in the dark style too.
    Color normal = kind == DialogButtons::Kind::Destructive ? Color::rgb255(255, 59, 48)
                   : dark                                   ? Color::whiteColor()
                                                            : Color::rgb255(0, 122, 255);
    b->setTitleColor(normal, ControlState::Normal);
    b->setTitleColor(normal.withAlpha(0.4), ControlState::Highlighted);
    b->titleLabel()->setFont(kind == DialogButtons::Kind::Cancel ? Font::boldSystemFont(17)
                                                                 : Font::systemFont(17));
    b->setAccessibilityLabel(title);
    return b;
}

} // namespace ui
