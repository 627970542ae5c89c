#pragma once
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui
class ZVHairlineView;

// Filled at start from the strings of the user's language, and again whenever the tutorial shows.
extern std::string LocalizedTutorialTitle;
extern std::string LocalizedTutorialDescription;

// The one-time explanation of how to hold the phone: a dimmed overlay over the caller's view
// with a panel (picture, title, instruction, "OK"). "OK" fades it out, removes it and then runs
// the block. The caller keeps the controller until the block has run.
class TutorialViewController : public ui::ViewController {
    UI_OBJECT(TutorialViewController, ui::ViewController)

public:
    static std::shared_ptr<TutorialViewController> loadFromNib();
    // Fills the two texts from the strings of the user's language.
    static void setupLocalizedTexts();

    const std::function<void()>& okButtonBlock() const { return _okButtonBlock; }
    void setOkButtonBlock(std::function<void()> block) { _okButtonBlock = std::move(block); }

    void showInView(const std::shared_ptr<ui::View>& view);
    // Once: a second "OK" while the overlay fades out changes nothing.
    void dismiss(const std::shared_ptr<ui::Object>& sender);
    // Escape is "OK": the overlay's way out from the keyboard.
    bool accessibilityPerformEscape() override;

    const std::shared_ptr<ui::View>& panelView() const { return _panelView; }
    const std::shared_ptr<ui::ImageView>& panelImageView() const { return _panelImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return _descriptionLabel; }
    const std::shared_ptr<ui::Button>& okButton() const { return _okButton; }
    std::shared_ptr<ZVHairlineView> separatorView() const { return _separatorView.lock(); }

protected:
    void viewDidLoad() override;

private:
    std::function<void()> _okButtonBlock;
    std::shared_ptr<ui::View> _panelView;
    std::shared_ptr<ui::ImageView> _panelImageView;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::Label> _descriptionLabel;
    std::shared_ptr<ui::Button> _okButton;
    std::weak_ptr<ZVHairlineView> _separatorView;
    bool _dismissing = false;
};
