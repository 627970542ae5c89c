/*
 * Draws a row of segments and turns a touch into the choice of one. The segments sit in one
 * vector, with _selected and _pressed holding an index into it or kNoSegment; inserting and
 * removing shift the selection so that it stays on the same segment. Drawing and hit testing both
 * use rectForSegmentAtIndex, so what is seen and what is hit agree. Images and text attributes are
 * looked up by state, falling back to the normal one. Setters that change the look ask for a
 * redraw, and drawRect works out each segment's state afresh.
 */
#include "ui/SegmentedControl.h"

#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(SegmentedControl, "SegmentedControl")

void SegmentedControl::registerMembers(ClassBuilder<SegmentedControl>& c) {
    const EnumTable* st = &enums::controlState();
    const EnumTable* bm = &enums::barMetrics();
    c.property("selectedSegmentIndex", &SegmentedControl::selectedSegmentIndex,
               &SegmentedControl::setSelectedSegmentIndex)
        .property("momentary", &SegmentedControl::isMomentary, &SegmentedControl::setMomentary)
        .method("insertSegmentWithTitle:atIndex:animated:", &SegmentedControl::insertSegmentWithTitle)
        .method("setTitle:forSegmentAtIndex:", &SegmentedControl::setTitle)
        .method("setWidth:forSegmentAtIndex:", &SegmentedControl::setWidth)
        .method("setBackgroundImage:forState:barMetrics:", &SegmentedControl::setBackgroundImage,
                {nullptr, st, bm})
        .method("setDividerImage:forLeftSegmentState:rightSegmentState:barMetrics:",
                &SegmentedControl::setDividerImage, {nullptr, st, st, bm});
}

std::shared_ptr<SegmentedControl> SegmentedControl::create(const std::vector<std::string>& titles,
                                                           const Rect& frame) {
    auto s = makeView<SegmentedControl>(frame);
    for (size_t i = 0; i < titles.size(); ++i)
        s->insertSegmentWithTitle(titles[i], i);
    return s;
}

