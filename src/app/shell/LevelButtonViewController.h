#pragma once
#include "app/database/TrainingsPlanEntity.h"
#include "ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

// One level of the level chooser: a large button with the caption "LEVEL", the level's number
// and badge, the range of repetitions per set it covers and a mark once the user completed it.
// Releasing it inside sends its action to its target with the button controller as argument.
class LevelButtonViewController : public ui::ViewController {
    UI_OBJECT(LevelButtonViewController, ui::ViewController)

public:
    static std::shared_ptr<LevelButtonViewController> loadFromNib();

    const TrainingsPlanEntity& trainingsPlan() const { return _trainingsPlan; }
    void setTrainingsPlan(TrainingsPlanEntity plan) { _trainingsPlan = std::move(plan); }
    const std::string& bottomLabelText() const { return _bottomLabelText; }
    void setBottomLabelText(std::string text) { _bottomLabelText = std::move(text); }
    bool isEnabled() const { return _isEnabled; }
    void setIsEnabled(bool enabled) { _isEnabled = enabled; }
    bool isCompleted() const { return _isCompleted; }
    void setIsCompleted(bool completed) { _isCompleted = completed; }
    std::shared_ptr<ui::Object> target() const { return _target.lock(); }
    void setTarget(const std::shared_ptr<ui::Object>& target) { _target = target; }
    // A selector text of a one-argument method of the target.
    const std::string& action() const { return _action; }
    void setAction(std::string action) { _action = std::move(action); }

    // Shows the state in the views; nothing until the view exists.
    void updateUI();

    void buttonClicked(const std::shared_ptr<ui::Object>& sender);
    void buttonReleased(const std::shared_ptr<ui::Object>& sender);
    void buttonReleasedOutside(const std::shared_ptr<ui::Object>& sender);

    const std::shared_ptr<ui::Button>& button() const { return _button; }
    const std::shared_ptr<ui::Label>& topLabel() const { return _topLabel; }
    const std::shared_ptr<ui::Label>& levelNumberLabel() const { return _levelNumberLabel; }
    const std::shared_ptr<ui::Label>& bottomLabel() const { return _bottomLabel; }
    const std::shared_ptr<ui::ImageView>& completedImage() const { return _completedImage; }
    const std::shared_ptr<ui::ImageView>& starImage() const { return _starImage; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void moveView(double dx, double dy);
    // The range in its box: the layout's margins and lines while its words fit them at small
    // print, else the column's whole width and a second line.
    void fitBottomLabel();

    TrainingsPlanEntity _trainingsPlan;
    std::string _bottomLabelText;
    bool _isEnabled = false;
    bool _isCompleted = false;
    std::weak_ptr<ui::Object> _target;
    std::string _action;

    std::shared_ptr<ui::Button> _button;
    std::shared_ptr<ui::Label> _topLabel;
    std::shared_ptr<ui::Label> _levelNumberLabel;
    std::shared_ptr<ui::Label> _bottomLabel;
    std::shared_ptr<ui::ImageView> _completedImage;
    std::shared_ptr<ui::ImageView> _starImage;
    // The range's box as the layout gives it: margins to the column's sides, height, lines.
    double _bottomLabelLeft = 0, _bottomLabelRight = 0, _bottomLabelHeight = 0;
    int _bottomLabelLines = 1;
};
