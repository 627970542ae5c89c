/*
 * Declares a one-line text field, its delegate, and the enums and notification names that go with
 * them. The text is kept as UTF-8 and edits are given as byte ranges. The delegate is asked before
 * editing begins, ends or changes the text; control actions and then notifications follow once the
 * state has changed. Subclasses can move the text, placeholder and side views by overriding the
 * rectangle methods, which layout and drawing both go through.
 */
#pragma once
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Responder.h"
#include "ui/Text.h"

#include <memory>
#include <string>

namespace ui {

class TextField;

// Each of the three is posted last, after the matching control action, with the field itself
// passed along.
inline constexpr char TextFieldTextDidBeginEditingNotification[] = "TextFieldTextDidBeginEditingNotification";
inline constexpr char TextFieldTextDidChangeNotification[] = "TextFieldTextDidChangeNotification";
inline constexpr char TextFieldTextDidEndEditingNotification[] = "TextFieldTextDidEndEditingNotification";

// The platform's numbering.
enum class TextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
// Decides when a side view is seen. The two middle modes are each other's opposite and follow the
// editing state.
enum class TextFieldViewMode : int { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class KeyboardType : int {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
};
enum class ReturnKeyType : int {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10
};
enum class TextAutocapitalizationType : int { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextAutocorrectionType : int { Default = 0, No = 1, Yes = 2 };

// A part of a text in bytes of its UTF-8 form (edits always cover whole characters).
struct TextRange {
    // Bytes, not characters: the last character of "aé" has location 1 and length 2.
    size_t location = 0;
    // 0 marks a place to insert at, which is how typing describes its edit at the end of the text.
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// Every method optional.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // The questions answer true by default, so a delegate that overrides nothing leaves the field
    // acting as it does without one.
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    // Comes after the text has been cleared for clearsOnBeginEditing, with isEditing() already
    // true.
    virtual void textFieldDidBeginEditing(TextField&) {}
    // Not asked when the resign is forced, so an implementation cannot count on seeing every end
    // of editing here.
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    // isEditing() is already false at this point.
    virtual void textFieldDidEndEditing(TextField&) {}
    // Before each edit; false keeps the text as it is.
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range,
                                                        const std::string& replacement) {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    // The return key; the field then sends EditingDidEndOnExit (which ends editing when
    // something listens for it).
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// One line of editable text. A tap makes it the first responder (typing goes to it); editing
// begins and ends with the delegate's consent, each change is offered to the delegate first,
// then sends EditingChanged and posts TextFieldTextDidChangeNotification. Typing happens at
// the end of the text. Secure entry shows bullets; views at the left and right (a spinner)
// show by their modes.
class TextField : public Control, public KeyInput {
    UI_OBJECT(TextField, Control)

public:
    // The editing methods take a shared pointer to the field itself, so it has to be owned by one,
    // as the result of this call is.
    static std::shared_ptr<TextField> create(const Rect& frame = {});
    TextField();

    const std::string& text() const { return _text; }
    // For changes from code: the delegate is not asked and no EditingChanged follows.
    void setText(const std::string& text);
    const std::string& placeholder() const { return _placeholder; }
    void setPlaceholder(const std::string& p);
    const Font& font() const { return _font; }
    void setFont(const Font& f);
    const Color& textColor() const { return _textColor; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return _borderStyle; }
    void setBorderStyle(TextBorderStyle s);
    const std::shared_ptr<Image>& background() const { return _background; }
    void setBackground(const std::shared_ptr<Image>& image);
    bool isSecureTextEntry() const { return _secure; }
    void setSecureTextEntry(bool s);
    KeyboardType keyboardType() const { return _keyboardType; }
    // Does not affect what the field draws, so no redraw is asked for; the same goes for the three
    // setters for return key, capitalization and correction.
    void setKeyboardType(KeyboardType t) { _keyboardType = t; }
    ReturnKeyType returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(ReturnKeyType t) { _returnKeyType = t; }
    TextAutocapitalizationType autocapitalizationType() const { return _autocapitalization; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { _autocapitalization = t; }
    TextAutocorrectionType autocorrectionType() const { return _autocorrection; }
    void setAutocorrectionType(TextAutocorrectionType t) { _autocorrection = t; }
    bool clearsOnBeginEditing() const { return _clearsOnBegin; }
    // Read at the moment editing begins, so a change during editing counts from the next time.
    void setClearsOnBeginEditing(bool c) { _clearsOnBegin = c; }
    TextFieldViewMode clearButtonMode() const { return _clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode m);

    const std::shared_ptr<View>& leftView() const { return _leftView; }
    void setLeftView(const std::shared_ptr<View>& v);
    TextFieldViewMode leftViewMode() const { return _leftViewMode; }
    void setLeftViewMode(TextFieldViewMode m);
    const std::shared_ptr<View>& rightView() const { return _rightView; }
    void setRightView(const std::shared_ptr<View>& v);
    TextFieldViewMode rightViewMode() const { return _rightViewMode; }
    void setRightViewMode(TextFieldViewMode m);

    // Held weakly, so the field does not keep its delegate alive. Once the delegate is gone, the
    // field acts as if none were set.
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { _delegate = std::move(d); }
    // Null when unset or gone, so test the result. Holding it keeps the delegate alive for the
    // length of the call.
    std::shared_ptr<TextFieldDelegate> delegate() const { return _delegate.lock(); }
    bool isEditing() const { return _editing; }

    // Where things go (subclasses may move them).
    virtual Rect textRectForBounds(const Rect& bounds) const;
    // The same area as at rest by default, so the text does not jump when editing starts. An
    // override moves the text and caret while editing.
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    // drawRect cuts this to the line the text would take, so an override can narrow the
    // placeholder but not move it off that line.
    virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    // Also limits textRectForBounds while the view is shown, so an override of this or the
    // right-hand one moves the edge of the text too.
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;

    bool canBecomeFirstResponder() const override;
    // Returns true as well when the field already was first responder.
    bool becomeFirstResponder() override;
    // Returns false only when the delegate objects to an end that is not forced.
    bool resignFirstResponder() override;
    bool hasText() const override { return !_text.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded(const TouchList& touches, const Event& event) override;
    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;
    std::string accessibilityLabel() const override;
    void describe(ViewDescription& d) const override;

private:
    // The one way for typing, deleting and clearing at the start to change the text. Returns
    // false, with the text untouched, if the delegate refuses.
    bool replace(TextRange range, const std::string& replacement);
    bool shows(TextFieldViewMode mode) const;
    std::string shownText() const;
    std::string _text, _placeholder;
    Font _font = Font::systemFont(17);
    Color _textColor = Color::blackColor();
    TextAlignment _alignment = TextAlignment::Left;
    TextBorderStyle _borderStyle = TextBorderStyle::None;
    std::shared_ptr<Image> _background;
    // Changes only what is drawn and described; _text keeps the real characters and text() returns
    // them.
    bool _secure = false;
    KeyboardType _keyboardType = KeyboardType::Default;
    ReturnKeyType _returnKeyType = ReturnKeyType::Default;
    TextAutocapitalizationType _autocapitalization = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType _autocorrection = TextAutocorrectionType::Default;
    bool _clearsOnBegin = false;
    TextFieldViewMode _clearButtonMode = TextFieldViewMode::Never;
    // Held here besides being subviews, so that a setter can find the view it has to replace.
    std::shared_ptr<View> _leftView, _rightView;
    TextFieldViewMode _leftViewMode = TextFieldViewMode::Never, _rightViewMode = TextFieldViewMode::Never;
    std::weak_ptr<TextFieldDelegate> _delegate;
    // Changed only in becomeFirstResponder and resignFirstResponder. While it is false, insertText
    // and deleteBackward do nothing.
    bool _editing = false;
};

// The length in bytes of the last whole UTF-8 character of a text (0 for an empty text).
size_t lastCharacterLength(const std::string& text);

} // namespace ui
