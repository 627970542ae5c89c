#pragma once
#include "ui/ViewController.h"

#include <memory>

namespace ui {
class Label;
class View;
} // namespace ui
class MainViewController;
class ZVHairlineView;

// The panel of the home screen that tells when the next training is due, its sets and its
// total. Its settings action is forwarded to the home screen.
class NextTrainingViewController : public ui::ViewController {
    UI_OBJECT(NextTrainingViewController, ui::ViewController)

public:
    static std::shared_ptr<NextTrainingViewController> loadFromNib();

    // Held weakly: the home screen owns the panel, and a strong link back would keep both
    // alive for ever.
    std::shared_ptr<MainViewController> mainScreen() const { return _mainScreen.lock(); }
    void setMainScreen(const std::shared_ptr<MainViewController>& screen) { _mainScreen = screen; }

    void showTrainingSettings(const std::shared_ptr<ui::Object>& sender);

    std::shared_ptr<ui::Label> nextTrainingLabel() const { return _nextTrainingLabel.lock(); }
    std::shared_ptr<ui::Label> nextTrainingValueLabel() const { return _nextTrainingValueLabel.lock(); }
    std::shared_ptr<ui::Label> setsLabel() const { return _setsLabel.lock(); }
    std::shared_ptr<ui::Label> setsValueLabel() const { return _setsValueLabel.lock(); }
    std::shared_ptr<ui::Label> totalLabel() const { return _totalLabel.lock(); }
    std::shared_ptr<ui::Label> totalValueLabel() const { return _totalValueLabel.lock(); }
    std::shared_ptr<ZVHairlineView> nextVerticalSeparatorLeftView() const {
        return _nextVerticalSeparatorLeftView.lock();
    }
    std::shared_ptr<ZVHairlineView> nextVerticalSeparatorRightView() const {
        return _nextVerticalSeparatorRightView.lock();
    }
    std::shared_ptr<ZVHairlineView> nextHorizontalSeparatorView() const {
        return _nextHorizontalSeparatorView.lock();
    }
    std::shared_ptr<ui::View> nextHorizontalColoredSeparatorView() const {
        return _nextHorizontalColoredSeparatorView.lock();
    }

protected:
    void viewDidLoad() override;

private:
    std::weak_ptr<MainViewController> _mainScreen;
    std::weak_ptr<ui::Label> _nextTrainingLabel;
    std::weak_ptr<ui::Label> _nextTrainingValueLabel;
    std::weak_ptr<ui::Label> _setsLabel;
    std::weak_ptr<ui::Label> _setsValueLabel;
    std::weak_ptr<ui::Label> _totalLabel;
    std::weak_ptr<ui::Label> _totalValueLabel;
    std::weak_ptr<ZVHairlineView> _nextVerticalSeparatorLeftView;
    std::weak_ptr<ZVHairlineView> _nextVerticalSeparatorRightView;
    std::weak_ptr<ZVHairlineView> _nextHorizontalSeparatorView;
    std::weak_ptr<ui::View> _nextHorizontalColoredSeparatorView;
};
