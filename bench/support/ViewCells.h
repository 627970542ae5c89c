#pragma once
// The benchmarks' screen of 200 views: 20 rows of 5 cells of an image and a label at the top
// left of a window, every fourth image with rounded corners and a border.
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace benchscreen {

// The icon of cell `i`, drawn at `scale`.
inline std::shared_ptr<ui::Image> icon(int i, double scale) {
    ui::ImageContext ic({24, 24}, false, scale);
    auto& g = ic.context();
    g.setFillColor(ui::Color::rgb255(40 + i % 200, 120, 200 - i % 150));
    g.fillEllipse({2, 2, 20, 20});
    g.setFillColor(ui::Color::whiteColor());
    g.fillRect({10, 6, 4, 12});
    return ic.image();
}

// Fills `window` with the cells; the labels in order. With `shrinkingLabels`, every third label
// shrinks its text to fit its width.
inline std::vector<std::shared_ptr<ui::Label>> addCells(ui::Window& window, double iconScale,
                                                        bool shrinkingLabels) {
    window.setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    std::vector<std::shared_ptr<ui::Label>> labels;
    const int columns = 5;
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < columns; ++col) {
            const int i = row * columns + col;
            const double x = col * 64, y = row * 24;
            auto image = ui::ImageView::create(ui::Rect{x + 2, y, 22, 22});
            image->setImage(icon(i, iconScale));
            image->setContentMode(ui::ContentMode::ScaleAspectFit);
            if (i % 4 == 0) {
                image->layer()->setCornerRadius(6);
                image->layer()->setBorderWidth(1);
                image->layer()->setBorderColor(ui::Color::whiteColor());
                image->setClipsToBounds(true);
            }
            auto label = ui::Label::create(ui::Rect{x + 26, y + 2, 36, 20});
            label->setText("Set " + std::to_string(i));
            label->setFont(i % 2 ? ui::Font::named("ChaletComprime-CologneSixty", 16)
                                 : ui::Font::systemFont(11));
            label->setTextColor(ui::Color::rgb255(255, 212, 0));
            if (shrinkingLabels) {
                label->setAdjustsFontSizeToFitWidth(i % 3 == 0);
                label->setMinimumScaleFactor(0.5);
            }
            window.addSubview(image);
            window.addSubview(label);
            labels.push_back(label);
        }
    }
    return labels;
}

} // namespace benchscreen
