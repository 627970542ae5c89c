#pragma once
#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ui {

class View;

// Where the views of the shown windows are drawn at one moment: as the renderer draws them, by
// their presentation (where an animation has them now, not where it heads), and only those
// that show (none hidden, faded out, or inside a view that is). A click is for what the person
// sees: a view that stands at a point by its frame but is drawn elsewhere there (one waiting for
// its slide to begin, one off its final place) or not at all is nothing the click can be meant
// for. Main thread.
class DrawnViews {
public:
    // The views of the windows drawn now that take touches (Window::windowAt's).
    static DrawnViews capture();

    // Whether the view was drawn at the point of its window (window coordinates): inside its
    // area, and inside the area of each view around it (a click reaches no part of a view that
    // lies outside its superview, as hit testing goes).
    bool drawsAt(const View& view, Point windowPoint) const;
    // The view a click at the screen point reached then: the frontmost drawn there that took
    // touches, as hit testing goes (the window's own view where none of its views did); null
    // where no window was drawn, or where that view has gone since.
    std::shared_ptr<View> viewAt(Point screenPoint) const;
    // Where the view was drawn, in its window's coordinates; none when it was not.
    std::optional<Rect> areaOf(const View& view) const;

    // Whether the view is drawn now at the point of its window (window coordinates), as drawsAt.
    static bool drawsNowAt(const View& view, Point windowPoint);

    // Where a view is drawn, from its window's view down to it.
    struct Placement;

private:
    struct Drawn {
        std::weak_ptr<View> view;
        Point windowOrigin; // on the screen
        Rect area;          // window coordinates
        Rect clip;          // the area of the views around it, window coordinates
        bool takesTouches = false;
    };
    const Drawn* find(const View& view) const;
    // In hit testing's order reversed: windows back to front, each view before its subviews,
    // which follow from back to front.
    std::vector<Drawn> _views;
    std::unordered_map<const View*, size_t> _index;
};

} // namespace ui
