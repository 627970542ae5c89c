/*
 * Hosts the training plan table without handling its rows: the nib supplies the table and its
 * controller through the two outlets. That controller is a plain ui::Object, not a screen, so its
 * viewDidLoad and viewWillAppear run here only because this screen forwards its own.
 */
#include "app/shell/TrainingsPlanViewController.h"

#include "app/shell/TrainingsPlanTableViewController.h"
#include "common/ZVLocalization.h"
#include "sdk/Analytics.h"
#include "ui/Reflection.h"
#include "ui/TableView.h"

UI_DEFINE_CLASS(TrainingsPlanViewController, "TrainingsPlanViewController")

void TrainingsPlanViewController::registerMembers(ui::ClassBuilder<TrainingsPlanViewController>& c) {
    c.outlet("trainingsPlanTableController", &TrainingsPlanViewController::_trainingsPlanTableController)
        .outlet("tableView", &TrainingsPlanViewController::_tableView);
}

std::shared_ptr<TrainingsPlanViewController> TrainingsPlanViewController::loadFromNib() {
    auto screen = std::make_shared<TrainingsPlanViewController>();
    screen->setNibName("TrainingsPlanViewController");
    return screen;
}

void TrainingsPlanViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    setTitle(ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("Training plan",
                                                                                 "settings section title"));
    sdk::Analytics::shared().logPageView();
    if (!_trainingsPlanTableController) return;
    // A missing table skips just this wiring; the controller is still told that loading is done.
    if (_tableView) {
        _tableView->setDataSource(_trainingsPlanTableController);
        _tableView->setDelegate(_trainingsPlanTableController);
    }
    _trainingsPlanTableController->viewDidLoad();
}

void TrainingsPlanViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    // Forwarded on each appearance, so the table picks up a user or plan changed while the screen
    // was covered.
    if (_trainingsPlanTableController) _trainingsPlanTableController->viewWillAppear();
}
