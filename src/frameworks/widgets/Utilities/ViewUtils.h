#pragma once
#include <memory>

namespace ui {
class Image;
class View;
} // namespace ui

struct ViewUtils {
    // The view as an image of its frame's size at scale 1, laid out first.
    static std::shared_ptr<ui::Image> capture(ui::View& view);
};
