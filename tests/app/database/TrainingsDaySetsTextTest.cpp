// A plan day's sets as the screens show them.
#include "DatabaseFixture.h"

namespace {

// The entities get their days from addLevel, so the text is built from stored sets.
class TrainingsDaySetsTextTest : public DatabaseTest {};

TEST_F(TrainingsDaySetsTextTest, setsThatAreTrainedInTheirOrder) {
    struct Case {
        std::vector<std::pair<int, int>> sets;
        const char* text;
    };
    // The first number of a pair decides: {0, 0} drops out even between two others, while {8, 0}
    // stays.
    const Case cases[] = {
        {{{10, 60}, {12, 60}, {0, 0}, {8, 0}}, "10 - 12 - 8"},
        {{{20, 60}, {0, 0}, {25, 0}}, "20 - 25"},
        {{{25, 0}}, "25"},
        {{{0, 0}, {0, 0}}, ""},
        {{}, ""},
    };
    int level = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DaySpec spec;
        spec.sets = c.sets;
        // A level per case makes front() the day just added.
        auto plan = addLevel(++level, {spec});
        EXPECT_EQ(plan.days().front().setsAsString(), c.text);
    }
    EXPECT_EQ(TrainingsDayEntity().setsAsString(), "");
}

} // namespace
