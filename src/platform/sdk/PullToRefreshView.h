#pragma once
#include "ui/Color.h"
#include "ui/View.h"

#include <functional>
#include <memory>

namespace ui {
class ActivityIndicatorView;
class ScrollView;
} // namespace ui

namespace sdk {

// Stand-in for the pull-to-refresh package: a band above a scroll view's content. Pulling the
// content down past the band turns its arrow; letting go there opens the band, shows a
// spinner and runs the action; stopAnimating() closes the band again. The band follows the
// scroll view's own drag gesture, so the scroll view keeps its delegate. Main thread only.
class PullToRefreshView : public ui::View {
    UI_OBJECT(PullToRefreshView, ui::View)

public:
    enum class State : int { Stopped = 0, Triggered = 1, Loading = 2 };
    static constexpr double kHeight = 60;
    static constexpr double kCloseDuration = 0.3;

    // Puts a band on top of the scroll view's content; the action runs on the main thread
    // each time a pull is let go past the band. The scroll view then bounces even when its
    // content is short, so a short page can be pulled as well. Any band attached before is
    // taken off.
    static std::shared_ptr<PullToRefreshView>
    addToScrollView(const std::shared_ptr<ui::ScrollView>& scrollView, std::function<void()> action);
    PullToRefreshView();
    ~PullToRefreshView() override;

    State state() const { return _state; }
    // Opens the band with its spinner, as after a pull, without running the action.
    void startAnimating();
    // Closes the band (in kCloseDuration) and shows the arrow again; nothing while stopped.
    void stopAnimating();

    const ui::Color& arrowColor() const { return _arrowColor; }
    void setArrowColor(const ui::Color& color);
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView() const { return _spinner; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return _scrollView.lock(); }

    void layoutSubviews() override;
    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
    void describe(ui::ViewDescription& d) const override;

private:
    void attach(const std::shared_ptr<ui::ScrollView>& scrollView, std::function<void()> action);
    void detach();
    void scrollViewPanned();
    void setState(State state);
    // How far the content is pulled below its resting place.
    double pulledDistance() const;

    State _state = State::Stopped;
    ui::Color _arrowColor = ui::Color::rgb255(111, 112, 116);
    std::shared_ptr<ui::ActivityIndicatorView> _spinner;
    std::weak_ptr<ui::ScrollView> _scrollView;
    std::function<void()> _action;
    // The scroll view's own top inset, restored when the band closes.
    double _restingInsetTop = 0;
    // Tells this band's actions on the scroll view's gesture from those of a later one.
    uint64_t _attachment = 0;
};

} // namespace sdk
