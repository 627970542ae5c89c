/*
 * Restyles a controller's bars in place, in one pass over its view's subviews.
 */
#include "frameworks/widgets/ViewControllers/ViewControllerIOS7StyleRevert.h"

#include "ui/BarButtonItem.h"
#include "ui/NavigationBar.h"
#include "ui/Toolbar.h"
#include "ui/ViewController.h"

void ViewControllerIOS7StyleRevert::revertStyle(ui::ViewController& controller) {
    // Set before the view is fetched, so it takes effect even when there is no view and the method
    // returns early.
    controller.setEdgesForExtendedLayout(ui::RectEdge::None);
    auto view = controller.view();
    if (!view) return;
    for (const auto& subview : view->subviews()) {
        if (auto bar = std::dynamic_pointer_cast<ui::NavigationBar>(subview)) {
            bar->setTranslucent(false);
            // The navigation bar takes the tint colour, the toolbar below the bar tint colour: two
            // different properties.
            bar->setTintColor(ui::Color::whiteColor());
        } else if (auto toolbar = std::dynamic_pointer_cast<ui::Toolbar>(subview)) {
            toolbar->setTranslucent(false);
            toolbar->setBarTintColor(ui::Color::whiteColor());
            for (const auto& item : toolbar->items())
                if (item) item->setStyle(ui::BarButtonItemStyle::Bordered);
        }
    }
}