SegmentedControl::SegmentedControl() {
    // Unselected segments are not filled and the outline has round corners, so what lies behind
    // has to show through.
    setOpaque(false);
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, size_t index, bool) {
    // An index past the end appends.
    index = std::min(index, _segments.size());
    _segments.insert(_segments.begin() + static_cast<long>(index), Segment{title, nullptr, 0, true});
    // With segment 1 selected, inserting at 0 or 1 moves the selection to 2, and inserting at 2
    // leaves it alone.
    if (_selected >= static_cast<int>(index)) ++_selected;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(const std::shared_ptr<Image>& image, size_t index, bool) {
    index = std::min(index, _segments.size());
    _segments.insert(_segments.begin() + static_cast<long>(index), Segment{"", image, 0, true});
    if (_selected >= static_cast<int>(index)) ++_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(size_t index, bool) {
    if (index >= _segments.size()) return;
    _segments.erase(_segments.begin() + static_cast<long>(index));
    // Removing the selected segment leaves none selected; removing one before it moves the index
    // down, from 2 to 1 for example.
    if (_selected == static_cast<int>(index))
        _selected = kNoSegment;
    else if (_selected > static_cast<int>(index))
        --_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    _segments.clear();
    _selected = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, size_t index) {
    if (index >= _segments.size()) return;
    _segments[index].title = title;
    setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t index) const {
    return index < _segments.size() ? _segments[index].title : std::string();
}

void SegmentedControl::setImage(const std::shared_ptr<Image>& image, size_t index) {
    if (index >= _segments.size()) return;
    _segments[index].image = image;
    setNeedsDisplay();
}

void SegmentedControl::setWidth(double width, size_t index) {
    if (index >= _segments.size()) return;
    // Zero means no fixed width: the segment then shares the space left over, and a negative width
    // counts as zero.
    _segments[index].width = std::max(0.0, width);
    setNeedsDisplay();
}

double SegmentedControl::widthForSegmentAtIndex(size_t index) const {
    return index < _segments.size() ? _segments[index].width : 0;
}

void SegmentedControl::setEnabledForSegment(bool enabled, size_t index) {
    if (index >= _segments.size()) return;
    _segments[index].enabled = enabled;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegment(size_t index) const {
    return index < _segments.size() && _segments[index].enabled;
}

// An index out of range clears the selection instead of being ignored. No ValueChanged is sent
// from here; a touch sends it in endTrackingWithTouch.
void SegmentedControl::setSelectedSegmentIndex(int index) {
    if (index < kNoSegment || index >= static_cast<int>(_segments.size())) index = kNoSegment;
    if (index == _selected) return;
    _selected = index;
    setNeedsDisplay();
}

void SegmentedControl::setBackgroundImage(const std::shared_ptr<Image>& image, unsigned state,
                                          int barMetrics) {
    _backgrounds[{state, barMetrics}] = image;
    setNeedsDisplay();
}

// Tries the exact state and metrics, then the state with metrics 0, then the normal state in the
// same two ways. Combined states are not taken apart: Selected with Highlighted does not find an
// image set for Selected alone, but goes on to the normal one. An entry holding null is passed
// over as if it had not been set.
std::shared_ptr<Image> SegmentedControl::backgroundImageForState(unsigned state, int barMetrics) const {
    for (auto key :
         {std::make_pair(state, barMetrics), std::make_pair(state, 0),
          std::make_pair(ControlState::Normal, barMetrics), std::make_pair(ControlState::Normal, 0)}) {
        auto it = _backgrounds.find(key);
        if (it != _backgrounds.end() && it->second) return it->second;
    }
    return nullptr;
}

void SegmentedControl::setDividerImage(const std::shared_ptr<Image>& image, unsigned leftState,
                                       unsigned rightState, int barMetrics) {
    _dividers[{leftState, rightState, barMetrics}] = image;
    setNeedsDisplay();
}

// After the exact pair of states only the pair Normal and Normal is tried. An image set for a
// selected left side is therefore not used when the right side is the selected one.
std::shared_ptr<Image> SegmentedControl::dividerImage(unsigned leftState, unsigned rightState,
                                                      int barMetrics) const {
    for (auto key :
         {std::make_tuple(leftState, rightState, barMetrics), std::make_tuple(leftState, rightState, 0),
          std::make_tuple(ControlState::Normal, ControlState::Normal, 0)}) {
        auto it = _dividers.find(key);
        if (it != _dividers.end() && it->second) return it->second;
    }
    return nullptr;
}

void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
    _attributes[state] = attributes;
    setNeedsDisplay();
}

// A state's attributes replace the normal ones as a whole and are not merged: a Selected entry
// with only a colour does not take over the font set for Normal.
TextAttributes SegmentedControl::titleTextAttributesForState(unsigned state) const {
    auto it = _attributes.find(state);
    if (it != _attributes.end()) return it->second;
    it = _attributes.find(ControlState::Normal);
    return it != _attributes.end() ? it->second : TextAttributes{};
}

unsigned SegmentedControl::segmentState(size_t i) const {
    unsigned s = ControlState::Normal;
    if (static_cast<int>(i) == _selected) s |= ControlState::Selected;
    if (static_cast<int>(i) == _pressed) s |= ControlState::Highlighted;
    // Disabling the whole control disables each segment, whatever its own flag says.
    if (!isEnabled() || !_segments[i].enabled) s |= ControlState::Disabled;
    return s;
}

// Fixed widths are taken first and the other segments split the rest evenly. In a control 320 wide
// with widths 100, 0 and 0, the share is 110 and the third segment starts at 210. When the fixed
// widths use up the space the share is 0, and without flexible segments the division is skipped.
Rect SegmentedControl::rectForSegmentAtIndex(size_t index) const {
    Rect b = bounds();
    if (index >= _segments.size()) return {};
    double fixed = 0;
    int flexible = 0;
    for (auto& s : _segments) {
        if (s.width > 0)
            fixed += s.width;
        else
            ++flexible;
    }
    double share = flexible ? std::max(0.0, b.width() - fixed) / flexible : 0;
    double x = b.x();
    for (size_t i = 0; i < index; ++i)
        x += _segments[i].width > 0 ? _segments[i].width : share;
    double w = _segments[index].width > 0 ? _segments[index].width : share;
    return {x, b.y(), w, b.height()};
}

int SegmentedControl::segmentAtPoint(Point p) const {
    for (size_t i = 0; i < _segments.size(); ++i)
        if (rectForSegmentAtIndex(i).contains(p)) return static_cast<int>(i);
    return kNoSegment;
}

bool SegmentedControl::beginTrackingWithTouch(const Touch& touch, const Event&) {
    // Remembers where the touch went down; endTrackingWithTouch compares the place of release with
    // it.
    _pressed = segmentAtPoint(touch.locationInView(this));
    setNeedsDisplay();
    return true;
}

void SegmentedControl::endTrackingWithTouch(const Touch* touch, const Event*) {
    // The pressed mark is copied and cleared before the early returns, so the highlight goes away
    // whatever the outcome.
    int pressed = _pressed;
    _pressed = kNoSegment;
    setNeedsDisplay();
    // A null touch chooses nothing. isEnabledForSegment also answers false for an index past the
    // end, which covers segments removed during the touch.
    if (!touch || pressed == kNoSegment || !isEnabledForSegment(static_cast<size_t>(pressed))) return;
    // Sliding off to another segment before lifting the finger cancels the choice.
    if (segmentAtPoint(touch->locationInView(this)) != pressed) return;
    if (!_momentary && pressed == _selected) return;
    _selected = _momentary ? kNoSegment : pressed;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
    if (_momentary) _selected = kNoSegment;
}

void SegmentedControl::drawRect(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    Color tint = tintColor();
    // A normal background image means the control brings its own artwork, so the outline, the
    // plain dividers and the white selected text are left out.
    bool custom = backgroundImageForState(ControlState::Normal, 0) != nullptr;
    if (!custom) {
        ctx.setStrokeColor(tint);
        ctx.setLineWidth(1);
        ctx.beginPath();
        // A stroke is centred on its path, so insetting by half its width of 1 keeps the whole
        // outline inside the bounds.
        ctx.addRoundedRect(b.insetBy(0.5, 0.5), 4);
        ctx.strokePath();
    }
    for (size_t i = 0; i < _segments.size(); ++i) {
        Rect r = rectForSegmentAtIndex(i);
        unsigned st = segmentState(i);
        if (auto bg = backgroundImageForState(st, 0)) {
            ctx.drawImage(*bg, r);
        } else if (st & (ControlState::Selected | ControlState::Highlighted)) {
            // The clip keeps the square fill of the end segments inside the rounded corners. Save
            // and restore confine it to this fill; otherwise it would also cut what is drawn
            // later.
            ctx.save();
            ctx.beginPath();
            ctx.addRoundedRect(b.insetBy(0.5, 0.5), 4);
            ctx.clip();
            ctx.setFillColor((st & ControlState::Selected) ? tint : tint.withAlpha(0.2));
            ctx.fillRect(r);
            ctx.restore();
        }
        // Each segment but the last draws the divider at its right edge, chosen by the states on
        // both sides.
        if (i + 1 < _segments.size()) {
            unsigned right = segmentState(i + 1);
            if (auto div = dividerImage(st, right, 0)) {
                Size ds = div->size();
                ctx.drawImage(*div, Rect(r.maxX() - ds.width / 2, r.y(), ds.width, r.height()));
            } else if (!custom) {
                ctx.setFillColor(tint);
                ctx.fillRect({r.maxX() - 0.5, r.y(), 1, r.height()});
            }
        }
        TextAttributes a = titleTextAttributesForState(st);
        Font font = a.font.value_or(Font::systemFont(13));
        // Title text in the tint colour would vanish on the solid tint fill of a selected segment,
        // so it turns white there unless an attribute gives a colour.
        Color color =
            a.textColor.value_or((st & ControlState::Selected) && !custom ? Color::whiteColor() : tint);
        // Scales the colour's own alpha rather than replacing it: 0.5 becomes 0.2.
        if (st & ControlState::Disabled) color = color.withAlpha(color.alpha() * 0.4);
        auto& seg = _segments[i];
        // An image takes the place of the title and is centred at its own size, not scaled to the
        // segment.
        if (seg.image) {
            Size s = seg.image->size();
            ctx.drawImage(*seg.image, Point{r.midX() - s.width / 2, r.midY() - s.height / 2});
        } else if (!seg.title.empty()) {
            double h = font.lineHeight();
            Rect tr{r.x() + 4, r.midY() - h / 2, std::max(0.0, r.width() - 8), h + 2};
            // The shadow is the same text drawn first at an offset, so that the title covers it.
            if (a.shadowColor && !a.shadowColor->isClear()) {
                Size off = a.shadowOffset.value_or(Size{0, 0});
                ctx.setFillColor(*a.shadowColor);
                ctx.drawText(seg.title, tr.offsetBy(off.width, off.height), font, LineBreakMode::TruncateTail,
                             TextAlignment::Center, 1);
            }
            ctx.setFillColor(color);
            ctx.drawText(seg.title, tr, font, LineBreakMode::TruncateTail, TextAlignment::Center, 1);
        }
    }
}

// The offered size is ignored. Fixed widths count as they are and the others get 20 points around
// their image or title: a fixed 80 and a title 35.5 wide make 135.5, rounded up to 136.
Size SegmentedControl::sizeThatFits(Size) const {
    double w = 0;
    for (auto& s : _segments) {
        double sw = s.width > 0 ? s.width
                                : (s.image ? s.image->size().width
                                           : TextMetrics::sizeWithFont(s.title, Font::systemFont(13)).width) +
                                      20;
        w += sw;
    }
    return {std::ceil(w), 29};
}

std::string SegmentedControl::accessibilityLabel() const {
    std::string own = View::accessibilityLabel();
    if (!own.empty()) return own;
    // Without a label of its own the control reads out the selected title, which is empty for a
    // segment inserted with just an image.
    return _selected >= 0 ? _segments[static_cast<size_t>(_selected)].title : std::string();
}

void SegmentedControl::describe(ViewDescription& d) const {
    Control::describe(d);
    std::string titles;
    // Segments without a title still get their separator, so positions can be counted in the dump.
    for (size_t i = 0; i < _segments.size(); ++i)
        titles += (i ? "|" : "") + _segments[i].title;
    d.addText("segments", titles);
    d.addNumber("selectedIndex", _selected);
}

} // namespace ui
