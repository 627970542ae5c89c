/*
 * Gives controller tests a common starting point and a way to observe controllers.
 * RecordingController appends each callback to a log shared by all controllers of a test, so the
 * order between several of them can be compared. ControllerTest creates that log and a phone
 * window before each test, and resets the global device, status bar and appearance state on both
 * sides of it. Tests make controllers through make() and read the log through taken(), which also
 * empties it.
 */
#pragma once
#include "UiTestSupport.h"
#include "ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace ui_test {

// Writes its life into a shared log: "A.viewWillAppear:1" (1 = animated).
class RecordingController : public ui::ViewController {
public:
    RecordingController(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : _name(std::move(name))
        , _log(std::move(log)) {}
    // Sets the title after construction, so controllers needing one should be made here and not
    // through the constructor.
    static std::shared_ptr<RecordingController> create(std::string name,
                                                       std::shared_ptr<std::vector<std::string>> log) {
        auto c = std::make_shared<RecordingController>(std::move(name), std::move(log));
        c->setTitle(c->_name);
        return c;
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool a) override { note("viewWillAppear", a); }
    void viewDidAppear(bool a) override { note("viewDidAppear", a); }
    void viewWillDisappear(bool a) override { note("viewWillDisappear", a); }
    void viewDidDisappear(bool a) override { note("viewDidDisappear", a); }
    void willMoveToParentViewController(ui::ViewController* p) override {
        // A null parent means removal, and it is logged under a separate name so that both
        // directions can be told apart.
        note(p ? "willMoveTo" : "willMoveToNull");
    }
    void didMoveToParentViewController(ui::ViewController* p) override {
        note(p ? "didMoveTo" : "didMoveToNull");
    }
    unsigned supportedInterfaceOrientations() const override { return mask; }
    void willRotateToInterfaceOrientation(int o, double) override { note("willRotate", o); }
    void didRotateFromInterfaceOrientation(int o) override { note("didRotateFrom", o); }
    bool prefersStatusBarHidden() const override { return hidesStatusBar; }
    ui::StatusBarStyle preferredStatusBarStyle() const override { return statusBarStyle; }

    // Tests change these fields directly; the overrides above read them afresh on each call.
    unsigned mask = ui::OrientationMask::AllButUpsideDown;
    bool hidesStatusBar = false;
    ui::StatusBarStyle statusBarStyle = ui::StatusBarStyle::Default;
    // Containment entries are off by default, so logs hold only appearance, loading and rotation
    // unless a test asks for more.
    bool logMoves = false;

private:
    void note(const std::string& what, int arg = -1) {
        // The filter looks for "Move" in the entry's name, so a new callback with that text in its
        // name would be dropped as well.
        if (!logMoves && what.find("Move") != std::string::npos) return;
        // A negative argument means that there is none and adds no suffix. Flags arrive as 0 or 1:
        // "viewDidAppear" with true on controller A becomes "A.viewDidAppear:1".
        _log->push_back(_name + "." + what + (arg >= 0 ? ":" + std::to_string(arg) : ""));
    }
    std::string _name;
    std::shared_ptr<std::vector<std::string>> _log;
};

// Takes the log so far (and empties it).
inline std::vector<std::string> take(const std::shared_ptr<std::vector<std::string>>& log) {
    // Copies first and then clears the same vector, because the controllers hold on to it and must
    // continue to write there.
    auto out = *log;
    log->clear();
    return out;
}

} // namespace ui_test

#include "device/Device.h"
#include "ui/Appearance.h"
#include "ui/StatusBar.h"
#include "ui/Window.h"

namespace ui_test {

// A phone screen, no proxies, the status bar as at start-up.
class ControllerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The profile and orientation are set before the window is created, so that it is made for
        // an upright phone screen.
        device::Device::current().setProfile(device::DeviceProfile::phone());
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
        ui::Screen::setInterfaceOrientation(device::kOrientationPortrait);
        ui::StatusBar::reset();
        ui::Appearance::reset();
        log = std::make_shared<std::vector<std::string>>();
        window = ui::Window::create();
    }
    void TearDown() override {
        // A test may have replaced the window or set it to null. It is hidden before the reference
        // is dropped, so it does not stay on screen for the next test.
        if (window) window->setHidden(true);
        window = nullptr;
        UiTest::TearDown();
        // The state is global, so it is reset here too for tests that do not use this fixture.
        ui::Appearance::reset();
        ui::StatusBar::reset();
        device::Device::current().setProfile(device::DeviceProfile::phone());
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
        ui::Screen::setInterfaceOrientation(device::kOrientationPortrait);
    }
    std::shared_ptr<RecordingController> make(const std::string& name) {
        return RecordingController::create(name, log);
    }
    std::vector<std::string> taken() { return take(log); }

    std::shared_ptr<std::vector<std::string>> log;
    std::shared_ptr<ui::Window> window;
};

} // namespace ui_test
