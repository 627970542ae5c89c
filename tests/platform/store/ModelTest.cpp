/*
 * Builds models from entity descriptions and checks both outcomes. A table of entity lists, each
 * wrong in its own way, must give a null model and an error text. The fixture's valid model must
 * come out linked: relationships point at their destination entity and at their inverse, and
 * defaults carry the expected value type.
 */
#include "StoreFixture.h"

#include "store/Model.h"

using namespace store;

namespace {

struct BadModel {
    const char* what;
    std::function<std::vector<EntityDescription>()> entities;
};

TEST(StoreModel, RejectsEntitiesThatDoNotFormAModel) {
    const BadModel cases[] = {
        {"name with a quote", [] { return std::vector{EntityDescription("Bad\"Name")}; }},
        {"reserved prefix", [] { return std::vector{EntityDescription("st_thing")}; }},
        {"name SQLite keeps", [] { return std::vector{EntityDescription("sqlite_stat1")}; }},
        {"names differing in case only",
         [] {
             // SQLite compares table names without regard to ASCII case, so these two would name
             // one table.
             return std::vector{EntityDescription("Thing"), EntityDescription("thing")};
         }},
        {"attribute and relationship of one name",
         [] {
             EntityDescription a("A");
             a.addAttribute("b", AttributeType::String).addToOne("B", "A");
             return std::vector{a};
         }},
        {"unknown destination",
         [] {
             EntityDescription a("A");
             a.addToOne("b", "Missing");
             return std::vector{a};
         }},
        {"to-many without inverse",
         [] {
             EntityDescription a("A"), b("B");
             a.addToMany("bs", "B", {});
             return std::vector{a, b};
         }},
        {"inverse that does not link back",
         [] {
             EntityDescription a("A"), b("B");
             // Here bs names owner as its inverse, but owner is declared without one, so the link
             // holds in one direction only.
             a.addToMany("bs", "B", {.inverse = "owner"});
             b.addToOne("owner", "A");
             return std::vector{a, b};
         }},
        {"many-to-many",
         [] {
             EntityDescription a("A"), b("B");
             // The two inverses agree here; what is refused is that both sides are to-many.
             a.addToMany("bs", "B", {.inverse = "as"});
             b.addToMany("as", "A", {.inverse = "bs"});
             return std::vector{a, b};
         }},
        {"ordered to-one",
         [] {
             EntityDescription a("A");
             a.addToOne("self", "A", {.ordered = true});
             return std::vector{a};
         }},
        {"default of the wrong type",
         [] {
             EntityDescription a("A");
             a.addAttribute("n", AttributeType::Integer32, {.defaultValue = "three"});
             return std::vector{a};
         }},
    };
    for (const auto& c : cases) {
        std::string error;
        // EXPECT lets the remaining cases run after a failure, and the text of the case says which
        // one it was.
        EXPECT_EQ(Model::create("m", 1, c.entities(), &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(StoreModel, LinksRelationshipsAndNormalizesDefaults) {
    auto model = storetest::testModel();
    ASSERT_TRUE(model);
    const auto* workout = model->entity("Workout");
    ASSERT_TRUE(workout);
    const auto* sets = workout->relationship("sets");
    ASSERT_TRUE(sets && sets->toMany && sets->ordered);
    EXPECT_EQ(sets->destination, model->entity("WorkoutSet"));
    // Pointers are compared, not names: the inverse must be the same object that the other entity
    // hands out.
    EXPECT_EQ(sets->inverse, model->entity("WorkoutSet")->relationship("workout"));
    EXPECT_EQ(sets->inverse->inverse, sets);
    EXPECT_EQ(workout->attribute("globalSessionId")->defaultValue.type(), core::Value::Type::Integer);
    EXPECT_EQ(workout->attribute("failed")->defaultValue.type(), core::Value::Type::Bool);
    // Lookup by name is case-sensitive.
    EXPECT_EQ(model->entity("workout"), nullptr);
}

} // namespace
