// The settings screen in the launched application: its rows for the user and the settings as
// they are (reading them changes nothing), the switches, the rows that lead on, the user row's
// logout, Done, the tablet's column, and pictures of it on a phone and a tablet in two
// languages.
#include "PlanScreensFixture.h"

#include "ui/AlertView.h"

#include "app/crosspromo/CrossPromoViewController.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ReminderSettingsViewController.h"
#include "app/shell/SettingsCell.h"
#include "app/shell/SettingsSectionHeaderView.h"
#include "app/shell/SettingsViewController.h"
#include "app/shell/TrainingsPlanViewController.h"
#include "app/shell/ZVLanguageCell.h"
#include "common/FitnessApps.h"
#include "core/FileSystem.h"
#include "core/Format.h"
#include "core/Json.h"
#include "core/UserDefaults.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMNavigationController.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "frameworks/me-area/me/ZVMeModuleUserDelegate.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "frameworks/module-framework/VoiceFBVoicePickerTableViewController.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"
#include "sdk/Analytics.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/MailTransport.h"
#include "sdk/RewardsService.h"
#include "support/WindowClicks.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/Switch.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/internal/BarSupport.h"

#include <filesystem>
#include <sstream>

namespace {

// The names of the analytics records of the current data root, page views as "pageView".
std::vector<std::string> analyticsRecords() {
    // Reads the file anew on each call, so the list holds what has been recorded up to now, in the
    // order of the file. No file gives an empty list, not a failure, so a test that expects a
    // record fails at its own check.
    std::vector<std::string> names;
    auto text = core::FileSystem::readFile(sdk::Analytics::filePath());
    if (!text) return names;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // The file holds one JSON record a line; a line that does not parse is skipped. A page
        // view is told by its type, so its own name is lost; another record without a name goes
        // into the list as an empty string.
        auto record = core::Json::parse(line);
        if (!record) continue;
        names.push_back((*record)["type"].stringOr("") == "pageView" ? "pageView"
                                                                     : (*record)["name"].stringOr(""));
    }
    return names;
}

// Compares whole names: "Settings.VisitShop" is not found by a part of it.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Counts the calls instead of setting a flag, so that a logout reported twice shows up as 2.
struct LogoutListener : ZVMeModuleUserDelegate {
    int logouts = 0;
    void meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) override { ++logouts; }
};

// Launches the application, opens its settings and keeps the shown screen and table for the
// checks. open() has to run before row(), texts() or select(), which use both pointers unchecked.
// Values are compared in two places: settings() is the live object, stored() a new one made from
// the store, so a change that was never written shows up in stored().
class SettingsScreenTest : public PlanScreensTest {
protected:
    void SetUp() override {
        PlanScreensTest::SetUp();
        // The rewards service is shared by the process, and tests compare its whole list of logged
        // actions: an action left by an earlier test would make them fail.
        sdk::RewardsService::shared().reset();
        // The settings object lives as long as the process: the tests give back what they change.
        _kept = {settings()->vfbEnabled(), settings()->enableSessionM(), settings()->enableTrainingReminder(),
                 settings()->trainingReminderTime()};
    }
    void TearDown() override {
        // The screen is let go first, then the kept values go back through the setters of the same
        // settings object, while the base fixture is still set up.
        screen.reset();
        sdk::RewardsService::shared().reset();
        settings()->setVfbEnabled(_kept.vfbEnabled);
        settings()->setEnableSessionM(_kept.enableSessionM);
        settings()->setEnableTrainingReminder(_kept.reminder);
        settings()->setTrainingReminderTime(_kept.reminderTime);
        PlanScreensTest::TearDown();
    }

    // Opens the settings as the Workout home's settings button does.
    void open(const device::DeviceProfile& profile = device::DeviceProfile::phone()) {
        // The launch comes first: it creates the delegate's controllers that the next line asks
        // for. The settings are then presented by the button's handler, and the second of run loop
        // time lets the presentation end before the screen is looked up.
        launchOn(profile);
        home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        home->settingsButtonPressed(nullptr);
        runFor(1);
        takeShownSettings();
    }
    // The settings screen presented over the tabs, and its table.
    void takeShownSettings() {
        // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
        // not go on with a null screen wraps the call in ASSERT_NO_FATAL_FAILURE, as the Me tab
        // test does.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
        ASSERT_TRUE(navigation);
        screen = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
        ASSERT_TRUE(screen);
        table = screen->tableView();
        ASSERT_TRUE(table);
    }
    // Asked of the tab bar controller each time and not kept, so it turns null as soon as the
    // settings are gone.
    std::shared_ptr<ui::ViewController> presented() const {
        return delegate->tabBarController()->presentedViewController();
    }
    // Null both when nothing is presented and when the presented controller is no navigation
    // controller, such as a level chooser. Comparing it with the screen tells whether a pushed
    // page lies over the settings.
    std::shared_ptr<ui::ViewController> top() const {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
        return navigation ? navigation->topViewController() : nullptr;
    }

