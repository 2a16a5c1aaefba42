// The sample display: its kinds of lines, views, counters, selector, sort and marks.
#include <tuple>

#include "review/display.h"
#include "review/selection_boxes.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::SampleDisplay;

// One farm block with every kind of display line (analyses in block 501).
class DisplayTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        // 30001: three matched bottles, a sample without analysis, an
        // analysis with values and one without fat and protein
        crate(1, 501, "30001", 3);
        sample(1, "30001", 4);
        analysis(501, "30001", 5);
        analysis(501, "30001", 6, "", "");
        // 30002: no bottle number matches
        sample(1, "30002", 1);
        sample(1, "30002", 2);
        analysis(501, "30002", 7);
        analysis(501, "30002", 8);
        // 30003: the analyser measured bottle 2 twice
        crate(1, 501, "30003", 2);
        analysis(501, "30003", 2, "399", "331");
        // 30004: two samples in bottle 1
        sample(1, "30004", 1).text("OHR", "DE0348000000041");
        sample(1, "30004", 1).text("OHR", "DE0348000000042");
        analysis(501, "30004", 1);
        // 30005: bottles beyond the crate size of 50
        crate(1, 501, "30005", 1);
        sample(1, "30005", 51);
        analysis(501, "30005", 51);
        sample(1, "30005", 52);
        // 30006: a crate without analyses, one bottle beyond the crate size
        sample(1, "30006", 1);
        sample(1, "30006", 51);
        // Another farm's duplicate sample bottle stays out of this display.
        farm(2, 1002, "912346");
        sample(2, "30008", 1).text("OHR", "DE0348000000081");
        sample(2, "30008", 1).text("OHR", "DE0348000000082");
        analysis(502, "30008", 1);
        rebuildAll();
        st->select(1, "30001");
        st->openBatch();
    }
    SampleDisplay& d() { return st->review->display(); }
};

using Line = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string, std::string>;

TEST_F(DisplayTest, EveryKindOfLineAppearsOnceWithItsStatus) {
    const db::ResultSet rs = conn().query(
        "select kasten, flnr_mkg, flnr_msc, status_mkg, kzaehl_mkg, status_msc, kzaehl_msc from work_anzeige_neu "
        "where user_id=7 order by sort_fl, flnr_mkg, status_mkg, Zaehler");
    std::vector<Line> got;
    for (const auto& r : rs.rows()) got.emplace_back(r[0].str(), r[1].str(), r[2].str(), r[3].str(), r[4].str(), r[5].str(), r[6].str());
    // kasten, sample bottle, analysis bottle, status and count of each side
    const std::vector<Line> want = {
        {"30001", "1", "1", "0", "1", "0", "1"},
        {"30001", "2", "2", "0", "1", "0", "1"},
        {"30001", "3", "3", "0", "1", "0", "1"},
        {"30001", "4", "", "22", "1", "", ""},        // unmatched bottle of a mixed crate
        {"(30001)", "", "5", "22", "0", "22", "1"},   // placeholder for an analysis with values
        {"(30001)", "", "6", "5", "0", "22", "1"},    // placeholder for an analysis without fat and protein
        {"30002", "1", "", "7", "1", "0", "0"},       // sample of an unmatched crate
        {"30002", "2", "", "7", "1", "0", "0"},
        {"(30002)", "", "7", "22", "0", "22", "1"},   // its analyses
        {"(30002)", "", "8", "22", "0", "22", "1"},
        {"30003", "1", "1", "0", "1", "0", "1"},
        {"(30003)", "", "", "22", "0", "", ""},       // the checks' placeholder of the mixed batch
        {"", "", "2", "25", "0", "25", "1"},          // the two analyses of a duplicate bottle, once each
        {"", "", "2", "25", "0", "25", "1"},
        {"30003", "2", "", "0", "1", "", ""},         // and its sample
        {"(30004)", "", "1", "22", "0", "22", "1"},   // analysis of a duplicate sample bottle
        {"30004", "1", "", "25", "1", "", ""},        // and its two samples
        {"30004", "1", "", "25", "1", "", ""},
        {"30005", "1", "1", "0", "1", "0", "1"},
        {"30005", "51", "51", "19", "1", "19", "1"},  // beyond the crate size, matched: once
        {"30005", "52", "", "22", "1", "", ""},
        {"30006", "1", "", "30", "1", "", ""},
        {"30006", "51", "", "19", "1", "", ""},       // beyond the crate size, no analysis
    };
    EXPECT_EQ(got, want);
    // Placeholders show no bottle, test date or time.
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where kasten like '(%' and (prd is not null or mtime is not null)"), 0);
    EXPECT_EQ(scalar("select prd from work_anzeige_neu where kasten='30001' and flnr_mkg=1"), "01.03.2024");
    EXPECT_EQ(scalar("select mtime from work_anzeige_neu where kasten='30001' and flnr_mkg=1"), "06:15:00");
    EXPECT_EQ(scalar("select fp from work_anzeige_neu where kasten='30001' and flnr_msc=1"), "4.12");
    EXPECT_EQ(d().crateSize(), "50");
}

