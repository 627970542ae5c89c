/*
 * Declares an editable text view, its delegate and the notifications it posts. The view owns the
 * text and its style, and publicly acts as a key input target whose edits are applied only while
 * it is editing. For begin, change and end alike, the delegate is asked first, the state then
 * changes, the delegate is told, and the notification follows.
 */
#pragma once
#include "ui/Font.h"
#include "ui/Responder.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"
#include "ui/TextField.h"

#include <memory>
#include <string>

namespace ui {

class TextView;

// These are posted with the view as the sender, after the matching delegate call.
inline constexpr char TextViewTextDidBeginEditingNotification[] = "TextViewTextDidBeginEditingNotification";
inline constexpr char TextViewTextDidChangeNotification[] = "TextViewTextDidChangeNotification";
inline constexpr char TextViewTextDidEndEditingNotification[] = "TextViewTextDidEndEditingNotification";

// Every method optional.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    // Not asked when the resign is forced.
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // The range is passed before it is clamped to the text, so it may reach past the end. Setting
    // the text through setText does not come here.
    virtual bool textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& replacement) {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

// Scrolling, wrapped text; editable (a tap makes it the first responder, typing goes to its
// end, the return key starts a new line) unless turned off.
class TextView : public ScrollView, public KeyInput {
    UI_OBJECT(TextView, ScrollView)

public:
    // Drawing and measuring both subtract this margin on each side; they must agree, or lines
    // would wrap differently from the measured height.
    static constexpr double kInset = 8;
    static std::shared_ptr<TextView> create(const Rect& frame = {});
    TextView();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    const std::string& text() const { return _text; }
    void setText(const std::string& text);
    const Font& font() const { return _font; }
    void setFont(const Font& f);
    const Color& textColor() const { return _textColor; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return _editable; }
    void setEditable(bool e);
    // Hides the scroll view's setter of the same name and passes the delegate on to it.
    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    std::shared_ptr<TextViewDelegate> delegate() const { return _textDelegate.lock(); }
    bool isEditing() const { return _editing; }

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !_text.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded(const TouchList& touches, const Event& event) override;
    void layoutSubviews() override;
    std::string accessibilityLabel() const override;
    void describe(ViewDescription& d) const override;

private:
    void setup();
    // Returns false, with the text unchanged, if the delegate refuses.
    bool replace(TextRange range, const std::string& replacement);
    void textChanged();
    std::string _text;
    Font _font = Font::systemFont(12);
    Color _textColor = Color::blackColor();
    TextAlignment _alignment = TextAlignment::Left;
    bool _editable = true;
    // True from a successful becomeFirstResponder until resignFirstResponder; it gates typing and
    // the caret.
    bool _editing = false;
    std::weak_ptr<TextViewDelegate> _textDelegate;
    // Null until setup has run, so code that may run earlier checks it.
    std::shared_ptr<View> _textContent;
};

} // namespace ui
