// Full check runs (mode 0) over crafted situations, one table per status family.
#include <functional>

#include "processing_fixture.h"

namespace palvorin::test {
namespace {

// Crate numbers with a valid check digit.
constexpr const char* K1 = "10000";
constexpr const char* K2 = "10019";

// Chooses which row kind a status is read from: the sample, the analysis or the placeholder.
enum class Side { Sample, Analysis, Placeholder };

// One checked row, found by crate and bottle number; status is compared with what the fixture
// helper returns, std::nullopt included.
struct Expect {
    Side side;
    std::string kasten;
    int flnr;
    std::optional<int> status;
};

struct SampleCase {
    const char* name;
    std::function<void(Fixture&)> setup;
    std::vector<Expect> expect;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampleStatus : public ProcessingTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleStatus, FullRunSetsIt) {
    const SampleCase& c = GetParam();
    c.setup(f());
    // Full mode is requested explicitly, unlike the other tests here, which call run() without a
    // mode.
    run(processing::mode::Full);
    for (const Expect& e : c.expect) {
        std::optional<int> got;
        switch (e.side) {
        case Side::Sample: got = sampleStatus(e.kasten, e.flnr); break;
        case Side::Analysis: got = analysisStatus(e.kasten, e.flnr); break;
        case Side::Placeholder: got = placeholderStatus(e.kasten, e.flnr); break;
        }
        // The failure message names the case, the row kind, the crate and the bottle.
        EXPECT_EQ(got, e.status) << c.name << ": " << (e.side == Side::Sample ? "sample " : e.side == Side::Analysis ? "analysis " : "placeholder ")
                                 << e.kasten << "/" << e.flnr;
    }
}

// Each case lists only the rows its status concerns; rows it does not list are not checked.
const SampleCase kSampleCases[] = {
    {"matched", [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 1); },
     {{Side::Sample, K1, 1, 0}, {Side::Analysis, K1, 1, 0}}},
    {"placeholder 5 for an analysis bottle without fat and protein",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 1); f.analysis(K1, 2).noValues(); },
     {{Side::Analysis, K1, 2, 22}, {Side::Placeholder, K1, 2, 5}, {Side::Sample, K1, 1, 0}}},
    {"placeholder 22 for an unmatched analysis bottle with values",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 1); f.analysis(K1, 2); },
     {{Side::Analysis, K1, 2, 22}, {Side::Placeholder, K1, 2, 22}}},
    {"22 for an unmatched sample of a mixed crate",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 1); f.sample(1, K1, 3); },
     {{Side::Sample, K1, 3, 22}, {Side::Sample, K1, 1, 0}}},
    {"7 when no bottle of the crate matched",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1); f.analysis(K1, 2); },
     {{Side::Sample, K1, 1, 7}, {Side::Analysis, K1, 2, 7}}},
    {"11 for a dated single sample marked P",
     [](Fixture& f) {
         // A matched bottle with entity 880022 and mark P gives 11 on both sides.
         f.farm("276000000000001").block(1);
         f.sample(1, K1, 1).entity("880022").prolion("P");
         f.analysis(K1, 1);
     },
     {{Side::Sample, K1, 1, 11}, {Side::Analysis, K1, 1, 11}}},
    {"16 without yield and without fat and protein",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1).noYield(); f.analysis(K1, 1).noValues(); },
     {{Side::Sample, K1, 1, 16}, {Side::Analysis, K1, 1, 0}}},
    {"17 with yield but without fat and protein",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1); f.analysis(K1, 1).noValues(); },
     {{Side::Sample, K1, 1, 17}}},
    // The emptied cell count would count as 0 for the cell-count rule.
    {"17 after the pH rule emptied the values",
     [](Fixture& f) {
         // With ZZPruef left on, the next case shows the emptied row turning into 20, so it is
         // switched off here to reach 17.
         f.param("ZZPruef", "N");
         f.farm("276000000000001").block(1);
         f.sample(1, K1, 1);
         f.analysis(K1, 1).ph("800");
     },
     {{Side::Sample, K1, 1, 17}}},
    {"an emptied cell count is below the cell-count limit",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1); f.analysis(K1, 1).ph("800"); },
     {{Side::Sample, K1, 1, 20}}},
    {"18 without yield but with values",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1).noYield(); f.analysis(K1, 1).fat(0); },
     {{Side::Sample, K1, 1, 18}}},
    {"19 above the crate size",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 51); },
     {{Side::Sample, K1, 51, 19}, {Side::Analysis, K1, 51, 19}}},
    {"no 19 for crate type 1",
     [](Fixture& f) { f.farm("276000000000001").block(1).crateType(1); f.bottle(1, K1, 51); },
     {{Side::Sample, K1, 51, 0}}},
    {"20 for a yield below the limit",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1).yield(1.0); f.analysis(K1, 1); },
     {{Side::Sample, K1, 1, 20}}},
    {"20 from the yield in MKT",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1).noYield().yieldMkt(1.5); f.analysis(K1, 1); },
     {{Side::Sample, K1, 1, 20}}},
    {"20 for a cell count above the limit",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1); f.analysis(K1, 1).cells("12000"); },
     {{Side::Sample, K1, 1, 20}, {Side::Analysis, K1, 1, 0}}},
    {"25 for a bottle twice in the crate",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1); f.sample(1, K1, 1); f.analysis(K1, 1); },
     {{Side::Sample, K1, 1, 25}, {Side::Analysis, K1, 1, 0}}},
    {"25 and a 998 placeholder for a bottle twice in the batch",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.sample(1, K1, 1); f.analysis(K1, 1); f.analysis(K1, 1); },
     {{Side::Analysis, K1, 1, 25}, {Side::Placeholder, K1, 998, 25}, {Side::Sample, K1, 1, 0}}},
    {"40 for a crate and batch failing the check digit",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, "12345", 1); },
     {{Side::Sample, "12345", 1, 40}, {Side::Analysis, "12345", 1, 40}}},
    {"short crate numbers are checked with leading zeros",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, "21", 1); f.bottle(1, "123", 1); },
     {{Side::Sample, "21", 1, 0}, {Side::Sample, "123", 1, 40}}},
    {"no 40 for crate type 1",
     [](Fixture& f) { f.farm("276000000000001").block(1).crateType(1); f.bottle(1, "12345", 1); },
     {{Side::Sample, "12345", 1, 0}, {Side::Analysis, "12345", 1, 0}}},
    {"50 for a crate in two blocks",
     [](Fixture& f) {
         // Crate K1 in blocks 1 and 2 marks both samples 50, and the analysis of bottle 1 becomes
         // 30.
         f.farm("276000000000001").block(1);
         f.farm("276000000000002").block(2);
         f.sample(1, K1, 1);
         f.sample(2, K1, 2);
         f.analysis(K1, 1);
     },
     {{Side::Sample, K1, 1, 50}, {Side::Sample, K1, 2, 50}, {Side::Analysis, K1, 1, 30}}},
    {"50 for a batch in two blocks",
     [](Fixture& f) {
         // Analyses of K1 under blocks 3 and 4 give the reverse: both analyses 50 and the sample
         // 30.
         f.farm("276000000000001").block(1);
         f.sample(1, K1, 1);
         f.analysis(K1, 1).block(3);
         f.analysis(K1, 2).block(4);
     },
     {{Side::Analysis, K1, 1, 50}, {Side::Analysis, K1, 2, 50}, {Side::Sample, K1, 1, 30}}},
    {"99 without crate and yield",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 1); f.sample(1, "", 7).noYield(); },
     {{Side::Sample, "", 7, 99}}},
    {"99 for the second sample kind at bottle 900",
     [](Fixture& f) { f.farm("276000000000001").block(1); f.bottle(1, K1, 1); f.sample(1, K1, 900).entity("880022"); },
     {{Side::Sample, "", 0, 99}, {Side::Sample, K1, 900, std::nullopt}}},
    // Bottle 907 lies above the crate size of a farm with crate type 2.
    {"a yield without crate moves to the block's crate 999",
     [](Fixture& f) { f.farm("276000000000001").block(12); f.bottle(12, K1, 1); f.sample(12, "", 7); },
     {{Side::Sample, "12999", 907, 19}, {Side::Sample, "", 7, std::nullopt}}},
    {"a sample without crate but with a sample mark leaves processing",
     [](Fixture& f) { f.farm("276000000000001").block(12); f.bottle(12, K1, 1); f.sample(12, "", 7).mark("1"); },
     {{Side::Sample, "", 7, 99}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SampleStatus, ::testing::ValuesIn(kSampleCases));

// ---- check switches: "N" turns the rule off ----

struct SwitchCase {
    const char* column;
    std::function<void(Fixture&)> setup;
    int statusOn;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.column; }

class CheckSwitch : public ProcessingTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CheckSwitch, OnlyNTurnsTheRuleOff) {
    const SwitchCase& c = GetParam();
    f().farm("276000000000001").block(1);
    // The farm and the rows are written once; only the parameter changes between the runs below.
    c.setup(f());
    // "N" first: the pH rule empties the values for good.
    for (const char* value : {"N", "J", ""}) {
        f().param(c.column, value);
        run();
        // Only the exact text "N" gives 0; "J" and the empty string both keep the rule on.
        const int expected = std::string(value) == "N" ? 0 : c.statusOn;
        EXPECT_EQ(sampleStatus(K1, 1), expected) << c.column << "=\"" << value << "\"";
    }
}