TEST_F(DisplayTest, ViewsCountSampleAndAnalysisLines) {
    const std::vector<std::string> entries = {"Alle Tiere ", "Alle Proben ", "Fehlerhafte Proben", "  Batch 30001",
                                              "? Batch 30002", "  Batch 30003", "? Batch 30004", "  Batch 30005",
                                              "? Batch 30006"};
    EXPECT_EQ(d().viewEntries(), entries);
    // The selector starts on the overview's crate.
    EXPECT_EQ(d().viewIndex(), 3);
    struct Case {
        int view;
        std::size_t lines;
        std::int64_t samples, analyses;
    } cases[] = {
        {0, 23, 15, 13},  // every line
        {1, 23, 15, 13},
        {2, 17, 9, 8},    // statuses 1 to 98
        {3, 6, 4, 5},     // crate 30001 with its placeholders
        {4, 4, 2, 2},
        {5, 4, 2, 3},     // crate 30003 and its analyses
        {8, 2, 2, 0},
    };
    for (const auto& c : cases) {
        d().selectView(c.view);
        EXPECT_EQ(d().lines().rowCount(), c.lines) << c.view;
        EXPECT_EQ(d().sampleCount(), c.samples) << c.view;
        EXPECT_EQ(d().analysisCount(), c.analyses) << c.view;
    }
    d().selectView(2);
    for (std::size_t r = 0; r < d().lines().rowCount(); ++r) {
        const auto s = d().lines().at(r, "status_mkg").toInt();
        EXPECT_TRUE(s > 0 && s < 99) << s;
    }
}

TEST_F(DisplayTest, TheSelectorKeepsItsEntryUntilAllAnimalsIsChosen) {
    d().selectView(5);
    d().build();
    EXPECT_EQ(d().viewIndex(), 5);
    d().selectView(0);
    // The next build starts from the overview's crate again.
    d().build();
    EXPECT_EQ(d().viewIndex(), 3);
    EXPECT_EQ(d().lines().at(0, "kasten").str(), "30001");
}

TEST_F(DisplayTest, TitleSortStartsAscendingAndFlipsOnTheSameColumn) {
    d().selectView(1);
    ASSERT_TRUE(d().titleClick("flnr_mkg"));
    EXPECT_EQ(d().sortDirection(), "ASC");
    EXPECT_EQ(d().lines().at(d().lines().rowCount() - 1, "flnr_mkg").str(), "52");
    ASSERT_TRUE(d().titleClick("flnr_mkg"));
    EXPECT_EQ(d().sortDirection(), "DESC");
    EXPECT_EQ(d().lines().at(0, "flnr_mkg").str(), "52");
    // Another column starts again with ASC; "Zeile löschen" lines stay hidden.
    conn().execute("update work_anzeige_neu set AktionMKG='Z' where kasten='30006' and flnr_mkg=51");
    ASSERT_TRUE(d().titleClick("kasten"));
    EXPECT_EQ(d().sortDirection(), "ASC");
    EXPECT_EQ(d().lines().rowCount(), 22u);
    EXPECT_FALSE(d().titleClick("tname"));
}

