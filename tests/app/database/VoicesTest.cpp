/*
 * Covers the table of voices: filling it with the built-in rows, replacing it when the row count
 * is wrong, and changing single rows. The fixture's verifyVoicesAtLaunch() plays the start-up
 * check, which judges the table by its number of rows alone. Tests that need other rows insert
 * them through insertVoices() and read back through allVoices(), whose order the index-based
 * checks rely on. The last test takes the same path through the shared storage adapter.
 */
#include "DatabaseFixture.h"

#include "frameworks/module-framework/Voice.h"

namespace {

class VoicesTest : public DatabaseTest {
protected:
    // What every launch does with the voice table.
    void verifyVoicesAtLaunch() {
        // A failed ASSERT in this helper leaves the helper but not the calling test, so callers
        // check the table again themselves.
        launch();
        if (db->allVoices().size() != 5) {
            // The old rows have to go first, since initializeVoices() adds nothing to a table that
            // still holds a row.
            ASSERT_TRUE(owner->deleteAllInstancesOfEntity(VoiceEntity::kEntityName));
            ASSERT_TRUE(db->initializeVoices());
        }
    }
    std::vector<int> ids() {
        std::vector<int> out;
        for (const auto& v : db->allVoices())
            out.push_back(v->voiceId());
        return out;
    }
    // Version 2 and the cleared built-in flag set these rows apart from the built-in ones, which
    // have version 3.
    static std::shared_ptr<Voice> voice(int id, bool available) {
        auto v = std::make_shared<Voice>();
        v->setVoiceId(id);
        v->setName("Voice " + std::to_string(id));
        v->setSystemName("x" + std::to_string(id));
        v->setLanguage(4);
        v->setVersion(2);
        v->setIsBuiltIn(false);
        v->setIsAvailableLocally(available);
        return v;
    }
};

TEST_F(VoicesTest, AFreshStoreGetsTheFiveBuiltInVoices) {
    verifyVoicesAtLaunch();
    auto voices = db->allVoices();
    // Stops the test before the loop would index past a shorter list.
    ASSERT_EQ(voices.size(), 5u);
    struct Expected {
        int id;
        const char* name;
        const char* systemName;
        int language;
    };
    const Expected expected[] = {{0, "Emma (English)", "en1", 0},
                                 {1, "Lena (German)", "de1", 1},
                                 {100, "Lucía (Spanish)", "es1", 2},
                                 {200, "Giulia (Italian)", "it1", 3},
                                 {300, "Camille (French)", "fr1", 4}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(voices[i]->voiceId(), expected[i].id);
        EXPECT_EQ(voices[i]->name(), expected[i].name);
        EXPECT_EQ(voices[i]->systemName(), expected[i].systemName);
        EXPECT_EQ(voices[i]->language(), expected[i].language);
        EXPECT_EQ(voices[i]->version(), 3);
        EXPECT_TRUE(voices[i]->isBuiltIn());
        EXPECT_TRUE(voices[i]->isAvailableLocally());
    }
}

TEST_F(VoicesTest, NamesAreLocalizedWhenTheRowsAreWritten) {
    // The language must be chosen before the rows are written, because the name is stored already
    // translated.
    core::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
    core::Bundle::setMainBundlePath(""); // the application's strings
    verifyVoicesAtLaunch();
    EXPECT_EQ(db->allVoices()[0]->name(), "Emma (Englisch)");
}

TEST_F(VoicesTest, ATableOfOtherThanFiveRowsIsReplaced) {
    // One row too few and one too many, so a check for "at least five" or "at most five" would
    // fail here.
    for (size_t count : {4u, 6u}) {
        SCOPED_TRACE(count);
        // On the second pass the table still holds the five built-in voices of the first.
        ASSERT_TRUE(owner->deleteAllInstancesOfEntity(VoiceEntity::kEntityName));
        std::vector<std::shared_ptr<Voice>> foreign;
        for (size_t i = 0; i < count; ++i)
            foreign.push_back(voice(static_cast<int>(500 + i), false));
        ASSERT_TRUE(db->insertVoices(foreign));
        ASSERT_EQ(db->allVoices().size(), count);
        verifyVoicesAtLaunch();
        EXPECT_EQ(ids(), (std::vector<int>{0, 1, 100, 200, 300}));
        for (const auto& v : db->allVoices())
            EXPECT_TRUE(v->isAvailableLocally());
    }
}

TEST_F(VoicesTest, ATableOfFiveKeepsItsFlags) {
    verifyVoicesAtLaunch();
    // Changes the row directly in the store. The request names no sort order, so the test counts
    // on its fifth row being the fifth of allVoices() too.
    VoiceEntity row(context()->fetch(store::FetchRequest(VoiceEntity::kEntityName))[4]);
    row.setIsAvailableLocally(false);
    ASSERT_TRUE(db->save());
    verifyVoicesAtLaunch();
    EXPECT_FALSE(db->allVoices()[4]->isAvailableLocally());

    // Any row at all keeps the built-ins out.
    ASSERT_TRUE(db->initializeVoices());
    EXPECT_EQ(db->allVoices().size(), 5u);
}

TEST_F(VoicesTest, MarkingOneVoiceAvailableAndUpdatingItsVersion) {
    // Three rows would be replaced by verifyVoicesAtLaunch(), so this test calls plain launch()
    // further down.
    ASSERT_TRUE(db->insertVoices({voice(100, false), voice(200, false), voice(300, false)}));
    Voice italian;
    // The id is the one field set here, which shows that the row is found by it.
    italian.setVoiceId(200);
    db->setVoiceLocallyAvailable(italian);
    db->setVoiceVersion(italian, 4);
    Voice unknown;
    unknown.setVoiceId(999);
    // An id without a row changes nothing and adds nothing: three voices remain.
    db->setVoiceLocallyAvailable(unknown);
    launch();
    auto voices = db->allVoices();
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_FALSE(voices[0]->isAvailableLocally());
    EXPECT_TRUE(voices[1]->isAvailableLocally());
    EXPECT_EQ(voices[1]->version(), 4);
    EXPECT_FALSE(voices[2]->isAvailableLocally());
    EXPECT_EQ(voices[2]->version(), 2);
    EXPECT_EQ(voices[2]->name(), "Voice 300");
    EXPECT_EQ(voices[2]->systemName(), "x300");
    EXPECT_EQ(voices[2]->language(), 4);
    EXPECT_FALSE(voices[2]->isBuiltIn());
}

TEST_F(VoicesTest, TheStorageAdapterReachesTheTableThroughTheFacade) {
    verifyVoicesAtLaunch();
    auto adapter = StorageAdapter::sharedStorageAdapter();
    adapter->setVoiceStoreProvider([database = db] { return database; });
    ASSERT_EQ(adapter->allVoices().size(), 5u);
    auto french = adapter->allVoices()[4];
    adapter->setVoiceVersion(*french, 5);
    // Read through the facade and not the adapter, to prove that the new version reached the
    // table.
    EXPECT_EQ(db->allVoices()[4]->version(), 5);
    // The adapter is shared, and its provider holds a copy of the database pointer; clearing it
    // lets that copy go.
    adapter->setVoiceStoreProvider(nullptr);
}

} // namespace
