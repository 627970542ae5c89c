/*
 * Stores what one tab shows and reports changes through a single handler, which the bar sets in
 * setItems. The setters here store first and report afterwards, so the handler finds the new
 * value.
 */
#include "ui/TabBarItem.h"

#include "ui/Reflection.h"

namespace ui {

UI_DEFINE_CLASS(TabBarItem, "TabBarItem")

void TabBarItem::registerMembers(ClassBuilder<TabBarItem>& c) {
    c.property("title", &TabBarItem::title, &TabBarItem::setTitle)
        .property("image", &TabBarItem::image, &TabBarItem::setImage)
        .property("selectedImage", &TabBarItem::selectedImage, &TabBarItem::setSelectedImage)
        .property("tag", &TabBarItem::tag, &TabBarItem::setTag)
        .property("badgeValue", &TabBarItem::badgeValue, &TabBarItem::setBadgeValue)
        .property("enabled", &TabBarItem::isEnabled, &TabBarItem::setEnabled)
        .method("setFinishedSelectedImage:withFinishedUnselectedImage:",
                &TabBarItem::setFinishedSelectedImage);
}

// Fields are written directly, as a new item has no handler to tell.
std::shared_ptr<TabBarItem> TabBarItem::create(const std::string& title, const std::shared_ptr<Image>& image,
                                               int tag) {
    auto i = std::make_shared<TabBarItem>();
    i->_title = title;
    i->_image = image;
    i->_tag = tag;
    return i;
}

void TabBarItem::setTitle(const std::string& title) {
    // An equal title is dropped here and spares the bar a rebuild; the other setters report even
    // when nothing differs.
    if (title == _title) return;
    _title = title;
    changed();
}

void TabBarItem::setImage(const std::shared_ptr<Image>& image) {
    _image = image;
    changed();
}

void TabBarItem::setSelectedImage(const std::shared_ptr<Image>& image) {
    _selectedImage = image;
    changed();
}

// Both images are stored before the one report. A null image makes the bar use the tinted template
// for that state.
void TabBarItem::setFinishedSelectedImage(const std::shared_ptr<Image>& selected,
                                          const std::shared_ptr<Image>& unselected) {
    _finishedSelected = selected;
    _finishedUnselected = unselected;
    changed();
}

// An empty string removes the badge.
void TabBarItem::setBadgeValue(const std::string& badge) {
    _badge = badge;
    changed();
}

void TabBarItem::setEnabled(bool e) {
    _enabled = e;
    changed();
}

} // namespace ui