TEST_F(DisplayTest, MarksFollowTheMouseButtons) {
    d().selectView(3);  // six lines
    auto marks = [&] {
        std::string s;
        for (std::size_t r = 0; r < d().lines().rowCount(); ++r) s += d().lines().at(r, "MyCheck").str();
        return s;
    };
    EXPECT_EQ(marks(), "000000");
    d().toggleMark(1);
    EXPECT_EQ(marks(), "010000");
    d().toggleMarks(2, true);  // right button: this line and below
    EXPECT_EQ(marks(), "011111");
    d().toggleMarks(1, false);  // middle button: this line and above
    EXPECT_EQ(marks(), "101111");
    d().setAllMarks(false);
    EXPECT_EQ(marks(), "000000");
    d().setAllMarks(true);
    EXPECT_EQ(marks(), "111111");
}

TEST_F(DisplayTest, SelectionBoxesListCratesAndFarms) {
    const auto crates = review::crateChoices(conn());
    ASSERT_FALSE(crates.empty());
    EXPECT_EQ(crates.front().kasten, "30001");
    const review::ChosenCrate chosen = review::chooseCrate(conn(), crates.front());
    EXPECT_EQ(chosen.farmText, "09123456      01    Müller, Hof Ährenfeld");
    EXPECT_EQ(chosen.samples.rowCount(), 6u);  // four samples and two placeholders
    EXPECT_EQ(chosen.analyses.rowCount(), 5u);
    EXPECT_EQ(review::chooseCrate(conn(), {"30001", 77}).farmText, "Betrieb nicht gefunden !!");
    const auto farms = review::farmChoices(conn());
    ASSERT_EQ(farms.size(), 2u);
    EXPECT_EQ(farms[0].text, "09123456 01 / Müller, Hof Ährenfeld");
    EXPECT_EQ(farms[1].block, 2);
}

// A repeated ear tag is marked 12 when the overview shows a farm at 12.
TEST_F(ReviewTest, RepeatedEarTagsAreMarkedWhenAFarmWaitsForThem) {
    farm(1, 1001);
    crate(1, 501, "30001", 3);
    conn().execute("update work_mkg set ohr='DE0999' where flnr in (1,2)");
    rebuildAll();
    ASSERT_EQ(scalar("select status_betr from work_batch_neu where zeile1=1"), "12");
    st->select(1);
    st->openBatch();
    EXPECT_EQ(scalar("select group_concat(status_mkg order by flnr_mkg) from work_anzeige_neu where user_id=7"), "12,12,0");

    // Without the check nothing is marked.
    conn().execute("update paramverarb set PruefOhr='N'");
    st->review->display().build();
    EXPECT_EQ(scalar("select group_concat(status_mkg order by flnr_mkg) from work_anzeige_neu where user_id=7"), "0,0,0");
}

TEST_F(ReviewTest, CrateSizeIsShownOnlyForCrateSizedFarms) {
    struct Case {
        int batchart;  // of the master row
        int batchid;
        std::string shown;
    } cases[] = {{2, 2, "50"}, {1, 2, "999"}, {0, 2, "50"}, {0, 0, "999"}};
    farm(1, 1001);
    crate(1, 501, "30001", 1);
    rebuildAll();
    st->select(1);
    st->openBatch();
    for (const auto& c : cases) {
        conn().execute("update stamm_adr set BATCHART=" + db::n(c.batchart) + " where edvnr=1001");
        conn().execute("update paramverarb set batchid=" + db::n(c.batchid));
        st->review->display().build();
        EXPECT_EQ(st->review->display().crateSize(), c.shown) << c.batchart << "/" << c.batchid;
    }
}

}  // namespace
}  // namespace palvorin::test
