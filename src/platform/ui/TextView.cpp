/*
 * Shows and edits a wrapped text inside a scroll view. A private content view paints the text,
 * reading everything from its owner, while layoutSubviews measures the text and sizes both that
 * view and the scrollable area. Property changes and edits that affect the picture end in
 * textChanged, which requests a redraw and a new layout. Typing passes through replace, where the
 * delegate can refuse it, and is accepted only between becoming and resigning first responder.
 */
#include "ui/TextView.h"

#include "core/NotificationCenter.h"
#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(TextView, "TextView")

void TextView::registerMembers(ClassBuilder<TextView>& c) {
    c.property("text", &TextView::text, &TextView::setText)
        .property("font", &TextView::font, &TextView::setFont)
        .property("textColor", &TextView::textColor, &TextView::setTextColor)
        .property("textAlignment", &TextView::textAlignment, &TextView::setTextAlignment,
                  &enums::textAlignment())
        .property("editable", &TextView::isEditable, &TextView::setEditable)
        .readonly("editing", &TextView::isEditing);
}

namespace {
// Draws the owner's text; as tall as the text.
class TextContentView : public View {
public:
    // A plain pointer, because the owner holds this view through _textContent and a shared one
    // would form a cycle. Null until setup assigns it.
    TextView* owner = nullptr;
    TextContentView() {
        setOpaque(false);
        setUserInteractionEnabled(false);
        setPrivateSubview(true);
    }
    void drawRect(GraphicsContext& g, const Rect&) override {
        if (!owner) return;
        Rect b = bounds().insetBy(TextView::kInset, TextView::kInset);
        g.setFillColor(owner->textColor());
        Size drawn =
            g.drawText(owner->text(), b, owner->font(), LineBreakMode::WordWrap, owner->textAlignment(), 0);
        if (owner->isEditing()) {
            // The caret at the end of the last line.
            double lh = owner->font().lineHeight();
            // Takes the text after the last newline: for "ab\ncd" rfind gives 2, so the substring
            // starts at 3 and is "cd".
            std::string lastLine = owner->text().substr(
                owner->text().rfind('\n') == std::string::npos ? 0 : owner->text().rfind('\n') + 1);
            double w = TextMetrics::measure(lastLine, owner->font(), b.width()).width;
            double y = b.y() + std::max(0.0, drawn.height - lh);
            // After a trailing newline the caret goes to the start of the empty line below the
            // drawn text; layoutSubviews adds a line height for the same case.
            if (!owner->text().empty() && owner->text().back() == '\n') {
                y = b.y() + drawn.height;
                w = 0;
            }
            if (TextMetrics::lineCount(lastLine, owner->font(), b.width()) > 1) w = std::min(w, b.width());
            g.setFillColor(tintColor());
            g.fillRect({b.x() + std::min(w, b.width()) + 1, y, 2, lh});
        }
    }
};
} // namespace

std::shared_ptr<TextView> TextView::create(const Rect& frame) {
    return makeView<TextView>(frame);
}

TextView::TextView() {
    setBackgroundColor(Color::whiteColor());
    setAlwaysBounceVertical(true);
}

void TextView::initWithFrame(const Rect& frame) {
    ScrollView::initWithFrame(frame);
    setup();
}

void TextView::initWithCoder(LayoutCoder& coder) {
    // The content view is made before decoding, so that it already exists when the base class
    // applies the layout. A repeated setup does nothing.
    setup();
    ScrollView::initWithCoder(coder);
}

void TextView::setup() {
    if (_textContent) return;
    auto content = std::make_shared<TextContentView>();
    content->owner = this;
    content->initWithFrame({});
    _textContent = content;
    addSubview(_textContent);
}

void TextView::textChanged() {
    if (_textContent) _textContent->setNeedsDisplay();
    setNeedsLayout();
}

void TextView::setText(const std::string& text) {
    if (text == _text) return;
    _text = text;
    textChanged();
}

void TextView::setFont(const Font& f) {
    _font = f;
    textChanged();
}

void TextView::setTextColor(const Color& c) {
    _textColor = c;
    textChanged();
}

