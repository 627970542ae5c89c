/*
 * Builds one page of the stacked-bar chart as a layer tree: a parts layer holds a positive part, a
 * negative part and the label strip, and each column's stack sits in the part that suits its
 * total's sign. reloadData pulls the columns from the data source, works out the value range and
 * asks for layout; the page itself fills the strip. Touches are turned into the page's upward axis
 * and matched against the stacks.
 */
#include "common/chart/PageLayer.h"

#include "common/chart/BarChartDataSource.h"
#include "common/chart/FlippedLayer.h"
#include "common/chart/PartsLayoutManager.h"
#include "common/chart/StackLayer.h"
#include "common/chart/StackLayoutManager.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/LayerGeometry.h"
#include "ui/Reflection.h"
#include "ui/Text.h"
#include "ui/TextLayer.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(PageLayer, "PageLayer")

void PageLayer::registerMembers(ui::ClassBuilder<PageLayer>& c) {
    c.readonly("page", &PageLayer::page)
        .readonly("min", &PageLayer::min)
        .readonly("max", &PageLayer::max)
        .readonly("range", &PageLayer::range);
}

namespace {
constexpr double kXAxisHeight = 30;
} // namespace

std::shared_ptr<PageLayer> PageLayer::create() {
    // init hands out a weak pointer to the page, which needs the owning shared pointer to exist
    // already, so it can't run in the constructor.
    auto page = std::make_shared<PageLayer>();
    page->init();
    return page;
}

void PageLayer::init() {
    _stacks.clear();
    _partsLayoutManager = std::make_shared<PartsLayoutManager>();
    _stackLayoutManager = std::make_shared<StackLayoutManager>();
    _stackLayoutManager->setStackAnimationDuration(0.5);
    _stackLayoutManager->setMargin(DeviceUtils::isIPad() ? 93 : 62);

    // The layers hand their layout to the managers; the callbacks hold them weakly so that a
    // part kept elsewhere never keeps a page's managers alive.
    _partsLayer = ui::Layer::create();
    _partsLayer->setName("parts");
    _partsLayer->setLayoutCallback(
        [weak = std::weak_ptr<PartsLayoutManager>(_partsLayoutManager)](ui::Layer& l) {
            if (auto manager = weak.lock()) manager->layoutSublayersOfLayer(l);
        });
    auto stackLayout = [weak = std::weak_ptr<StackLayoutManager>(_stackLayoutManager)](ui::Layer& l) {
        if (auto manager = weak.lock()) manager->layoutSublayersOfLayer(l);
    };
    _positivePart = ui::Layer::create();
    _positivePart->setName("positive");
    _positivePart->setLayoutCallback(stackLayout);
    _negativePart = ui::Layer::create();
    _negativePart->setName("negative");
    _negativePart->setBorderWidth(1);
    _negativePart->setLayoutCallback(stackLayout);
    _partsLayer->addSublayer(_positivePart);
    _partsLayer->addSublayer(_negativePart);

    // The strip shows its labels upside down, so that in the upside-down page they stand upright.
    _xAxisLayer = FlippedLayer::create();
    _xAxisLayer->setName("X axis");
    _xAxisLayer->setFrame({0, 0, 0, kXAxisHeight});
    // The page owns the strip, so a strong pointer here would be a cycle that keeps both alive.
    _xAxisLayer->setLayoutCallback([weak = weakAs<PageLayer>()](ui::Layer& l) {
        if (auto page = weak.lock()) page->layoutSublayersOfLayer(l);
    });
    _partsLayer->addSublayer(_xAxisLayer);

    addSublayer(_partsLayer);
}

std::shared_ptr<FlippedLayer> PageLayer::xAxisLayer() const {
    return _annotateXAxis ? _xAxisLayer : nullptr;
}

