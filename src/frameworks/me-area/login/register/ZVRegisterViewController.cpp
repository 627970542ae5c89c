/*
 * Holds what the registration steps have in common: how a step is made, the user it shares with
 * the flow, and the helpers for colours, logging and the terms line. create makes the object and
 * hands it the user and layout name before the view loads. A step's own viewDidLoad then calls the
 * one here first and builds on it. Steps reach the flow through a weak delegate, so they do not
 * keep it alive.
 */
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "frameworks/me-area/login/TermsOfServiceButtonView.h"
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "common/ZVEventLog.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/widgets/Styling/UI.h"

#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(ZVRegisterViewController, "ZVRegisterViewController")

void ZVRegisterViewController::registerMembers(ui::ClassBuilder<ZVRegisterViewController>& c) {
    c.property("textColor", &ZVRegisterViewController::textColor, &ZVRegisterViewController::setTextColor)
        .property("mainUIColor", &ZVRegisterViewController::mainUIColor,
                  &ZVRegisterViewController::setMainUIColor);
}

namespace {

// Room for the status bar and the flow's bottom bar.
constexpr double kStatusBarHeight = 20;
constexpr double kButtonBarHeight = 44;

} // namespace

std::shared_ptr<ZVRegisterViewController>
ZVRegisterViewController::create(const ui::ClassInfo& stepClass, std::shared_ptr<ZVDatabaseUser> user,
                                 const std::optional<std::string>& nibName, int loginModuleType) {
    // Tested before anything is instantiated, so a class from outside this family is never
    // constructed.
    if (!stepClass.isSubclassOf(staticClassInfo())) return nullptr;
    auto step = std::dynamic_pointer_cast<ZVRegisterViewController>(stepClass.instantiate());
    if (!step) return nullptr;
    step->initWithUserNibNameLoginModuleType(std::move(user), nibName, loginModuleType);
    return step;
}

void ZVRegisterViewController::initWithUserNibNameLoginModuleType(std::shared_ptr<ZVDatabaseUser> user,
                                                                  const std::optional<std::string>& nibName,
                                                                  int loginModuleType) {
    _user = std::move(user);
    _loginModuleType = loginModuleType;
    // className names the class of the actual step, so each subclass gets its own layout by
    // default.
    setNibName(nibName.value_or(className()));
}

void ZVRegisterViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    ZViOS7Helper::revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(*this);
    // Fills in black only if no colour was set before loading; a colour given earlier stays.
    if (!_textColor) _textColor = ui::Color::blackColor();
    view()->setBackgroundColor(ui::Color::clearColor());
    UI::keepSmallPrint(*view());
}

std::string ZVRegisterViewController::registerType() const {
    // A step without a user counts as "Normal".
    return _user && _user->isFacebookUser() ? "Facebook" : "Normal";
}

void ZVRegisterViewController::logStepEvent(const char* event) const {
    ZVEventLog::sharedLog()->logEventWithParameters(event,
                                                    core::Dictionary{{"RegisterType", registerType()}});
}

double ZVRegisterViewController::addTermsOfServiceLine(double lower) {
    // The main colour is handed over at creation, so it has to be set before this call. Each call
    // adds a new line, so a step should call it once.
    _termsLine = TermsOfServiceButtonView::create(_mainUIColor, sharedAs<ui::ViewController>());
    ui::Rect frame = _termsLine->frame();
    frame.origin.y =
        ui::Screen::bounds().height() - kStatusBarHeight - kButtonBarHeight - frame.height() + lower;
    _termsLine->setFrame(frame);
    // Placed for the screen, not for the layout's size: it must not move when the view is
    // fitted to the screen.
    _termsLine->setAutoresizingMask(ui::Autoresizing::None);
    view()->addSubview(_termsLine);
    return frame.height();
}

bool ZVRegisterViewController::accessibilityPerformEscape() {
    auto d = registerDelegate();
    // viewIfLoaded keeps the question from loading the view, and the window test leaves Escape
    // alone for a step that is not on screen.
    return d && viewIfLoaded() && viewIfLoaded()->window() && d->escapeFromStep(shared_from_this());
}

void ZVRegisterViewController::tellNextStep() {
    if (auto d = registerDelegate()) d->nextStep(shared_from_this());
}

void ZVRegisterViewController::addBackdropBehind(const std::shared_ptr<ui::View>& wheels) {
    // The wheels must already have a superview, because the card becomes their sibling.
    auto parent = wheels ? wheels->superview() : nullptr;
    if (!parent) return;
    // Behind the wheels rather than inside them: a picker draws its rows itself, under any view
    // it holds.
    auto backdrop = ui::View::create(wheels->frame());
    backdrop->setBackgroundColor(ui::Color::white(1, 0.9));
    // The card takes no touches of its own.
    backdrop->setUserInteractionEnabled(false);
    // With the same mask the card resizes along with the wheels when the parent does.
    backdrop->setAutoresizingMask(wheels->autoresizingMask());
    parent->insertSubviewBelow(backdrop, wheels);
}
