/*
 * Declares two table screens that implement the data source and delegate interfaces for their own
 * tables. Both get their view through ZVMStoryboardScreen: ZVMStoryboard finds a screen by its
 * identifier and parks the storyboard's view in it, and loadView hands that view over later. The
 * row counts are fixed here while the cells come from the overridden cell methods, so the two have
 * to change together.
 */
#pragma once
#include "frameworks/me-area/me/ZVMStoryboard.h"

#include "ui/TableView.h"

#include <memory>

namespace ui {
class Switch;
}
class ZVDatabaseUser;

// Automatic posting switches for Facebook and Twitter. The switches only log; nothing is
// stored. From the Me storyboard ("ZVMSocialSettingsViewController"); the application does
// not show it.
class ZVMSocialSettingsViewController : public ZVMStoryboardScreen,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
    UI_OBJECT(ZVMSocialSettingsViewController, ZVMStoryboardScreen)

public:
    // The key of an exact map lookup in the loaded storyboard; when no screen there has this id,
    // the result is a logged error and a null screen.
    static constexpr char kStoryboardIdentifier[] = "ZVMSocialSettingsViewController";

    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    void onAutomaticFacebookPostingChanged(const std::shared_ptr<ui::Switch>& sender);
    void onAutomaticTwitterPostingChanged(const std::shared_ptr<ui::Switch>& sender);

    // With one row in each of two sections the index paths are (0, 0) and (1, 0), so the section,
    // not the row, tells the rows apart.
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 1; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath&) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::TableView> _tableView;
};

// Five empty rows of user data. From the Me storyboard ("ZVMUserSettingsViewController");
// the application does not show it.
class ZVMUserSettingsViewController : public ZVMStoryboardScreen,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
    UI_OBJECT(ZVMUserSettingsViewController, ZVMStoryboardScreen)

public:
    static constexpr char kStoryboardIdentifier[] = "ZVMUserSettingsViewController";

    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    // Only replaces the shared pointer; nothing here reloads a table that is already showing.
    void setUser(std::shared_ptr<ZVDatabaseUser> user) { _user = std::move(user); }

    // The count does not depend on _user, so rows 0 to 4 are asked for even while no user is set.
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 5; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ZVDatabaseUser> _user;
};
