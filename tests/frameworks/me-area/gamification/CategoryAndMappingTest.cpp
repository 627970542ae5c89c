// The network-to-store mapping of badges and records, and their arrangement into categories
// and groups.
#include "frameworks/me-area/gamification/ZVMGamificationDataCategory.h"
#include "frameworks/me-area/gamification/ZVMGamificationDataGroup.h"
#include "frameworks/me-area/gamification/ZVNetworkGamificationDataDatabase.h"
#include "frameworks/me-area/libs/database/DatabaseFixture.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkGamificationData.h"

namespace {

using Mapping = ZVNetworkGamificationDataDatabase;

// Each row pairs one text with the code it must give. The comparison is exact and case-sensitive,
// so "user" gives 1 while "User" falls through to 0, the code shared by unknown, empty and absent
// texts.
TEST(GamificationTextCodes, exactTextsOnly) {
    struct Case {
        // The five mapping functions share this signature, which lets one table drive them all
        // through a plain function pointer.
        int16_t (*code)(const std::optional<std::string>&);
        const char* text;
        int16_t expected;
    };
    const Case cases[] = {
        {Mapping::entityTypeForString, "user", 1},
        {Mapping::entityTypeForString, "User", 0},
        {Mapping::resourceTypeForString, "badge", 1},
        {Mapping::resourceTypeForString, "record", 2},
        {Mapping::resourceTypeForString, "BADGE", 0},
        {Mapping::groupTypeForString, "stack", 1},
        {Mapping::groupTypeForString, "milestone", 2},
        {Mapping::groupTypeForString, "Milestone", 0},
        {Mapping::stateForString, "awarded", 4},
        {Mapping::stateForString, "visible", 3},
        {Mapping::stateForString, "secret", 2},
        {Mapping::stateForString, "hidden", 1},
        {Mapping::stateForString, "Awarded", 0},
        {Mapping::stateForString, "", 0},
        {Mapping::relatedResourceTypeForString, "run_session", 1},
        {Mapping::relatedResourceTypeForString, "runSession", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code(std::string(c.text)), c.expected) << c.text;
    // An absent text needs its own check, because the table holds C strings and a std::string
    // cannot be built from a null pointer.
    EXPECT_EQ(Mapping::stateForString(std::nullopt), 0);
}

// Runs the mapping against real entities, so the stacks are set up before a test creates one.
// CategoryTest inherits this set-up.
class MappingTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        setUpAllStacks();
    }

    // Builds a complete network badge. The flag changes only fulfilled and the percentage (1.0 or
    // 0.5); the current state stays "awarded" either way, so a test that sees a different result
    // knows it came from the flag and not from the state text. Without content, getters for the
    // category, group and title have nothing to copy.
    static ZVNetworkGamificationData badge(bool fulfilled, bool withContent = true) {
        ZVNetworkGamificationData n;
        n.setEntityType(std::string("user"));
        n.setEntityId(17);
        n.setResourceType(std::string("badge"));
        n.setResourceId(4711);
        n.setResourceTimestamp(core::Date(1355000000.25));
        if (withContent) {
            ZVNetworkGamificationDataContent c;
            c.setCategoryName(std::string("situps"));
            c.setGroupType(std::string("milestone"));
            c.setGroupName(std::string("Reps"));
            c.setSortOrder(3);
            c.setGroupPriority(2);
            c.setTitle(std::string("100 Sit-Ups"));
            c.setImageBaseUrlAwarded(std::string("https://img/a"));
            n.setContent(c);
        }
        ZVNetworkGamificationDataState s;
        s.setCurrentState(std::string("awarded"));
        s.setFulfilled(fulfilled);
        s.setFulfilledPercentage(fulfilled ? 1.0f : 0.5f);
        s.setRelatedResourceType(std::string("run_session"));
        s.setRelatedResourceId(99);
        ZVNetworkGamificationDataValue v;
        v.setValueType(std::string("repetitions"));
        v.setValue(std::string("100"));
        s.setValues(std::vector{v});
        n.setState(s);
        return n;
    }
};

