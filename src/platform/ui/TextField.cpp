/*
 * Implements the text field: its state, the placing of its side views, its drawing and the course
 * of an editing session. Typed input arrives in insertText and deleteBackward, which work at the
 * end of the text and pass through replace, where the delegate can refuse. becomeFirstResponder
 * and resignFirstResponder switch _editing, and input, caret and side views all depend on that
 * flag. Delegates, actions and notifications run in the middle of these methods and may call back
 * into the field or let go of it, so the methods hold a shared pointer to it until they return.
 */
#include "ui/TextField.h"

#include "core/NotificationCenter.h"
#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(TextField, "TextField")

void TextField::registerMembers(ClassBuilder<TextField>& c) {
    // Enum properties also pass their name table. "editing" is read-only because it changes only
    // through the responder methods.
    c.property("text", &TextField::text, &TextField::setText)
        .property("placeholder", &TextField::placeholder, &TextField::setPlaceholder)
        .property("font", &TextField::font, &TextField::setFont)
        .property("textColor", &TextField::textColor, &TextField::setTextColor)
        .property("textAlignment", &TextField::textAlignment, &TextField::setTextAlignment,
                  &enums::textAlignment())
        .property("borderStyle", &TextField::borderStyle, &TextField::setBorderStyle,
                  &enums::textBorderStyle())
        .property("background", &TextField::background, &TextField::setBackground)
        .property("secureTextEntry", &TextField::isSecureTextEntry, &TextField::setSecureTextEntry)
        .property("keyboardType", &TextField::keyboardType, &TextField::setKeyboardType,
                  &enums::keyboardType())
        .property("returnKeyType", &TextField::returnKeyType, &TextField::setReturnKeyType,
                  &enums::returnKeyType())
        .property("clearsOnBeginEditing", &TextField::clearsOnBeginEditing,
                  &TextField::setClearsOnBeginEditing)
        .property("clearButtonMode", &TextField::clearButtonMode, &TextField::setClearButtonMode,
                  &enums::textFieldViewMode())
        .property("leftView", &TextField::leftView, &TextField::setLeftView)
        .property("leftViewMode", &TextField::leftViewMode, &TextField::setLeftViewMode,
                  &enums::textFieldViewMode())
        .property("rightView", &TextField::rightView, &TextField::setRightView)
        .property("rightViewMode", &TextField::rightViewMode, &TextField::setRightViewMode,
                  &enums::textFieldViewMode())
        .readonly("editing", &TextField::isEditing);
}

// For "aé", three bytes long, i goes from 2 back to 1 and the result is 2. The i > 0 test ends the
// walk at the first byte even if no lead byte turns up.
size_t lastCharacterLength(const std::string& text) {
    if (text.empty()) return 0;
    size_t i = text.size() - 1;
    // Back over continuation bytes (10xxxxxx) to the lead byte.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return text.size() - i;
}

std::shared_ptr<TextField> TextField::create(const Rect& frame) {
    return makeView<TextField>(frame);
}

TextField::TextField() {
    // Without a border or background image drawRect leaves the area behind the text unpainted, so
    // the field cannot count as opaque.
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

// A change from code: unlike replace it asks no delegate and sends neither action nor
// notification. An equal text returns early and costs no redraw.
void TextField::setText(const std::string& text) {
    if (text == _text) return;
    _text = text;
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p) {
    _placeholder = p;
    setNeedsDisplay();
}

void TextField::setFont(const Font& f) {
    _font = f;
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& c) {
    _textColor = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a) {
    _alignment = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
    _borderStyle = s;
    setNeedsDisplay();
}

void TextField::setBackground(const std::shared_ptr<Image>& image) {
    _background = image;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool s) {
    _secure = s;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m) {
    _clearButtonMode = m;
    setNeedsDisplay();
}

void TextField::setLeftView(const std::shared_ptr<View>& v) {
    // The old view may have been moved to another parent in the meantime; it is taken out only if
    // it is still a child of this field. Passing null just clears the slot.
    if (_leftView && _leftView->superview().get() == this) _leftView->removeFromSuperview();
    _leftView = v;
    if (v) addSubview(v);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m) {
    _leftViewMode = m;
    setNeedsLayout();
}

// Same order as setLeftView: the old view goes before the new one is added, so setting the same
// view again takes it out and puts it back.
void TextField::setRightView(const std::shared_ptr<View>& v) {
    if (_rightView && _rightView->superview().get() == this) _rightView->removeFromSuperview();
    _rightView = v;
    if (v) addSubview(v);
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m) {
    _rightViewMode = m;
    setNeedsLayout();
}

// The answer can change with _editing, which is why beginning and ending editing ask for layout as
// well as a redraw.
bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
    case TextFieldViewMode::Always:
        return true;
    case TextFieldViewMode::WhileEditing:
        return _editing;
    case TextFieldViewMode::UnlessEditing:
        return !_editing;
    default:
        return false;
    }
}