// Rounds up to a multiple of 10: 42 gives 50, 40 stays 40. A negative value would move towards
// zero, so callers pass magnitudes.
float PageLayer::quantize(float x) {
    return 10.0f * static_cast<float>(static_cast<long long>(std::ceil(x / 10.0f)));
}

void PageLayer::reloadData() {
    auto dataSource = _dataSource.lock();
    // No data source or a negative count means no columns; n above 0 therefore implies a data
    // source, which the loop below relies on.
    const int n = dataSource ? std::max(0, dataSource->numberOfColumnsForPage(_page)) : 0;
    _stackLayoutManager->setNumberOfColumns(n);
    _stackLayoutManager->setStackAnimationDuration(_animateLayout ? 0.5 : 0);

    if (!_stacks.empty() && static_cast<int>(_stacks.size()) != n) {
        for (auto& stack : _stacks) {
            stack->deselect();
            stack->removeFromSuperlayer();
        }
        _stacks.clear();
    }
    for (auto& stack : _stacks)
        stack->deselect();

    // Starting both at 0 keeps the zero line in range even when all totals have the same sign.
    _min = _max = 0;
    const auto colors = dataSource ? dataSource->segmentGradientColors() : std::vector<ui::Color>{};
    for (int c = 0; c < n; ++c) {
        if (c >= static_cast<int>(_stacks.size())) _stacks.insert(_stacks.begin() + c, StackLayer::create());
        auto& stack = _stacks[c];
        stack->setPageLayer(this);
        stack->setColumn(c);
        stack->setSegments(dataSource->segmentsForColumnOnPage(c, _page));
        stack->setSegmentGradientColors(colors);
        stack->setDimmed(_dimmed);
        const float t = static_cast<float>(stack->total());
        _max = std::max(_max, t);
        _min = std::min(_min, t);
        // The total's sign may have changed since the last load, so a reused stack leaves its old
        // part before joining the right one; a total of 0 goes to the positive part.
        stack->removeFromSuperlayer();
        (t < 0 ? _negativePart : _positivePart)->addSublayer(stack);
    }
    if (dataSource && dataSource->scaleToGlobalMinMax()) {
        _min = std::min(_min, dataSource->globalMin());
        _max = std::max(_max, dataSource->globalMax());
    }
    _max = quantize(_max);
    // The minimum is rounded by magnitude so that it moves away from zero: totals of 42 and -13
    // give a range of -20 to 50, and a negative share of 20 / 70.
    _min = -quantize(std::fabs(_min));
    // With all values 0 the range is empty; the division is skipped and the earlier share stays.
    if (_max - _min > 0) _partsLayoutManager->setNegativeHeightVsTotalHeight(-_min / (_max - _min));
    _partsLayer->setNeedsLayout();
}

void PageLayer::deselect() {
    for (auto& stack : _stacks)
        stack->deselect();
}

