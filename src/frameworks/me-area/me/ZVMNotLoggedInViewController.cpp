/*
 * Sets up the screen shown without a login and passes a press of its button on to the delegate.
 * Loading the view applies the colours, fonts and button images to whichever outlets are
 * connected, then fills in the texts through localizeUI. The screen starts no login itself: the
 * press goes to the weakly held delegate, which decides what follows.
 */
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"

#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"

#include "common/ZVLocalization.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/TextView.h"

UI_DEFINE_CLASS(ZVMNotLoggedInViewController, "ZVMNotLoggedInViewController")

void ZVMNotLoggedInViewController::registerMembers(ui::ClassBuilder<ZVMNotLoggedInViewController>& c) {
    c.outlet("userImageView", &ZVMNotLoggedInViewController::_userImageView)
        .outlet("titleLabel", &ZVMNotLoggedInViewController::_titleLabel)
        .outlet("descriptionTextView", &ZVMNotLoggedInViewController::_descriptionTextView)
        .outlet("loginOrSingupButton", &ZVMNotLoggedInViewController::_loginOrSingupButton)
        .method("loginOrSignupButtonPressed:", &ZVMNotLoggedInViewController::loginOrSignupButtonPressed);
}

void ZVMNotLoggedInViewController::viewDidLoad() {
    auto item = navigationItem();
    // A title view that is already set is kept. Otherwise the logo is used, and if that image
    // cannot be found the title is cleared.
    if (!item->titleView()) {
        if (auto logo = ui::Image::named("navbar_logo"))
            item->setTitleView(ui::ImageView::create(logo));
        else
            setTitle("");
    }
    view()->setBackgroundColor(ui::Color(0.812, 0.824, 0.839, 1));
    if (_titleLabel) {
        _titleLabel->setFont(ui::Font::named("ChaletComprime-CologneSixty", DeviceUtils::isIPad() ? 46 : 30));
        _titleLabel->setTextColor(ui::Color(0.907, 0.391, 0.201, 1));
    }
    if (_userImageView) {
        // The picture keeps its proportions, so this colour shows in the strips it leaves free
        // inside the border.
        _userImageView->setBackgroundColor(ui::Color(0, 0, 1, 1));
        _userImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        _userImageView->layer()->setBorderColor(ui::Color::whiteColor());
        _userImageView->layer()->setBorderWidth(4);
    }
    if (_descriptionTextView) _descriptionTextView->setTextColor(ui::Color(0.259, 0.286, 0.302, 1));
    if (_loginOrSingupButton) {
        // A background colour would be the same in every state, whereas background images are set
        // per state. The pressed one is darker: red and green each drop by 30, from 128 to 98 and
        // from 194 to 164.
        _loginOrSingupButton->setBackgroundImage(imageFromColor(ui::Color(128.0 / 255, 194.0 / 255, 0, 1)),
                                                 ui::ControlState::Normal);
        _loginOrSingupButton->setBackgroundImage(imageFromColor(ui::Color(98.0 / 255, 164.0 / 255, 0, 1)),
                                                 ui::ControlState::Highlighted);
        _loginOrSingupButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    }
    localizeUI();
}

// Sets texts only, so it can run again after a language change without touching the styling.
// Before the outlets are connected it changes nothing.
void ZVMNotLoggedInViewController::localizeUI() {
    auto localization = ZVLocalization::sharedLocalization();
    if (_titleLabel)
        _titleLabel->setText(
            localization->localizedStringWithKeyComment("You are not logged in", "You are not logged in"));
    if (_descriptionTextView)
        _descriptionTextView->setText(localization->localizedStringWithKeyComment(
            "Login or signup to enjoy badges and records for your workouts.",
            "Login or signup to enjoy badges and records for your workouts."));
    if (_loginOrSingupButton)
        _loginOrSingupButton->setTitle(localization->localizedStringWithKeyComment("Login", "Login"),
                                       ui::ControlState::Normal);
}

void ZVMNotLoggedInViewController::loginOrSignupButtonPressed(const std::shared_ptr<ui::Object>&) {
    // The local pointer keeps the delegate alive during the call; once the delegate is gone, a
    // press does nothing.
    if (auto d = delegate()) d->notLoggedInViewControllerloginOrSingupButtonPressed(this);
}

std::shared_ptr<ui::Image> ZVMNotLoggedInViewController::imageFromColor(const ui::Color& color) {
    return ImageUtils::imageFromColor(color);
}
