/*
 * Keeps the chart's pages side by side in a scroll layer and shows one by moving that layer's
 * bounds origin. reloadData matches the pages to the data source, hands them the current settings,
 * jumps to the last one and loads only that; scrollToPage loads another page as it slides in. Both
 * end in a layout request, because the bars are placed in the layout pass. The page index also
 * decides which page receives touches, and one timer governs the legend's fade.
 */
#include "common/chart/StackedBarChartView.h"

#include "common/chart/BarChartDataSource.h"
#include "common/chart/FlippedLayer.h"
#include "common/chart/LegendLayer.h"
#include "common/chart/PageLayer.h"
#include "core/Format.h"
#include "core/RunLoop.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

#include <algorithm>

UI_DEFINE_CLASS(StackedBarChartView, "StackedBarChartView")

void StackedBarChartView::registerMembers(ui::ClassBuilder<StackedBarChartView>& c) {
    c.property("legendYOffset", &StackedBarChartView::legendYOffset, &StackedBarChartView::setLegendYOffset)
        .readonly("pageIndex", &StackedBarChartView::pageIndex)
        .property("annotateXAxis", &StackedBarChartView::annotateXAxis,
                  &StackedBarChartView::setAnnotateXAxis)
        .property("xAxisLabelFont", &StackedBarChartView::xAxisLabelFont,
                  &StackedBarChartView::setXAxisLabelFont)
        .property("animateLayout", &StackedBarChartView::animateLayout,
                  &StackedBarChartView::setAnimateLayout)
        .property("dimmed", &StackedBarChartView::dimmed, &StackedBarChartView::setDimmed)
        .property("disableInteraction", &StackedBarChartView::disableInteraction,
                  &StackedBarChartView::setDisableInteraction)
        .method("reloadData", &StackedBarChartView::reloadData);
}

namespace {
constexpr double kLegendHeight = 22;
constexpr double kLegendFadeDelay = 3.0;
constexpr double kLegendFadeDuration = 1.0;
constexpr double kScrollDuration = 0.5;
} // namespace

std::shared_ptr<StackedBarChartView> StackedBarChartView::create(const ui::Rect& frame) {
    return ui::makeView<StackedBarChartView>(frame);
}

StackedBarChartView::~StackedBarChartView() {
    // Stops the pending fade, which has nothing left to act on once the view is gone.
    if (_legendFade) _legendFade->invalidate();
}

void StackedBarChartView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setupLayers();
}

void StackedBarChartView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    setupLayers();
}

void StackedBarChartView::setupLayers() {
    setOpaque(true);
    _legendLayer = LegendLayer::create();
    _legendLayer->setName("legend layer");
    _legendLayer->setLabelFont(ui::Font::named(AlternativeUIFontName, DeviceUtils::isIPad() ? 13.5 : 9));
    layer()->addSublayer(_legendLayer);

    // Pages side by side, scrolled horizontally by moving the bounds origin.
    _scrollLayer = FlippedLayer::create();
    _scrollLayer->setName("scroll layer");
    _scrollLayer->setMasksToBounds(true);
    layer()->addSublayer(_scrollLayer);

    // No page exists yet, and touchablePage answers null for a negative index.
    _pageIndex = -1;
    _animateLayout = true;
    setNeedsLayout();
}

void StackedBarChartView::setLegendYOffset(double offset) {
    if (offset == _legendYOffset) return;
    _legendYOffset = offset;
    setNeedsLayout();
}

std::vector<std::shared_ptr<PageLayer>> StackedBarChartView::pages() const {
    std::vector<std::shared_ptr<PageLayer>> result;
    // The result follows the sublayer order. reloadData inserts page i at index i, so a position
    // in this list is also the page number.
    for (auto& s : _scrollLayer->sublayers())
        if (auto page = std::dynamic_pointer_cast<PageLayer>(s)) result.push_back(page);
    return result;
}

