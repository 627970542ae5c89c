#pragma once
#include "ui/ViewController.h"

#include <memory>

namespace ui {
class Label;
}

// The panel that takes the next-training panel's place for a few seconds after a workout: a
// title and a text.
class MessageViewController : public ui::ViewController {
    UI_OBJECT(MessageViewController, ui::ViewController)

public:
    static std::shared_ptr<MessageViewController> loadFromNib();

    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::Label>& textLabel() const { return _textLabel; }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::Label> _textLabel;
};