    // A row as the table builds it (also rows below the visible part).
    std::shared_ptr<SettingsCell> row(int section, int index) {
        // Calls the screen's data source method directly, past the table's own list of visible
        // cells. A cell of another class comes back as null.
        return std::dynamic_pointer_cast<SettingsCell>(
            screen->tableViewCellForRowAtIndexPath(*table, {section, index}));
    }
    std::pair<std::string, std::string> texts(int section, int index) {
        auto cell = row(section, index);
        if (!cell) return {"?", "?"};
        return {cell->leftLabel()->isHidden() ? "(hidden)" : cell->leftLabel()->text(),
                cell->rightLabel()->isHidden() ? "(hidden)" : cell->rightLabel()->text()};
    }
    // What the next start reads from the store.
    static std::shared_ptr<RizareSettings> stored() { return RizareSettings::create(); }
    // Calls the selection handler without a touch, so it also works for rows scrolled out of
    // sight, and then gives alerts and transitions a second to end. Tests about the touch itself
    // use the driver's tap.
    void select(int section, int index) {
        screen->tableViewDidSelectRowAtIndexPath(*table, {section, index});
        runFor(1);
    }

    // All three are filled by open(); takeShownSettings() alone sets just the screen and the
    // table, which is enough for a test that reaches the settings another way.
    std::shared_ptr<MainViewController> home;
    std::shared_ptr<SettingsViewController> screen;
    std::shared_ptr<ui::TableView> table;

private:
    // SetUp fills this by position, so the order of the fields must stay that of its list. The
    // time is optional because none may be stored, and that state has to be given back too.
    struct Kept {
        bool vfbEnabled = true, enableSessionM = false, reminder = false;
        std::optional<core::Date> reminderTime;
    } _kept;
};

} // namespace

TEST_F(SettingsScreenTest, theRowsShowTheUserAndTheSettings) {
    // The values are set before the screen opens, so the first reading of the rows already has to
    // show them, whatever the process-wide settings object held before.
    settings()->setVfbEnabled(true);
    settings()->setEnableSessionM(false);
    settings()->setEnableTrainingReminder(false);
    settings()->setTrainingReminderTime(today(18));
    open();

    EXPECT_EQ(screen->titleLabel()->text(), "Settings");
    EXPECT_EQ(screen->moreAppsButton()->titleForState(ui::ControlState::Normal), "More Zelvor apps");
    // Searching backwards from position 0 can match only at the start, so this asks for the
    // application's name and a space as a prefix and leaves the version after it open.
    EXPECT_EQ(screen->appVersionLabel()->text().rfind(FitnessApps::displayName() + " ", 0), 0u);
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    // American English: the rewards row is offered.
    EXPECT_EQ(table->numberOfRowsInSection(3), 4);

    using Texts = std::pair<std::string, std::string>;
    EXPECT_EQ(texts(0, 0), Texts("Voice Feedback", "(hidden)"));
    // The same object, not just an equal one: the screen's switch is the one that stands in the
    // row, so the check of its state is a check of what the user sees.
    EXPECT_EQ(row(0, 0)->accessoryView(), screen->enableVoiceFeedbackSwitch());
    EXPECT_TRUE(screen->enableVoiceFeedbackSwitch()->isOn());
    EXPECT_EQ(texts(0, 1), Texts("Language", "Emma (English)"));
    EXPECT_FLOAT_EQ(row(0, 1)->extendedWidth(), 15);
    EXPECT_EQ(texts(1, 0), Texts("Level 1, Day 1", "(hidden)"));
    // The reminder is off: no time, although one is stored.
    EXPECT_EQ(texts(1, 1), Texts("Reminder", ""));
    EXPECT_EQ(texts(2, 0), Texts("Not logged in", "Log in"));
    EXPECT_EQ(texts(2, 1), Texts("MyFitnessPal", "Connect"));
    EXPECT_EQ(texts(3, 0), Texts("Invite friends via Email", "(hidden)"));
    EXPECT_EQ(texts(3, 1), Texts("Invite friends via Facebook", "(hidden)"));
    EXPECT_EQ(texts(3, 2), Texts("Zelvor Shop", "(hidden)"));
    EXPECT_EQ(texts(3, 3), Texts("Collect mPoints", "(hidden)"));
    EXPECT_EQ(row(3, 3)->accessoryView(), screen->enableSessionMSwitch());
    EXPECT_FALSE(screen->enableSessionMSwitch()->isOn());
    EXPECT_EQ(row(3, 2)->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_FALSE(row(3, 2)->accessoryView());

    auto header = std::dynamic_pointer_cast<SettingsSectionHeaderView>(table->headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->leftLabel()->text(), "Training plan");
    EXPECT_TRUE(header->rightLabel()->isHidden());
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).height(), 34);

    // The reminder on at 18:00 shows the time; outside American English there is no rewards row.
    settings()->setEnableTrainingReminder(true);
    // Changes the region alone; the preferred languages stay as they are. The table has to reload
    // before its row count follows, from 4 rows in the last section to 3.
    core::Locale::setCurrentIdentifier("de_DE");
    table->reloadData();
    EXPECT_EQ(texts(1, 1).second, "18:00");
    EXPECT_EQ(table->numberOfRowsInSection(3), 3);
    EXPECT_TRUE(contains(analyticsRecords(), "pageView"));
}

