// Overview statuses with their counts, the title sort and the status panel.
#include <algorithm>
#include <functional>

#include "processing_fixture.h"
#include "processing/status_counts.h"

namespace palvorin::test {
namespace {

// Crate numbers shared by the cases; they rise in the same order as strings and as numbers, so
// ordering by kasten always puts K1 first.
constexpr const char* K1 = "10000";
constexpr const char* K2 = "10019";
constexpr const char* K3 = "10027";

// One row of the parameterised run: setup writes the input through the fixture, lines holds the
// blocks to check, and counts is the exact text the count panel must show afterwards.
struct OverviewCase {
    const char* name;
    // Receives the test's fixture and writes only the rows its status needs, before run() is
    // called.
    std::function<void(Fixture&)> setup;
    std::vector<std::pair<std::int64_t, std::optional<int>>> lines;  // block, status_betr of every line
    const char* counts;
};

// Lets googletest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const OverviewCase& c, std::ostream* os) { *os << c.name; }

class OverviewStatus : public ProcessingTest, public ::testing::WithParamInterface<OverviewCase> {};

// Each case writes its input, runs processing, then checks the farm status on every line of each
// listed block and the count text built from the database.
TEST_P(OverviewStatus, FullRunAndCounts) {
    const OverviewCase& c = GetParam();
    c.setup(f());
    run();
    for (const auto& [block, status] : c.lines) {
        // A line with no block is matched through blockmsc instead, which is how the analysis-only
        // block 7 of the last case is found.
        const db::ResultSet rs = conn().query("select status_betr from work_batch_neu where block=" + db::n(block) +
                                              " or (block is null and blockmsc=" + db::n(block) + ")");
        // Stops the case when a listed block has no line at all, since the loop below would
        // otherwise pass with nothing compared.
        ASSERT_FALSE(rs.empty()) << c.name << ": no line of block " << block;
        for (const auto& row : rs.rows()) {
            // A NULL column becomes std::nullopt so it can equal the nullopt expected for a line
            // without a farm status.
            const std::optional<int> got =
                row[0].isNull() ? std::nullopt : std::optional<int>(static_cast<int>(row[0].toInt()));
            EXPECT_EQ(got, status) << c.name << ": block " << block;
        }
    }
    // The count text is derived from the table after the run, so each case also checks how its
    // status is classed: 28 and 29, for instance, add to none of the four counts.
    EXPECT_EQ(processing::statusCountsText(processing::countStatus(conn())), c.counts) << c.name;
    // No case may leave a work_update row whose pruef_id lies between 701 and 704.
    EXPECT_EQ(count("select count(*) from work_update where pruef_id between 701 and 704"), 0);
}

// A farm of the given block with one matched crate on the given test date.
void farmWithCrate(Fixture& f, std::int64_t block, const char* kasten, const char* prd = "2024-03-01",
                   const char* prkna = "", std::int64_t edvnr = 0) {
    // The farm number is the 13-digit prefix followed by 10 + block, so block 1 gives
    // "276000000000011" and block 2 "276000000000012", keeping the farms of two paired blocks
    // apart.
    auto farm = f.farm("2760000000000" + std::to_string(10 + block));
    farm.block(block).testDate(prd).partial(prkna);
    // An edvnr of 0 skips the call; the pairing cases pass one shared edvnr so their two blocks
    // are tied together.
    if (edvnr) farm.edvnr(edvnr);
    farm.write();
    // Sample test dates are written without hyphens, so "2024-03-01" becomes "20240301" before it
    // reaches the sample.
    std::string pdatum = std::string(prd);
    pdatum.erase(std::remove(pdatum.begin(), pdatum.end(), '-'), pdatum.end());
    // Sample and analysis share the crate and bottle 1, so the crate has a matched bottle.
    f.sample(block, kasten, 1).testDate(pdatum);
    f.analysis(kasten, 1);
}

// Unless a case pairs two blocks, it builds one farm in block 1 and lets the run derive the farm
// status and the counts.
const OverviewCase kOverviewCases[] = {
    {"0 ready, three crates count once",
     [](Fixture& f) {
         // Three crates in one block still make one farm, so Fertig is 1.
         f.farm("276000000000001").block(1);
         f.crate(1, K1, 2);
         f.crate(1, K2, 2);
         f.crate(1, K3, 2);
     },
     {{1, 0}},
     "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"20 for a crate above 6",
     [](Fixture& f) {
         f.farm("276000000000001").block(1);
         f.crate(1, K1, 2);
         // Next to the complete crate K1, K2 has only a sample and an analysis without values; the
         // farm is expected to wait with 20.
         f.sample(1, K2, 1);
         f.analysis(K2, 1).noValues();
     },
     {{1, 20}},
     "Betrieb  Fertig = 0 / Warten = 1 / Fehler = 0 / MSC Ohne = 0"},
    {"crate status 5 does not mark the farm",
     [](Fixture& f) {
         f.farm("276000000000001").block(1);
         f.crate(1, K1, 2);
         f.analysis(K1, 3).noValues();
     },
     {{1, 0}},  // crate at 5 (placeholder), batch at 22
     "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"12 for an ear tag twice",
     [](Fixture& f) {
         f.farm("276000000000001").block(1);
         // Both bottles match but carry the same ear tag, so only the repeated tag can set 12.
         f.sample(1, K1, 1).ohr("DE0111");
         f.sample(1, K1, 2).ohr("DE0111");
         f.analysis(K1, 1);
         f.analysis(K1, 2);
     },
     {{1, 12}},
     "Betrieb  Fertig = 0 / Warten = 1 / Fehler = 0 / MSC Ohne = 0"},
    {"no 12 for separate collection",
     [](Fixture& f) {
         // Same input as the ear-tag case; separateTags("T") on the farm keeps it at 0.
         f.farm("276000000000001").block(1).separateTags("T");
         f.sample(1, K1, 1).ohr("DE0111");
         f.sample(1, K1, 2).ohr("DE0111");
         f.analysis(K1, 1);
         f.analysis(K1, 2);
     },
     {{1, 0}},
     "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"29 for a test date outside the sample dates",
     [](Fixture& f) {
         // The farm date 2024-03-10 lies after both sample dates, 03-01 and 03-02, giving 29.
         f.farm("276000000000001").block(1).testDate("2024-03-10");
         f.sample(1, K1, 1).testDate("20240301");
         f.sample(1, K1, 2).testDate("20240302");
         f.analysis(K1, 1);
         f.analysis(K1, 2);
         f.crate(1, K2, 1);
     },
     {{1, 29}},
     "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"no 29 inside the sample dates",
     [](Fixture& f) {
         // 03-02 lies between the sample dates 03-01 and 03-03, so the date check passes.
         f.farm("276000000000001").block(1).testDate("2024-03-02");
         f.sample(1, K1, 1).testDate("20240301");
         f.sample(1, K1, 2).testDate("20240303");
         f.analysis(K1, 1);
         f.analysis(K1, 2);
     },
     {{1, 0}},
     "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"28 for RE and RB on different dates",
     [](Fixture& f) {
         // Both blocks share edvnr 4711; RE on 03-01 and RB on 03-05 mark both blocks with 28.
         farmWithCrate(f, 1, K1, "2024-03-01", "RE", 4711);
         farmWithCrate(f, 2, K2, "2024-03-05", "RB", 4711);
     },
     {{1, 28}, {2, 28}},
     "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"RE and RB on one date are complete",
     [](Fixture& f) {
         farmWithCrate(f, 1, K1, "2024-03-01", "RE", 4711);
         farmWithCrate(f, 2, K2, "2024-03-01", "RB", 4711);
     },
     {{1, 0}, {2, 0}},
     "Betrieb  Fertig = 2 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"28 for O and N on one date",
     [](Fixture& f) {
         // For O and N the date rule runs the other way: one shared date gives 28.
         farmWithCrate(f, 1, K1, "2024-03-01", "O", 4711);
         farmWithCrate(f, 2, K2, "2024-03-01", "N", 4711);
     },
     {{1, 28}, {2, 28}},
     "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"O and N on different dates are complete",
     [](Fixture& f) {
         farmWithCrate(f, 1, K1, "2024-03-01", "O", 4711);
         farmWithCrate(f, 2, K2, "2024-03-08", "N", 4711);
     },
     {{1, 0}, {2, 0}},
     "Betrieb  Fertig = 2 / Warten = 0 / Fehler = 0 / MSC Ohne = 0"},
    {"10 on every line of an RE block without RB",
     [](Fixture& f) {
         // The extra crate K2 gives block 1 a second line, and the case expects 10 on both lines.
         farmWithCrate(f, 1, K1, "2024-03-01", "RE", 4711);
         f.crate(1, K2, 1);
     },
     {{1, 10}},
     "Betrieb  Fertig = 0 / Warten = 1 / Fehler = 0 / MSC Ohne = 0"},
    {"10 for a part that is always incomplete",
     [](Fixture& f) { farmWithCrate(f, 1, K1, "2024-03-01", "H", 4711); },
     {{1, 10}},
     "Betrieb  Fertig = 0 / Warten = 1 / Fehler = 0 / MSC Ohne = 0"},
    {"30 for a test date error",
     [](Fixture& f) { f.farm("276000000000001").block(1).status(30, 110); f.crate(1, K1, 1); },
     {{1, 30}},
     "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 1 / MSC Ohne = 0"},
    {"40 for an unknown code",
     [](Fixture& f) { f.farm("276000000000001").block(1).codes("A", "S", "4", "X"); f.crate(1, K1, 1); },
     {{1, 40}},
     "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 1 / MSC Ohne = 0"},
    {"50 for a farm not in the master data",
     [](Fixture& f) { f.farm("276000000000001").block(1).edvnr(0).status(50); f.crate(1, K1, 1); },
     {{1, 50}},
     "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 1 / MSC Ohne = 0"},
    {"NULL for an analysis batch without crate",
     [](Fixture& f) {
         // K2's analyses carry block 7 without any sample crate; their line has no farm status and
         // is counted as MSC Ohne.
         f.farm("276000000000001").block(1);
         f.crate(1, K1, 1);
         f.analysis(K2, 1).block(7);
         f.analysis(K2, 2).block(7);
     },
     {{1, 0}, {7, std::nullopt}},
     "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 1"},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverviewStatus, ::testing::ValuesIn(kOverviewCases));

// Counts go to panels[2], and before run() they are all zero although both farms exist, so
// statusCounts reports only what a run has processed.
TEST_F(ProcessingTest, CountsGoToStatusPanelThree) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    f().farm("276000000000002").block(2).status(30, 110);
    f().crate(2, K2, 1);
    rebuild->statusCounts(*ctx);
    EXPECT_EQ(op.panels[2], "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 0 / MSC Ohne = 0");
    run();
    rebuild->statusCounts(*ctx);
    // After the run the ready farm of block 1 and the status-30 farm of block 2 count once each.
    EXPECT_EQ(op.panels[2], "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 1 / MSC Ohne = 0");
}

// One farm with status 30 and two crates: ordered by kasten, K1's line is the first (zeile1 1)
// with the art 1 status 30 icon, K2's continuation line has zeile1 0 and the art 1 status 99 icon,
// and both carry the art 2 icon of their own batch status.
TEST_F(ProcessingTest, FarmLineCarriesTheFarmIconAndContinuationLinesTheEmptyOne) {
    f().farm("276000000000001").block(1).status(30, 110);
    f().crate(1, K2, 1);
    f().crate(1, K1, 1);  // written later, but the lower crate number
    run();
    // Each icon comparison yields 1 or 0 per row; joining b on status_batch also drops a line
    // whose batch status has no art 2 icon, so the row count of 2 checks that as well.
    const db::ResultSet rs = conn().query(
        "select a.kasten, a.zeile1, a.icon_betr=e.icon as farm_icon, a.icon_betr=z.icon as empty_icon, a.icon_batch=b.icon "
        "as batch_icon from work_batch_neu a, schl_icon e, schl_icon z, schl_icon b "
        "where e.art=1 and e.status=30 and z.art=1 and z.status=99 and b.art=2 and b.status=a.status_batch order by a.kasten");
    ASSERT_EQ(rs.rowCount(), 2u);
    EXPECT_EQ(rs.at(0, "kasten").str(), K1);
    EXPECT_EQ(rs.at(0, "zeile1").toInt(), 1);
    EXPECT_EQ(rs.at(0, "farm_icon").toInt(), 1);
    EXPECT_EQ(rs.at(1, "zeile1").toInt(), 0);
    EXPECT_EQ(rs.at(1, "empty_icon").toInt(), 1);
    EXPECT_EQ(rs.at(0, "batch_icon").toInt(), 1);
    EXPECT_EQ(rs.at(1, "batch_icon").toInt(), 1);
}

TEST_F(ProcessingTest, WaitingFarmGetsItsIconRefreshed) {
    f().farm("276000000000001").block(1);
    f().sample(1, K1, 1);
    f().analysis(K1, 1).noValues();
    run();
    // Exactly one line, the farm's first, must hold status 20 together with the matching art 1
    // icon.
    EXPECT_EQ(count("select count(*) from work_batch_neu a, schl_icon c where a.zeile1=1 and a.status_betr=20 "
                    "and c.art=1 and c.status=20 and a.icon_betr=c.icon"),
              1);
}

TEST_F(ProcessingTest, ExclusionCodeOfTheMasterDataIsShown) {
    // The exclusion code M of master 4711 must reach the ausg column of the farm linked to it by
    // edvnr 4711.
    f().master(4711).exclusion("M");
    f().farm("276000000000001").block(1).edvnr(4711);
    f().crate(1, K1, 1);
    run();
    EXPECT_EQ(conn().scalar("select ausg from work_batch_neu where block=1"), "M");
}

// ---- title sort ----

class TitleSort : public ProcessingTest {
protected:
    // Farm numbers run 3, 1, 2 over blocks 1, 2, 3, so a betrieb sort differs from block order;
    // only block 3 gets status 30.
    void SetUp() override {
        ProcessingTest::SetUp();
        f().farm("276000000000003").block(1);
        f().crate(1, K1, 1);
        f().farm("276000000000001").block(2);
        f().crate(2, K2, 1);
        f().farm("276000000000002").block(3).status(30, 110);
        f().crate(3, K3, 1);
        run();
    }
    // Reads one column of the current overview rows in display order, as strings.
    std::vector<std::string> column(const char* name) {
        std::vector<std::string> out;
        for (std::size_t r = 0; r < overview->rows().rowCount(); ++r) out.push_back(overview->rows().at(r, name).str());
        return out;
    }
};

// The first click may pick either direction, so the test only asks the second click to change it
// and reverse the rows.
TEST_F(TitleSort, SecondClickOnTheSameTitleReversesTheOrder) {
    ASSERT_TRUE(overview->titleClick("betrieb"));
    const std::string first = overview->direction();
    const auto once = column("betrieb");
    ASSERT_TRUE(overview->titleClick("betrieb"));
    EXPECT_NE(overview->direction(), first);
    auto twice = column("betrieb");
    std::reverse(twice.begin(), twice.end());
    EXPECT_EQ(once, twice);
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end()) || std::is_sorted(once.rbegin(), once.rend()));
}

