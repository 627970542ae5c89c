/*
 * Holds a row of segments in one vector and addresses them by position. The selected and the
 * pressed segment are indices into that vector, so they mean something only for its present order:
 * inserting or removing a segment in front of an index changes which segment it names. Images and
 * text attributes are stored apart from the segments, in maps keyed by state, and so belong to the
 * row and not to one segment.
 */
#pragma once
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Text.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ui {

// A row of segments, one selected (or none: -1). A tap selects a segment and sends
// ValueChanged. Backgrounds and dividers per state and bar metrics; titles per state.
class SegmentedControl : public Control {
    UI_OBJECT(SegmentedControl, Control)

public:
    // Lies outside every valid index, which is why the selection is an int while segments are
    // addressed with size_t. Test for it before converting: -1 turned into a size_t becomes the
    // largest value, not "none".
    static constexpr int kNoSegment = -1;
    static std::shared_ptr<SegmentedControl> create(const std::vector<std::string>& titles,
                                                    const Rect& frame = {});
    SegmentedControl();

    size_t numberOfSegments() const { return _segments.size(); }
    void insertSegmentWithTitle(const std::string& title, size_t index, bool animated = false);
    void insertSegmentWithImage(const std::shared_ptr<Image>& image, size_t index, bool animated = false);
    void removeSegmentAtIndex(size_t index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, size_t index);
    std::string titleForSegmentAtIndex(size_t index) const;
    void setImage(const std::shared_ptr<Image>& image, size_t index);
    void setWidth(double width, size_t index); // 0: share the room
    double widthForSegmentAtIndex(size_t index) const;
    void setEnabledForSegment(bool enabled, size_t index);
    bool isEnabledForSegment(size_t index) const;

    int selectedSegmentIndex() const { return _selected; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return _momentary; }
    // Stores the flag alone; the present selection stays and no redraw is requested.
    void setMomentary(bool m) { _momentary = m; }

    void setBackgroundImage(const std::shared_ptr<Image>& image, unsigned state, int barMetrics);
    std::shared_ptr<Image> backgroundImageForState(unsigned state, int barMetrics) const;
    void setDividerImage(const std::shared_ptr<Image>& image, unsigned leftState, unsigned rightState,
                         int barMetrics);
    std::shared_ptr<Image> dividerImage(unsigned leftState, unsigned rightState, int barMetrics) const;
    void setTitleTextAttributes(const TextAttributes& attributes, unsigned state);
    TextAttributes titleTextAttributesForState(unsigned state) const;

    // Segment rectangles in the control's bounds.
    Rect rectForSegmentAtIndex(size_t index) const;
    int segmentAtPoint(Point p) const;

    void endTrackingWithTouch(const Touch* touch, const Event* event) override;
    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;
    std::string accessibilityLabel() const override;
    void describe(ViewDescription& d) const override;
    void tintColorDidChange() override { setNeedsDisplay(); }

private:
    struct Segment {
        std::string title;
        std::shared_ptr<Image> image;
        double width = 0;
        bool enabled = true;
    };
    unsigned segmentState(size_t index) const;
    std::vector<Segment> _segments;
    int _selected = kNoSegment;
    int _pressed = kNoSegment;
    bool _momentary = false;
    // State and bar metrics form one key, so an image set for one metrics value is a separate
    // entry from the same state under another.
    std::map<std::pair<unsigned, int>, std::shared_ptr<Image>> _backgrounds;
    // The key is ordered: left state, right state, metrics. A divider with the selected segment on
    // its left is a different entry from one with it on its right.
    std::map<std::tuple<unsigned, unsigned, int>, std::shared_ptr<Image>> _dividers;
    std::map<unsigned, TextAttributes> _attributes;
};

} // namespace ui