TEST_F(SettingsScreenTest, readingTheRowsLeavesAUserWithoutALevelAsHeIs) {
    open();
    // A handle on the stored user: what is set through it below shows in the rows at once, without
    // a reload of the screen.
    UserEntity u = user();
    u.setTrainingsPlan(std::nullopt);
    u.setTrainingsPlanLevel(0);
    u.setLastCompletedTrainingsPlanDay(std::nullopt);
    ASSERT_TRUE(db->save());
    table->reloadData();

    // With no plan, level 0 and no completed day the row falls back to the first day of level 1,
    // for display alone.
    EXPECT_EQ(texts(1, 0).first, "Level 1, Day 1");
    // Saving again would write down any change that building the row had made to the user, and the
    // checks after it would then find a plan or a level.
    ASSERT_TRUE(db->save());
    EXPECT_FALSE(user().trainingsPlan());
    EXPECT_EQ(user().trainingsPlanLevel(), 0);
    // So the level chooser still comes at the next training.
    EXPECT_FALSE(delegate->currentLevelProgres());

    // The day after the last completed one, but never past the level's last day.
    const int days = static_cast<int>(db->trainingsPlanForLevel(2).numberOfDays());
    // With more than two days the three cases differ. At 2 days the middle case would be Case{0,
    // 1}, the same as the first.
    ASSERT_GT(days, 2);
    struct Case {
        int done;
        int shown;
    };
    // For a level of 30 days, say: 0 done shows day 1, 28 done shows day 29, and 30 done stays at
    // day 30 instead of showing day 31.
    for (const Case& c : {Case{0, 1}, Case{days - 2, days - 1}, Case{days, days}}) {
        u.setTrainingsPlan(std::string("Vorar"));
        u.setTrainingsPlanLevel(2);
        u.setLastCompletedTrainingsPlanDay(c.done);
        EXPECT_EQ(texts(1, 0).first, core::format("Level 2, Day %d", c.shown)) << c.done;
    }
}

TEST_F(SettingsScreenTest, theSwitchesSaveAtOnce) {
    settings()->setVfbEnabled(true);
    settings()->setEnableSessionM(false);
    open();
    // A real tap on the switch in the visible cell, so the path from the touch to the handler is
    // covered here. The value has to arrive in the live object and in the store without the screen
    // being closed.
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 0})->accessoryView()));
    EXPECT_FALSE(settings()->vfbEnabled());
    EXPECT_FALSE(stored()->vfbEnabled());

    // The rewards switch is turned in code and its handler called by hand: this half covers the
    // handler and the store, not the touch.
    screen->enableSessionMSwitch()->setOn(true);
    screen->enableSessionMValueChanged(screen->enableSessionMSwitch());
    EXPECT_TRUE(stored()->enableSessionM());
}