TEST_F(TitleSort, ClickOnAnotherTitleKeepsTheDirection) {
    overview->titleClick("betrieb");
    const std::string dir = overview->direction();
    overview->titleClick("kasten");
    EXPECT_EQ(overview->direction(), dir);
    // The clicked column comes first with its direction, then a fixed tiebreak list; the text is
    // compared byte for byte, including the double space before block.
    EXPECT_EQ(overview->orderPiece(), "order by kasten " + dir + ", betrieb, ae, kasten, batch,  block");
    // Without a filter the base select keeps the lines whose kasten or batch is above 0.
    EXPECT_EQ(overview->selectPiece(), "select * from work_batch_neu where kasten>0 or batch>0 ");
}

TEST_F(TitleSort, IconColumnAlwaysFlips) {
    overview->titleClick("betrieb");
    std::string dir = overview->direction();
    // Each of three clicks on icon_betr must flip the direction the previous click left.
    for (int i = 0; i < 3; ++i) {
        overview->titleClick("icon_betr");
        EXPECT_NE(overview->direction(), dir);
        dir = overview->direction();
        // Farm status descending whatever the direction.
        EXPECT_EQ(column("status_betr").front(), "30");
    }
}

TEST_F(TitleSort, CodeColumnsDoNotSort) {
    const std::string before = overview->sortQuery();
    // None of these titles sorts: every click returns false and the sort query stays as SetUp left
    // it.
    for (const char* c : {"prm", "prs", "pri", "prkna", "mfr", "block", "BlockMSC", "zeile1"})
        EXPECT_FALSE(overview->titleClick(c)) << c;
    EXPECT_EQ(overview->sortQuery(), before);
}

