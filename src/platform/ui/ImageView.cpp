/*
 * Keeps two images and a highlight flag, and hands the layer whichever image should show. Each
 * setter stores its value and then runs update(), which makes that choice afresh, so the setters
 * may be called in any order. Measuring and the dump use the normal image even while the
 * highlighted one is on show.
 */
#include "ui/ImageView.h"

#include "ui/Enums.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

namespace ui {

UI_DEFINE_CLASS(ImageView, "ImageView")

void ImageView::registerMembers(ClassBuilder<ImageView>& c) {
    c.property("image", &ImageView::image, &ImageView::setImage)
        .property("highlightedImage", &ImageView::highlightedImage, &ImageView::setHighlightedImage)
        .property("highlighted", &ImageView::isHighlighted, &ImageView::setHighlighted);
}

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) {
    return makeView<ImageView>(frame);
}

std::shared_ptr<ImageView> ImageView::create(const std::shared_ptr<Image>& image) {
    Size s = image ? image->size() : Size();
    // A null image gives a zero-sized frame, and setImage() leaves the frame alone when an image
    // arrives later.
    auto v = makeView<ImageView>({0, 0, s.width, s.height});
    v->setImage(image);
    return v;
}

ImageView::ImageView() {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void ImageView::update() {
    // Highlighting without a highlighted image falls back to the normal one, so the view does not
    // go blank.
    layer()->setContents(_highlighted && _highlightedImage ? _highlightedImage : _image);
}

void ImageView::setImage(const std::shared_ptr<Image>& image) {
    _image = image;
    update();
}

void ImageView::setHighlightedImage(const std::shared_ptr<Image>& image) {
    _highlightedImage = image;
    update();
}

void ImageView::setHighlighted(bool h) {
    _highlighted = h;
    update();
}

Size ImageView::sizeThatFits(Size) const {
    return _image ? _image->size() : Size();
}

void ImageView::describe(ViewDescription& d) const {
    View::describe(d);
    if (isUserInteractionEnabled()) d.addFlag("interactive"); // off by default for this class
    d.addImage("image", _image.get());
    if (contentMode() != ContentMode::ScaleToFill)
        d.add("mode", *enumName(&enums::contentMode(), static_cast<int>(contentMode())));
    if (_highlighted) d.addFlag("highlighted");
}

} // namespace ui
