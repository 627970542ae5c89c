/*
 * Builds a small panel with a title and a text, choosing the layout and the title size by device.
 * It sets only the looks; whoever shows the panel fills in both labels through their accessors.
 */
#include "app/shell/MessageViewController.h"

#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(MessageViewController, "MessageViewController")

void MessageViewController::registerMembers(ui::ClassBuilder<MessageViewController>& c) {
    c.outlet("titleLabel", &MessageViewController::_titleLabel)
        .outlet("textLabel", &MessageViewController::_textLabel);
}

std::shared_ptr<MessageViewController> MessageViewController::loadFromNib() {
    auto panel = std::make_shared<MessageViewController>();
    // Phones keep the default nib name; the tablet name must be set before the view is first
    // loaded.
    if (DeviceUtils::isIPad()) panel->setNibName("MessageViewController~ipad");
    return panel;
}

void MessageViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    // A fixed size: the title must fit the panel's one line whatever the language scale.
    if (_titleLabel)
        _titleLabel->setFont(ui::Font::named(DefaultUIFontName, DeviceUtils::isIPad() ? 36 : 18));
}