TEST_F(TitleSort, RebuildKeepsTheRememberedSort) {
    // Two clicks on betrieb fix a direction; the Partial run of block 1 must rebuild the rows with
    // the same column, direction and order.
    overview->titleClick("betrieb");
    overview->titleClick("betrieb");
    const std::string dir = overview->direction();
    const auto order = column("betrieb");
    run(processing::mode::Partial, "1");
    EXPECT_EQ(overview->direction(), dir);
    EXPECT_EQ(overview->sortColumn(), "betrieb");
    EXPECT_EQ(column("betrieb"), order);
}

TEST_F(TitleSort, ActiveFilterReplacesTheBaseSelect) {
    overview->setFilterClause("where status_betr=0");
    overview->titleClick("betrieb");
    // The filter clause replaces the base where; two of the three farms have status_betr 0, so two
    // rows remain.
    EXPECT_EQ(overview->sortQuery(), "select * from work_batch_neu where status_betr=0 " + overview->orderPiece());
    EXPECT_EQ(overview->rows().rowCount(), 2u);
}

TEST_F(TitleSort, BoldTitle) {
    overview->titleClick("kasten");
    // A first click that gave DESC is followed by a second, so kasten is ascending before the bold
    // title is read.
    if (overview->direction() == "DESC") overview->titleClick("kasten");
    EXPECT_EQ(overview->boldTitleColumn(), "kasten");
    overview->titleClick("kasten");
    // One more click makes kasten descending, and the bold title is then expected on block.
    EXPECT_EQ(overview->boldTitleColumn(), "block");
}

TEST_F(TitleSort, RememberedLineIsFoundByBlockAndCrate) {
    overview->titleClick("betrieb");
    std::size_t row = 0;
    // Finds K3's row under the betrieb sort, then remembers it with visible row 2.
    for (; row < overview->rows().rowCount(); ++row)
        if (overview->rows().at(row, "kasten").str() == K3) break;
    overview->rememberLine(row, 2);
    // Reversing the sort moves K3's row; locateRemembered must find it again and leave the visible
    // row at 2.
    overview->titleClick("betrieb");
    const auto found = overview->locateRemembered();
    ASSERT_TRUE(found);
    EXPECT_EQ(overview->rows().at(*found, "kasten").str(), K3);
    EXPECT_EQ(overview->rememberedVisibleRow(), 2);
}

}  // namespace
}  // namespace palvorin::test
