/*
 * Lays out a panel of icons by adding up one running height: title, grid and, on a phone, the
 * Cancel button each start where the part before ended. Icons have to be added before presenting,
 * because showing the sheet sizes the grid from the number of entries. The sheet is its grid's
 * data source and delegate, so the same entry list fills the cells and supplies the callback of a
 * chosen icon. A phone slides the sheet up inside its container and back down again, while a
 * tablet leaves showing and closing to a popover.
 */
#include "frameworks/widgets/History/ZVIconActionSheet.h"

#include "device/Device.h"
#include "frameworks/widgets/History/ActionCell.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "frameworks/widgets/WidgetStrings.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PopoverController.h"
#include "ui/Reflection.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(ZVIconActionSheet, "ZVIconActionSheet")

void ZVIconActionSheet::registerMembers(ui::ClassBuilder<ZVIconActionSheet>& c) {
    c.readonly("collectionView", &ZVIconActionSheet::collectionView)
        .readonly("dimView", &ZVIconActionSheet::dimView);
}

namespace {

constexpr char kActionCellIdentifier[] = "ActionCell";
constexpr double kAnimationDuration = 0.4;
constexpr double kCancelHeight = 55;

// Made once for the class: the dark panel (stretched below a 30-point top cap) and the fonts.
const std::shared_ptr<ui::Image>& panelImage() {
    static const std::shared_ptr<ui::Image> image = [] {
        auto flat = ImageUtils::imageFromColor(ui::Color::rgb255(37, 37, 41));
        // A cap as tall as the one-point image would leave no middle to stretch; one colour
        // looks the same stretched whole.
        return flat->size().height > 30 ? flat->stretchableWithCaps(0, 30) : flat;
    }();
    return image;
}
const ui::Font& titleFont() {
    static const ui::Font font = ui::Font::systemFont(16);
    return font;
}
const ui::Font& buttonFont() {
    static const ui::Font font = ui::Font::systemFont(16);
    return font;
}

} // namespace

std::shared_ptr<ZVIconActionSheet>
ZVIconActionSheet::sheetWithTitle(const std::optional<std::string>& title) {
    auto sheet = std::make_shared<ZVIconActionSheet>();
    sheet->initWithTitle(title);
    return sheet;
}

// The height starts as a 15-point top margin, and a title adds its wrapped text height plus 5
// points. A title 20 points high leaves it at 40, which is where the grid will begin; without a
// title the grid begins at 15.
void ZVIconActionSheet::initWithTitle(const std::optional<std::string>& title) {
    auto window = ui::Window::keyWindow();
    ui::Rect windowBounds = window ? window->bounds() : ui::Rect();
    initWithFrame(windowBounds);
    _blocks.clear();
    _height = 15;
    if (!title) return;
    // Measured with the same font and width as the label below, so that the label's frame fits the
    // wrapped text. The 1000 points only limit how tall the measured text may get.
    double textHeight = ui::TextMetrics::sizeWithFontConstrainedToSize(
                            *title, titleFont(), {windowBounds.width(), 1000}, ui::LineBreakMode::WordWrap)
                            .height;
    auto label = ui::Label::create({0, 15, windowBounds.width(), textHeight});
    label->setText(*title);
    label->setFont(titleFont());
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    // Zero lifts the line limit; otherwise a long title would not wrap the way it was measured.
    label->setNumberOfLines(0);
    label->setShadowColor(ui::Color::clearColor());
    label->setShadowOffset({0, 0});
    addSubview(label);
    _height += textHeight + 5;
}

// An index inside the list inserts before the entry now there, and one at or past the end appends
// like a negative one. With three entries, index 1 makes the new icon the second, while 3 or 7
// makes it the last.
void ZVIconActionSheet::addIconWithTitleImageBlockAtIndex(const std::string& title,
                                                          const std::shared_ptr<ui::Image>& image,
                                                          Block block, int index) {
    // An empty function is stored as no block, so the test in the selection handler catches it;
    // calling an empty std::function would throw.
    Entry entry{block ? std::optional<Block>(std::move(block)) : std::nullopt, title, image};
    if (index < 0 || static_cast<size_t>(index) >= _blocks.size())
        _blocks.push_back(std::move(entry));
    else
        _blocks.insert(_blocks.begin() + index, std::move(entry));
}

