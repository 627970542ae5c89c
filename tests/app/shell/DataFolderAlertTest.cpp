// A file or a folder of the data folder that cannot be used (a link, a folder in its place) is
// told in the user's language with its name and the reason, and only "Quit" follows, as for the
// data folder itself; a picture of each.
#include "AppDelegateFixture.h"

#include "app/shell/DataFolderAlert.h"
#include "core/Locale.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

#include <cstdlib>
#include <filesystem>

namespace {

class DataFolderAlertTest : public AppDelegateTest {
protected:
    void TearDown() override {
        AppDelegateTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }
};

// A file or a folder of the data folder in the way (a link to one of the user's): named with
// its reason in the user's language, with "Quit" alone.
TEST_F(DataFolderAlertTest, AFileInTheWayIsNamedWithItsReasonAndOnlyQuitFollows) {
    const std::string reason = "it is a symbolic link, which is not followed";
    struct Case {
        const char* language;
        std::string path;
        void (*show)(const std::string&, const std::string&, std::function<void()>);
        std::string title, message, quit;
        const char* picture;
    } cases[] = {
        {"de", dataRoot.file("rizare.lock"), &DataFolderAlert::showFile,
         "Deine Daten können nicht gespeichert werden",
         "Die Datei " + dataRoot.file("rizare.lock") + " im Datenordner kann nicht verwendet werden (" +
             reason + "). Entferne sie oder starte die App mit einem anderen Datenordner.",
         "Beenden", "data-folder-file-de"},
        {"de", dataRoot.file("Library"), &DataFolderAlert::showFolder,
         "Deine Daten können nicht gespeichert werden",
         "Der Ordner " + dataRoot.file("Library") + " im Datenordner kann nicht verwendet werden (" + reason +
             "). Entferne ihn oder starte die App mit einem anderen Datenordner.",
         "Beenden", "data-folder-folder-de"},
        {"en", dataRoot.file("Documents/vfb"), &DataFolderAlert::showFolder, "Your data cannot be kept",
         "The folder " + dataRoot.file("Documents/vfb") + " in the data folder cannot be used (" + reason +
             "). Remove it, or start the application with another data folder.",
         "Quit", "data-folder-folder-en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        auto window = ui::Window::create(ui::Screen::bounds());
        window->setRootViewController(ui::ViewController::create());
        window->makeKeyAndVisible();
        bool quit = false;
        c.show(c.path, reason, [&quit] { quit = true; });
        runFor(1);

        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), c.quit);
        ui::AutomationDriver driver(window);
        const std::filesystem::path pictures = testsupport::pictureFolder("ui");
        EXPECT_TRUE(driver.screenshot((pictures / (std::string(c.picture) + ".png")).string(), 2.0));
        ASSERT_TRUE(driver.tap(alert->buttonAtIndex(0)));
        runFor(1);
        EXPECT_TRUE(quit);
        EXPECT_FALSE(ui::AlertView::visibleAlert());
        window->setHidden(true);
    }
}

} // namespace
