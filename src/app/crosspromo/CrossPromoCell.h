#pragma once
#include "core/Value.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

inline constexpr char CrossPromoCellIdentifier[] = "CrossPromoCell";

// One promoted application: its icon, its name and a "Download" button, over a light panel
// with a thin line below. The row remembers the store address and what a click records.
class CrossPromoCell : public ui::TableViewCell {
    UI_OBJECT(CrossPromoCell, ui::TableViewCell)

public:
    const std::string& appImageName() const { return _appImageName; }
    // Shows the package's image of that name in the icon.
    void setAppImageName(const std::string& name);
    const std::string& appName() const { return _appName; }
    void setAppName(const std::string& name);
    const std::string& appUrl() const { return _appUrl; }
    void setAppUrl(const std::string& url) { _appUrl = url; }
    const std::string& downloadText() const { return _downloadText; }
    // The button's title, normal and highlighted.
    void setDownloadText(const std::string& text);
    const std::string& adXAppName() const { return _adXAppName; }
    void setAdXAppName(const std::string& name) { _adXAppName = name; }
    const core::Dictionary& analyticsParameters() const { return _analyticsParameters; }
    void setAnalyticsParameters(core::Dictionary parameters) { _analyticsParameters = std::move(parameters); }

    const std::shared_ptr<ui::View>& separator() const { return _separator; }
    const std::shared_ptr<ui::Label>& appNameLabel() const { return _appNameLabel; }
    const std::shared_ptr<ui::ImageView>& appIcon() const { return _appIcon; }
    const std::shared_ptr<ui::Button>& downloadButton() const { return _downloadButton; }

    // The button opens the store address; nothing is recorded.
    void downloadPressed(const std::shared_ptr<ui::Object>& sender);

    void awakeFromNib() override;
    void setHighlighted(bool highlighted, bool animated) override;
    using ui::TableViewCell::setHighlighted;
    void layoutSubviews() override;

private:
    std::string _appImageName;
    std::string _appName;
    std::string _appUrl;
    std::string _downloadText;
    std::string _adXAppName;
    core::Dictionary _analyticsParameters;
    std::shared_ptr<ui::View> _separator;
    std::shared_ptr<ui::Label> _appNameLabel;
    std::shared_ptr<ui::ImageView> _appIcon;
    std::shared_ptr<ui::Button> _downloadButton;
    std::shared_ptr<ui::View> _panel;
    // Spaces of the row's layout, by device.
    double _leftSpace = 7, _rightSpace = 10, _separatorLeftSpace = 10, _separatorRightSpace = 0,
           _textIconSpace = 10, _separatorHeight = 0.5;
};