void PageLayer::layoutSublayersOfLayer(ui::Layer& layer) {
    auto* strip = dynamic_cast<FlippedLayer*>(&layer);
    if (!strip) return;
    // Walks a copy, since removing a label changes the strip's own list. Clearing comes before the
    // checks below, so a layout with annotation off or no data also takes old labels away.
    for (auto& label : std::vector<std::shared_ptr<ui::Layer>>(strip->sublayers()))
        label->removeFromSuperlayer();
    if (!_annotateXAxis) return;
    auto dataSource = _dataSource.lock();
    const int n = dataSource ? dataSource->numberOfColumnsForPage(_page) : 0;
    if (n <= 0) return;
    const double w = bounds().width() / n;
    const double stripHeight = strip->bounds().height();
    const double scale = DeviceUtils::isDoubleResolutionDevice() ? 2 : 1;
    const ui::Font font = ui::Font::named(_xAxisLabelFont.name(), _xAxisLabelFont.pointSize());
    struct Column {
        int column;
        std::string text;
        double width;
    };
    std::vector<Column> columns;
    for (int c = 0; c < n; ++c) {
        auto text = dataSource->xAxisLabelForColumnOnPage(c + 1, _page);
        if (!text) continue;
        columns.push_back({c, *text, std::ceil(ui::TextMetrics::measure(*text, font).width)});
    }
    // Names longer than their columns (months in some languages) would run together: every
    // second one is left out, or more, until the ones shown keep apart.
    const double gap = 6, edge = 2;
    size_t stride = 1;
    // Compares the distance between centres with half of both widths plus the gap. With columns 30
    // wide and texts 40 wide, 30 is short of 46, but a stride of 2 gives 60 and passes.
    auto apart = [&](size_t step) {
        for (size_t i = step; i < columns.size(); i += step)
            if (w * (columns[i].column - columns[i - step].column) <
                (columns[i].width + columns[i - step].width) / 2 + gap)
                return false;
        return true;
    };
    while (stride < columns.size() && !apart(stride))
        ++stride;
    const double pageWidth = bounds().width();
    for (size_t i = 0; i < columns.size(); i += stride) {
        const Column& col = columns[i];
        auto label = ui::TextLayer::create();
        label->setContentsScale(scale);
        label->setString(col.text);
        label->setAlignmentMode(ui::TextAlignment::Center);
        label->setFont(font);
        // The column plus 2 points on each side, from 4 points below the strip's top down to
        // its bottom edge; a wider text gets a box of its width. A text at the page's ends is
        // moved in to stay off the edge.
        const double boxWidth = std::max(w + 4, col.width);
        const double middle = w * (col.column + 0.5);
        // For column 0 of width 30 with a text 40 wide, the middle is 15 and the text would start
        // at -5; the shift of 7 brings it to 2.
        double shift = std::max(0.0, edge - (middle - col.width / 2));
        shift -= std::max(0.0, middle + col.width / 2 - (pageWidth - edge));
        const double x = middle - boxWidth / 2 + shift;
        strip->placeSublayer(label, {x, 4, boxWidth, stripHeight - 4});
    }
}

// The view's y runs down from its top; the page's runs up from the view's bottom edge.
ui::Point PageLayer::chartPoint(ui::Point viewPoint) const {
    return {viewPoint.x, frame().height() - viewPoint.y};
}

ui::Rect PageLayer::rectOfStack(const StackLayer& stack) const {
    // A stack's own frame is relative to its part, so its bounds are moved by its position within
    // the page to be comparable with chartPoint's result.
    ui::Point origin = LayerGeometry::positionRelativeTo(stack, this);
    ui::Rect b = stack.bounds();
    return {b.x() + origin.x, b.y() + origin.y, b.width(), b.height()};
}

void PageLayer::touchBeganAtPoint(ui::Point point) {
    const ui::Point p = chartPoint(point);
    // The first stack under the point takes the touch; a touch beside the stacks changes nothing.
    for (auto& stack : _stacks) {
        if (!rectOfStack(*stack).contains(p)) continue;
        stack->touched();
        for (auto& other : _stacks)
            if (other != stack) other->deselect();
        return;
    }
}

void PageLayer::touchMovedAtPoint(ui::Point point) {
    const ui::Point p = chartPoint(point);
    std::shared_ptr<StackLayer> hit;
    // There is no early exit: where rectangles overlap, the last stack wins, unlike when a touch
    // begins.
    for (auto& stack : _stacks)
        if (rectOfStack(*stack).contains(p)) hit = stack;
    if (hit) {
        hit->touched();
        for (auto& other : _stacks)
            if (other != hit) other->deselect();
    }
    // This also runs without a hit, so sliding off the bars releases every stack, with no call to
    // deselect.
    for (auto& stack : _stacks)
        if (stack != hit) stack->touchReleased();
}

void PageLayer::touchEndedAtPoint(ui::Point) {
    for (auto& stack : _stacks)
        if (stack->isTouched()) stack->touchReleased();
}
