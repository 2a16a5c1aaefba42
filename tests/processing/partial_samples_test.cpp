// The order-dependent walks of the partial-sample rule.
#include <gtest/gtest.h>

#include "processing/partial_samples.h"

namespace palvorin::processing {
namespace {

// Builds a finding whose id, unless one is given, is farm * 10 plus the character code of the
// first letter: F(2, "O") gets 20 + 79 = 99.
PairingFinding F(std::int64_t farm, const char* code, std::int64_t id = 0) {
    PairingFinding f;
    f.farm = farm;
    f.code = code;
    f.id = id ? id : farm * 10 + static_cast<std::int64_t>(code[0]);
    return f;
}

// Renders each finding incompleteSets flags as farm number followed by code, e.g. farm 2 with RB
// as "2RB", in the order they are returned.
std::vector<std::string> flaggedCodes(const std::vector<PairingFinding>& in) {
    std::vector<std::string> out;
    for (const auto& f : incompleteSets(in)) out.push_back(std::to_string(f.farm) + f.code);
    return out;
}

// flagged holds the expected output of flaggedCodes, order included.
struct SetCase {
    const char* name;
    std::vector<PairingFinding> findings;  // in walk order
    std::vector<std::string> flagged;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class IncompleteSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(IncompleteSets, Flags) {
    EXPECT_EQ(flaggedCodes(GetParam().findings), GetParam().flagged) << GetParam().name;
}

// Read off the cases: RE with RB, O with N and two T of one farm pass; a code alone, an RC, or a
// partner of another farm is flagged; in "RE before RC" RE and RC are flagged while RB is not.
const SetCase kSetCases[] = {
    {"RE with RB", {F(1, "RE"), F(1, "RB")}, {}},
    {"RE with RB of another farm", {F(1, "RE"), F(2, "RB")}, {"2RB"}},
    {"RE alone", {F(1, "RE")}, {"1RE"}},
    {"RE before RC", {F(1, "RE"), F(1, "RC"), F(1, "RB")}, {"1RE", "1RC"}},
    {"RB alone", {F(1, "RB")}, {"1RB"}},
    {"RC", {F(1, "RC")}, {"1RC"}},
    {"O with N", {F(1, "O"), F(1, "N")}, {}},
    {"O with N of another farm", {F(1, "O"), F(2, "N")}, {"2N"}},
    {"O alone", {F(1, "O")}, {"1O"}},
    {"N alone", {F(1, "N")}, {"1N"}},
    {"two T of one farm", {F(1, "T"), F(1, "T")}, {}},
    {"two T of two farms", {F(1, "T"), F(2, "T")}, {"2T"}},
    {"T with N", {F(1, "T"), F(1, "N")}, {"1T", "1N"}},
    {"T alone", {F(1, "T")}, {"1T"}},
    {"T then O then N", {F(1, "T"), F(1, "O"), F(1, "N")}, {"1T"}},
    // The walk goes on after a T followed by an O without N.
    {"T then O, later farms still examined", {F(1, "T"), F(1, "O"), F(2, "RE"), F(3, "RB")}, {"1T", "1O", "3RB"}},
    {"two farms complete", {F(1, "RE"), F(1, "RB"), F(2, "O"), F(2, "N")}, {}},
    {"last place", {F(1, "RE"), F(1, "RB"), F(2, "O")}, {"2O"}},
};

INSTANTIATE_TEST_SUITE_P(Walk, IncompleteSets, ::testing::ValuesIn(kSetCases));

// Unlike F, sets the block the finding belongs to and leaves id unset, since pairDateConflicts
// returns the ids of overview lines.
PairingFinding P(std::int64_t farm, const char* code, std::int64_t block) {
    PairingFinding f;
    f.farm = farm;
    f.code = code;
    f.block = block;
    return f;
}

TEST(PairDates, ReAndRbMustShareTheDate) {
    // Lines: id, block, edvnr, prd; in overview order.
    const std::vector<OverviewLine> lines = {
        {1, 10, 7, "2024-03-01"}, {2, 10, 7, "2024-03-01"}, {3, 11, 7, "2024-03-05"}, {4, 12, 8, "2024-03-09"}};
    const auto ids = pairDateConflicts({P(7, "RE", 10), P(7, "RB", 11)}, lines);
    EXPECT_EQ(ids, (std::set<std::int64_t>{1, 2, 3}));
}

TEST(PairDates, ReAndRbOnOneDatePass) {
    const std::vector<OverviewLine> lines = {{1, 10, 7, "2024-03-01"}, {3, 11, 7, "2024-03-01"}};
    EXPECT_TRUE(pairDateConflicts({P(7, "RE", 10), P(7, "RB", 11)}, lines).empty());
}

TEST(PairDates, ALaterPairOfAnotherFarmOnOneDateIsNotMarked) {
    const std::vector<OverviewLine> lines = {{1, 10, 7, "2024-03-01"}, {2, 11, 7, "2024-03-02"},
                                             {3, 20, 8, "2024-03-04"}, {4, 21, 8, "2024-03-04"}};
    const auto ids = pairDateConflicts({P(7, "RE", 10), P(7, "RB", 11), P(8, "RE", 20), P(8, "RB", 21)}, lines);
    EXPECT_EQ(ids, (std::set<std::int64_t>{1, 2}));
}

TEST(PairDates, OAndPartnerMustDiffer) {
    const std::vector<OverviewLine> lines = {{1, 10, 7, "2024-03-01"}, {2, 11, 7, "2024-03-01"}, {3, 11, 7, "2024-03-01"}};
    // O and N on one date mark all three lines of blocks 10 and 11; a week apart marks none.
    EXPECT_EQ(pairDateConflicts({P(7, "O", 10), P(7, "N", 11)}, lines), (std::set<std::int64_t>{1, 2, 3}));
    const std::vector<OverviewLine> apart = {{1, 10, 7, "2024-03-01"}, {2, 11, 7, "2024-03-08"}};
    EXPECT_TRUE(pairDateConflicts({P(7, "O", 10), P(7, "N", 11)}, apart).empty());
}

TEST(PairDates, EveryOPairIsChecked) {
    const std::vector<OverviewLine> lines = {{1, 10, 7, "2024-03-01"}, {2, 11, 7, "2024-03-08"},
                                             {3, 20, 8, "2024-03-01"}, {4, 21, 8, "2024-03-01"}};
    EXPECT_EQ(pairDateConflicts({P(7, "O", 10), P(7, "N", 11), P(8, "O", 20), P(8, "N", 21)}, lines),
              (std::set<std::int64_t>{3, 4}));
}

TEST(PairDates, OneFindingChecksNothing) {
    const std::vector<OverviewLine> lines = {{1, 10, 7, "2024-03-01"}};
    // A lone finding has no partner to compare dates with, so nothing is returned.
    EXPECT_TRUE(pairDateConflicts({P(7, "RE", 10)}, lines).empty());
}

TEST(Propagation, WaitingSpreadsOverTheBlock) {
    const std::vector<StatusLine> lines = {{1, 5, 20}, {2, 5, 10}, {3, 5, 0}, {4, 6, 0}, {5, 7, 10}, {6, 7, 0}, {7, 8, -1}};
    EXPECT_EQ(propagateWaiting(lines), (std::vector<std::int64_t>{3, 6}));
}

}  // namespace
}  // namespace palvorin::processing