const SwitchCase kSwitchCases[] = {
    {"MilchPruef", [](Fixture& f) { f.sample(1, K1, 1).yield(1.0); f.analysis(K1, 1); }, 20},
    {"ZZPruef", [](Fixture& f) { f.sample(1, K1, 1); f.analysis(K1, 1).cells("12000"); }, 20},
    {"InhaltoMKG", [](Fixture& f) { f.sample(1, K1, 1).noYield(); f.analysis(K1, 1); }, 18},
    {"MKGoInhalt", [](Fixture& f) { f.sample(1, K1, 1); f.analysis(K1, 1).noValues(); }, 17},
    {"FlOhneWert", [](Fixture& f) { f.sample(1, K1, 1).noYield(); f.analysis(K1, 1).noValues(); }, 16},
    {"PHLoesch",
     [](Fixture& f) {
         // With ZZPruef on, the emptied row would give 20 instead of 17, so it is switched off to
         // test PHLoesch alone.
         f.param("ZZPruef", "N");
         f.sample(1, K1, 1);
         f.analysis(K1, 1).ph("500");
     },
     17},
};

INSTANTIATE_TEST_SUITE_P(Switches, CheckSwitch, ::testing::ValuesIn(kSwitchCases));

// Crate 12345 fails the check digit: with PruefIt N the sample stays 0, and J on the same data
// turns it to 40.
TEST_F(ProcessingTest, CheckDigitSwitch) {
    f().farm("276000000000001").block(1);
    f().bottle(1, "12345", 1);
    f().param("PruefIt", "N");
    run();
    EXPECT_EQ(sampleStatus("12345", 1), 0);
    f().param("PruefIt", "J");
    run();
    EXPECT_EQ(sampleStatus("12345", 1), 40);
}


