#pragma once
#include "app/base/RizareViewController.h"

#include <memory>
#include <vector>

namespace ui {
class Label;
}
class LevelButtonViewController;

// Posted when the user chooses a level: object the chosen TrainingsPlanEntity (valid while the
// post delivers), user info {"sender": the chosen button's view}.
inline constexpr char LevelScreenDidSelectLevelNotification[] = "LevelScreenDidSelectLevelNotification";

// The row of level buttons of the user's plan, each with its range of repetitions and a mark
// on the levels he completed. Choosing one posts LevelScreenDidSelectLevelNotification; the
// home screen moves the user there and dismisses the chooser, the only way out of it.
class LevelViewController : public RizareViewController {
    UI_OBJECT(LevelViewController, RizareViewController)

public:
    static std::shared_ptr<LevelViewController> loadFromNib();

    void levelSelected(const std::shared_ptr<LevelButtonViewController>& button);
    // The base screen's settings button has no effect here.
    void settingsButtonPressed(const std::shared_ptr<ui::Object>& sender) { (void)sender; }

    const std::vector<std::shared_ptr<LevelButtonViewController>>& levelButtons() const {
        return _levelButtons;
    }
    bool didLayoutButtons() const { return _didLayoutButtons; }
    const std::shared_ptr<ui::Label>& topLabel() const { return _topLabel; }
    std::shared_ptr<ui::Label> captionLabel() const { return _captionLabel.lock(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // Narrows the buttons so that the whole row fits the screen's width.
    void fitButtonWidths();

    std::vector<std::shared_ptr<LevelButtonViewController>> _levelButtons;
    bool _didLayoutButtons = false;
    std::shared_ptr<ui::Label> _topLabel;
    std::weak_ptr<ui::Label> _captionLabel;
};
