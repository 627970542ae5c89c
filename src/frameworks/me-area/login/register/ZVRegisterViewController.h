#pragma once
#include "ui/Color.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class TermsOfServiceButtonView;
class ZVDatabaseUser;
namespace ui {
class ClassInfo;
}

// The flow controller's side of the registration steps.
class ZVRegisterViewControllerDelegate {
public:
    virtual ~ZVRegisterViewControllerDelegate() = default;
    // The step (the sender) wants to go on.
    virtual void nextStep(const std::shared_ptr<ui::Object>& sender) = 0;
    virtual void previousStep(const std::shared_ptr<ui::Object>& sender) = 0;
    virtual int requestLoginModuleType() = 0;
    // Escape on the step (the sender) in front: the Back of the flow's bar, as a click on it.
    // False where the bar shows none.
    virtual bool escapeFromStep(const std::shared_ptr<ui::Object>& sender) {
        (void)sender;
        return false;
    }
};

// The base of the registration steps: each writes what it asks for into the flow's scratch
// user and answers whether the user may go on.
class ZVRegisterViewController : public ui::ViewController {
    UI_OBJECT(ZVRegisterViewController, ui::ViewController)

public:
    // A step of the class (a subclass of this one), on the scratch user; without a layout name
    // the step loads the layout named after its class. Null for any other class.
    static std::shared_ptr<ZVRegisterViewController> create(const ui::ClassInfo& stepClass,
                                                            std::shared_ptr<ZVDatabaseUser> user,
                                                            const std::optional<std::string>& nibName,
                                                            int loginModuleType);
    void initWithUserNibNameLoginModuleType(std::shared_ptr<ZVDatabaseUser> user,
                                            const std::optional<std::string>& nibName, int loginModuleType);

    // Whether the user may go on; a step that answers false has shown its message, or started
    // a check that asks the flow to go on again when it ends.
    virtual bool canGoNext() { return true; }

    void viewDidLoad() override;
    // Escape is the flow's Back, as for every page with a way back.
    bool accessibilityPerformEscape() override;

    const std::shared_ptr<ZVDatabaseUser>& user() const { return _user; }
    void setRegisterDelegate(std::weak_ptr<ZVRegisterViewControllerDelegate> delegate) {
        _registerDelegate = std::move(delegate);
    }
    std::shared_ptr<ZVRegisterViewControllerDelegate> registerDelegate() const {
        return _registerDelegate.lock();
    }
    int loginModuleType() const { return _loginModuleType; }

    const std::optional<ui::Color>& textColor() const { return _textColor; }
    void setTextColor(const std::optional<ui::Color>& color) { _textColor = color; }
    const std::optional<ui::Color>& mainUIColor() const { return _mainUIColor; }
    void setMainUIColor(const std::optional<ui::Color>& color) { _mainUIColor = color; }
    bool showTermsOfServiceInfoView() const { return _showTermsOfServiceInfoView; }
    void setShowTermsOfServiceInfoView(bool show) { _showTermsOfServiceInfoView = show; }

    // The terms line, where the step shows it.
    const std::shared_ptr<TermsOfServiceButtonView>& termsOfServiceButtonView() const { return _termsLine; }

protected:
    // "Facebook" when the scratch user holds a social-network token, else "Normal".
    std::string registerType() const;
    void logStepEvent(const char* event) const;
    // Adds the terms line above the bottom bar, `lower` points further down; its height.
    double addTermsOfServiceLine(double lower);
    ui::Color labelColor() const { return _textColor.value_or(ui::Color::blackColor()); }
    void tellNextStep();
    // A white card at 0.9 opacity behind the wheels, so that they read on the flow's dark
    // background.
    static void addBackdropBehind(const std::shared_ptr<ui::View>& wheels);

private:
    std::shared_ptr<ZVDatabaseUser> _user;
    std::weak_ptr<ZVRegisterViewControllerDelegate> _registerDelegate;
    int _loginModuleType = 0;
    std::optional<ui::Color> _textColor;
    std::optional<ui::Color> _mainUIColor;
    bool _showTermsOfServiceInfoView = false;
    std::shared_ptr<TermsOfServiceButtonView> _termsLine;
};
