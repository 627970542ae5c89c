// The stored badges and records of a user: accessors, values, image addresses, ownership and
// the user's sync record.
#include "frameworks/me-area/libs/database/DatabaseFixture.h"

#include "store/Predicate.h"

namespace {

// Builds gamification items, their values and the users owning them, and checks what comes back
// after a save. The tests create entities, change them through setters, save, and then read
// through a finder, a getter or the owning user. The helpers supply a user that is already saved,
// an unsaved item with the two fields the ownership test depends on, and a list of ids in a fixed
// order. The base fixture and its stacks must be set up before the first entity is created.
class GamificationStoreTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        setUpAllStacks();
    }

    // A failed save is only reported here: the user is returned all the same and the test goes on.
    std::shared_ptr<ZVDatabaseUser> storedUser(uint64_t globalId) {
        auto user = ZVDatabaseUser::createEntity();
        user->setGlobalId(globalId);
        EXPECT_TRUE(user->save());
        return user;
    }

    // The type decides where an item is listed: the ownership test sees 1 among the badges, 2
    // among the records and 0 in neither.
    static std::shared_ptr<ZVDatabaseGamificationData> item(int64_t resourceId, int16_t resourceType) {
        auto data = ZVDatabaseGamificationData::createEntity();
        data->setResourceId(resourceId);
        data->setResourceType(resourceType);
        return data;
    }

    static std::vector<int64_t> ids(const std::vector<std::shared_ptr<ZVDatabaseGamificationData>>& items) {
        std::vector<int64_t> out;
        for (const auto& i : items)
            out.push_back(i->resourceId());
        // Sorted, so that comparisons do not depend on the order in which a user's items are
        // returned.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(GamificationStoreTest, numbersReadZeroUntilSetAndKeepTheirWidth) {
    auto data = ZVDatabaseGamificationData::createEntity();
    EXPECT_EQ(data->resourceId(), 0);
    EXPECT_EQ(data->resourceVersion(), 0);
    EXPECT_FALSE(data->fulfilled());
    EXPECT_EQ(data->fulfilledPercentage(), 0.0f);
    EXPECT_FALSE(data->title());

    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through floating
    // point would bring back 9007199254740992.
    data->setResourceId(9007199254740993LL);
    data->setEntityId(-5);
    data->setSortOrder(2147483647);
    data->setFulfilledPercentage(0.75f);
    data->setFulfilled(true);
    // A quarter of a second is exact in binary, so the date can be compared for equality below,
    // and rounding to whole seconds would show.
    data->setStateReachedAwarded(core::Date(1355000000.25));
    data->setTitle("100 Sit-Ups");
    EXPECT_TRUE(data->save());

    auto again = ZVDatabaseGamificationData::findByObjectId(data->objectId());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->resourceId(), 9007199254740993LL);
    EXPECT_EQ(again->entityId(), -5);
    EXPECT_EQ(again->sortOrder(), 2147483647);
    EXPECT_FLOAT_EQ(again->fulfilledPercentage(), 0.75f);
    EXPECT_TRUE(again->fulfilled());
    EXPECT_EQ(again->stateReachedAwarded(), core::Date(1355000000.25));
    EXPECT_EQ(again->title(), "100 Sit-Ups");
}

TEST_F(GamificationStoreTest, replacingValuesDeletesTheOldOnesAndEmptyReadsNone) {
    auto data = ZVDatabaseGamificationData::createEntity();
    EXPECT_FALSE(data->values());

    // The values are not saved here. Saving the item they are given to has to store them too.
    auto make = [](const char* type, const char* value) {
        auto v = ZVDatabaseGamificationDataValue::createEntity();
        v->setType(std::string(type));
        v->setValue(std::string(value));
        return v;
    };
    data->setValues(std::vector{make("repetitions", "100"), make("days", "3")});
    EXPECT_TRUE(data->save());
    auto values = data->values();
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 2u);
    // The values must keep the order in which they were set, as the checks go by index.
    EXPECT_EQ((*values)[0]->type(), "repetitions");
    EXPECT_EQ((*values)[1]->value(), "3");

    data->setValues(std::vector{make("count", "7")});
    EXPECT_TRUE(data->save());
    ASSERT_EQ(data->values()->size(), 1u);
    // Asks for all stored values instead of going through the item. Old values that were merely
    // unlinked would still be counted, giving 3 instead of 1.
    EXPECT_EQ(ZVDatabaseGamificationDataValue::findAllByPredicate(store::Predicate::isNotNull("type")).size(),
              1u);

    data->setValues(std::vector<std::shared_ptr<ZVDatabaseGamificationDataValue>>{});
    EXPECT_TRUE(data->save());
    EXPECT_FALSE(data->values());
    EXPECT_TRUE(
        ZVDatabaseGamificationDataValue::findAllByPredicate(store::Predicate::isNotNull("type")).empty());
}

