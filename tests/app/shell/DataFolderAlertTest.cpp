// A file of the data folder that cannot be used (a link, a folder in its place) is told in the
// user's language with the file and the reason, and only "Quit" follows, as for the folder.
#include "AppDelegateFixture.h"

#include "app/shell/DataFolderAlert.h"
#include "core/Locale.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

namespace {

class DataFolderAlertTest : public AppDelegateTest {
protected:
    void TearDown() override {
        AppDelegateTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }
};

TEST_F(DataFolderAlertTest, AFileInTheWayIsNamedWithItsReasonAndOnlyQuitFollows) {
    core::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    auto window = ui::Window::create(ui::Screen::bounds());
    window->setRootViewController(ui::ViewController::create());
    window->makeKeyAndVisible();
    bool quit = false;
    const std::string file = dataRoot.file("rizare.lock");
    DataFolderAlert::showFile(file, "it is a symbolic link, which is not followed", [&quit] { quit = true; });
    runFor(1);

    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Deine Daten können nicht gespeichert werden");
    EXPECT_EQ(alert->message(),
              "Die Datei " + file +
                  " im Datenordner kann nicht verwendet werden (it is a symbolic link, which is "
                  "not followed). Entferne sie oder starte die App mit einem anderen Datenordner.");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Beenden");
    ui::AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(alert->buttonAtIndex(0)));
    runFor(1);
    EXPECT_TRUE(quit);
    window->setHidden(true);
}

} // namespace
