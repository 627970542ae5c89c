#pragma once
#include "ui/ViewController.h"

#include <memory>
#include <string>

// A screen kept in one of the Me area's storyboards: the layout resources "ZVMe" (phones)
// and "ZVMe_iPad" (tablets) hold several screens, each with its view, under identifiers. The
// view made with the storyboard is taken when the screen first asks for its view, so that
// viewDidLoad comes then, as for a screen with a layout of its own.
class ZVMStoryboardScreen : public ui::ViewController {
    UI_OBJECT(ZVMStoryboardScreen, ui::ViewController)

public:
    void setStoryboardView(std::shared_ptr<ui::View> view) { _storyboardView = std::move(view); }
    void loadView() override;

private:
    std::shared_ptr<ui::View> _storyboardView;
};

struct ZVMStoryboard {
    static constexpr char kPhoneStoryboard[] = "ZVMe";
    static constexpr char kTabletStoryboard[] = "ZVMe_iPad";

    // The storyboard of the device: the tablet's on a device of the tablet idiom.
    static std::string storyboardNameForDevice();
    // A new screen of that identifier from the storyboard (null, logged, when there is none).
    static std::shared_ptr<ui::ViewController>
    instantiateViewControllerWithIdentifier(const std::string& storyboard, const std::string& identifier);
    template <class T>
    static std::shared_ptr<T> instantiate(const std::string& identifier,
                                          const std::string& storyboard = storyboardNameForDevice()) {
        return std::dynamic_pointer_cast<T>(instantiateViewControllerWithIdentifier(storyboard, identifier));
    }
};