// A file that repeats its bottles: every repeat of a bottle outside the pH
// limits loses its values, and nothing else does.
TEST_F(ProcessingTest, PhRuleEmptiesEveryRepeatOfABottleAndNoOtherRow) {
    f().param("ZZPruef", "N");
    f().farm("276000000000001").block(1);
    struct Row {
        const char* batch;
        int flnr;
        const char* ph;
        bool fourier;
        bool emptied;
    };
    // Only repeats with pH 800 or 500 and fourier true are emptied, 3 rows of K1/1 and 2 of K2/2;
    // K1/3 at 800 without fourier keeps its values.
    const Row rows[] = {
        {K1, 1, "800", true, true},  {K1, 1, "800", true, true},  {K1, 1, "800", true, true},
        {K1, 2, "660", true, false}, {K1, 2, "660", true, false}, {K1, 3, "800", false, false},
        {K2, 1, "660", true, false}, {K2, 2, "500", true, true},  {K2, 2, "500", true, true},
    };
    for (const Row& r : rows) f().analysis(r.batch, r.flnr).ph(r.ph, r.fourier);
    run();
    // One pruef_id 200 row per emptied row: 3 + 2 = 5.
    EXPECT_EQ(count("select count(*) from work_update where pruef_id=200"), 5);
    for (const Row& r : rows) {
        // Rows are grouped by batch and bottle, so the three repeats of K1/1 are counted together.
        const std::string where = " from work_msc where batch=" + db::q(r.batch) + " and flnr=" + db::n(r.flnr);
        const int all = count("select count(*)" + where);
        // All five value columns empty: every repeat of an emptied bottle, and no repeat of any
        // other bottle.
        EXPECT_EQ(count("select count(*)" + where + " and concat(fp,ep,lp,hst,zz)=\"\""), r.emptied ? all : 0)
            << r.batch << "/" << r.flnr;
    }
}

// ---- duplicate analysis bottles, as they arrive: the analyser file has its own block ----

struct DuplicateCase {
    const char* name;
    std::vector<int> analysed;  // bottle numbers of the analyser file, in order
    // Expected status_batch of crate 10000 after the run.
    int crateStatus;
    int placeholders;           // bottle-998 rows of the crate
};

void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name; }

class DuplicateAnalysisBottles : public ProcessingTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateAnalysisBottles, MarkTheCrateAndKeepTheFarmFromBeingReady) {
    const DuplicateCase& c = GetParam();
    f().farm("276000000000001").block(1);
    for (int flnr = 1; flnr <= 3; ++flnr) f().sample(1, K1, flnr);
    for (int flnr : c.analysed) f().analysis(K1, flnr);
    // The analyser file must lie in a block other than the farm's block 1, as in the data the case
    // models.
    ASSERT_NE(f().fileBlock(K1), 1);
    run();
    EXPECT_EQ(count("select status_batch from work_batch_mkg where kasten=\"10000\""), c.crateStatus);
    EXPECT_EQ(count("select count(*) from work_mkg where flnr=998 and status=25 and block=1 and kasten=\"10000\""),
              c.placeholders);
    // Crate status 25 is above 6, so the farm waits at 20; crate status 0 leaves it ready at 0.
    EXPECT_EQ(overviewStatus(1), c.crateStatus > 6 ? 20 : 0);
}