void ZVIconActionSheet::presentFrom(const std::shared_ptr<ui::Object>& sender) {
    if (!DeviceUtils::isIPad()) {
        // The sender plays no part on a phone. Without a key window the call returns at once and
        // nothing appears.
        showInViewAnimated(ui::Window::keyWindow(), true);
        return;
    }
    // The weak pointer yields a popover only while something else keeps it alive; otherwise a new
    // one is made around a fresh content screen.
    auto popover = _popoverController.lock();
    if (popover && popover->isPopoverVisible()) popover->dismissPopoverAnimated(false);
    if (!popover) {
        auto content = ui::ViewController::create();
        content->setPreferredContentSize({360, 160});
        // Has to come before showInViewAnimated, which takes the grid's width from the frame;
        // until here the sheet is as wide as the key window.
        setFrame({0, 0, 360, 160});
        content->view()->addSubview(sharedAs<ui::View>());
        popover = ui::PopoverController::create(content);
        _popoverController = popover;
    }
    showInViewAnimated(popover->contentViewController()->view(), false);
    // The two kinds of sender are told apart by their class at run time. A sender that is neither,
    // or null, matches no branch and the popover is not presented.
    if (auto item = std::dynamic_pointer_cast<ui::BarButtonItem>(sender)) {
        popover->presentPopoverFromBarButtonItem(item, ui::PopoverArrowDirection::Any, true);
    } else if (auto view = std::dynamic_pointer_cast<ui::View>(sender)) {
        // A view's frame is given in its superview's coordinates, so the superview is passed along
        // as the view the rectangle belongs to.
        popover->presentPopoverFromRect(view->frame(), view->superview(), ui::PopoverArrowDirection::Any,
                                        true);
    }
}

// Adds the grid and, on a phone, the Cancel button, panel, separator and dim view, then puts the
// sheet into the container. The running height is not reset here, so a sheet is meant to go
// through this once.
void ZVIconActionSheet::showInViewAnimated(const std::shared_ptr<ui::View>& container, bool animated) {
    if (!container) return;
    bool pad = DeviceUtils::isIPad();
    ui::Size item = ActionCell::cellSize();
    auto layout = ui::CollectionViewFlowLayout::create();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Vertical);
    layout->setItemSize(item);
    layout->setMinimumInteritemSpacing(5);
    layout->setMinimumLineSpacing(25);

    double width = frame().width();
    // Each column is counted as a cell plus its 5-point gap: a phone frame 320 points wide gives
    // 320 / 75, rounded down to 4. The minimum of 1 keeps the next line from dividing by zero in a
    // very narrow frame.
    int columns = std::max(1, static_cast<int>(std::floor(width / (item.width + 5))));
    // Rounds up to whole rows and stops at three. With 4 columns, 5 entries give (5 + 3) / 4 = 2
    // rows, 20 entries give 5 and are cut to 3, and no entries give 0 and a grid without height.
    int rows = std::min(3, static_cast<int>((_blocks.size() + columns - 1) / columns));
    // The row height includes the line spacing: 84 + 25 = 109 points on a phone, so two rows take
    // 218.
    double rowHeight = item.height + 25;
    double gridHeight = std::floor(rows * rowHeight);
    _collectionView = ui::CollectionView::create({8, _height, width - 16, gridHeight}, layout);
    auto self = sharedAs<ZVIconActionSheet>();
    _collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    _collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    _collectionView->setBounces(false);
    // The cell callback dequeues with this same identifier, so the class has to be registered
    // before the grid asks for cells.
    _collectionView->registerClassForCellWithReuseIdentifier(ActionCell::staticClassInfo(),
                                                             kActionCellIdentifier);
    _collectionView->setContentInset({0, 20, 0, 20});
    _collectionView->setBackgroundColor(ui::Color::clearColor());
    addSubview(_collectionView);
    _height += gridHeight;

    std::shared_ptr<ui::Button> cancel;
    if (!pad) {
        std::string title = WidgetStrings::localized("Cancel", "Cancel");
        cancel = ui::Button::create(ui::ButtonType::Custom, {0, _height, bounds().width(), kCancelHeight});
        cancel->setTitle(title, ui::ControlState::Normal);
        cancel->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
        cancel->setTitleShadowColor(ui::Color::clearColor(), ui::ControlState::Normal);
        cancel->titleLabel()->setShadowOffset({0, 0});
        cancel->titleLabel()->setFont(buttonFont());
        cancel->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        cancel->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        cancel->setBackgroundColor(ui::Color::clearColor());
        cancel->setAccessibilityLabel(title);
        cancel->addTarget(sharedAs<ZVIconActionSheet>(), &ZVIconActionSheet::buttonClicked,
                          ui::ControlEvent::TouchUpInside);
        addSubview(cancel);
        _height += kCancelHeight;

        auto panel = ui::ImageView::create(bounds());
        panel->setImage(panelImage());
        panel->setContentMode(ui::ContentMode::ScaleToFill);
        panel->setAlpha(1);
        // Goes in at index 0 to lie behind the title, grid and button, which are already subviews
        // and would otherwise be covered.
        insertSubviewAtIndex(panel, 0);

        // The thickness of one physical pixel in points: 0.5 on a screen of scale 2. The line sits
        // directly on top of the Cancel button.
        double pixel = 1.0 / device::Device::current().scale();
        auto separator = ui::View::create({0, cancel->frame().y() - pixel, bounds().width(), pixel});
        separator->setBackgroundColor(ui::Color::whiteColor().withAlpha(0.07));
        addSubview(separator);
    }

    container->addSubview(sharedAs<ui::View>());

    if (!pad) {
        _dimView = ui::View::create(container->bounds());
        _dimView->setBackgroundColor(ui::Color::blackColor());
        _dimView->setAlpha(0);
        // The sheet must already be in the container, as the dim view is placed relative to it:
        // above the container's other content and below the sheet.
        container->insertSubviewBelow(_dimView, sharedAs<ui::View>());
    }

    if (animated) {
        ui::Rect f = frame();
        // Starts with the top edge at the container's bottom and the height cut to the content.
        // Moving the centre up by that height then lines up the bottom edges: in a container 568
        // points high, a sheet of 300 goes from y 568 to 268.
        setFrame({f.x(), container->frame().height(), f.width(), _height});
        // A weak reference, so that the animation alone does not keep a discarded sheet alive.
        auto weak = weakAs<ZVIconActionSheet>();
        ui::View::animate(kAnimationDuration, 0, ui::AnimationOption::AllowUserInteraction, [weak] {
            auto self = weak.lock();
            if (!self) return;
            ui::Point c = self->center();
            self->setCenter({c.x, c.y - self->_height});
            if (self->_dimView) self->_dimView->setAlpha(0.3);
        });
    }
}

