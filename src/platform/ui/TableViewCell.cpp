/*
 * Builds and lays out one table row: a content view holds the labels and image view, while the
 * accessory, separators and background views sit beside it in the cell. Each init path runs
 * setup(), which makes the fixed subviews that layoutSubviews() relies on. Setters that change
 * geometry store their value and ask for layout, and layoutSubviews() works the frames out from
 * the stored state. Selection and highlight go another way: both flags meet in
 * updateSelectionLook(), which changes the labels, image and selected background together.
 */
#include "ui/TableViewCell.h"

#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(TableViewCell, "TableViewCell")

void TableViewCell::registerMembers(ClassBuilder<TableViewCell>& c) {
    // The getters that make their view on first use are not const, so the lambdas cast const away.
    // Reading textLabel, imageView or selectedBackgroundView by name can therefore create the
    // view. Setting selected or highlighted by name takes the unanimated path.
    c.property("style", &TableViewCell::style, &TableViewCell::setStyle, &enums::tableViewCellStyle())
        .property("reuseIdentifier", &TableViewCell::reuseIdentifier, &TableViewCell::setReuseIdentifier)
        .property("accessoryType", &TableViewCell::accessoryType, &TableViewCell::setAccessoryType,
                  &enums::tableViewCellAccessoryType())
        .property("accessoryView", &TableViewCell::accessoryView, &TableViewCell::setAccessoryView)
        .property("selectionStyle", &TableViewCell::selectionStyle, &TableViewCell::setSelectionStyle,
                  &enums::tableViewCellSelectionStyle())
        .property("selected", &TableViewCell::isSelected, [](TableViewCell& c, bool s) { c.setSelected(s); })
        .property("highlighted", &TableViewCell::isHighlighted,
                  [](TableViewCell& c, bool h) { c.setHighlighted(h); })
        .property("backgroundView", &TableViewCell::backgroundView, &TableViewCell::setBackgroundView)
        .property(
            "selectedBackgroundView",
            [](const TableViewCell& c) { return const_cast<TableViewCell&>(c).selectedBackgroundView(); },
            &TableViewCell::setSelectedBackgroundView)
        .property("indentationLevel", &TableViewCell::indentationLevel, &TableViewCell::setIndentationLevel)
        .property("indentationWidth", &TableViewCell::indentationWidth, &TableViewCell::setIndentationWidth)
        .readonly("contentView", &TableViewCell::contentView)
        .readonly("textLabel",
                  [](const TableViewCell& c) { return const_cast<TableViewCell&>(c).textLabel(); })
        .readonly("detailTextLabel",
                  [](const TableViewCell& c) { return const_cast<TableViewCell&>(c).detailTextLabel(); })
        .readonly("imageView",
                  [](const TableViewCell& c) { return const_cast<TableViewCell&>(c).imageView(); })
        .method("setSelected:animated:",
                static_cast<void (TableViewCell::*)(bool, bool)>(&TableViewCell::setSelected))
        .method("setHighlighted:animated:",
                static_cast<void (TableViewCell::*)(bool, bool)>(&TableViewCell::setHighlighted))
        .method("prepareForReuse", &TableViewCell::prepareForReuse);
}

