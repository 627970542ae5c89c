#pragma once
#include "ui/Color.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Image;
class ImageView;
class Label;
class ProgressView;
} // namespace ui

// The numbered steps of the registration header: a tinted progress bar across the view and one
// numbered step picture per step, evenly spaced on it. The bar runs to the middle of the active
// step; the steps up to the active one are highlighted.
class ZVStepProgressView : public ui::View {
    UI_OBJECT(ZVStepProgressView, ui::View)

public:
    // numberOfSteps at least 1.
    static std::shared_ptr<ZVStepProgressView> create(const ui::Rect& frame, int numberOfSteps,
                                                      std::shared_ptr<ui::Image> normalStepImage,
                                                      std::shared_ptr<ui::Image> highlightedStepImage);

    int numberOfSteps() const { return _numberOfSteps; }
    int activeStepIndex() const { return _activeStepIndex; }
    // 0-based.
    void setActiveStepIndex(int index);

    void setStepLabelsActiveColor(const std::optional<ui::Color>& color);
    void setStepLabelsInactiveColor(const std::optional<ui::Color>& color);
    const std::optional<ui::Color>& stepLabelsActiveColor() const { return _stepLabelsActiveColor; }
    const std::optional<ui::Color>& stepLabelsInactiveColor() const { return _stepLabelsInactiveColor; }

    const std::shared_ptr<ui::ProgressView>& progressView() const { return _progressView; }
    const std::vector<std::shared_ptr<ui::ImageView>>& stepImageViews() const { return _stepImageViews; }
    const std::vector<std::shared_ptr<ui::Label>>& stepLabels() const { return _stepLabels; }
    // Width of one step's segment of the bar, a whole number of points.
    int segmentWidth() const;

private:
    void setup(int numberOfSteps, std::shared_ptr<ui::Image> normalStepImage,
               std::shared_ptr<ui::Image> highlightedStepImage);
    void updateSteps();

    std::shared_ptr<ui::ProgressView> _progressView;
    std::shared_ptr<ui::Image> _stepBackgroundImage;
    std::shared_ptr<ui::Image> _stepBackgroundImageHighlighted;
    std::vector<std::shared_ptr<ui::ImageView>> _stepImageViews;
    std::vector<std::shared_ptr<ui::Label>> _stepLabels;
    int _numberOfSteps = 1;
    int _activeStepIndex = 0;
    std::optional<ui::Color> _stepLabelsActiveColor;
    std::optional<ui::Color> _stepLabelsInactiveColor;
};
