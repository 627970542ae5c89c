// Touches every class of the toolkit so that the registry knows them even when a program
// names a class only in a layout (a static library drops objects nobody refers to).
#include "ui/ActionSheet.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/Control.h"
#include "ui/DatePicker.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PickerView.h"
#include "ui/PopoverController.h"
#include "ui/ProgressView.h"
#include "ui/Reflection.h"
#include "ui/Responder.h"
#include "ui/ScrollView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"
#include "ui/TextLayer.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"
#include "ui/Window.h"

namespace ui {

// Only the call matters here, so each result is discarded: naming staticClassInfo makes this
// object file refer to the class, and the linker must then take the class's own object file out of
// the static library. That reference is needed for classes that no other C++ code mentions, such
// as one that appears solely as a string in a layout. A program gets the effect only if it refers
// to this function itself. A new toolkit class that layouts may name needs its header included
// above and a line here; leaving it out causes no compile error.
void registerToolkitClasses() {
    (void)Object::staticClassInfo();
    (void)Responder::staticClassInfo();
    (void)Layer::staticClassInfo();
    (void)TextLayer::staticClassInfo();
    (void)View::staticClassInfo();
    (void)Window::staticClassInfo();
    (void)Control::staticClassInfo();
    (void)Label::staticClassInfo();
    (void)ImageView::staticClassInfo();
    (void)Button::staticClassInfo();
    (void)Switch::staticClassInfo();
    (void)Slider::staticClassInfo();
    (void)SegmentedControl::staticClassInfo();
    (void)ProgressView::staticClassInfo();
    (void)ActivityIndicatorView::staticClassInfo();
    (void)GestureRecognizer::staticClassInfo();
    (void)TapGestureRecognizer::staticClassInfo();
    (void)PanGestureRecognizer::staticClassInfo();
    (void)SwipeGestureRecognizer::staticClassInfo();
    (void)ViewController::staticClassInfo();
    (void)NavigationController::staticClassInfo();
    (void)TabBarController::staticClassInfo();
    (void)PopoverController::staticClassInfo();
    (void)BarButtonItem::staticClassInfo();
    (void)NavigationItem::staticClassInfo();
    (void)TabBarItem::staticClassInfo();
    (void)NavigationBar::staticClassInfo();
    (void)Toolbar::staticClassInfo();
    (void)TabBar::staticClassInfo();
    (void)ScrollView::staticClassInfo();
    (void)TableView::staticClassInfo();
    (void)TableViewCell::staticClassInfo();
    (void)TableViewHeaderFooterView::staticClassInfo();
    (void)TableViewController::staticClassInfo();
    (void)CollectionView::staticClassInfo();
    (void)CollectionViewFlowLayout::staticClassInfo();
    (void)CollectionReusableView::staticClassInfo();
    (void)CollectionViewCell::staticClassInfo();
    (void)TextField::staticClassInfo();
    (void)TextView::staticClassInfo();
    (void)PickerView::staticClassInfo();
    (void)DatePicker::staticClassInfo();
    (void)AlertView::staticClassInfo();
    (void)ActionSheet::staticClassInfo();
    (void)WebView::staticClassInfo();
}

} // namespace ui