// Doubling every bottle still yields a single 998 placeholder, the same as one doubled bottle.
const DuplicateCase kDuplicateCases[] = {
    {"no bottle twice", {1, 2, 3}, 0, 0},
    {"one bottle twice", {1, 2, 2, 3}, 25, 1},
    {"every bottle twice", {1, 1, 2, 2, 3, 3}, 25, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateAnalysisBottles, ::testing::ValuesIn(kDuplicateCases));
// ---- farm status ----

struct FarmCase {
    const char* name;
    std::function<void(Fixture&)> setup;
    int status;
    int fcode;
};

void PrintTo(const FarmCase& c, std::ostream* os) { *os << c.name; }

class FarmStatus : public ProcessingTest, public ::testing::WithParamInterface<FarmCase> {};

TEST_P(FarmStatus, FullRunSetsIt) {
    const FarmCase& c = GetParam();
    c.setup(f());
    // Each case gets one bottle in crate K1 of block 1, so the farm has a crate line.
    f().bottle(1, K1, 1);
    run();
    EXPECT_EQ(farmStatus(1), c.status) << c.name;
    EXPECT_EQ(farmCode(1), c.fcode) << c.name;
}

// Last test 2024-01-01, interval "4" allows 22 to 50 days: the test date plus
// one day must lie after day 22 and before day 50.
FarmCase windowCase(const char* name, const char* prd, int status, int fcode, const char* prdok = "F",
                    const char* last = "2024-01-01") {
    // The farm is tied to master 4711 by edvnr; dateConfirmed defaults to "F", which keeps the
    // window check on.
    return {name, [=](Fixture& f) {
                f.master(4711).lastTest(last);
                f.farm("276000000000001").block(1).edvnr(4711).testDate(prd).dateConfirmed(prdok);
            },
            status, fcode};
}

// Days after 2024-01-01: 01-22 is 21 (30/130), 01-23 is 22, 02-18 is 31 + 17 = 48, 02-19 is 49
// (30/130); the code cases show 240 lifted while an import error 110 survives bad codes.
const FarmCase kFarmCases[] = {
    {"valid codes", [](Fixture& f) { f.farm("276000000000001").block(1); }, 0, 0},
    {"unknown method", [](Fixture& f) { f.farm("276000000000001").block(1).codes("Z", "S", "4", "2"); }, 40, 240},
    {"unknown scheme", [](Fixture& f) { f.farm("276000000000001").block(1).codes("A", "Z", "4", "2"); }, 40, 240},
    {"unknown interval", [](Fixture& f) { f.farm("276000000000001").block(1).codes("A", "S", "9", "2"); }, 40, 240},
    {"unknown frequency", [](Fixture& f) { f.farm("276000000000001").block(1).codes("A", "S", "4", "9"); }, 40, 240},
    {"240 of an earlier run is lifted", [](Fixture& f) { f.farm("276000000000001").block(1).status(40, 240); }, 0, 0},
    {"import errors stay", [](Fixture& f) { f.farm("276000000000001").block(1).status(30, 110).codes("Z", "S", "4", "2"); }, 30, 110},
    windowCase("21 days: too early", "2024-01-22", 30, 130),
    windowCase("22 days: first day allowed", "2024-01-23", 0, 0),
    windowCase("48 days: last day allowed", "2024-02-18", 0, 0),
    windowCase("49 days: too late", "2024-02-19", 30, 130),
    windowCase("confirmed test date is not checked", "2024-01-10", 0, 0, "T"),
    windowCase("no last test date", "2024-01-10", 0, 0, "F", "1900-01-01"),
};

INSTANTIATE_TEST_SUITE_P(Cases, FarmStatus, ::testing::ValuesIn(kFarmCases));

TEST_F(ProcessingTest, TestDateWindowKeepsTheDistanceInDays) {
    f().master(4711).lastTest("2024-01-01");
    f().farm("276000000000001").block(1).edvnr(4711).testDate("2024-03-15");
    f().bottle(1, K1, 1);
    // 2024 is a leap year, so 2024-01-01 to 2024-03-15 spans 31 + 29 + 14 = 74 days.
    run();
    // 74 days; subtracting the dates as numbers would give 214.
    EXPECT_EQ(count("select checkdata from work_update where pruef_id=20 and block=1"), 74);
    // The same check row, found by pruef_id 20 and block 1, must carry 4 in its kasten column.
    EXPECT_EQ(count("select kasten from work_update where pruef_id=20 and block=1"), 4);
}

}  // namespace
}  // namespace palvorin::test