namespace {
// The disclosure chevron or the checkmark.
class AccessoryGlyph : public View {
public:
    // A plain field, so whoever changes it must also call setNeedsDisplay(), as setAccessoryType()
    // does.
    TableViewCellAccessoryType type = TableViewCellAccessoryType::None;
    // Not opaque, because drawRect() paints only strokes and text and the row's background has to
    // show around them.
    AccessoryGlyph() {
        setOpaque(false);
        setUserInteractionEnabled(false);
        setPrivateSubview(true);
    }
    // Fixed sizes that the strokes in drawRect() are fitted to. None gives an empty size, which
    // accessoryRect() takes to mean that there is no accessory.
    static Size sizeFor(TableViewCellAccessoryType t) {
        switch (t) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            return {8, 13};
        case TableViewCellAccessoryType::Checkmark:
            return {14, 11};
        case TableViewCellAccessoryType::DetailDisclosureButton:
            return {22, 22};
        default:
            return {};
        }
    }
    void drawRect(GraphicsContext& g, const Rect&) override {
        Rect b = bounds();
        g.setLineCap(LineCap::Round);
        g.setLineJoin(LineJoin::Round);
        switch (type) {
        // The 1.5 inset leaves room for half of the 2 wide stroke and its round caps. In the 8 by
        // 13 box the line runs from (1.5, 1.5) to (6.5, 6.5) and back to (1.5, 11.5).
        case TableViewCellAccessoryType::DisclosureIndicator:
            g.setStrokeColor(Color::rgb255(199, 199, 204));
            g.setLineWidth(2);
            g.beginPath();
            g.moveTo({b.x() + 1.5, b.y() + 1.5});
            g.lineTo({b.maxX() - 1.5, b.midY()});
            g.lineTo({b.x() + 1.5, b.maxY() - 1.5});
            g.strokePath();
            break;
        // In the 14 by 11 box the points are (1.5, 5.5), (5, 9.5) and (12.5, 1.5). It follows the
        // tint colour, unlike the chevron with its fixed grey.
        case TableViewCellAccessoryType::Checkmark:
            g.setStrokeColor(tintColor());
            g.setLineWidth(2);
            g.beginPath();
            g.moveTo({b.x() + 1.5, b.midY()});
            g.lineTo({b.x() + 5, b.maxY() - 1.5});
            g.lineTo({b.maxX() - 1.5, b.y() + 1.5});
            g.strokePath();
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            g.setStrokeColor(tintColor());
            g.setLineWidth(1);
            // Insetting by 1 leaves a circle 20 across in the 22 box, so its 1 wide outline is not
            // cut off at the edge.
            g.strokeEllipse(b.insetBy(1, 1));
            g.setFillColor(tintColor());
            g.drawText("i", b.insetBy(0, 3), Font::boldSystemFont(13), LineBreakMode::Clip,
                       TextAlignment::Center, 1);
            break;
        default:
            break;
        }
    }
};

// Draws nothing itself: the line is the view's background colour, and layoutSubviews() sets that
// colour and the 0.5 height.
class SeparatorLine : public View {
public:
    SeparatorLine() {
        setUserInteractionEnabled(false);
        setPrivateSubview(true);
    }
};
} // namespace

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style,
                                                     const std::string& reuseIdentifier) {
    // The constructor alone makes no subviews. Until one of the init methods has run there is no
    // content view, and textLabel() and imageView() need one to add to.
    auto c = std::make_shared<TableViewCell>();
    c->initWithStyle(style, reuseIdentifier);
    return c;
}

TableViewCell::TableViewCell() {
    setBackgroundColor(Color::whiteColor());
}

void TableViewCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    _style = style;
    _reuseIdentifier = reuseIdentifier;
    // The call names View so that it skips the override below, which would run setup() itself. The
    // size must be set before setup(), which gives the content view the cell's bounds.
    View::initWithFrame({0, 0, 320, 44});
    setup();
}

void TableViewCell::initWithFrame(const Rect& frame) {
    // An empty size is replaced by 320 by 44, but the origin that was passed in is kept.
    View::initWithFrame(frame.size.isEmpty() ? Rect{frame.origin, Size{320, 44}} : frame);
    setup();
}

void TableViewCell::initWithCoder(LayoutCoder& coder) {
    // The subviews must exist before the properties are applied, since setting accessoryType
    // passes the type on to the glyph. Geometry comes before the content view's frame, so that the
    // children are decoded into a content view that already has the cell's final size.
    setup();
    coder.applyGeometry(*this);
    coder.applyProperties(*this);
    // Children belong to the content view, as the cell lays it out.
    _contentView->setFrame(bounds());
    coder.decodeChildren(*_contentView);
}

void TableViewCell::setup() {
    // The content view marks that setup has run, so a second init call does not add a second set
    // of subviews.
    if (_contentView) return;
    _contentView = View::create(bounds());
    // Clear, so that the cell's own colour and the background views behind the content view stay
    // visible.
    _contentView->setBackgroundColor(Color::clearColor());
    addSubview(_contentView);
    auto glyph = std::make_shared<AccessoryGlyph>();
    glyph->initWithFrame({});
    glyph->setHidden(true);
    _accessoryGlyph = glyph;
    addSubview(_accessoryGlyph);
    _separatorView = std::make_shared<SeparatorLine>();
    _separatorView->initWithFrame({});
    addSubview(_separatorView);
    _topSeparatorView = std::make_shared<SeparatorLine>();
    _topSeparatorView->initWithFrame({});
    _topSeparatorView->setHidden(true);
    addSubview(_topSeparatorView);
}

void TableViewCell::setStyle(TableViewCellStyle style) {
    if (style == _style) return;
    _style = style;
    // detailTextLabel() returns null in the default style, so a label left from another style has
    // to go. Labels that stay keep the font, colour and alignment they got when first made, which
    // is why the style should be set before they are used.
    if (_detailTextLabel && style == TableViewCellStyle::Default) {
        _detailTextLabel->removeFromSuperview();
        _detailTextLabel = nullptr;
    }
    setNeedsLayout();
}

