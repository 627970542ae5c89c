/*
 * Declares a progress bar view that keeps a clamped fraction, a style and optional colours and
 * images, and shows them through two image views of its own. The setters change this state and
 * then refresh either the fill's frame or the looks of both parts.
 */
#pragma once
#include "ui/Image.h"
#include "ui/View.h"

namespace ui {

class ImageView;

// Bar has a clear track unless a colour or image is set, and fits a height of 2.5 points; Default
// has a grey track and 2 points.
enum class ProgressViewStyle : int { Default = 0, Bar = 1 };

// A bar filled to a fraction 0..1; setProgress(p, true) slides the fill over 0.25 s.
class ProgressView : public View {
    UI_OBJECT(ProgressView, View)

public:
    static constexpr double kAnimationDuration = 0.25;
    static std::shared_ptr<ProgressView> create(ProgressViewStyle style = ProgressViewStyle::Default,
                                                const Rect& frame = {});
    ProgressView();
    void initWithFrame(const Rect& frame) override;
    void initWithCoder(LayoutCoder& coder) override;

    float progress() const { return _progress; }
    void setProgress(float p) { setProgress(p, false); }
    void setProgress(float p, bool animated);
    ProgressViewStyle progressViewStyle() const { return _style; }
    void setProgressViewStyle(ProgressViewStyle s);
    std::optional<Color> progressTintColor() const { return _progressTint; }
    void setProgressTintColor(const std::optional<Color>& c);
    std::optional<Color> trackTintColor() const { return _trackTint; }
    void setTrackTintColor(const std::optional<Color>& c);
    std::shared_ptr<Image> progressImage() const { return _progressImage; }
    void setProgressImage(const std::shared_ptr<Image>& i);
    std::shared_ptr<Image> trackImage() const { return _trackImage; }
    void setTrackImage(const std::shared_ptr<Image>& i);

    // The fill as shown now (mid-animation too), in points.
    double presentedFillWidth() const;

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void describe(ViewDescription& d) const override;
    // The fill uses tintColor when it has neither its own tint nor an image, so it must be
    // coloured again here.
    void tintColorDidChange() override { updateLook(); }

private:
    void setup();
    void updateLook();
    Rect fillFrame() const;
    // Stays within 0..1, since setProgress clamps before storing.
    float _progress = 0;
    ProgressViewStyle _style = ProgressViewStyle::Default;
    // Empty means the fallback: tintColor for the fill, the style's colour for the track.
    std::optional<Color> _progressTint, _trackTint;
    std::shared_ptr<Image> _progressImage, _trackImage;
    std::shared_ptr<ImageView> _track;
    std::shared_ptr<ImageView> _fill;
    // Makes a second call of setup return without adding the parts again.
    bool _setUp = false;
};

} // namespace ui