TEST_F(SettingsScreenTest, rowsLeadToTheVoicesThePlanAndTheReminder) {
    open();
    struct Case {
        int section, row;
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> isExpected;
    };
    const Case cases[] = {
        {0, 1,
         [](const std::shared_ptr<ui::ViewController>& c) {
             auto picker = std::dynamic_pointer_cast<VoiceFBVoicePickerTableViewController>(c);
             if (!picker) return false;
             // Its rows are the settings' language rows.
             auto cells = picker->tableView()->visibleCells();
             // all_of is true for an empty list, so a picker that shows no cells at all would pass
             // without the first condition.
             return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const auto& cell) {
                 return std::dynamic_pointer_cast<ZVLanguageCell>(cell) != nullptr;
             });
         }},
        {1, 0,
         [](const std::shared_ptr<ui::ViewController>& c) {
             return std::dynamic_pointer_cast<TrainingsPlanViewController>(c) != nullptr;
         }},
        {1, 1,
         [](const std::shared_ptr<ui::ViewController>& c) {
             return std::dynamic_pointer_cast<ReminderSettingsViewController>(c) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "," << c.row);
        // Tapped rather than selected through select(), because a touch leaves the row selected in
        // the table: the check for a selected row below then proves that the screen took the
        // selection off again.
        ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({c.section, c.row})));
        runFor(1);
        EXPECT_TRUE(c.isExpected(top()));
        EXPECT_FALSE(table->indexPathForSelectedRow());
        // Goes back without an animation, so that the next round starts from the settings and its
        // tap meets the table, not the page just checked.
        screen->navigationController()->popViewControllerAnimated(false);
        runFor(1);
        ASSERT_EQ(top(), screen);
    }
}

TEST_F(SettingsScreenTest, theShopAndTheInvitationsAreCounted) {
    // An address with the web scheme lets the row open the shop. The screen appends the campaign
    // parameters after a "?", and comparing the whole list also rules out a second opening.
    core::Config::shared().setValue(FitnessApps::kWebShopBaseUrlKey, "https://shop.example");
    open();
    select(3, 2);
    EXPECT_EQ(
        device::Application::shared().openedURLs(),
        std::vector<std::string>{
            "https://"
            "shop.example?utm_source=situps_pro&utm_medium=iphone&utm_campaign=shop&utm_content=settings"});
    // Neither mail nor the social network is configured here: each invitation says so in one
    // alert and offers nothing.
    const std::pair<int, std::string> invitations[] = {{0, "Mail is not configured on this device."},
                                                       {1, "Facebook is not configured on this device."}};
    // Each alert is dismissed before the next row is selected, so the next round reads its own
    // alert and not the one before. The missing presented controller shows that no composer came
    // up along with the alert.
    for (const auto& [index, told] : invitations) {
        select(3, index);
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert) << index;
        EXPECT_EQ(alert->message(), told);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_FALSE(screen->presentedViewController());
        alert->dismissWithClickedButtonIndex(0, false);
        runFor(1);
    }
    select(2, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyFitnessPalViewController>(top()));
    auto records = analyticsRecords();
    for (const char* event : {"Settings.VisitShop", "Settings.InviteEmail.Opened",
                              "Settings.InviteFacebook.Opened", "Settings.PartnerAccounts.Opened"})
        EXPECT_TRUE(contains(records, event)) << event;
    // The whole list, in the order of the selections above: the shop, the mail, then the social
    // network. The partner row is counted in the analytics but logs no rewards action.
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(),
              (std::vector<std::string>{"open_shop", "invite_friend", "invite_friends_via_facebook"}));

    // A shop address that is no web address is not opened: the row says that the shop is not
    // set up, and counts no visit.
    device::Application::shared().clearOpenedURLs();
    // The address is changed while the screen is open, so the row has to read it when it is
    // selected. The opened addresses were cleared first, or the earlier visit would still be in
    // the list.
    core::Config::shared().setValue(FitnessApps::kWebShopBaseUrlKey, "mailto:shop@example.invalid");
    select(3, 2);
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The shop is not configured on this device.");
    // Still the three actions from before: the refused shop address added none.
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions().size(), 3u);
}

