/*
 * Checks the status classification helpers: isFinding holds for 1 through 29 only, marksFarmFaulty
 * is false for Placeholder and 6 but true for CrateUnmatched, and overviewGroup sorts statuses
 * into the groups whose names groupName returns.
 */
#include "foundation/status.h"

#include <gtest/gtest.h>

namespace palvorin::foundation {
namespace {

TEST(Status, FindingsAreOneToTwentyNine) {
    const struct {
        int status;
        bool finding;
    } cases[] = {{0, false}, {1, true}, {5, true}, {22, true}, {29, true}, {30, false}, {99, false}, {-1, false}};
    for (const auto& c : cases) EXPECT_EQ(isFinding(c.status), c.finding) << c.status;
    EXPECT_FALSE(marksFarmFaulty(sample::Placeholder));
    EXPECT_FALSE(marksFarmFaulty(6));
    EXPECT_TRUE(marksFarmFaulty(sample::CrateUnmatched));
}

TEST(Status, OverviewGroups) {
    const struct {
        std::optional<int> status;
        std::string_view group;
    } cases[] = {
        {std::nullopt, "MSC Ohne"}, {0, "Fertig"}, {10, "Warten"}, {12, "Warten"}, {20, "Warten"},
        {28, ""},                   {29, ""},      {30, "Fehler"}, {40, "Fehler"}, {50, "Fehler"},
        {21, ""},                   {51, ""},      {-1, ""},       {99, ""},
    };
    // A missing status falls in MSC Ohne; 21, 28, 29, 51, negatives and 99 fall in a group whose
    // name is empty.
    for (const auto& c : cases)
        EXPECT_EQ(groupName(overviewGroup(c.status)), c.group) << (c.status ? *c.status : -999);
}

}  // namespace
}  // namespace palvorin::foundation
