/*
 * A view whose look comes from a style and an optional colour, and whose visibility follows two
 * flags, running and hide-when-stopped.
 */
#pragma once
#include "ui/View.h"

namespace ui {

// The numbers matter: describe() casts a style to int to look up its name.
enum class ActivityIndicatorStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner: twelve spokes turning while animating; hidden when stopped unless told not to.
class ActivityIndicatorView : public View {
    UI_OBJECT(ActivityIndicatorView, View)

public:
    static std::shared_ptr<ActivityIndicatorView>
    create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ActivityIndicatorView();
    void initWithFrame(const Rect& frame) override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return _animating; }
    bool hidesWhenStopped() const { return _hidesWhenStopped; }
    void setHidesWhenStopped(bool h);
    ActivityIndicatorStyle activityIndicatorViewStyle() const { return _style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorStyle s);
    std::optional<Color> color() const { return _color; }
    void setColor(const std::optional<Color>& c);

    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void didMoveToWindow() override;
    void describe(ViewDescription& d) const override;

private:
    // Also picks the natural size, 37 points for WhiteLarge and 20 for the others.
    ActivityIndicatorStyle _style = ActivityIndicatorStyle::White;
    bool _animating = false;
    bool _hidesWhenStopped = true;
    // Empty means the style decides: gray for Gray, white for the other two.
    std::optional<Color> _color;
};

} // namespace ui