TEST_F(SettingsScreenTest, theInvitationMailIsComposedAndSavedAsAnEmlFile) {
    // With a sender configured the mail row offers the composer; without one it shows the alert
    // that the test of the invitations expects.
    core::Config::shared().setValue(sdk::MailTransport::kSenderConfigKey, "coach@example.com");
    core::Config::shared().setValue(FitnessApps::kWebPortalBaseUrlKey, "https://portal.example");
    open();
    select(3, 0);
    auto navigation = screen->navigationController();
    // The composer is presented over the navigation controller, not pushed onto it. It is
    // therefore found through presentedViewController(), while top() goes on returning the
    // settings.
    auto composer =
        std::dynamic_pointer_cast<sdk::MailComposeViewController>(navigation->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->toRecipients().empty());
    EXPECT_EQ(composer->subject(), "Start doing Sit-Ups training with your smartphone!");
    EXPECT_TRUE(composer->isBodyHTML());
    const std::string& body = composer->messageBody();
    // Every line break of the text, the empty line too, is a "<br>"; the link in double quotes.
    EXPECT_EQ(body.find('\n'), std::string::npos);
    EXPECT_NE(body.find("really motivating!<br><br>Give it a try"), std::string::npos) << body;
    EXPECT_NE(
        body.find("<a href=\"https://portal.example/apps/situps/lite?utm_source=situps_pro&utm_medium=iphone"
                  "&utm_campaign=invite_friends\">"),
        std::string::npos)
        << body;

    // Without a mail server the mail is kept as an .eml file, not sent, and the user is told
    // where; the settings close the composer.
    composer->send();
    // Waits for the composer to go, for ten seconds at most, instead of a fixed time, since
    // sending ends on its own schedule. Running out of time fails the test here, before the outbox
    // is read.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !navigation->presentedViewController(); }, 10.0));
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(sdk::MailTransport::outboxDirectory()))
        if (entry.path().extension() == ".eml") saved.push_back(entry.path().string());
    // Exactly one mail: a second file would mean that it was saved twice, or that the outbox was
    // not empty at the start. Files with other endings are passed over.
    ASSERT_EQ(saved.size(), 1u);
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Mail Not Sent");
    EXPECT_NE(alert->message().find(saved[0]), std::string::npos) << alert->message();
    alert->dismissWithClickedButtonIndex(0, false);
    // A file that cannot be read becomes an empty text, so the search below fails as an ordinary
    // check instead of reading an empty optional.
    const std::string eml = core::FileSystem::readFile(saved[0]).value_or("");
    EXPECT_NE(eml.find("Subject: Start doing Sit-Ups training with your smartphone!"), std::string::npos);
    EXPECT_EQ(top(), screen);
}

TEST_F(SettingsScreenTest, theMoreAppsButtonShowsTheCrossPromotion) {
    open();
    // Below the rows.
    table->setContentOffset({0, table->contentSize().height - table->bounds().height()});
    // The offset, content height less visible height, shows the last stretch of the table with the
    // button in its footer. The wait lets the scrolled layout settle before the tap.
    runFor(0.5);
    ASSERT_TRUE(driver->tap(screen->moreAppsButton()));
    runFor(1);
    auto navigation = screen->navigationController();
    auto promo = std::dynamic_pointer_cast<CrossPromoViewController>(navigation->presentedViewController());
    ASSERT_TRUE(promo);
    EXPECT_TRUE(promo->showCloseIcon());
    EXPECT_EQ(promo->caller(), "SettingsViewController");
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"download_crosspromo"});
    promo->closeButtonPressed(nullptr);
    runFor(1);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(top(), screen);

    // Escape is its close button: the promotion goes, the settings stay.
    ASSERT_TRUE(driver->tap(screen->moreAppsButton()));
    runFor(1);
    ASSERT_TRUE(navigation->presentedViewController());
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(top(), screen);
    // The same key press must not close two screens: the settings are still presented after the
    // promotion has gone.
    EXPECT_TRUE(presented()) << "Escape went on to the settings beneath";
}

TEST_F(SettingsScreenTest, doneClosesTheScreenWithAnAnimation) {
    settings()->setVfbEnabled(true);
    open();
    // Setting the switch in code and then calling the handler with no sender means that the stored
    // value has to come from the screen's own switch.
    screen->enableVoiceFeedbackSwitch()->setOn(false);
    screen->enableVoiceFeedbackValueChanged(nullptr);
    auto done = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    screen->doneClicked();
    // Shortly after Done the screen is still presented, because its way out is animated; a second
    // later it is gone. The user row closes it without this delay.
    runFor(0.05);
    EXPECT_TRUE(presented());
    runFor(1);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(stored()->vfbEnabled());
}

TEST_F(SettingsScreenTest, theMeAreasSettingsButtonShowsTheSameScreen) {
    launchOn(device::DeviceProfile::phone());
    delegate->meModuleSettingsButtonPressed(*delegate->meModule());
    runFor(1);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());
    auto shown = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(shown);
    // The application delegate is the one told when the settings finish. The cast only brings both
    // pointers to the same type for the comparison.
    EXPECT_EQ(shown->finishDelegate(), std::static_pointer_cast<SettingsViewControllerDelegate>(delegate));
    shown->doneClicked();
    runFor(1);
    EXPECT_FALSE(presented());
}

