#pragma once
#include "ui/IndexPath.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Image;
class TableView;
class TableViewCell;
} // namespace ui

// The description of one row of a ZVMSettingsViewController: how to make its cell, its texts,
// image and accessory, and what happens before it shows and when it is chosen.
class ZVMTableViewCellPlaceholder {
public:
    using WillDisplayBlock = std::function<void(ui::TableView&, ui::TableViewCell&, const ui::IndexPath&)>;
    using DidSelectBlock = std::function<void(ui::TableView&, const ui::IndexPath&)>;

    ZVMTableViewCellPlaceholder(int style, std::string identifier)
        : _style(style)
        , _identifier(std::move(identifier)) {}
    // A row of the default style (0).
    static std::shared_ptr<ZVMTableViewCellPlaceholder>
    buttonCellPlaceholderWithIdentifier(const std::string& identifier) {
        return std::make_shared<ZVMTableViewCellPlaceholder>(0, identifier);
    }

    int style() const { return _style; }
    void setStyle(int style) { _style = style; }
    const std::string& identifier() const { return _identifier; }
    void setIdentifier(std::string identifier) { _identifier = std::move(identifier); }
    const std::string& titleText() const { return _titleText; }
    void setTitleText(std::string text) { _titleText = std::move(text); }
    const std::string& detailText() const { return _detailText; }
    void setDetailText(std::string text) { _detailText = std::move(text); }
    int accessoryType() const { return _accessoryType; }
    void setAccessoryType(int type) { _accessoryType = type; }
    // Not owned: the caller keeps the image alive while the placeholder is used.
    std::shared_ptr<ui::Image> image() const { return _image.lock(); }
    void setImage(const std::shared_ptr<ui::Image>& image) { _image = image; }
    const WillDisplayBlock& willDisplayBlock() const { return _willDisplayBlock; }
    void setWillDisplayBlock(WillDisplayBlock block) { _willDisplayBlock = std::move(block); }
    const DidSelectBlock& didSelectBlock() const { return _didSelectBlock; }
    void setDidSelectBlock(DidSelectBlock block) { _didSelectBlock = std::move(block); }

private:
    int _style = 0;
    std::string _identifier;
    std::string _titleText;
    std::string _detailText;
    int _accessoryType = 0;
    std::weak_ptr<ui::Image> _image;
    WillDisplayBlock _willDisplayBlock;
    DidSelectBlock _didSelectBlock;
};
