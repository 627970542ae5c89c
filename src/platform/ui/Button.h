/*
 * Declares a button whose look is data: each visual value sits in a map from state mask to value,
 * and the private refresh copies the entries for the current state into the subviews. Text, text
 * colour, shadow colour and images should therefore be changed through the setters here, as the
 * next refresh overwrites what was written to the subviews directly. The ForState getters resolve
 * any mask passed in, the current getters the live state.
 */
#pragma once
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/Text.h"

#include <map>
#include <optional>
#include <string>

namespace ui {

class ImageView;
class Label;

// RoundedRect and System are one value, 1, so they compare equal and cannot both be cases of one
// switch.
enum class ButtonType : int {
    Custom = 0,
    RoundedRect = 1,
    System = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
};

// A button with per-state title, title colour, title shadow colour, image and background
// image (stretched by its caps). A state without a value of its own uses the normal one.
class Button : public Control {
    UI_OBJECT(Button, Control)

public:
    // Returns a button that has its type and has been through initWithFrame; one built by the
    // constructor alone has no subviews in its tree yet.
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    Button();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    ButtonType buttonType() const { return _type; }
    // Layouts set the type first (it picks default colours).
    void setButtonType(ButtonType type);

    // The state is a mask, and each combination of bits is a key of its own.
    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& color, unsigned state);
    Color titleColorForState(unsigned state) const;
    void setTitleShadowColor(const Color& color, unsigned state);
    // nullopt means that neither this state nor Normal has a shadow colour.
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    void setImage(const std::shared_ptr<Image>& image, unsigned state);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(const std::shared_ptr<Image>& image, unsigned state);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;
    // Takes precedence over plain titles; nullopt removes the entry for that state.
    void setAttributedTitle(const std::optional<AttributedString>& title, unsigned state);

    std::string currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<Image> currentImage() const;
    std::shared_ptr<Image> currentBackgroundImage() const;

    EdgeInsets contentEdgeInsets() const { return _contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& e);
    EdgeInsets titleEdgeInsets() const { return _titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& e);
    EdgeInsets imageEdgeInsets() const { return _imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& e);
    bool adjustsImageWhenHighlighted() const { return _adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool a);
    bool adjustsImageWhenDisabled() const { return _adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool a);
    bool showsTouchWhenHighlighted() const { return _showsTouch; }
    void setShowsTouchWhenHighlighted(bool s) { _showsTouch = s; }

    // Open to callers for settings that refresh leaves alone, such as the font or the number of
    // lines.
    const std::shared_ptr<Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return _imageView; }

    void layoutSubviews() override;
    // The result does not depend on the argument.
    Size sizeThatFits(Size size) const override;
    std::string accessibilityLabel() const override;
    void describe(ViewDescription& d) const override;
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    void setup();
    void refresh();
    Rect contentRect() const;
    // Returns null when neither the state nor Normal has an entry; callers supply their own
    // default.
    template <class T> static const T* lookup(const std::map<unsigned, T>& m, unsigned state);

    ButtonType _type = ButtonType::Custom;
    std::map<unsigned, std::string> _titles;
    // Kept apart from the plain titles, which reappear once the attributed ones are removed.
    std::map<unsigned, AttributedString> _attributedTitles;
    std::map<unsigned, Color> _titleColors;
    std::map<unsigned, Color> _titleShadowColors;
    // Holds no null pointers: setting null erases the key. The same goes for _backgrounds.
    std::map<unsigned, std::shared_ptr<Image>> _images;
    std::map<unsigned, std::shared_ptr<Image>> _backgrounds;
    EdgeInsets _contentInsets, _titleInsets, _imageInsets;
    bool _adjustsImageWhenHighlighted = true;
    bool _adjustsImageWhenDisabled = true;
    bool _showsTouch = false;
    // The three subviews are set in the constructor, not replaced afterwards, and used without
    // null checks.
    std::shared_ptr<Label> _titleLabel;
    std::shared_ptr<ImageView> _imageView;
    std::shared_ptr<ImageView> _backgroundView;
    // True from the first setup on, whichever init path came first.
    bool _setUp = false;
};

} // namespace ui