// The Me tab of a logged-in account, its settings button: the application's settings screen in
// the user's language, title, section titles and the account row (logged in) alike (the Me area's library
// has a settings table of its own with fixed English titles, which the application never shows).
TEST_F(SettingsScreenTest, theMeTabsSettingsButtonShowsTheSettingsInTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* locale;
        const char* title;
        const char* voiceFeedback;
        const char* trainingPlan;
        const char* user;
        const char* logOut;
    };
    const Case cases[] = {
        {"en", "en_US", "Settings", "Voice Feedback", "Training plan", "User", "Log out"},
        {"de", "de_DE", "Einstellungen", "Sprachausgabe", "Trainingsplan", "Benutzer", "Abmelden"},
        {"es", "es_ES", "Ajustes", "Indicaciones por voz", "Plan de entrenamiento", "Usuario",
         "Cerrar sesión"},
        {"it", "it_IT", "Impostazioni", "Feedback vocale", "Piano di allenamento", "Utente", "Esci"},
        {"fr", "fr_FR", "Réglages", "Commentaires vocaux", "Programme", "Utilisateur", "Se déconnecter"},
    };
    // An account logged in at an earlier run: each launch makes it current.
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
    auto account = ZVDatabaseUser::createEntity();
    account->setGlobalId(4242);
    account->setEmail(std::string("anna@example.com"));
    account->setFirstname(std::string("Anna"));
    account->setLastname(std::string("Berg"));
    ASSERT_TRUE(account->save());
    // Stored under the key by which the Me module finds its current user at launch, so the account
    // has to be saved first: its object id is what is written here.
    core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                   ZVMeModule::kCurrentUserDefaultsKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Language and region are both set before the new application is made, so that its screens
        // are built with them from the start.
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        core::Locale::setCurrentIdentifier(std::string(c.locale));
        newApplication();
        launchOn(device::DeviceProfile::phone());
        auto tabs = delegate->tabBarController();
        // The account has no level yet: once its sync has ended the level chooser asks for one.
        if (auto chooser = std::dynamic_pointer_cast<LevelViewController>(presented())) {
            // Picks the first level offered, since the chooser covers the tabs and the tap on the
            // Me tab would not reach them. A round in which no chooser is shown goes straight on.
            ASSERT_FALSE(chooser->levelButtons().empty());
            ASSERT_TRUE(driver->tap(chooser->levelButtons().front()->button()));
            runFor(1);
        }
        ASSERT_TRUE(driver->tap(tabs->tabBar()->buttonForItem(*tabs->viewControllers()[3]->tabBarItem())))
            << driver->dump();
        runFor(1);
        auto me = delegate->meModule()->meDashboardViewController();
        ASSERT_TRUE(std::dynamic_pointer_cast<ZVMeViewController>(me->topViewController())) << "logged in";
        // Looks for the bar button by the item it shows, not by a text, so the search is the same
        // in all five languages.
        auto button = driver->findAll([&](const ui::View& v) {
            auto* shown = dynamic_cast<const ui::BarButton*>(&v);
            return shown && shown->item() == delegate->meModule()->settingsButton();
        });
        ASSERT_FALSE(button.empty());
        ASSERT_TRUE(driver->tap(button.front()));
        runFor(1);
        ASSERT_NO_FATAL_FAILURE(takeShownSettings());
        EXPECT_EQ(screen->titleLabel()->text(), c.title);
        auto headerText = [&](int section) {
            // Asks the screen for the header instead of the table, so a section that is not laid
            // out at the moment still answers. A header of another class gives "?" and fails the
            // comparison.
            auto header = std::dynamic_pointer_cast<SettingsSectionHeaderView>(
                screen->tableViewViewForHeaderInSection(*table, section));
            return header ? header->leftLabel()->text() : std::string("?");
        };
        EXPECT_EQ(headerText(0), c.voiceFeedback);
        EXPECT_EQ(headerText(1), c.trainingPlan);
        EXPECT_EQ(headerText(2), c.user);
        EXPECT_EQ(texts(2, 0).second, c.logOut);
        screen->doneClicked();
        runFor(1);
        EXPECT_FALSE(presented());
        // Lets go of this round's screen, table and driver before the next round makes a new
        // application, so nothing here holds on to the views of the old one.
        screen.reset();
        table.reset();
        driver.reset();
    }
}

