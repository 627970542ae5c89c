#pragma once
#include "ui/CollectionView.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Image;
class PopoverController;
} // namespace ui

// The share sheet: a dark panel with a grid of icons, each running its own callback, and a
// Cancel button. On a phone it slides up from the bottom of the window over a dimmed
// background; on a tablet it shows in a popover at the control that opened it. Built per use:
// made, filled with icons, presented once.
class ZVIconActionSheet : public ui::View,
                          public ui::CollectionViewDataSource,
                          public ui::CollectionViewDelegateFlowLayout {
    UI_OBJECT(ZVIconActionSheet, ui::View)

public:
    using Block = std::function<void()>;
    // One icon: its callback (none: choosing it does nothing), title and image.
    struct Entry {
        std::optional<Block> block;
        std::string title;
        std::shared_ptr<ui::Image> image;
    };

    static std::shared_ptr<ZVIconActionSheet> sheetWithTitle(const std::optional<std::string>& title);
    // As large as the key window; a title (none: no title label) on top.
    void initWithTitle(const std::optional<std::string>& title);

    // Appends for a negative index, else inserts there.
    void addIconWithTitleImageBlockAtIndex(const std::string& title, const std::shared_ptr<ui::Image>& image,
                                           Block block, int index);
    // A bar-button item or a view to point at on a tablet; the window on a phone.
    void presentFrom(const std::shared_ptr<ui::Object>& sender);
    void showInViewAnimated(const std::shared_ptr<ui::View>& container, bool animated);
    void dismiss();
    void dismissView();
    void buttonClicked(const std::shared_ptr<ui::Object>& sender);
    // Escape is Cancel while the sheet lies over the window (in a popover, the popover's own).
    bool accessibilityPerformEscape() override;

    const std::vector<Entry>& blocks() const { return _blocks; }
    double height() const { return _height; }
    const std::shared_ptr<ui::View>& dimView() const { return _dimView; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return _collectionView; }
    // The tablet's popover while it lives: it keeps itself (and through its content, the
    // sheet) alive while shown; the sheet does not keep it, which would hold both for ever.
    std::shared_ptr<ui::PopoverController> popoverController() const { return _popoverController.lock(); }

    // The grid's data source and delegate.
    int collectionViewNumberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell>
    collectionViewCellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) override;

private:
    std::shared_ptr<ui::View> _dimView;
    double _height = 15;
    std::vector<Entry> _blocks;
    std::shared_ptr<ui::CollectionView> _collectionView;
    std::weak_ptr<ui::PopoverController> _popoverController;
};
