/*
 * Styles, fills and lays out one row of the cross-promotion table. Once the layout resource has
 * connected the outlets, awakeFromNib sets fonts and colours and picks the spaces for the device;
 * the setters then bring in the row's content, and layoutSubviews computes the frames from those
 * spaces and the current text. Each outlet is checked before use, so a layout that lacks one still
 * works and the setters still remember their values. The button acts through downloadPressed,
 * while a tap elsewhere on the row is the table delegate's business.
 */
#include "app/crosspromo/CrossPromoCell.h"

#include "common/ConfiguredServices.h"
#include "common/WebLinks.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/ColorUtils.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(CrossPromoCell, "CrossPromoCell")

void CrossPromoCell::registerMembers(ui::ClassBuilder<CrossPromoCell>& c) {
    // These strings must match the names used in the layout resource; the compiler cannot check
    // them.
    c.outlet("separator", &CrossPromoCell::_separator)
        .outlet("appNameLabel", &CrossPromoCell::_appNameLabel)
        .outlet("appIcon", &CrossPromoCell::_appIcon)
        .outlet("downloadButton", &CrossPromoCell::_downloadButton)
        .method("downloadPressed:", &CrossPromoCell::downloadPressed);
}

namespace {

const ui::Color kDarkColor = ui::Color(37.0 / 255.0, 37.0 / 255.0, 41.0 / 255.0, 1.0);
const ui::Color kAccentColor = ui::Color(1.0, 212.0 / 255.0, 0.0, 1.0);

ui::Color panelColor(bool highlighted) {
    return ui::Color::white(highlighted ? 0.8 : 1.0, 0.9);
}

} // namespace

void CrossPromoCell::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    setBackgroundColor(ui::Color::clearColor());
    _panel = ui::View::create();
    _panel->setBackgroundColor(panelColor(false));
    setBackgroundView(_panel);
    // With no selection style, the press shows only through the panel colour that setHighlighted
    // switches.
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    if (DeviceUtils::isIPad()) {
        // The phone's spaces are the initial values in the class; only the tablet replaces them.
        _leftSpace = 120;
        _rightSpace = 120;
        _separatorLeftSpace = 120;
        _separatorRightSpace = 120;
        _textIconSpace = 20;
        if (_appIcon) {
            ui::Rect f = _appIcon->frame();
            // Only the size matters here, since layoutSubviews keeps it and sets the position.
            _appIcon->setFrame({f.x(), f.y(), 60, 60});
        }
    }
    if (_appNameLabel) {
        _appNameLabel->setFont(ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(12)));
        _appNameLabel->setHighlightedTextColor(kDarkColor);
        // Zero means no limit, so a line break in the name yields a second line.
        _appNameLabel->setNumberOfLines(0);
    }
    if (_downloadButton) {
        if (auto label = _downloadButton->titleLabel())
            label->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(19)));
        _downloadButton->setTitleEdgeInsets({0, 10, 3, 0});
        _downloadButton->setTitleColor(kAccentColor, ui::ControlState::Normal);
        _downloadButton->setTitleColor(kDarkColor, ui::ControlState::Highlighted);
    }
    if (_separator) _separator->setBackgroundColor(ColorUtils::colorByChangingAlphaTo(kDarkColor, 0.1));
}

void CrossPromoCell::setAppImageName(const std::string& name) {
    _appImageName = name;
    if (_appIcon) _appIcon->setImage(ui::Image::named(name));
}

void CrossPromoCell::setAppName(const std::string& name) {
    _appName = name;
    if (_appNameLabel) _appNameLabel->setText(name);
}

void CrossPromoCell::setDownloadText(const std::string& text) {
    _downloadText = text;
    // The text is stored before this check because layoutSubviews measures the stored copy, not
    // the button's title.
    if (!_downloadButton) return;
    _downloadButton->setTitle(text, ui::ControlState::Normal);
    _downloadButton->setTitle(text, ui::ControlState::Highlighted);
}

void CrossPromoCell::downloadPressed(const std::shared_ptr<ui::Object>&) {
    // A false result ends the click here, and no address is opened.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::AppDownload)) return;
    WebLinks::openWebURL(_appUrl);
}

void CrossPromoCell::setHighlighted(bool highlighted, bool animated) {
    // The colour is set directly; `animated` reaches only the base class.
    if (_panel) _panel->setBackgroundColor(panelColor(highlighted));
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

void CrossPromoCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    const double w = bounds.width(), h = bounds.height();
    // The panel leaves the margins of the tablet's column to the screen's colour.
    if (_panel) {
        // On the tablet this is 120 - 7 = 113, so the icon stands 7 points inside the panel, just
        // as it does on a phone.
        const double inset = DeviceUtils::isIPad() ? _leftSpace - 7 : 0;
        _panel->setFrame({inset, 0, bounds.width() - 2 * inset, h});
    }
    // Without an icon the name starts from the left space instead.
    double iconRight = _leftSpace;
    if (_appIcon) {
        ui::Rect f = _appIcon->frame();
        // Centred and rounded to whole points: a 60-point icon in a 76-point row gets y = 8.
        f.origin = {_leftSpace, std::round((h - f.height()) / 2)};
        _appIcon->setFrame(f);
        iconRight = f.x() + f.width();
    }
    double buttonLeft = w - _rightSpace;
    if (_downloadButton) {
        ui::Rect f = _downloadButton->frame();
        // The layout's width holds the title at the phone's size; the tablet's larger font
        // takes the room the name leaves, so that the title is not cut.
        if (auto label = _downloadButton->titleLabel()) {
            const ui::EdgeInsets insets = _downloadButton->titleEdgeInsets();
            const double title =
                std::ceil(ui::TextMetrics::sizeWithFont(_downloadText, label->font()).width) + insets.left +
                insets.right;
            // The width starts from the current frame and can only grow, so a shorter text later
            // leaves it as it is.
            f.size.width = std::max(f.width(), title);
        }
        f.origin = {w - _rightSpace - f.width(), std::round((h - f.height()) / 2)};
        _downloadButton->setFrame(f);
        buttonLeft = f.x();
    }
    if (_appNameLabel) {
        const double x = iconRight + _textIconSpace;
        // Five points stay free before the button. On the tablet x is 120 + 60 + 20 = 200; the
        // lower bound of zero prevents a negative width in a narrow row.
        _appNameLabel->setFrame({x, 0, std::max(0.0, buttonLeft - 5 - x), h});
    }
    if (_separator)
        _separator->setFrame({_separatorLeftSpace, h - _separatorHeight,
                              std::max(0.0, w - _separatorLeftSpace - _separatorRightSpace),
                              _separatorHeight});
}
