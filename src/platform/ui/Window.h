#pragma once
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class GestureRecognizer;

// The root of a view tree on the screen. Hidden until made visible. Touches enter here (in
// window coordinates): hit testing finds the view, gesture recognisers of that view and its
// ancestors see each touch first, then the view.
class Window : public View {
    UI_OBJECT(Window, View)

public:
    static std::shared_ptr<Window> create(const Rect& frame);
    Window();
    ~Window() override;
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static std::shared_ptr<Window> keyWindow();
    // Every live window (hidden ones included), in creation order.
    static std::vector<std::shared_ptr<Window>> allWindows();
    // Visible windows, lowest level first.
    static std::vector<std::shared_ptr<Window>> visibleWindows();
    double windowLevel() const { return _level; }
    void setWindowLevel(double level) { _level = level; }

    // One finger; location in window coordinates.
    void sendTouch(TouchPhase phase, Point location);
    bool isTracking() const { return _tracking.has_value(); }

    void describe(ViewDescription& d) const override;

private:
    struct Tracking {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled = false;
    };
    void processRecognizers(Tracking& t, const Event& e);
    void registerWindow();
    double _level = 0;
    std::optional<Tracking> _tracking;
    double _lastTapTime = -1;
    Point _lastTapPoint;
    int _lastTapCount = 0;
};

} // namespace ui