// On a tablet this closes the popover around the sheet and does nothing when that popover is
// already gone; on a phone it slides the sheet out.
void ZVIconActionSheet::dismiss() {
    if (DeviceUtils::isIPad()) {
        if (auto popover = _popoverController.lock()) popover->dismissPopoverAnimated(false);
        return;
    }
    dismissView();
}

// Reverses the entrance: the centre moves down by the frame's height, which the entrance set to
// the content height, while the dim view fades out.
void ZVIconActionSheet::dismissView() {
    // The animation holds the sheet until it has left the screen.
    auto self = sharedAs<ZVIconActionSheet>();
    ui::View::animate(
        kAnimationDuration, 0, 0,
        [self] {
            ui::Point c = self->center();
            self->setCenter({c.x, c.y + self->frame().height()});
            if (self->_dimView) self->_dimView->setAlpha(0);
        },
        [self](bool) {
            // Both views leave the container only in the completion, since removing them sooner
            // would cut the slide short. The finished flag is ignored, so they go whatever it
            // says.
            if (self->_dimView) self->_dimView->removeFromSuperview();
            self->removeFromSuperview();
        });
}

void ZVIconActionSheet::buttonClicked(const std::shared_ptr<ui::Object>&) {
    dismissView();
}

// Answers the gesture only when the window is the sheet's direct parent; a detached or nested
// sheet returns false and stays as it is.
bool ZVIconActionSheet::accessibilityPerformEscape() {
    auto container = superview();
    if (!container || container != window()) return false;
    dismissView();
    return true;
}

int ZVIconActionSheet::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(_blocks.size());
}

std::shared_ptr<ui::CollectionViewCell>
ZVIconActionSheet::collectionViewCellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& ip) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kActionCellIdentifier, ip);
    auto action = std::dynamic_pointer_cast<ActionCell>(cell);
    // An index outside the entries, or a cell of another class, gets the dequeued cell back
    // unfilled instead of reading past the list.
    if (!action || ip.item() < 0 || static_cast<size_t>(ip.item()) >= _blocks.size()) return cell;
    const Entry& entry = _blocks[static_cast<size_t>(ip.item())];
    // Title and image are both set each time, because a reused cell still carries those of its
    // former entry.
    action->label()->setText(entry.title);
    action->image()->setImage(entry.image);
    // Centred images keep their own size instead of being scaled to the icon's square.
    action->image()->setContentMode(ui::ContentMode::Center);
    return cell;
}

void ZVIconActionSheet::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
    if (ip.item() < 0 || static_cast<size_t>(ip.item()) >= _blocks.size()) return;
    // A copy, because dismissing may release the sheet and its entries before the callback runs.
    auto block = _blocks[static_cast<size_t>(ip.item())].block;
    // Choosing an icon without a callback also leaves the sheet open.
    if (!block) return;
    dismiss();
    (*block)();
}
