#pragma once
#include "core/NotificationCenter.h"
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace net {
class Reachability;
}
namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
} // namespace ui

// Stands in for a remote list while it loads or has nothing to show: a large icon, a text and
// a spinner. Follows the internet's reachability by itself: a lost connection shows the
// no-connection state over any other, a regained one returns to idle.
class LoadingView : public ui::View {
    UI_OBJECT(LoadingView, ui::View)

public:
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateLoading = 1;
    static constexpr int32_t kStateNoData = 2;
    static constexpr int32_t kStateNoConnection = 3;
    static constexpr int32_t kStateServiceNotAvailable = 4;

    static std::shared_ptr<LoadingView> create(const ui::Rect& frame);
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;
    void setFrame(const ui::Rect& frame) override;

    int32_t state() const { return _state; }
    // Fades the new state's content in (0.25 s); idle leaves the view invisible. Loading is
    // refused while the internet cannot be reached.
    void setState(int32_t state);

    const std::optional<std::string>& loadingText() const { return _loadingText; }
    // Shown at once, whatever the state.
    void setLoadingText(const std::optional<std::string>& text);
    const std::string& noDataText() const { return _noDataText; }
    void setNoDataText(const std::string& text) { _noDataText = text; }
    const std::string& noConnectionText() const { return _noConnectionText; }
    void setNoConnectionText(const std::string& text) { _noConnectionText = text; }
    const std::optional<std::string>& serviceNotAvailableText() const { return _serviceNotAvailableText; }
    void setServiceNotAvailableText(const std::optional<std::string>& text) {
        _serviceNotAvailableText = text;
    }

    const std::shared_ptr<ui::ImageView>& imageView() const { return _imageView; }
    const std::shared_ptr<ui::Label>& label() const { return _label; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView() const {
        return _activityIndicatorView;
    }

    void notifiedReachabilityChanged(const core::Notification& notification);

private:
    void setup();
    void layout();
    void applyContentOfState(int32_t state);
    bool isInternetReachable() const;

    int32_t _state = kStateIdle;
    std::shared_ptr<ui::ImageView> _imageView;
    std::shared_ptr<ui::Label> _label;
    std::shared_ptr<ui::ActivityIndicatorView> _activityIndicatorView;
    std::optional<std::string> _loadingText;
    std::string _noDataText;
    std::string _noConnectionText;
    std::optional<std::string> _serviceNotAvailableText;
    std::shared_ptr<net::Reachability> _reachability;
    core::Observation _reachabilityObservation;
};