TEST_F(SettingsScreenTest, theUserRowLogsOutAndAsksForTheLoginAlsoWhenAnonymous) {
    open();
    auto listener = std::make_shared<LogoutListener>();
    delegate->meModule()->addUserDelegate(listener);
    runFor(0.1);
    // Nobody is logged in here, so the row reads "Log in"; selecting it still goes through a
    // logout.
    select(2, 0);
    // Closed at once, without an animation.
    EXPECT_FALSE(presented());
    // More time for a late second report: the count of 1 then means one logout, not merely the
    // first of two.
    runFor(2);
    EXPECT_EQ(listener->logouts, 1);
}

TEST_F(SettingsScreenTest, aLoggedInUserSeesHisNameAndLogOut) {
    open();
    // The account is put into the delegate's context and made current without a save; the rows
    // read it as it stands in memory.
    auto account = UserEntity(delegate->managedObjectContext()->insert(UserEntity::kEntityName));
    account.setUserId(7);
    account.setFirstname(std::string("Anna"));
    account.setLastname(std::string("Berg"));
    account.setIsConnectedToMyFitnessPal(true);
    FrameworkManager::sharedFrameworkManager()->setCurrentUserEntity(account);
    using Texts = std::pair<std::string, std::string>;
    EXPECT_EQ(texts(2, 0), Texts("Anna Berg", "Log out"));
    EXPECT_EQ(texts(2, 1), Texts("MyFitnessPal", "Connected"));
    // The name needs both parts: with the last name gone the label is empty and does not fall back
    // to "Anna". The right side still offers the logout, so being logged in does not hang on the
    // name.
    account.setLastname(std::nullopt);
    EXPECT_EQ(texts(2, 0), Texts("", "Log out"));
}

TEST_F(SettingsScreenTest, onATabletRowsAndHeadersStandInTheColumn) {
    open(device::DeviceProfile::tablet());
    // One and a half times the 34 of the phone's header.
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(0).height(), 51);
    for (const auto& cell : table->visibleCells()) {
        // The column runs from 118 to 650. With the same margin on the right that makes 118 + 532
        // + 118 = 768, so it is centred on a screen of that width.
        EXPECT_DOUBLE_EQ(cell->frame().x(), 118);
        EXPECT_DOUBLE_EQ(cell->frame().width(), 532);
    }
    auto header = table->headerViewForSection(2);
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->frame().x(), 118);
    EXPECT_DOUBLE_EQ(header->frame().width(), 532);
}

// One picture run: the name goes to picture() as it is and again with "-bottom", so names have to
// differ between the cases.
struct PictureCase {
    const char* name;
    device::DeviceProfile device;
    const char* language;
};