void TableViewCell::prepareForReuse() {
    // Only the two flags are reset, without a fade. Text, image and accessory stay as the previous
    // row left them, so whoever fills the cell must set or clear them.
    setHighlighted(false, false);
    setSelected(false, false);
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    // The look is chosen once, here, from the style at this moment. Value2 gets a small,
    // right-aligned title in the tint colour to suit the narrow title column in layoutSubviews().
    if (!_textLabel) {
        _textLabel = Label::create();
        _textLabel->setFont(Font::systemFont(_style == TableViewCellStyle::Value2 ? 12 : 17));
        if (_style == TableViewCellStyle::Value2) {
            _textLabel->setTextAlignment(TextAlignment::Right);
            _textLabel->setTextColor(tintColor());
        }
        _textLabel->setBackgroundColor(Color::clearColor());
        _contentView->addSubview(_textLabel);
        // The new label has no useful frame until layoutSubviews() places it.
        setNeedsLayout();
    }
    return _textLabel;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // Callers must check for null, since the default style has no detail label.
    if (_style == TableViewCellStyle::Default) return nullptr;
    if (!_detailTextLabel) {
        _detailTextLabel = Label::create();
        switch (_style) {
        case TableViewCellStyle::Value1:
            _detailTextLabel->setFont(Font::systemFont(17));
            _detailTextLabel->setTextColor(Color::rgb255(142, 142, 147));
            _detailTextLabel->setTextAlignment(TextAlignment::Right);
            break;
        case TableViewCellStyle::Value2:
            _detailTextLabel->setFont(Font::systemFont(15));
            break;
        // Subtitle is the style that ends up here, as Default has already returned.
        default:
            _detailTextLabel->setFont(Font::systemFont(12));
            break;
        }
        _detailTextLabel->setBackgroundColor(Color::clearColor());
        _contentView->addSubview(_detailTextLabel);
        setNeedsLayout();
    }
    return _detailTextLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!_imageView) {
        _imageView = ImageView::create();
        // The image is drawn at its own size, matching the frame that layoutSubviews() takes from
        // the image.
        _imageView->setContentMode(ContentMode::Center);
        _contentView->addSubview(_imageView);
        setNeedsLayout();
    }
    return _imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    _accessoryType = t;
    // The cast holds because setup() stores nothing but an AccessoryGlyph in this field. It is
    // null before setup().
    auto glyph = std::static_pointer_cast<AccessoryGlyph>(_accessoryGlyph);
    if (glyph) {
        glyph->type = t;
        glyph->setNeedsDisplay();
    }
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(const std::shared_ptr<View>& view) {
    if (_accessoryView == view) return;
    // The superview is checked first, so that a view which has since been moved to another parent
    // is not pulled out of it.
    if (_accessoryView && _accessoryView->superview().get() == this) _accessoryView->removeFromSuperview();
    _accessoryView = view;
    // With a null view the next layout falls back to the glyph for the accessory type.
    if (_accessoryView) addSubview(_accessoryView);
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    _selectionStyle = s;
    updateSelectionLook(false);
}

void TableViewCell::setBackgroundView(const std::shared_ptr<View>& view) {
    if (_backgroundView && _backgroundView->superview().get() == this) _backgroundView->removeFromSuperview();
    _backgroundView = view;
    // Index 0 puts it behind everything, including a selected background that is already showing.
    if (_backgroundView) insertSubviewAtIndex(_backgroundView, 0);
    setNeedsLayout();
}

std::shared_ptr<View> TableViewCell::selectedBackgroundView() {
    // The default is made hidden and is not added to the cell here. updateSelectionLook() inserts
    // it the first time the row is shown as selected or highlighted.
    if (!_selectedBackgroundView) {
        _selectedBackgroundView = View::create(bounds());
        _selectedBackgroundView->setBackgroundColor(Color::rgb255(217, 217, 217));
        _selectedBackgroundView->setHidden(true);
    }
    return _selectedBackgroundView;
}

