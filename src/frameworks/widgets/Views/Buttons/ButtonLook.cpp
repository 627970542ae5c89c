/*
 * Holds the set-up steps that button classes apply to themselves: a caption label first, then
 * backgrounds and the label's placing once the button has its size. Nothing is stored here; the
 * results live in the button and label passed in.
 */
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"

#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"

namespace button_look {

std::shared_ptr<ui::Label> makeCaptionLabel() {
    return ui::Label::create();
}

void addCaptionLabel(ui::Button& button, ui::Label& label, const ui::Font& font, const ui::Rect& frame) {
    label.setFrame(frame);
    label.setFont(font);
    label.setTextAlignment(ui::TextAlignment::Center);
    label.setBackgroundColor(ui::Color::clearColor());
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.4);
    button.addSubview(label.sharedAs<ui::Label>());
}

// A button 44 high with a line of 20 gives y 12. The frame is worked out from the present bounds,
// so it has to be asked for again after a resize.
ui::Rect centredLineFrame(const ui::Button& button, const ui::Font& font) {
    ui::Rect b = button.bounds();
    double line = font.lineHeight();
    return {0, (b.height() - line) / 2, b.width(), line};
}

void setFlatBackground(ui::Button& button, const ui::Color& color, unsigned state) {
    button.setBackgroundImage(ImageUtils::imageFromColor(color), state);
}

void setPackagedBackground(ui::Button& button, const std::string& name, const ui::EdgeInsets& insets,
                           unsigned state) {
    auto image = ui::Image::named(name);
    // When no image has that name, null is set as the state's background.
    button.setBackgroundImage(image ? image->resizableWithCapInsets(insets) : nullptr, state);
}

} // namespace button_look
