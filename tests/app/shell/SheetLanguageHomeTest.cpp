// The sheets that the Workout home's share panel opens over the application, the social
// network's compose sheet and the mail composer, speak the user's language as the screen behind
// them does, and their words fit their buttons and rows; pictures of both in each language
// (build/ui/home/sheets-*.png).
#include "HomeFixture.h"

#include "core/Config.h"
#include "core/Locale.h"
#include "sdk/ComposeViewController.h"
#include "sdk/MailComposeViewController.h"
#include "ui/Text.h"

namespace {

// Runs one scenario once per language, with the expected words carried by the test parameter. The
// fixture sets the language before the home is launched, then configures the services and places a
// user, so that both shares can open. The test pulls the share panel open, opens the compose sheet
// from it, checks and cancels it, and then does the same with the mail composer. Each sheet has to
// be gone before the next step, since the checks look at the window's top controller.
struct SheetWords {
    // Also ends the picture's file name and names the test instance, so it has to be unique among
    // the parameters and made of letters, digits or underscores.
    const char* code;
    const char* locale;
    const char* cancel;
    const char* post;
    const char* send;
    const char* to;
    const char* subject;
};

class SheetLanguageTest : public HomeTest, public testing::WithParamInterface<SheetWords> {
protected:
    // The language comes before the base set-up so that texts built there are already in it.
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().code});
        core::Locale::setCurrentIdentifier(std::string(GetParam().locale));
        HomeTest::SetUp();
        // Enough of the services for the sheets to open; nothing is posted or sent.
        core::Config::shared().setValues(
            {{"facebook", core::Dictionary{{"appId", "1234"},
                                           {"graphURL", "http://127.0.0.1:9/graph"},
                                           {"dialogURL", "http://127.0.0.1:9/dialog"}}},
             {"mail", core::Dictionary{{"from", "coach@example.com"}}}});
        auto engine = ZVNetworkEngine::defaultEngine();
        engine->setServerDomain("http://127.0.0.1:9/webapps/services");
        engine->setAppSecret("secret");
        placeUser(3, 4);
    }
    // The engine and the locale are shared by the whole process, so what set-up changed is
    // replaced here; otherwise the next test would start with this one's values. The language goes
    // last, after the base fixture has taken the home down.
    void TearDown() override {
        auto engine = ZVNetworkEngine::defaultEngine();
        engine->setServerDomain("");
        engine->setAppSecret("");
        HomeTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }

    // Can be called whether the panel is open or closed: it drags the content down by 200 points
    // (from y 150 to 350) only when the panel isn't visible, then gives it a second to settle.
    void openSharePanel() {
        if (!home->sharePanelIsVisible()) {
            driver->drag({160, 150}, {160, 350});
            runFor(1);
        }
        ASSERT_TRUE(home->sharePanelIsVisible());
    }
    std::shared_ptr<ui::ViewController> top() const { return delegate->window()->topViewController(); }

    // The text is drawn whole in the view: a button's title or a label's text, at its font.
    static void expectFits(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        std::string text;
        ui::Font font = ui::Font::systemFont(17);
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
            text = button->currentTitle();
            font = button->titleLabel()->font();
        } else if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
            text = label->text();
            font = label->font();
        }
        // Only the width is compared, as a single line; a text exactly as wide as its view passes.
        EXPECT_LE(ui::TextMetrics::sizeWithFont(text, font).width, view->bounds().width())
            << '"' << text << "\" does not fit its " << view->bounds().width() << " points";
    }
    // For "compose" in German this gives "sheets-compose-de".
    std::string picture(const std::string& sheet) const { return "sheets-" + sheet + "-" + GetParam().code; }
};

TEST_P(SheetLanguageTest, theComposeSheetAndTheMailComposerSpeakTheUsersLanguage) {
    const SheetWords& language = GetParam();
    openSharePanel();
    ASSERT_TRUE(driver->tap(home->facebookButton()));
    runFor(1);
    auto sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(top());
    ASSERT_TRUE(sheet) << driver->dump();
    EXPECT_EQ(sheet->cancelButton()->currentTitle(), language.cancel);
    EXPECT_EQ(sheet->postButton()->currentTitle(), language.post);
    expectFits(sheet->cancelButton());
    expectFits(sheet->postButton());
    // The words are also looked for in the driver's dump of the screen, beyond what the buttons
    // report as their titles.
    const std::string dump = driver->dump();
    EXPECT_NE(dump.find(language.cancel), std::string::npos) << dump;
    EXPECT_NE(dump.find(language.post), std::string::npos) << dump;
    screenshot(picture("compose"));
    ASSERT_TRUE(driver->tap(sheet->cancelButton()));
    runFor(1);
    EXPECT_FALSE(std::dynamic_pointer_cast<sdk::ComposeViewController>(top()));

    // The panel may have closed along with the first sheet, so it is opened again if needed.
    openSharePanel();
    ASSERT_TRUE(driver->tap(home->emailButton()));
    runFor(1);
    auto composer = std::dynamic_pointer_cast<sdk::MailComposeViewController>(top());
    ASSERT_TRUE(composer) << driver->dump();
    EXPECT_EQ(composer->cancelButton()->title(), language.cancel);
    EXPECT_EQ(composer->sendButton()->title(), language.send);
    // What the bar and the rows draw.
    for (const char* word : {language.cancel, language.send, language.to, language.subject}) {
        SCOPED_TRACE(word);
        // The views are looked up by their text; a word that isn't found gives null, which fails
        // the first check in expectFits.
        expectFits(driver->findByText(word));
    }
    screenshot(picture("mail"));
    ASSERT_TRUE(driver->tap(driver->findByText(language.cancel)));
    runFor(1);
    EXPECT_FALSE(std::dynamic_pointer_cast<sdk::MailComposeViewController>(top()));
}

// The last argument names each instance by its language code, so a failure in German ends in
// "/de".
INSTANTIATE_TEST_SUITE_P(
    Home, SheetLanguageTest,
    testing::Values(SheetWords{"en", "en_US", "Cancel", "Post", "Send", "To:", "Subject:"},
                    SheetWords{"de", "de_DE", "Abbrechen", "Senden", "Senden", "An:", "Betreff:"},
                    SheetWords{"es", "es_ES", "Cancelar", "Publicar", "Enviar", "Para:", "Asunto:"},
                    SheetWords{"it", "it_IT", "Annulla", "Pubblica", "Invia", "A:", "Oggetto:"},
                    SheetWords{"fr", "fr_FR", "Annuler", "Publier", "Envoyer", "À :", "Objet :"}),
    [](const testing::TestParamInfo<SheetWords>& info) { return std::string(info.param.code); });

} // namespace
