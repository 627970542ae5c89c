#pragma once
// Private to the ui target: the buttons of an alert or action sheet, by index.
#include "ui/Button.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct DialogButtons {
    enum class Kind { Normal, Cancel, Destructive };
    struct Entry {
        std::string title;
        std::function<void()> action;
        Kind kind = Kind::Normal;
    };
    std::vector<Entry> entries;
    int cancelIndex = -1;
    int destructiveIndex = -1;

    int add(const std::string& title, std::function<void()> action, Kind kind = Kind::Normal) {
        entries.push_back({title, std::move(action), kind});
        int index = static_cast<int>(entries.size()) - 1;
        if (kind == Kind::Cancel) cancelIndex = index;
        if (kind == Kind::Destructive) destructiveIndex = index;
        return index;
    }
    int firstOtherIndex() const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == Kind::Normal) return static_cast<int>(i);
        return -1;
    }
    std::string titleAt(int index) const {
        return index >= 0 && index < static_cast<int>(entries.size())
                   ? entries[static_cast<size_t>(index)].title
                   : std::string();
    }
    void run(int index) const {
        if (index >= 0 && index < static_cast<int>(entries.size()) &&
            entries[static_cast<size_t>(index)].action)
            entries[static_cast<size_t>(index)].action();
    }
};

// A window above everything for one dialog: the screen dimmed, touches kept from what is
// below. Hiding it gives the key back. It covers the screen in whichever orientation the
// screen turns to.
class DialogWindow : public Window {
public:
    // Kept in the middle of the window on whole points, as when it was shown, whenever the
    // window's size changes.
    std::weak_ptr<View> centred;
    void layoutSubviews() override;
};
std::shared_ptr<DialogWindow> makeDialogWindow(double dimAlpha);

// A button of a dialog's list: full width, title centred.
std::shared_ptr<Button> makeDialogButton(const std::string& title, DialogButtons::Kind kind, bool dark);

} // namespace ui
