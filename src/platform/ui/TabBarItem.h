#pragma once
#include "ui/Image.h"
#include "ui/Object.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

// What a tab bar shows for one controller: a title and an image. A plain image is a template
// the bar tints (its alpha is what counts); "finished" images are shown as they are, one for
// the selected and one for the unselected state.
class TabBarItem : public Object {
    UI_OBJECT(TabBarItem, Object)

public:
    TabBarItem() = default;
    static std::shared_ptr<TabBarItem> create(const std::string& title,
                                              const std::shared_ptr<Image>& image = {}, int tag = 0);

    const std::string& title() const { return _title; }
    void setTitle(const std::string& title);
    const std::shared_ptr<Image>& image() const { return _image; }
    void setImage(const std::shared_ptr<Image>& image);
    const std::shared_ptr<Image>& selectedImage() const { return _selectedImage; }
    void setSelectedImage(const std::shared_ptr<Image>& image);
    void setFinishedSelectedImage(const std::shared_ptr<Image>& selected,
                                  const std::shared_ptr<Image>& unselected);
    const std::shared_ptr<Image>& finishedSelectedImage() const { return _finishedSelected; }
    const std::shared_ptr<Image>& finishedUnselectedImage() const { return _finishedUnselected; }
    int tag() const { return _tag; }
    void setTag(int t) { _tag = t; }
    const std::string& badgeValue() const { return _badge; }
    void setBadgeValue(const std::string& badge);
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool e);

    // The bar that shows the item hears of changes here.
    void setChangeHandler(std::function<void()> handler) { _changed = std::move(handler); }

private:
    void changed() {
        if (_changed) _changed();
    }
    std::string _title;
    std::shared_ptr<Image> _image, _selectedImage, _finishedSelected, _finishedUnselected;
    int _tag = 0;
    std::string _badge;
    bool _enabled = true;
    std::function<void()> _changed;
};

} // namespace ui
