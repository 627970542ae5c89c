#pragma once
#include "ui/Image.h"
#include "ui/View.h"

namespace ui {

// Shows an image placed by the content mode. Not touchable by default.
class ImageView : public View {
    UI_OBJECT(ImageView, View)

public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {});
    // Framed to the image's size at the origin.
    static std::shared_ptr<ImageView> create(const std::shared_ptr<Image>& image);
    ImageView();

    const std::shared_ptr<Image>& image() const { return _image; }
    void setImage(const std::shared_ptr<Image>& image);
    const std::shared_ptr<Image>& highlightedImage() const { return _highlightedImage; }
    void setHighlightedImage(const std::shared_ptr<Image>& image);
    bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool h);

    Size sizeThatFits(Size size) const override;
    void describe(ViewDescription& d) const override;

private:
    void update();
    std::shared_ptr<Image> _image;
    std::shared_ptr<Image> _highlightedImage;
    bool _highlighted = false;
};

} // namespace ui