// The returned bool means "newly fulfilled", not "something was written". The same entity goes
// through three writes, open, fulfilled, fulfilled, which return false, true, false.
TEST_F(MappingTest, writesEveryPartAndReportsOpenToFulfilledOnly) {
    auto stored = ZVDatabaseGamificationData::createEntity();
    // The state text is already "awarded" here, yet the result is false, because the fulfilled
    // flag decides.
    EXPECT_FALSE(Mapping::writeNetworkDataIntoDatabaseData(badge(false), *stored));
    EXPECT_EQ(stored->entityType(), 1);
    EXPECT_EQ(stored->resourceType(), 1);
    EXPECT_EQ(stored->resourceId(), 4711);
    EXPECT_EQ(stored->groupType(), 2);
    EXPECT_EQ(stored->sortOrder(), 3);
    EXPECT_EQ(stored->categoryName(), "situps");
    EXPECT_EQ(stored->currentState(), 4);
    EXPECT_EQ(stored->relatedResourceType(), 1);
    EXPECT_EQ(stored->relatedResourceId(), 99);
    // The values are optional, so the test stops here rather than dereference a missing list on
    // the next line.
    ASSERT_TRUE(stored->values());
    EXPECT_EQ((*stored->values())[0]->value(), "100");

    // open -> fulfilled is new; fulfilled -> fulfilled is not.
    EXPECT_TRUE(Mapping::writeNetworkDataIntoDatabaseData(badge(true), *stored));
    EXPECT_FALSE(Mapping::writeNetworkDataIntoDatabaseData(badge(true), *stored));
    // Three writes with one value each leave one value: a write replaces the list and does not
    // append to it.
    EXPECT_EQ(stored->values()->size(), 1u);

    // A new item that arrives fulfilled is new.
    auto fresh = ZVDatabaseGamificationData::createEntity();
    // A created entity counts as open, so its first write with a fulfilled state is already the
    // change from open to fulfilled.
    EXPECT_TRUE(Mapping::writeNetworkDataIntoDatabaseData(badge(true), *fresh));
}

// Absence has two meanings. A missing content or state part leaves what is stored, whereas a state
// that is present but has no values clears the stored values.
TEST_F(MappingTest, missingPartsLeaveTheStoredFieldsAlone) {
    auto stored = ZVDatabaseGamificationData::createEntity();
    Mapping::writeNetworkDataIntoDatabaseData(badge(false), *stored);

    // The badge is built as fulfilled, but its state is then removed, so the flag never reaches
    // the entity: the write returns false and the stored badge stays open.
    auto bare = badge(true, false);
    bare.setState(std::nullopt);
    EXPECT_FALSE(Mapping::writeNetworkDataIntoDatabaseData(bare, *stored));
    EXPECT_EQ(stored->title(), "100 Sit-Ups");
    EXPECT_EQ(stored->currentState(), 4);
    EXPECT_FALSE(stored->fulfilled());

    // A state without values leaves the item without values.
    auto noValues = badge(false);
    // This is a copy, so the change takes effect only once the state is set back on the badge.
    auto state = *noValues.state();
    state.setValues(std::nullopt);
    noValues.setState(state);
    Mapping::writeNetworkDataIntoDatabaseData(noValues, *stored);
    EXPECT_FALSE(stored->values());

    // New on the device without content: no category, no group, no title.
    auto fresh = ZVDatabaseGamificationData::createEntity();
    Mapping::writeNetworkDataIntoDatabaseData(badge(false, false), *fresh);
    EXPECT_FALSE(fresh->categoryName());
    EXPECT_FALSE(fresh->title());
    // Without content the group type is 0, the same code that an unknown group text gives.
    EXPECT_EQ(fresh->groupType(), 0);
}

// Fills categories with entities whose codes are set directly, without going through the network
// mapping, so group types that no known text yields can be tried too.
class CategoryTest : public MappingTest {
protected:
    // A null group name leaves the name unset, as for an item that belongs to no group. The entity
    // is not saved here; the category works on the object itself.
    std::shared_ptr<ZVDatabaseGamificationData> stored(int64_t id, int16_t groupType, const char* groupName,
                                                       int32_t sortOrder, int32_t priority,
                                                       bool fulfilled = false) {
        auto data = ZVDatabaseGamificationData::createEntity();
        data->setResourceId(id);
        data->setGroupType(groupType);
        if (groupName) data->setGroupName(std::string(groupName));
        data->setSortOrder(sortOrder);
        data->setGroupPriority(priority);
        data->setFulfilled(fulfilled);
        return data;
    }

