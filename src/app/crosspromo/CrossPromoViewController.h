#pragma once
#include "app/base/RizareViewController.h"
#include "ui/TableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// A modal screen that advertises the maker's other applications: the flagship application in
// the first section, the three sibling exercise applications in the second. Tapping a row
// records the click (install attribution, analytics, rewards) and opens the application's
// store address; the row's "Download" button only opens it. Main thread only.
class CrossPromoViewController : public RizareViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
    UI_OBJECT(CrossPromoViewController, RizareViewController)

public:
    // The campaign of every store address of this screen.
    static constexpr char kCampaign[] = "cross_promo_screen";

    // From its layout resource; `caller` is the class name of the screen that opens it.
    static std::shared_ptr<CrossPromoViewController>
    loadFromNibShowCloseIconCaller(bool showCloseIcon, const std::string& caller);

    bool showCloseIcon() const { return _showCloseIcon; }
    void setShowCloseIcon(bool show) { _showCloseIcon = show; }
    const std::string& caller() const { return _caller; }
    void setCaller(const std::string& caller) { _caller = caller; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // The close button's distance from the top: -40 (out of sight) without the close icon.
    void updateViewConstraints();
    double closeButtonTopSpace() const { return _closeButtonTopSpace; }

    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;
    int preferredInterfaceOrientationForPresentation() const override;

    void closeButtonPressed(const std::shared_ptr<ui::Object>& sender);
    // Escape is the close button, while the screen shows it.
    bool accessibilityPerformEscape() override;
    void backButtonPressed(const std::shared_ptr<ui::Object>& sender);

    const std::shared_ptr<ui::TableView>& crossPromoTable() const { return _crossPromoTable; }
    const std::shared_ptr<ui::Button>& closeButton() const { return _closeButton; }

    // --- the table ---
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    std::optional<double> tableViewHeightForFooterInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    bool _showCloseIcon = false;
    std::string _caller;
    double _closeButtonTopSpace = 0;
    std::shared_ptr<ui::TableView> _crossPromoTable;
    std::shared_ptr<ui::Button> _closeButton;
};