void TableViewCell::setSelectedBackgroundView(const std::shared_ptr<View>& view) {
    if (_selectedBackgroundView && _selectedBackgroundView->superview().get() == this)
        _selectedBackgroundView->removeFromSuperview();
    _selectedBackgroundView = view;
    // Puts the new view in place at once if the row is on. After a null view, an active row gets
    // the grey default again, because updateSelectionLook() asks selectedBackgroundView() for one.
    updateSelectionLook(false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    // An unchanged value does nothing, so a repeated call neither restarts nor cuts short a
    // running fade.
    if (selected == _selected) return;
    _selected = selected;
    updateSelectionLook(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    updateSelectionLook(animated);
}

void TableViewCell::updateSelectionLook(bool animated) {
    // Either flag is enough. If a press sets highlighted, then selected, and then clears
    // highlighted, the look stays on throughout. With style None the flags are still kept but
    // nothing shows; the other styles look the same here.
    bool on = (_selected || _highlighted) && _selectionStyle != TableViewCellSelectionStyle::None;
    for (auto& l : {_textLabel, _detailTextLabel})
        if (l) l->setHighlighted(on);
    if (_imageView) _imageView->setHighlighted(on);
    // Counts each pass, so that the end of an earlier fade can tell that it is out of date.
    ++_selectionGeneration;
    if (on) {
        auto bg = selectedBackgroundView();
        if (bg->superview().get() != this) {
            // The selected background must cover the normal one yet stay behind the content.
            if (_backgroundView && _backgroundView->superview().get() == this)
                insertSubviewAbove(bg, _backgroundView);
            else
                insertSubviewAtIndex(bg, 0);
        }
        // A fade may still be running from the last deselection. It is stopped and the alpha put
        // back to 1, or the row could stay partly transparent.
        bg->layer()->removeAllAnimations();
        bg->setAlpha(1);
        bg->setHidden(false);
        bg->setFrame(bounds());
        return;
    }
    auto bg = _selectedBackgroundView;
    // Nothing was made or it is already hidden, so there is nothing to fade.
    if (!bg || bg->isHidden()) return;
    if (!animated || !areAnimationsEnabled()) {
        bg->setHidden(true);
        return;
    }
    // If the fade starts at count 5 and the row is pressed again before it ends, the count becomes
    // 6. The completion then sees that 5 no longer matches and leaves the background visible.
    uint64_t generation = _selectionGeneration;
    // Held weakly, so that a pending fade does not keep the cell alive.
    std::weak_ptr<TableViewCell> weak = sharedAs<TableViewCell>();
    animate(
        0.3, [bg] { bg->setAlpha(0); },
        [weak, bg, generation](bool) {
            auto self = weak.lock();
            if (!self || self->_selectionGeneration != generation) return;
            bg->setHidden(true);
            bg->setAlpha(1);
        });
}

void TableViewCell::setIndentationLevel(int level) {
    _indentationLevel = level;
    setNeedsLayout();
}

void TableViewCell::setIndentationWidth(double w) {
    _indentationWidth = w;
    setNeedsLayout();
}

void TableViewCell::setSeparator(const Separator& s) {
    _separator = s;
    setNeedsLayout();
}

Rect TableViewCell::accessoryRect() const {
    Rect b = bounds();
    Size s;
    if (_accessoryView)
        s = _accessoryView->frame().size;
    else
        s = AccessoryGlyph::sizeFor(_accessoryType);
    // Zero width at the right edge means no accessory, and layoutSubviews() tests for it. In a 320
    // by 44 cell the chevron gets x = 320 - 15 - 8 = 297 and y = 15.5 rounded to 16.
    if (s.width <= 0) return {b.maxX(), 0, 0, b.height()};
    return {b.maxX() - kMargin - s.width, std::round((b.height() - s.height) / 2), s.width, s.height};
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    Rect acc = accessoryRect();
    // The content stops 10 before the accessory, at 287 for a chevron at 297. Without one it takes
    // the full width.
    double contentWidth = acc.width() > 0 ? acc.x() - 10 : b.width();
    if (_accessoryView) {
        // accessoryRect() took the size from this view's own frame, so only its position changes.
        _accessoryView->setFrame(acc);
        _accessoryGlyph->setHidden(true);
    } else {
        _accessoryGlyph->setHidden(acc.width() <= 0);
        _accessoryGlyph->setFrame(acc);
    }
    _contentView->setFrame({0, 0, contentWidth, b.height()});
    if (_backgroundView) _backgroundView->setFrame(b);
    if (_selectedBackgroundView) _selectedBackgroundView->setFrame(b);

    bool sepOn = _separator.style != TableViewCellSeparatorStyle::None;
    _separatorView->setHidden(!sepOn);
    _separatorView->setBackgroundColor(_separator.color);
    // The line lies in the bottom 0.5 of the row. At 320 by 44 with an inset of 15 it starts at y
    // 43.5 and is 305 wide.
    _separatorView->setFrame({_separator.leftInset, b.height() - 0.5, b.width() - _separator.leftInset, 0.5});
    _topSeparatorView->setHidden(!sepOn || !_separator.lineOnTop);
    _topSeparatorView->setBackgroundColor(_separator.color);
    _topSeparatorView->setFrame({0, 0, b.width(), 0.5});
    // Accessory and background views can be added after setup(), so the lines are raised on each
    // layout to stay on top.
    bringSubviewToFront(_separatorView);
    bringSubviewToFront(_topSeparatorView);

    double cw = contentWidth, h = b.height();
    // Level 2 with a width of 10 starts the content at 15 + 20 = 35.
    double x = kMargin + _indentationLevel * _indentationWidth;
    if (_imageView) {
        Size is = _imageView->image() ? _imageView->image()->size() : Size{};
        // A 29 by 29 image at x 15 in a 44 high row gets y 8, and the text moves to 15 + 29 + 15 =
        // 59. Without an image x stays put, so the text leaves no gap.
        if (is.width > 0) {
            _imageView->setFrame({x, std::round((h - is.height) / 2), is.width, is.height});
            x += is.width + kMargin;
        } else {
            _imageView->setFrame({x, 0, 0, 0});
        }
    }
    double right = cw - kMargin;
    auto textHeight = [](const std::shared_ptr<Label>& l) { return std::ceil(l->font().lineHeight()); };
    switch (_style) {
    case TableViewCellStyle::Default:
        if (_textLabel) _textLabel->setFrame({x, 0, std::max(0.0, right - x), h});
        break;
    case TableViewCellStyle::Value1: {
        double dw = 0;
        if (_detailTextLabel && !_detailTextLabel->text().empty()) {
            // The detail text takes the width it needs first and the title gets the rest. With x
            // 15, right 305 and a measured 79.2, the detail is 80 wide at x 225 and the title gets
            // 305 - 15 - 80 - 8 = 202. The limits keep widths from going negative in a narrow row.
            dw = std::min(std::ceil(_detailTextLabel->sizeThatFits({kUnbounded, h}).width),
                          std::max(0.0, right - x));
            _detailTextLabel->setFrame({right - dw, 0, dw, h});
        } else if (_detailTextLabel) {
            _detailTextLabel->setFrame({right, 0, 0, h});
        }
        if (_textLabel) _textLabel->setFrame({x, 0, std::max(0.0, right - x - (dw > 0 ? dw + 8 : 0)), h});
        break;
    }
    case TableViewCellStyle::Value2: {
        // The title column is fixed whatever its text. From x 15 it ends at 82 and the detail
        // starts at 88.
        double titleWidth = 67;
        if (_textLabel) _textLabel->setFrame({x, 0, titleWidth, h});
        double dx = x + titleWidth + 6;
        if (_detailTextLabel) _detailTextLabel->setFrame({dx, 0, std::max(0.0, right - dx), h});
        break;
    }
    case TableViewCellStyle::Subtitle: {
        double th = _textLabel ? textHeight(_textLabel) : 0;
        // An empty detail counts as no height, so the title is centred alone. With heights of 21
        // and 15 in a 44 high row the pair starts at y 4 and the detail at 25.
        double dh = _detailTextLabel && !_detailTextLabel->text().empty() ? textHeight(_detailTextLabel) : 0;
        double y = std::round((h - th - dh) / 2);
        if (_textLabel) _textLabel->setFrame({x, y, std::max(0.0, right - x), th});
        if (_detailTextLabel) _detailTextLabel->setFrame({x, y + th, std::max(0.0, right - x), dh});
        break;
    }
    }
}

void TableViewCell::describe(ViewDescription& d) const {
    View::describe(d);
    // Values are written only where they differ from the usual, which keeps the dump short. The
    // accessory type is left out when a custom view replaces it.
    if (_style != TableViewCellStyle::Default)
        d.add("style", *enumName(&enums::tableViewCellStyle(), static_cast<int>(_style)));
    if (!_reuseIdentifier.empty()) d.addText("reuse", _reuseIdentifier);
    if (_accessoryType != TableViewCellAccessoryType::None && !_accessoryView)
        d.add("accessory", *enumName(&enums::tableViewCellAccessoryType(), static_cast<int>(_accessoryType)));
    if (_selectionStyle == TableViewCellSelectionStyle::None) d.add("selectionStyle", "none");
    if (_selected) d.addFlag("selected");
    if (_highlighted) d.addFlag("highlighted");
}

} // namespace ui