    // Reads the groups in the order the category holds them, so comparing the result checks the
    // sorting. The group list must exist, as it is dereferenced without a test.
    static std::vector<int32_t> sortOrders(const ZVMGamificationDataCategory& category) {
        std::vector<int32_t> out;
        for (const auto& group : *category.groupItems())
            out.push_back(group->sortOrder());
        return out;
    }
    // Does the same one level down, for the items inside one group.
    static std::vector<int32_t> priorities(const ZVMGamificationDataGroup& group) {
        std::vector<int32_t> out;
        for (const auto& item : group.dataItems())
            out.push_back(item->groupPriority());
        return out;
    }
};

// Items 1, 2 and 5 share the name "Reps" and arrive with priorities 3, 1, 2, so sorting must give
// 1, 2, 3 inside the stack. The groups themselves arrive with sort orders 5, 2, 9 and must end as
// 2, 5, 9.
TEST_F(CategoryTest, sortsStacksByPriorityAndGroupsBySortOrder) {
    ZVMGamificationDataCategory category;
    category.addGamificationData(stored(1, 1, "Reps", 5, 3, true));
    category.addGamificationData(stored(2, 1, "Reps", 5, 1, true));
    category.addGamificationData(stored(3, 0, nullptr, 2, 0));
    category.addGamificationData(stored(4, 2, "Days", 9, 0));
    category.addGamificationData(stored(5, 1, "Reps", 5, 2));
    category.addGamificationData(stored(6, 7, nullptr, 1, 0)); // unknown group type: no group
    // Sorting and counting the fulfilled items are separate steps, run once after the last item
    // has been added.
    category.sortDataGroupsByGroupPriorityIfNeeded();
    category.recalculateFulfilledGamificationDataCount();

    // Item 6 has sort order 1 and would come first if its unknown type 7 had made a group.
    EXPECT_EQ(sortOrders(category), (std::vector<int32_t>{2, 5, 9}));
    // A named group is looked up by its name, an item without a group by its resource id. The
    // int64_t below selects that second kind of key.
    auto reps = category.groupItems()->objectForKey(std::string("Reps"));
    ASSERT_TRUE(reps);
    EXPECT_EQ(priorities(*reps), (std::vector<int32_t>{1, 2, 3}));
    // A stack has no single value; only the group made for one ungrouped item hands that item out.
    EXPECT_FALSE(reps->value());
    auto single = category.groupItems()->objectForKey(int64_t(3));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->value()->resourceId(), 3);
    // The number in brackets is the sort order: item 3 shows 2, and the stack of three items shows
    // 5.
    EXPECT_EQ(single->description(), "ZVMGamificationDataGroup (2): No Group");
    EXPECT_EQ(reps->description(), "ZVMGamificationDataGroup (5): Group");
    // Item 6 counts towards the total although no group holds it. The fulfilled count is 2, from
    // items 1 and 2.
    EXPECT_EQ(category.totalDataCount(), 6);
    EXPECT_EQ(category.fulfilledDataCount(), 2);
}

// Adding after a sort must make the next sort work again: the late item has priority 1 and has to
// move ahead of the first one with priority 2.
TEST_F(CategoryTest, aLateLevelJoinsItsStackAndARepeatedBadgeChangesNothing) {
    ZVMGamificationDataCategory category;
    auto first = stored(1, 1, "Reps", 5, 2);
    category.addGamificationData(first);
    category.addGamificationData(stored(2, 0, nullptr, 9, 0));
    category.sortDataGroupsByGroupPriorityIfNeeded();

    category.addGamificationData(stored(3, 1, "Reps", 5, 1));
    // The same object is added a second time. Four additions of three different badges must leave
    // a total of 3, and "Reps" must hold two items, not three.
    category.addGamificationData(first);
    category.sortDataGroupsByGroupPriorityIfNeeded();

    EXPECT_EQ(category.groupItems()->count(), 2u);
    EXPECT_EQ(category.totalDataCount(), 3);
    auto reps = category.groupItems()->objectForKey(std::string("Reps"));
    ASSERT_TRUE(reps);
    EXPECT_EQ(priorities(*reps), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(sortOrders(category), (std::vector<int32_t>{5, 9}));
}

} // namespace