// ---- geometry ----

Rect TextField::leftViewRectForBounds(const Rect& b) const {
    if (!_leftView) return {};
    Size s = _leftView->frame().size;
    // The view keeps its own size and is centred on a whole point: 20 high in bounds 31 high gives
    // 5.5, rounded to y 6.
    return {b.x(), std::round(b.midY() - s.height / 2), s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& b) const {
    if (!_rightView) return {};
    Size s = _rightView->frame().size;
    return {b.maxX() - s.width, std::round(b.midY() - s.height / 2), s.width, s.height};
}

Rect TextField::textRectForBounds(const Rect& b) const {
    // A side view narrows the text only where it reaches further in than the padding. In a
    // bordered field 200 wide, a shown left view 30 wide gives left 30, right 193 and width 163.
    // Views that meet in the middle leave width 0, not a negative one.
    double pad = _borderStyle == TextBorderStyle::None ? 0 : 7;
    double left = b.x() + pad, right = b.maxX() - pad;
    if (_leftView && shows(_leftViewMode)) left = std::max(left, leftViewRectForBounds(b).maxX());
    if (_rightView && shows(_rightViewMode)) right = std::min(right, rightViewRectForBounds(b).x());
    return {left, b.y(), std::max(0.0, right - left), b.height()};
}

// Hidden views get their frame too, so they are in place as soon as their mode shows them.
void TextField::layoutSubviews() {
    Rect b = bounds();
    if (_leftView) {
        _leftView->setHidden(!shows(_leftViewMode));
        _leftView->setFrame(leftViewRectForBounds(b));
    }
    if (_rightView) {
        _rightView->setHidden(!shows(_rightViewMode));
        _rightView->setFrame(rightViewRectForBounds(b));
    }
}

Size TextField::sizeThatFits(Size size) const {
    // The text stays on one line, so the height comes from the font alone and size.height is
    // ignored: a line height of 20.3 with a border gives 21 + 14 = 35. A width of 0 or less falls
    // back to the current one.
    double h = std::ceil(_font.lineHeight()) + (_borderStyle == TextBorderStyle::None ? 0 : 14);
    return {size.width > 0 ? size.width : bounds().width(), h};
}

std::string TextField::shownText() const {
    if (!_secure) return _text;
    std::string out;
    // Counting the bytes that are not continuation bytes gives one bullet per character: "aé" is
    // three bytes and two bullets.
    for (size_t i = 0; i < _text.size(); ++i)
        if ((static_cast<unsigned char>(_text[i]) & 0xC0) != 0x80) out += "\u2022";
    return out;
}

void TextField::drawRect(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    // A background image takes the place of the border; the two are not drawn together.
    if (_background) {
        g.drawImage(*_background, b);
    } else {
        switch (_borderStyle) {
        case TextBorderStyle::RoundedRect:
            g.setFillColor(Color::whiteColor());
            g.setStrokeColor(Color::white(0.8));
            g.setLineWidth(1);
            g.beginPath();
            // Half a point inwards, a stroke 1 wide covers whole points and stays inside the
            // bounds.
            g.addRoundedRect(b.insetBy(0.5, 0.5), 5);
            g.fillAndStrokePath();
            break;
        case TextBorderStyle::Line:
        case TextBorderStyle::Bezel:
            g.setStrokeColor(Color::white(_borderStyle == TextBorderStyle::Line ? 0 : 0.5));
            g.setLineWidth(1);
            g.strokeRect(b.insetBy(0.5, 0.5));
            break;
        default:
            break;
        }
    }
    Rect tr = _editing ? editingRectForBounds(b) : textRectForBounds(b);
    double lh = std::ceil(_font.lineHeight());
    // A box one line high, centred in the text area and set on a whole point. Text, placeholder
    // and caret all use it, so they share the same vertical position.
    Rect line{tr.x(), std::round(tr.midY() - lh / 2), tr.width(), lh};
    if (_text.empty()) {
        if (!_placeholder.empty()) {
            // The intersection keeps the placeholder within the line, even if a subclass returns a
            // larger rectangle for it.
            g.setFillColor(Color::white(0.7));
            g.drawText(_placeholder, placeholderRectForBounds(b).insetBy(0, 0).intersection(line), _font,
                       LineBreakMode::TruncateTail, _alignment, 1);
        }
    } else {
        // A disabled field draws its text at half the colour's own alpha.
        g.setFillColor(isEnabled() ? _textColor : _textColor.withAlpha(_textColor.alpha() * 0.5));
        g.drawText(shownText(), line, _font, LineBreakMode::TruncateTail, _alignment, 1);
    }
    if (_editing) {
        // The caret after the last character.
        double w = _text.empty() ? 0 : TextMetrics::measure(shownText(), _font).width;
        // Measured from the text as shown, so bullets count in secure entry. The cap holds the
        // caret at the end of the line when the text is too wide. In a line from 7 to 193, text 50
        // wide gives x 57 for left alignment and 100 + 25 = 125 for centred; 1 is added when
        // drawing.
        double x = line.x() + std::min(w, line.width());
        if (_alignment == TextAlignment::Center) x = line.midX() + std::min(w, line.width()) / 2;
        if (_alignment == TextAlignment::Right) x = line.maxX();
        g.setFillColor(tintColor());
        g.fillRect({std::round(x) + 1, line.y(), 2, line.height()});
    }
}

// ---- editing ----

bool TextField::canBecomeFirstResponder() const {
    // A disabled field refuses without asking the delegate.
    if (!isEnabled()) return false;
    if (auto d = delegate()) return d->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
    return true;
}

bool TextField::becomeFirstResponder() {
    // Already being first responder counts as success, without a second round of events.
    if (isFirstResponder()) return true;
    auto keep = sharedAs<TextField>();
    // _editing is set only once the base class has agreed, so a refusal leaves the field as it
    // was.
    if (!Responder::becomeFirstResponder()) return false;
    _editing = true;
    // Goes through replace like typing, so the delegate can keep the old text, and EditingChanged
    // is sent before EditingDidBegin.
    if (_clearsOnBegin && !_text.empty()) replace({0, _text.size()}, {});
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    core::NotificationCenter::defaultCenter().post(TextFieldTextDidBeginEditingNotification, this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = sharedAs<TextField>();
    // A forced resign skips this question, so the delegate cannot hold on to the editing.
    if (!Responder::isResignForced())
        if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    Responder::resignFirstResponder();
    _editing = false;
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    core::NotificationCenter::defaultCenter().post(TextFieldTextDidEndEditingNotification, this);
    return true;
}

// The delegate sees the range as passed in. Clamping comes after it because the delegate may have
// changed the text meanwhile: 8 and 2 on a text now 5 bytes long become 5 and 0, where
// std::string::replace would throw for a location past the end.
bool TextField::replace(TextRange range, const std::string& replacement) {
    auto keep = sharedAs<TextField>();
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRange(*this, range, replacement))
        return false;
    range.location = std::min(range.location, _text.size());
    range.length = std::min(range.length, _text.size() - range.location);
    _text.replace(range.location, range.length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    core::NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
    return true;
}

void TextField::insertText(const std::string& text) {
    if (!_editing) return;
    auto keep = sharedAs<TextField>();
    size_t start = 0;
    // Each newline acts as the return key: "ab\ncd" adds "ab", runs the return handling, then adds
    // "cd" if editing goes on. The <= lets a text that ends in a newline finish with an empty
    // part.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string part = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // The result is not looked at: a part the delegate refuses is dropped and the rest still
        // follows.
        if (!part.empty()) replace({_text.size(), 0}, part);
        if (nl == std::string::npos) break;
        // The return key.
        auto d = delegate();
        if (!d || d->textFieldShouldReturn(*this)) {
            // Counted before sending, since a handler may add or remove actions while it runs.
            bool listened = actionCount(ControlEvent::EditingDidEndOnExit) > 0;
            sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
            if (listened) resignFirstResponder();
        }
        // The delegate or a handler may have ended editing; the remaining text is then dropped.
        if (!_editing) return;
        start = nl + 1;
    }
}

void TextField::deleteBackward() {
    if (!_editing || _text.empty()) return;
    // Removes all the bytes of the last character, so the text stays whole UTF-8.
    size_t n = lastCharacterLength(_text);
    replace({_text.size() - n, n}, {});
}

void TextField::touchesEnded(const TouchList& touches, const Event& event) {
    // Tested before the base class handles the touch, so nothing that sets off can alter the
    // answer. isEnabled is read afterwards, so a handler that disables the field keeps it from
    // taking focus.
    bool inside = !touches.empty() && touchIsInside(*touches.front());
    Control::touchesEnded(touches, event);
    if (inside && isEnabled()) becomeFirstResponder();
}

// The placeholder stands in when no label of its own is set.
std::string TextField::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    return own.empty() ? _placeholder : own;
}

void TextField::describe(ViewDescription& d) const {
    Control::describe(d);
    // Secure entry is described with the bullets that are drawn, not with the characters.
    if (!_text.empty()) d.addText("text", _secure ? std::string(shownText()) : _text);
    if (!_placeholder.empty()) d.addText("placeholder", _placeholder);
    if (_secure) d.addFlag("secure");
    if (_borderStyle != TextBorderStyle::None)
        d.add("border", *enumName(&enums::textBorderStyle(), static_cast<int>(_borderStyle)));
    if (_editing) d.addFlag("editing");
}

} // namespace ui