void StackedBarChartView::setBackgroundImage(const std::shared_ptr<ui::Image>& image) {
    layer()->setContentsGravity(ui::ContentMode::ScaleToFill);
    layer()->setContents(image);
}

void StackedBarChartView::layoutSubviews() {
    ui::View::layoutSubviews();
    layoutChartLayers();
}

void StackedBarChartView::layoutChartLayers() {
    const ui::Size size = bounds().size;
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    _legendLayer->setFrame({0, _legendYOffset, size.width, kLegendHeight});
    // The window is shorter than its pages by the offset: a view 200 high with an offset of 20
    // shows 180 points of pages that are 200 high.
    _scrollLayer->setFrame({0, _legendYOffset, size.width, size.height - _legendYOffset});
    _scrollLayer->updateMirror();
    ui::Transaction::commit();
}

void StackedBarChartView::reloadData() {
    auto dataSource = _dataSource.lock();
    _legendLayer->setDataSource(_dataSource);
    _legendLayer->setOpacity(_dimmed ? 0.1 : 1.0);
    _legendLayer->setNeedsDisplay();

    // Without a data source, or with a negative count, the chart ends up with no pages and a page
    // index of -1.
    const int n = dataSource ? std::max(0, dataSource->numberOfPages()) : 0;
    auto existing = pages();
    const ui::Rect b = bounds();
    // Pages are kept only while their count and the view's size stay: pages placed for another
    // size (a view resized after its first reload) would stand apart from where it scrolls.
    const bool resized = !existing.empty() && _scrollLayer->sublayerFrame(*existing.front()).size != b.size;
    if (static_cast<int>(_scrollLayer->sublayers().size()) != n || resized) {
        // Iterates over a copy, because removing a layer changes the scroll layer's own list.
        for (auto& s : std::vector<std::shared_ptr<ui::Layer>>(_scrollLayer->sublayers()))
            s->removeFromSuperlayer();
        existing.clear();
    }
    // Pages are placed and scrolled to by the scroll layer's size of this moment.
    layoutChartLayers();

    for (int i = 0; i < n; ++i) {
        std::shared_ptr<PageLayer> page;
        if (i < static_cast<int>(existing.size())) {
            page = existing[i];
        } else {
            page = PageLayer::create();
            page->setXAxisLabelFont(_xAxisLabelFont);
            // Page i starts i view widths from the left: at a width of 320, page 2 starts at x =
            // 640. The scroll origin set below uses the same step.
            _scrollLayer->placeSublayer(page, {i * b.width(), b.y(), b.width(), b.height()},
                                        static_cast<size_t>(i));
        }
        page->setName(core::format("page %d", i));
        page->setPage(i);
        page->setAnnotateXAxis(_annotateXAxis);
        page->setDataSource(_dataSource);
        page->setAnimateLayout(_animateLayout);
        page->setDimmed(_dimmed);
    }
    _pageIndex = n - 1;

    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    ui::Rect scrollBounds = _scrollLayer->bounds();
    scrollBounds.origin.x = _pageIndex >= 0 ? _pageIndex * scrollBounds.width() : 0;
    // An earlier scrollToPage leaves its finished animation on the layer, holding the old origin
    // on show. Without this removal the jump to the last page would stay hidden behind it.
    _scrollLayer->removeAnimationForKey("boundsOrigin");
    _scrollLayer->setBounds(scrollBounds);
    ui::Transaction::commit();

    // The other pages have only their settings so far; they take their columns when scrollToPage
    // reaches them.
    if (n >= 1) pages()[_pageIndex]->reloadData();
    showLegend();
    // The bars are placed in the next layout pass.
    setNeedsLayout();
}

