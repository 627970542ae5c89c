// A file or a folder of the data folder that cannot be used (a link, a folder in its place) is
// told in the user's language with its name and the reason, and only "Quit" follows, as for the
// data folder itself; a picture of each.
#include "AppDelegateFixture.h"

#include "app/shell/DataFolderAlert.h"
#include "core/Locale.h"
#include "host/WindowInput.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"

#include "support/WindowClicks.h"
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

class DataFolderAlertTest : public AppDelegateTest {
protected:
    void TearDown() override {
        AppDelegateTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }

    struct Expected {
        std::string title, message, quit;
        const char* picture;
    };

    // The alert `show` puts up in a window of its own, in `language` (`show` is given what "Quit"
    // does): its title, its message and its one button, a picture of it, and "Quit", clicked as the
    // window delivers a click, ends the run and takes the alert away.
    void expectOnlyQuit(const char* language, const std::function<void(std::function<void()>)>& show,
                        const Expected& expected) {
        core::Locale::setPreferredLanguages(std::vector<std::string>{language});
        auto window = ui::Window::create(ui::Screen::bounds());
        window->setRootViewController(ui::ViewController::create());
        window->makeKeyAndVisible();
        bool quit = false;
        show([&quit] { quit = true; });
        runFor(1);

        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), expected.title);
        EXPECT_EQ(alert->message(), expected.message);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), expected.quit);
        ui::AutomationDriver driver(window);
        const std::filesystem::path pictures = testsupport::pictureFolder("ui");
        EXPECT_TRUE(driver.screenshot((pictures / (std::string(expected.picture) + ".png")).string(), 2.0));
        testsupport::clickAt(driver.centerOf(*alert->buttonAtIndex(0)));
        runFor(1);
        EXPECT_TRUE(quit);
        EXPECT_FALSE(ui::AlertView::visibleAlert());
        window->setHidden(true);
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
        expectOnlyQuit(c.language,
                       [&](std::function<void()> quit) { c.show(c.path, reason, std::move(quit)); },
                       {c.title, c.message, c.quit, c.picture});
    }
}

// Stores that other programs hold: each file named with the programs that hold it, in the
// user's language, the way the message reads fitting how many files and programs there are;
// "Quit" alone, clicked as the window delivers a click. A picture of each.
TEST_F(DataFolderAlertTest, StoresOtherProgramsHoldAreEachNamedWithTheirProgramsAndOnlyQuitFollows) {
    const std::string documents = dataRoot.file("Documents/rizare.sqlite");
    const std::string user = dataRoot.file("Library/Application Support/Rizare/ZVCoreDataUser.sqlite");
    const std::string aware =
        dataRoot.file("Library/Application Support/Rizare/ZVCoreDataUserGamificationAware.sqlite");
    const store::HeldFile::Holder shell{"sqlite3", 4242}, python{"python3", 4250}, unknown{"", 0};
    struct Case {
        const char* language;
        std::vector<store::HeldFile> held;
        std::string title, message, quit;
        const char* picture;
    } cases[] = {
        {"en",
         {{documents, {shell}}, {user, {shell}}, {aware, {shell}}},
         "Your data is in use",
         "These files are in use by another program (sqlite3, process 4242):\n\n\u2022 " + documents +
             "\n\u2022 " + user + "\n\u2022 " + aware +
             "\n\nClose that program, then start the application again.",
         "Quit",
         "stores-in-use-one-program-en"},
        {"de",
         {{documents, {shell}}, {user, {shell}}, {aware, {shell}}},
         "Deine Daten werden schon verwendet",
         "Diese Dateien werden von einem anderen Programm verwendet (sqlite3, Prozess 4242):\n\n\u2022 " +
             documents + "\n\u2022 " + user + "\n\u2022 " + aware +
             "\n\nBeende dieses Programm und starte die App dann neu.",
         "Beenden",
         "stores-in-use-one-program-de"},
        {"en",
         {{documents, {shell, python}}, {user, {unknown}}},
         "Your data is in use",
         "These files are in use by other programs:\n\n\u2022 " + documents +
             " (sqlite3, process 4242; python3, process 4250)\n\u2022 " + user +
             " (?)\n\nClose those programs, then start the application again.",
         "Quit",
         "stores-in-use-programs-en"},
        {"de",
         {{documents, {shell, python}}, {user, {unknown}}},
         "Deine Daten werden schon verwendet",
         "Diese Dateien werden von anderen Programmen verwendet:\n\n\u2022 " + documents +
             " (sqlite3, Prozess 4242; python3, Prozess 4250)\n\u2022 " + user +
             " (?)\n\nBeende diese Programme und starte die App dann neu.",
         "Beenden",
         "stores-in-use-programs-de"},
        {"de",
         {{user, {shell, python}}},
         "Deine Daten werden schon verwendet",
         "Die Datei " + user +
             " wird von anderen Programmen verwendet (sqlite3, Prozess 4242; python3, Prozess 4250). Beende "
             "diese "
             "Programme und starte die App dann neu.",
         "Beenden",
         "store-in-use-two-programs-de"},
        {"en",
         {{user, {{"", 4242}}}},
         "Your data is in use",
         "The file " + user +
             " is in use by another program (process 4242). Close that program, then start the application "
             "again.",
         "Quit",
         "store-in-use-en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        expectOnlyQuit(
            c.language,
            [&](std::function<void()> quit) { DataFolderAlert::showStoresInUse(c.held, std::move(quit)); },
            {c.title, c.message, c.quit, c.picture});
    }
}

} // namespace