TEST_F(GamificationStoreTest, imageAddressesFollowTheStateAndDevice) {
    auto data = ZVDatabaseGamificationData::createEntity();
    data->setImageBaseUrlAwarded("https://img/a");
    data->setImageBaseUrlHidden("https://img/h");
    data->setCurrentState(ZVDatabaseGamificationData::kStateAwarded);
    EXPECT_EQ(data->iPhoneImageUrlForCurrentState(), "https://img/a_iphone@2x.jpg");
    EXPECT_EQ(data->iPadImageUrlForCurrentState(), "https://img/a_ipad@2x.jpg");
    // The state passed in wins over the current one: the item is awarded, yet state 1 picks the
    // hidden address.
    EXPECT_EQ(data->iPhoneImageUrlForState(1), "https://img/h_iphone@2x.jpg");
    // No base address for the state, and state 0 or unknown: no address at all.
    for (int state : {0, 2, 3, 5}) {
        EXPECT_FALSE(data->iPhoneImageUrlForState(state)) << state;
        EXPECT_FALSE(data->iPadImageUrlForState(state)) << state;
    }
}

TEST_F(GamificationStoreTest, badgesAndRecordsBelongToTheirUserOnly) {
    auto anna = storedUser(1);
    auto bert = storedUser(2);
    auto badge = item(10, 1), record = item(20, 2), otherKind = item(30, 0), bertsBadge = item(40, 1);
    anna->addBadge(badge);
    anna->addRecord(record);
    // Adding through addBadge does not make an item a badge. With type 0 it must show up in
    // neither of anna's lists.
    anna->addBadge(otherKind);
    bert->addBadge(bertsBadge);
    // Only this item is saved by the test; the others are listed for their users without such a
    // call.
    EXPECT_TRUE(badge->save());

    EXPECT_EQ(badge->userId(), anna->objectId());
    EXPECT_EQ(ids(anna->badges()), std::vector<int64_t>{10});
    EXPECT_EQ(ids(anna->records()), std::vector<int64_t>{20});
    EXPECT_EQ(ids(bert->badges()), std::vector<int64_t>{40});
    EXPECT_TRUE(bert->records().empty());
}

TEST_F(GamificationStoreTest, theFirstSyncTimeCreatesOneRecordSavedWithTheUser) {
    auto user = storedUser(7);
    EXPECT_FALSE(user->lastGamificationDataUpdatedAt());

    user->setLastGamificationDataUpdatedAt(core::Date(1000));
    // The second time must go into the record the first one made, otherwise the query below finds
    // two.
    user->setLastGamificationDataUpdatedAt(core::Date(2000));
    user->setLastGamificationDataUpdatedAtLocale(std::string("de-AT"));
    EXPECT_FALSE(user->lastGamificationDataUpdatedAtLocale());
    // Only the user is saved here, and the sync record has to be stored along with it.
    EXPECT_TRUE(user->save());

    auto infos = ZVDatabaseUserGamificationAwareInfo::findAllByPredicate(
        store::Predicate::equal("userId", user->objectId()));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(user->lastGamificationDataUpdatedAt(), core::Date(2000));
    EXPECT_EQ(storedCount("ZVMCoreDataUserGamificationAware",
                          applicationSupportFile("ZVCoreDataUserGamificationAware.sqlite"),
                          "ZVCoreDataUserGamificationAware"),
              1u);
}

} // namespace
