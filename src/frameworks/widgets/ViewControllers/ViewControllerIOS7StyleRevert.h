#pragma once

namespace ui {
class ViewController;
}

// The older look on one screen: its view stops under the bars, and the bars among its view's
// direct subviews become opaque and white-tinted (toolbar items bordered).
struct ViewControllerIOS7StyleRevert {
    static void revertStyle(ui::ViewController& controller);
};