class SettingsPicturesTest : public SettingsScreenTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(SettingsPicturesTest, picture) {
    const PictureCase& c = GetParam();
    core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
    // The region follows the language, as dates and the rewards row depend on it; whatever is not
    // "de" is taken as American English.
    core::Locale::setCurrentIdentifier(std::string(c.language) == "de" ? "de_DE" : "en_US");
    // Fixed settings and a fixed time keep the pictures the same from run to run, and the reminder
    // row has a time to show.
    settings()->setVfbEnabled(true);
    settings()->setEnableTrainingReminder(true);
    settings()->setTrainingReminderTime(today(7, 30));
    open(c.device);
    picture(c.name);
    // The rows further down and the footer.
    table->setContentOffset({0, table->contentSize().height - table->bounds().height()});
    runFor(0.5);
    picture(std::string(c.name) + "-bottom");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsPicturesTest,
    testing::Values(PictureCase{"settings-phone", device::DeviceProfile::phone(), "en"},
                    PictureCase{"settings-tablet", device::DeviceProfile::tablet(), "en"},
                    PictureCase{"settings-phone-de", device::DeviceProfile::phone(), "de"},
                    PictureCase{"settings-tablet-de", device::DeviceProfile::tablet(), "de"}),
    [](const testing::TestParamInfo<PictureCase>& info) {
        // Test names may hold only letters, digits and underscores, so "settings-phone-de" becomes
        // "settings_phone_de".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Clicks and keys as the window sends them, on the phone and the tablet: a double click on a
// switch turns it once, on the settings and on the reminder page, and what it stored stays;
// Escape is the reminder page's Back and then the settings' Done.
class SettingsBurstTest : public SettingsScreenTest, public testing::WithParamInterface<bool> {
protected:
    void doubleClick(const std::shared_ptr<ui::View>& view, double gap) {
        ASSERT_TRUE(view);
        // The point is worked out once, before the first click, so both clicks land on the same
        // spot even if the view moves between them. They go in as window clicks, since the
        // driver's tap would not show how a burst is handled.
        const ui::Point at = driver->centerOf(*view);
        testsupport::clickAt(at);
        runFor(gap);
        testsupport::clickAt(at);
        runFor(1);
    }
};

TEST_P(SettingsBurstTest, aDoubleClickTurnsASwitchOnceAndEscapeGoesBackThenCloses) {
    settings()->setVfbEnabled(true);
    settings()->setEnableTrainingReminder(false);
    open(GetParam() ? device::DeviceProfile::tablet() : device::DeviceProfile::phone());

    // Each round compares with the value it started from, because the first round leaves the
    // switch turned: on to off, then off to on. Had both clicks counted, the value would be back
    // at its start and the checks would fail.
    for (const double gap : {0.03, 0.4}) {
        SCOPED_TRACE(gap);
        const bool before = settings()->vfbEnabled();
        ASSERT_NO_FATAL_FAILURE(doubleClick(screen->enableVoiceFeedbackSwitch(), gap));
        EXPECT_NE(screen->enableVoiceFeedbackSwitch()->isOn(), before);
        EXPECT_NE(stored()->vfbEnabled(), before) << "the second click turned Voice Feedback back";
    }

    // Waits past the window's burst interval, so the click on the reminder row counts as a click
    // of its own and not as part of the burst before it.
    runFor(ui::Window::kBurstInterval + 0.05);
    testsupport::clickAt(driver->centerOf(*table->cellForRowAtIndexPath({1, 1})));
    runFor(1);
    auto reminder = std::dynamic_pointer_cast<ReminderSettingsViewController>(top());
    ASSERT_TRUE(reminder) << driver->dump();
    // The reminder was set off before the screen opened, so one turn must leave it on, both in the
    // switch and in the store.
    ASSERT_NO_FATAL_FAILURE(doubleClick(reminder->enableReminderSwitch(), 0.03));
    EXPECT_TRUE(reminder->enableReminderSwitch()->isOn());
    EXPECT_TRUE(stored()->enableTrainingReminder()) << "the second click took the reminder away";

    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_EQ(top(), screen) << "Escape is the reminder page's Back";
    // The same key now finds no pushed page above the settings and closes them. The reminder
    // stored before stays on.
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(presented()) << "Escape is the settings' Done";
    EXPECT_TRUE(stored()->enableTrainingReminder());
}

// The parameter is true for the tablet and false for the phone, and the test names say which.
INSTANTIATE_TEST_SUITE_P(Devices, SettingsBurstTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

// Every page that Settings opens goes with Escape as its way out does, back to Settings: the
// pages pushed from it by their Back, the invitation mail by its Cancel.
using SettingsEscapeTest = SettingsBurstTest;

TEST_P(SettingsEscapeTest, everyPageOpenedFromSettingsGoesBackToItWithEscape) {
    // Needed for the last page of the list: without a sender the invitation row shows an alert and
    // no page opens.
    core::Config::shared().setValue(sdk::MailTransport::kSenderConfigKey, "coach@example.com");
    open(GetParam() ? device::DeviceProfile::tablet() : device::DeviceProfile::phone());
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    const struct {
        const char* page;
        ui::IndexPath row;
    } pages[] = {
        {"voice picker", {0, 1}}, {"training plan", {1, 0}},   {"reminder", {1, 1}},
        {"partner", {2, 1}},      {"invitation mail", {3, 0}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        screen->tableViewDidSelectRowAtIndexPath(*table, p.row);
        runFor(1);
        // Guards against an empty success: if no page had opened, the checks after Escape would
        // hold anyway. A pushed page changes top(), while the mail composer is presented over it
        // and leaves top() as the settings, so either sign will do.
        ASSERT_TRUE(top() != screen || navigation->presentedViewController()) << driver->dump();
        EXPECT_TRUE(host::pressEscape());
        runFor(1);
        EXPECT_EQ(top(), screen) << driver->dump();
        EXPECT_FALSE(navigation->presentedViewController());
    }
    // After five pages and five presses the settings are still there, so no press went through to
    // them.
    EXPECT_TRUE(presented());
}

// The fixture is an alias of the burst test's class, but the suite has a name of its own, so it
// needs its own instantiation for its tests to run.
INSTANTIATE_TEST_SUITE_P(Devices, SettingsEscapeTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });
