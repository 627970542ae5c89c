#pragma once
#include "ui/Transform.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace core {
class Timer;
}

namespace sdk {

class CarouselView;

// Where the items of a carousel come from.
class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual int numberOfItemsInCarousel(CarouselView& carousel) = 0;
    // The view of an item; `reusing` is a view the carousel no longer shows (may be null).
    virtual std::shared_ptr<ui::View>
    carouselViewForItemAtIndexReusingView(CarouselView& carousel, int index,
                                          std::shared_ptr<ui::View> reusing) = 0;
};

// Every method optional.
class CarouselDelegate {
public:
    virtual ~CarouselDelegate() = default;
    // The transform of an item `offset` item widths from the centre (negative: left or above),
    // given the carousel's base transform (its perspective). Asked in the custom type only;
    // none: the item's place on a straight line.
    virtual std::optional<ui::Transform> carouselItemTransformForOffset(CarouselView&, double /*offset*/,
                                                                        const ui::Transform& /*base*/) {
        return std::nullopt;
    }
    virtual void carouselWillBeginScrollingAnimation(CarouselView&) {}
    virtual void carouselDidEndScrollingAnimation(CarouselView&) {}
    virtual void carouselCurrentItemIndexDidChange(CarouselView&) {}
};

enum class CarouselType : int { Linear = 0, Custom = 1 };

// A row of item views around a centred one, each placed by a transform of its offset from the
// centre: on a line, or (custom type) by the delegate, e.g. in depth. Items scroll one item
// width per index: animated (0.4 s, ease in and out, steps on the run loop's clock) or by
// dragging when scrolling by touch is on; a drag comes to rest on the nearest item. Every item
// view is kept while shown (carousels hold few items). Items are drawn in depth order.
class CarouselView : public ui::View {
    UI_OBJECT(CarouselView, ui::View)

public:
    static constexpr double kScrollDuration = 0.4;
    static constexpr double kInsertDuration = 0.4;
    // The base transform's eye distance: perspective -1/500.
    static constexpr double kDefaultPerspective = -1.0 / 500.0;

    static std::shared_ptr<CarouselView> create(const ui::Rect& frame = {});
    ~CarouselView() override;
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    void setDataSource(std::weak_ptr<CarouselDataSource> dataSource) { _dataSource = std::move(dataSource); }
    std::shared_ptr<CarouselDataSource> dataSource() const { return _dataSource.lock(); }
    void setDelegate(std::weak_ptr<CarouselDelegate> delegate) { _delegate = std::move(delegate); }
    std::shared_ptr<CarouselDelegate> delegate() const { return _delegate.lock(); }

    CarouselType type() const { return _type; }
    void setType(CarouselType type);
    // Dragging past the first or last item stretches instead of stopping.
    bool bounces() const { return _bounces; }
    void setBounces(bool bounces) { _bounces = bounces; }
    // How fast a released drag slows down: the larger, the sooner it rests on its item.
    double decelerationRate() const { return _decelerationRate; }
    void setDecelerationRate(double rate) { _decelerationRate = rate; }
    bool isScrollEnabled() const { return _scrollEnabled; }
    void setScrollEnabled(bool enabled) { _scrollEnabled = enabled; }
    bool isVertical() const { return _vertical; }
    void setVertical(bool vertical);
    double perspective() const { return _perspective; }
    void setPerspective(double perspective);

    // Asks the data source again for every item.
    void reloadData();
    int numberOfItems() const { return static_cast<int>(_items.size()); }
    // The item in the centre: the scroll offset rounded, within the items (-1 without items).
    int currentItemIndex() const;
    std::shared_ptr<ui::View> currentItemView() const { return itemViewAtIndex(currentItemIndex()); }
    std::shared_ptr<ui::View> itemViewAtIndex(int index) const;
    // From the first item's view (0 without items).
    double itemWidth() const { return _itemWidth; }
    // The centre in item widths (0: the first item in the centre).
    double scrollOffset() const { return _scrollOffset; }
    bool isScrolling() const { return _animationTimer != nullptr; }

    // An index outside the items goes to the nearest one. Animated: the delegate hears of the
    // start and, 0.4 s later, of the end (also when the item is in the centre already).
    void scrollToItemAtIndex(int index, bool animated);
    // Asks the data source for the new item's view and moves the later items one place on;
    // animated, the new item fades in. The centre stays on the item it shows.
    void insertItemAtIndex(int index, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, const ui::Event& event) override;
    void describe(ui::ViewDescription& d) const override;

private:
    struct Item {
        std::shared_ptr<ui::View> container; // placed and transformed
        std::shared_ptr<ui::View> view;      // the data source's view inside it
    };
    Item makeItem(int index, std::shared_ptr<ui::View> reusing);
    ui::Transform itemTransform(double offset) const;
    void setScrollOffset(double offset);
    void startScrollAnimation(double target, double duration);
    void scrollAnimationStep();
    void stopScrollAnimation();
    void currentIndexMayHaveChanged(int before);
    double dragDistance(ui::Point from, ui::Point to) const;

    std::weak_ptr<CarouselDataSource> _dataSource;
    std::weak_ptr<CarouselDelegate> _delegate;
    CarouselType _type = CarouselType::Linear;
    bool _bounces = true;
    double _decelerationRate = 0.95;
    bool _scrollEnabled = true;
    bool _vertical = false;
    double _perspective = kDefaultPerspective;

    std::vector<Item> _items;
    double _itemWidth = 0;
    double _scrollOffset = 0;

    std::shared_ptr<core::Timer> _animationTimer;
    double _animationStart = 0;
    double _animationDuration = 0;
    double _startOffset = 0;
    double _endOffset = 0;

    bool _dragging = false;
    ui::Point _dragStart;
    double _dragStartOffset = 0;
};

} // namespace sdk