void StackedBarChartView::scrollToPage(int page) {
    auto all = pages();
    if (page < 0 || page >= static_cast<int>(all.size())) return;
    _pageIndex = page;
    // Callouts are removed on every page, so none is left showing on a page that is scrolled away
    // from and back to.
    for (auto& p : all)
        p->deselect();
    // Loaded before the scroll starts, so the page already has its new columns while it slides in.
    all[page]->reloadData();
    setNeedsLayout();

    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    ui::Rect b = _scrollLayer->bounds();
    const ui::Point to{page * b.width(), b.y()};
    auto scroll = ui::BasicAnimation::create("bounds.origin");
    // The start is the model origin, which is the target of the previous scroll. Going from page 2
    // to page 1 at a width of 320 runs from x = 640 to 320.
    scroll->fromValue = ui::Variant(b.origin);
    scroll->toValue = ui::Variant(to);
    scroll->duration = kScrollDuration;
    scroll->timing = ui::TimingFunction::EaseInEaseOut;
    scroll->fillMode = ui::FillMode::Forwards;
    scroll->removedOnCompletion = false;
    _scrollLayer->addAnimation(scroll, "boundsOrigin");
    b.origin = to;
    // The model takes the target at once and without an implicit animation, so the explicit one
    // above is the only movement seen. Code that reads the bounds during the scroll already gets
    // the final origin.
    _scrollLayer->setBounds(b);
    ui::Transaction::commit();
}

void StackedBarChartView::showLegend() {
    // Shown again in full for its whole time: a fade that an earlier reload scheduled, or one
    // under way, would take it away moments after a change of view.
    if (_legendFade) _legendFade->invalidate();
    _legendLayer->removeAllAnimations();
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    // With actions disabled the legend appears at once instead of fading in. On a dimmed chart it
    // stays hidden.
    _legendLayer->setOpacity(_dimmed ? 0 : 1);
    ui::Transaction::commit();
    // The timer holds the view weakly, so a pending fade doesn't keep a released chart alive.
    _legendFade = core::RunLoop::main().after(kLegendFadeDelay, [weak = weakAs<StackedBarChartView>()] {
        if (auto self = weak.lock()) self->fadeOutLegend();
    });
}

void StackedBarChartView::fadeOutLegend() {
    ui::Transaction::begin();
    // Actions stay enabled here, unlike in showLegend, so the opacity change itself animates over
    // this duration.
    ui::Transaction::setAnimationDuration(kLegendFadeDuration);
    _legendLayer->setOpacity(0);
    ui::Transaction::commit();
}

std::shared_ptr<PageLayer> StackedBarChartView::touchablePage() const {
    if (_disableInteraction) return nullptr;
    auto all = pages();
    // The index is checked against the current sublayers, so a chart without pages simply ignores
    // touches.
    if (_pageIndex < 0 || _pageIndex >= static_cast<int>(all.size())) return nullptr;
    return all[_pageIndex];
}

void StackedBarChartView::touchesBegan(const ui::TouchList& touches, const ui::Event&) {
    // Only the first touch of the list is used; further fingers don't select bars. The point is in
    // view coordinates, and the page converts it to its own upward ones.
    if (auto page = touchablePage(); page && !touches.empty())
        page->touchBeganAtPoint(touches.front()->locationInView(this));
}

void StackedBarChartView::touchesMoved(const ui::TouchList& touches, const ui::Event&) {
    if (auto page = touchablePage(); page && !touches.empty())
        page->touchMovedAtPoint(touches.front()->locationInView(this));
}

void StackedBarChartView::touchesEnded(const ui::TouchList& touches, const ui::Event&) {
    if (auto page = touchablePage(); page && !touches.empty())
        page->touchEndedAtPoint(touches.front()->locationInView(this));
}

void StackedBarChartView::touchesCancelled(const ui::TouchList& touches, const ui::Event& event) {
    // A cancelled touch ends like a lifted one, so the page gets its end call either way.
    touchesEnded(touches, event);
}

void StackedBarChartView::describe(ui::ViewDescription& d) const {
    ui::View::describe(d);
    d.addNumber("pages", static_cast<double>(pages().size()));
    d.addNumber("page", _pageIndex);
    if (_dimmed) d.addFlag("dimmed");
}