void TextView::setTextAlignment(TextAlignment a) {
    _alignment = a;
    textChanged();
}

void TextView::setEditable(bool e) {
    _editable = e;
    // Ending an edit this way runs the usual resign steps, including the delegate calls and the
    // notification.
    if (!e && _editing) resignFirstResponder();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    _textDelegate = d;
    // The delegate is also handed to the scroll view under its base type, so one object can serve
    // both roles. The caller must keep it alive, as _textDelegate is weak.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

void TextView::layoutSubviews() {
    Rect b = bounds();
    double w = b.width();
    // An empty text is measured as a blank so that it still has the height of a line. The width
    // must match the inset one used in drawRect: a view 100 wide leaves 84.
    double textHeight =
        TextMetrics::measure(_text.empty() ? std::string(" ") : _text, _font, std::max(0.0, w - 2 * kInset))
            .height;
    if (!_text.empty() && _text.back() == '\n') textHeight += _font.lineHeight();
    double h = std::ceil(textHeight + 2 * kInset);
    if (_textContent) {
        // The content view fills at least the visible height, while the content size follows the
        // text. With bounds 200 high and a text height of 30.4, h is ceil(46.4) = 47, the frame is
        // 200 high and the content size 47.
        Rect f{0, 0, w, std::max(h, b.height())};
        if (f != _textContent->frame()) {
            _textContent->setFrame(f);
            _textContent->setNeedsDisplay();
        }
    }
    setContentSize({w, h});
    ScrollView::layoutSubviews();
}

bool TextView::canBecomeFirstResponder() const {
    if (!_editable) return false;
    // The delegate takes a non-const view, hence the cast. It is asked on every call, so a mere
    // query reaches it too.
    if (auto d = delegate()) return d->textViewShouldBeginEditing(const_cast<TextView&>(*this));
    return true;
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Holds the view alive through the callbacks below, which may drop the last other reference to
    // it.
    auto keep = sharedAs<TextView>();
    if (!Responder::becomeFirstResponder()) return false;
    _editing = true;
    textChanged();
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    core::NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = sharedAs<TextView>();
    // A forced resign skips the delegate's veto; otherwise a refusal returns before any editing
    // state changes.
    if (!Responder::isResignForced())
        if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    Responder::resignFirstResponder();
    _editing = false;
    textChanged();
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    core::NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, this);
    return true;
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    auto keep = sharedAs<TextView>();
    if (auto d = delegate(); d && !d->textViewShouldChangeTextInRange(*this, range, replacement))
        return false;
    // The delegate has seen the range as given; clamping comes after it, so it also covers a text
    // the delegate has just changed. Location goes first because the length limit subtracts it:
    // with 5 bytes, {7, 3} becomes {5, 0}, an append.
    range.location = std::min(range.location, _text.size());
    range.length = std::min(range.length, _text.size() - range.location);
    _text.replace(range.location, range.length, replacement);
    textChanged();
    if (auto d = delegate()) d->textViewDidChange(*this);
    core::NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!_editing || text.empty()) return;
    replace({_text.size(), 0}, text);
}

void TextView::deleteBackward() {
    if (!_editing || _text.empty()) return;
    // The length is in bytes, as are the range and size(), so a character of several bytes is
    // removed whole.
    size_t n = lastCharacterLength(_text);
    replace({_text.size() - n, n}, {});
}

void TextView::touchesEnded(const TouchList& touches, const Event& event) {
    ScrollView::touchesEnded(touches, event);
    if (_editable && !touches.empty() && bounds().contains(touches.front()->locationInView(this)))
        becomeFirstResponder();
}

std::string TextView::accessibilityLabel() const {
    // A label set on the view itself wins over the text.
    auto own = View::accessibilityLabel();
    return own.empty() ? _text : own;
}

void TextView::describe(ViewDescription& d) const {
    ScrollView::describe(d);
    if (!_text.empty()) d.addText("text", _text);
    d.addFont("font", _font);
    if (!_editable) d.addFlag("readOnly");
    if (_editing) d.addFlag("editing");
}

} // namespace ui
