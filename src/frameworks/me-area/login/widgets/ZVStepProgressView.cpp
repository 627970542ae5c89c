/*
 * Builds a progress bar with one numbered picture per step and keeps both in line with an active
 * step index. create runs setup once, which makes the subviews from the frame it finds; the
 * setters then move the bar and recolour the steps through updateSteps. The bar's fill and the
 * places of the pictures both come from segmentWidth, so they have to keep using the same formula.
 */
#include "frameworks/me-area/login/widgets/ZVStepProgressView.h"

#include "core/Format.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ProgressView.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(ZVStepProgressView, "ZVStepProgressView")

void ZVStepProgressView::registerMembers(ui::ClassBuilder<ZVStepProgressView>& c) {
    c.property("activeStepIndex", &ZVStepProgressView::activeStepIndex,
               &ZVStepProgressView::setActiveStepIndex)
        .readonly("numberOfSteps", &ZVStepProgressView::numberOfSteps)
        .readonly("progressView", [](const ZVStepProgressView& self) { return self._progressView; });
}

std::shared_ptr<ZVStepProgressView>
ZVStepProgressView::create(const ui::Rect& frame, int numberOfSteps,
                           std::shared_ptr<ui::Image> normalStepImage,
                           std::shared_ptr<ui::Image> highlightedStepImage) {
    auto view = ui::makeView<ZVStepProgressView>(frame);
    view->setup(numberOfSteps, std::move(normalStepImage), std::move(highlightedStepImage));
    return view;
}

int ZVStepProgressView::segmentWidth() const {
    // Rounded to whole points: a width of 320 with 3 steps gives 107.
    return static_cast<int>(std::round(frame().width() / _numberOfSteps));
}

void ZVStepProgressView::setup(int numberOfSteps, std::shared_ptr<ui::Image> normalStepImage,
                               std::shared_ptr<ui::Image> highlightedStepImage) {
    // At least one step keeps the division in segmentWidth away from zero, so this is set before
    // that method is called below.
    _numberOfSteps = std::max(1, numberOfSteps);
    _stepBackgroundImage = std::move(normalStepImage);
    _stepBackgroundImageHighlighted = std::move(highlightedStepImage);
    const double w = frame().width();
    const double h = frame().height();
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);

    _progressView = ui::ProgressView::create();
    // The bar is 8 points high and centred: at a height of 40 it runs from y 16 to 24.
    _progressView->setFrame({0, std::round(h * 0.5) - 4, w, 8});
    _progressView->setProgressTintColor(ui::Color(0.43, 0.12, 0.51, 1.0));
    // The bar is added before the step pictures so that they lie over it.
    addSubview(_progressView);

    const int segment = segmentWidth();
    // The normal picture alone sets the size of the image views and labels; without it they are
    // zero by zero.
    const ui::Size imageSize = _stepBackgroundImage ? _stepBackgroundImage->size() : ui::Size{0, 0};
    for (int i = 0; i < _numberOfSteps; ++i) {
        // Integer division drops the half point: with a segment of 107 the centres are 53, 160 and
        // 267.
        const double centre = segment / 2 + i * segment;
        auto imageView = ui::ImageView::create(ui::Rect{std::round(centre - imageSize.width * 0.5),
                                                        std::round(h * 0.5 - imageSize.height * 0.5),
                                                        imageSize.width, imageSize.height});
        imageView->setImage(_stepBackgroundImage);
        imageView->setHighlightedImage(_stepBackgroundImageHighlighted);

        auto label = ui::Label::create(ui::Rect{0, 0, imageSize.width, imageSize.height});
        label->setOpaque(false);
        label->setBackgroundColor(ui::Color::clearColor());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::boldSystemFont(std::max(10.0f, UI::smallPrintFontSize())));
        label->setText(core::format("%d", i + 1));
        label->setTextColor(ui::Color::darkGrayColor());
        imageView->addSubview(label);
        addSubview(imageView);

        // Both vectors grow together, so one index finds the picture and the label of the same
        // step in updateSteps.
        _stepImageViews.push_back(imageView);
        _stepLabels.push_back(label);
    }
}

void ZVStepProgressView::setActiveStepIndex(int index) {
    _activeStepIndex = index;
    const int segment = segmentWidth();
    const double w = frame().width();
    // The fill ends at the centre setup gave the step: for width 320, 3 steps and index 1 it is
    // (107 + 53) / 320 = 0.5. A view without width gets 0 instead of a division by zero.
    _progressView->setProgress(w > 0 ? static_cast<float>((segment * index + segment / 2) / w) : 0.0f);
    updateSteps();
}

void ZVStepProgressView::setStepLabelsActiveColor(const std::optional<ui::Color>& color) {
    _stepLabelsActiveColor = color;
    // Applied to the existing labels at once, so colours and active step can be set in either
    // order.
    updateSteps();
}

void ZVStepProgressView::setStepLabelsInactiveColor(const std::optional<ui::Color>& color) {
    _stepLabelsInactiveColor = color;
    updateSteps();
}

void ZVStepProgressView::updateSteps() {
    for (size_t i = 0; i < _stepImageViews.size(); ++i) {
        // Index 1 makes steps 0 and 1 active. The cast keeps the comparison signed, so an index of
        // -1 makes none active instead of all.
        const bool active = static_cast<int>(i) <= _activeStepIndex;
        _stepImageViews[i]->setHighlighted(active);
        const std::optional<ui::Color>& color = active ? _stepLabelsActiveColor : _stepLabelsInactiveColor;
        // Without a colour of its own a step keeps the one it has.
        if (color) _stepLabels[i]->setTextColor(*color);
    }
}
