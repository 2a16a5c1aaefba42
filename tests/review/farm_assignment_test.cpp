// The farm assignment: its rules, every message and question, what it
// writes, and the overview after the rebuild it requests.
#include <chrono>
#include <functional>
#include <tuple>

#include "local_time.h"
#include "review/farm_assignment.h"
#include "review/farm_checks.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::ApplyResult;
using review::Area;
using review::FarmAssignment;
using review::Lookup;

// ---- the rules on their own ----

TEST(FarmRules, MilkingTimesOfAlternatingSchemes) {
    // Each case gives a milking scheme code, the morning and evening times and the expected
    // verdict. For T the cases pin both edges: an evening of 11:00 is rejected and 11:01 accepted,
    // a morning of 12:59 is accepted and 13:00 rejected. Times with seconds pass as well. S is not
    // held to the T limits (13:00 to 11:00 passes), and an empty scheme with empty times is
    // accepted.
    struct Case {
        const char* prs;
        const char* morning;
        const char* evening;
        bool ok;
    } cases[] = {
        {"T", "06:00", "11:00", false}, {"T", "06:00", "11:01", true},  {"T", "12:59", "11:01", true},
        {"T", "13:00", "17:00", false}, {"M", "06:00", "", false},      {"U", "06:00:00", "17:30:00", true},
        {"S", "13:00", "11:00", true},  {"", "", "", true},
    };
    // The text streamed after the check names the failing case, because the table rows themselves
    // carry no name.
    for (const auto& c : cases) EXPECT_EQ(review::milkingTimesPlausible(c.prs, c.morning, c.evening), c.ok) << c.prs << c.morning << "-" << c.evening;
}

TEST(FarmRules, RotationOfTheAlternatingMilking) {
    using review::Rotation;
    // Fields are scheme, morning, evening, the farm's current AT milking and the last one from the
    // master data. U with A after M rotates, but A after A fails. T with M after an empty last one
    // rotates. An empty or unknown code (X) fails, as does a 00:00 time on either side. S is
    // reported as not alternating.
    struct Case {
        const char *prs, *morning, *evening, *gemelk, *last;
        Rotation r;
    } cases[] = {
        {"U", "06:00", "17:00", "A", "M", Rotation::Rotates}, {"U", "06:00", "17:00", "A", "A", Rotation::Fails},
        {"T", "06:00", "17:00", "M", "", Rotation::Rotates},  {"T", "06:00", "17:00", "", "A", Rotation::Fails},
        {"T", "06:00", "17:00", "X", "A", Rotation::Fails},   {"T", "00:00", "17:00", "A", "M", Rotation::Fails},
        {"M", "06:00", "00:00", "A", "M", Rotation::Fails},   {"S", "00:00", "00:00", "", "", Rotation::NotAlternating},
    };
    // The streamed scheme and the two milking codes are enough to tell the failing case apart.
    for (const auto& c : cases) EXPECT_EQ(review::rotation(c.prs, c.morning, c.evening, c.gemelk, c.last), c.r) << c.prs << c.gemelk << c.last;
}

TEST(FarmRules, TestDateWindowEdges) {
    using review::DateWindow;
    using review::MasterDates;
    // The parsed optional is dereferenced without a check, so every date string in the table must
    // be a valid screen date.
    const auto d = [](const char* s) { return *review::parseScreenDate(s); };
    // Today matches the fixture clock of 10.03.2024, so a farm row dated 11.03.2024 counts as
    // lying in the future.
    const review::Date today = d("10.03.2024");
    const MasterDates last{"01.01.2024"};
    // With the last test on 01.01.2024 and a window of 22 to 50 days, 23.01 (22 days later) and
    // 20.02 (50 days later) are rejected, while 24.01 and 19.02 pass. Both bounds are therefore
    // exclusive.
    const DateWindow four{22, 50};
    // A missing master entry means the farm is unknown to the master data and lets any date pass.
    // A missing window means the interval has none, and then every date fails.
    struct Case {
        std::optional<MasterDates> master;
        std::optional<DateWindow> window;
        const char* rowPrd;
        const char* date;
        bool ok;
    } cases[] = {
        {last, four, "01.03.2024", "23.01.2024", false},  // exactly min days after: outside
        {last, four, "01.03.2024", "24.01.2024", true},
        {last, four, "01.03.2024", "19.02.2024", true},
        {last, four, "01.03.2024", "20.02.2024", false},  // exactly max days after
        {std::nullopt, four, "01.03.2024", "01.01.2000", true},  // farm not in the master data
        {last, std::nullopt, "01.03.2024", "24.01.2024", false},  // no window for the interval
        {last, four, "01.01.1900", "24.01.2024", false},
        {last, four, "11.03.2024", "24.01.2024", false},  // farm row dated after today
        {MasterDates{""}, four, "01.03.2024", "01.01.2000", true},  // no last test
        {MasterDates{"01.01.1900"}, four, "01.03.2024", "01.01.2000", true},
    };
    // Both the date and the farm row's test date are streamed, because several cases share one of
    // them.
    for (const auto& c : cases)
        EXPECT_EQ(review::dateWindowOk(c.master, c.window, c.rowPrd, d(c.date), today), c.ok) << c.date << " " << c.rowPrd;
}

TEST(FarmRules, FollowUpCodesFreeTheirPartners) {
    using V = std::vector<std::size_t>;
    // Each case lists the follow-up codes of a block's rows, the index of the row being applied
    // and the indices expected to be reset. The pairs show that N or T next to O frees both rows,
    // that O applied first frees only its partner, and that O,T,N frees only the N at index 2.
    // Codes outside N, O and T (RE, RB) free nothing.
    struct Case {
        std::vector<std::string> codes;
        std::size_t current;
        V reset;
    } cases[] = {
        {{"N", "O"}, 0, {0, 1}}, {{"T", "O"}, 0, {0, 1}}, {{"N", "T"}, 0, {0}}, {{"O", "N"}, 0, {1}},
        {{"O", "T"}, 0, {1}},    {{"O", "T", "N"}, 0, {2}}, {{"O"}, 0, {}},    {{"RE", "RB"}, 0, {}},
    };
    // The block's first code is enough to identify the failing case.
    for (const auto& c : cases) EXPECT_EQ(review::followUpResets(c.codes, c.current), c.reset) << c.codes[0];
}

TEST(FarmRules, SnapshotText) {
    // Every one of the twelve fields is followed by a slash and the text ends with a semicolon.
    // The two empty fields therefore show as three slashes in a row, and the trailing pair is
    // "/;".
    EXPECT_EQ(review::panelSnapshot({"912345", "1", "01", "01.03.2024", "A", "S", "4", "2", "", "", "06:00", "17:30"}),
              "912345/1/01/01.03.2024/A/S/4/2///06:00/17:30/;");
}

// ---- the panel ----

// Block 1 of farm "912345" waits for its master row (EDVNR 1001); the
// address import's farms with EDVNR 0 are there too.
class FarmAssignmentTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        // The clock is fixed at 10.03.2024 noon, so the "date after today" checks have a known
        // today.
        st->ctx->now = [] { return localTime(2024, 3, 10, 12, 0, 0); };
        farm(1, 1001, "912345");
        // The farm is turned back into an unassigned import row: EDVNR 0, status 50 and no name.
        // The panel has to find the master row 1001 again through BS and AE.
        conn().execute("update work_betriebe set EDVNR=0, Status=50, NameBS='' where block=1");
        // A crate on analyser block 501 gives the overview a sample line for the farm.
        crate(1, 501, "30001", 2);
        rebuildAll();
        // The precondition is an overview that shows the unassigned status 50 before any panel is
        // opened.
        ASSERT_EQ(scalar("select status_betr from work_batch_neu where block=1"), "50");
        // The panel works on the station's context and on its rebuild object, whose mode the tests
        // read after an apply.
        panel = std::make_unique<FarmAssignment>(*st->ctx, *st->rebuild);
    }
    void TearDown() override {
        // The panel is destroyed before the station it refers to is torn down.
        panel.reset();
        ReviewTest::TearDown();
    }
    // The second argument says the overview grid is present. With false, open refuses without any
    // message.
    bool open() { return panel->open(st->select(1), true); }
    // The column argument may be any SQL expression, such as concat_ws, so one call can compare
    // several fields. It reads block 1's farm row.
    std::string farmRow(const std::string& column) { return scalar("select " + column + " from work_betriebe where block=1"); }
    std::string overviewRow(const std::string& column) {
        // Ordering by zeile1 descending picks the last overview line of block 1.
        return scalar("select " + column + " from work_batch_neu where block=1 order by zeile1 desc limit 1");
    }
    std::unique_ptr<FarmAssignment> panel;
};

TEST_F(FarmAssignmentTest, AssigningAFarmWritesEverythingAndTheOverviewFollows) {
    ASSERT_TRUE(open());
    // An unassigned farm (EDVNR 0) opens in the identity area. An assigned one opens in the test
    // area, as the later tests show.
    EXPECT_EQ(panel->activeArea(), Area::Identity);
    EXPECT_EQ(panel->bnbs(), "912345");
    EXPECT_EQ(panel->schart(), "1");
    EXPECT_EQ(panel->testDate(), "01.03.2024");
    // The snapshot is taken when the panel opens, in the same text format that panelSnapshot
    // produces.
    EXPECT_EQ(panel->beforeSnapshot(), "912345/1/01/01.03.2024/A/S/4/2///06:00/17:30/;");
    panel->setLookup(Lookup::Bhv1, "B");
    EXPECT_EQ(panel->apply(), ApplyResult::Applied);
    // No message or question was expected, so verify proves the apply ran without any.
    st->op.verify();
    EXPECT_FALSE(panel->isOpen());

    // After the apply the row carries the master number and name, status 0, the AE padded to two
    // digits, PRDOK 1 and the chosen bhv1. PRD and MBM are stored in SQL date and time form.
    EXPECT_EQ(farmRow("concat_ws('/',EDVNR,BETRIEB,NameBS,AE,SCHART,Status,fcode,PRDOK,bhv1,PRD,MBM)"),
              "1001/912345/Müller, Hof Ährenfeld/01/1/0/0/1/B/2024-03-01/06:00:00");
    // The bhv1 code is written back to the master row as well, not only to the work row.
    EXPECT_EQ(scalar("select bhv1 from stamm_adr where edvnr=1001"), "B");
    ASSERT_EQ(st->log.entries.size(), 1u);
    const auto& e = st->log.entries[0];
    // There is exactly one log entry, of kind 6 and action 610 for block 1, with a single blank in
    // text1 and text4.
    EXPECT_EQ(std::make_tuple(e.kind, e.action, e.block, e.text1, e.text4), std::make_tuple(6, 610, std::int64_t(1), std::string(" "), std::string(" ")));
    EXPECT_EQ(e.text2, "912345/1/01/01.03.2024/A/S/4/2///06:00/17:30/;");
    EXPECT_EQ(e.text3, "912345/1/01/01.03.2024/A/S/4/2///06:00/17:30/;");
    // Applied with mode 5: the overview was rebuilt from the new farm data.
    EXPECT_EQ(st->rebuild->mode(), processing::mode::FarmAssigned);
    // After the rebuild the overview's last line shows status 0, the assigned number and the
    // master short name.
    EXPECT_EQ(overviewRow("concat_ws('/',status_betr,edvnr,kurzname)"), "0/1001/Müller, Hof Ährenfeld");
}

TEST_F(FarmAssignmentTest, NumberAndSubUnitAreCleanedBeforeTheSearch) {
    ASSERT_TRUE(open());
    // Blanks and leading zeros are stripped when the field is left, so "  00912345" becomes
    // "912345" and matches the master BS.
    panel->setBnbs("  00912345");
    panel->leaveBnbs();
    EXPECT_EQ(panel->bnbs(), "912345");
    // A one-digit sub-unit is accepted and stored zero-padded as "01".
    panel->setAe("1");
    EXPECT_EQ(panel->apply(), ApplyResult::Applied);
    EXPECT_EQ(farmRow("AE"), "01");
}

// The farm's test date lies before its samples (overview 29); the corrected
// date must show at once, although modes 5 and 7 keep the date findings.
TEST_F(FarmAssignmentTest, ACorrectedTestDateShowsTheRightStatusAfterTheRebuild) {
    // The farm is made assigned with a test date of 20.02.2024, which lies before its samples, and
    // the rebuild turns that into overview status 29.
    conn().execute("update work_betriebe set EDVNR=1001, Status=0, PRD='2024-02-20' where block=1");
    rebuildAll();
    ASSERT_EQ(overviewRow("status_betr"), "29");
    ASSERT_TRUE(open());
    // An assigned farm opens straight in the test area.
    EXPECT_EQ(panel->activeArea(), Area::Test);
    panel->setTestDate("01.03.2024");
    EXPECT_EQ(panel->apply(), ApplyResult::Applied);
    EXPECT_EQ(overviewRow("status_betr"), "0");
    EXPECT_EQ(overviewRow("prd"), "2024-03-01");
    // The other way round: a date outside the samples is seen at once too.
    st->rebuild->setMode(processing::mode::Partial);
    // A new panel is built because the previous one closed after its successful apply.
    panel = std::make_unique<FarmAssignment>(*st->ctx, *st->rebuild);
    ASSERT_TRUE(open());
    // A date of 05.03.2024 lies outside the samples, and the overview must show 29 again straight
    // after the apply.
    panel->setTestDate("05.03.2024");
    EXPECT_EQ(panel->apply(), ApplyResult::Applied);
    EXPECT_EQ(st->rebuild->mode(), processing::mode::FarmAssignLeft);
    EXPECT_EQ(overviewRow("status_betr"), "29");
}

// One row of the message table. A null prepare, edit or check is skipped. Each script entry is
// checked in order: true expects a yes/no question answered with the given value, false expects a
// plain message.
struct PanelCase {
    const char* name;
    std::function<void(FarmAssignmentTest&)> prepare;             // rows before opening
    std::function<void(FarmAssignment&)> edit;                    // the operator's input
    std::vector<std::tuple<bool, std::string, bool>> script;      // question?, text, answer
    ApplyResult result;
    std::function<void(FarmAssignmentTest&, FarmAssignment&)> check;
};

// Without this overload gtest would print the case's raw bytes in failure output.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

// Makes the fixture's helpers public so that the free helper and the table lambdas can reach them
// through a cast.
class PanelMessages : public FarmAssignmentTest, public ::testing::WithParamInterface<PanelCase> {
public:
    using FarmAssignmentTest::farmRow;
    using FarmAssignmentTest::overviewRow;
    using FarmAssignmentTest::scalar;
    // Gives table code access to the fixture's protected connection.
    db::Connection& db() { return conn(); }
};

// An assigned farm with an alternating scheme, opened in the test area.
void assigned(FarmAssignmentTest& t, const char* prs, const char* gemelk, const char* lastGemelk) {
    // The cast reaches db(), which only PanelMessages makes public.
    auto& p = static_cast<PanelMessages&>(t);
    // Status 0 with EDVNR 1001 makes the farm count as assigned, and PRS and GEMELK set its
    // milking scheme and current AT milking.
    p.db().execute("update work_betriebe set EDVNR=1001, Status=0, PRS=" + db::q(prs) + ", GEMELK=" + db::q(gemelk) +
                   " where block=1");
    // Lgemelk is the last AT milking that the rotation rule compares against.
    p.db().execute("update stamm_adr set Lgemelk=" + db::q(lastGemelk) + " where edvnr=1001");
    // The overview line must carry the number too, or open treats the farm as unassigned.
    p.db().execute("update work_batch_neu set edvnr=1001 where block=1");
}

// Each case is run by AnswerAsTheTableSays: prepare the rows, open, edit, expect the script,
// apply, then check.
const PanelCase kPanelCases[] = {
    {"AlreadyAssignedAskFirst",
     [](FarmAssignmentTest& t) { assigned(t, "S", "", ""); },
     [](FarmAssignment& a) { a.switchArea(); },
     {{true, "Zuordnung Betrieb ändern ?", false}},
     ApplyResult::Stopped,
     [](FarmAssignmentTest& t, FarmAssignment& a) {
         // A declined confirmation stops the apply, leaves the panel open and leaves the status of
         // the already assigned row at 0.
         EXPECT_TRUE(a.isOpen());
         EXPECT_EQ(static_cast<PanelMessages&>(t).farmRow("Status"), "0");
     }},
    {"NotInTheMasterDataTryAgain", nullptr, [](FarmAssignment& a) { a.setBnbs("4711"); },
     {{true, "Betrieb nicht in der Stamm-Datei, erneut ändern ?", true}}, ApplyResult::Stopped,
     [](FarmAssignmentTest&, FarmAssignment& a) {
         // Answering yes to "try again" returns to the identity area and restores the number the
         // panel opened with, dropping 4711.
         EXPECT_EQ(a.activeArea(), Area::Identity);
         EXPECT_EQ(a.bnbs(), "912345");
     }},
    {"NotInTheMasterDataGiveUp", nullptr, [](FarmAssignment& a) { a.setBnbs("4711"); },
     {{true, "Betrieb nicht in der Stamm-Datei, erneut ändern ?", false}}, ApplyResult::Discarded,
     [](FarmAssignmentTest& t, FarmAssignment& a) {
         // Giving up closes the panel, and the farm row keeps EDVNR 0.
         EXPECT_FALSE(a.isOpen());
         EXPECT_EQ(static_cast<PanelMessages&>(t).farmRow("EDVNR"), "0");
     }},
    {"TwoMasterRowsCountAsNone",
     [](FarmAssignmentTest& t) {
         // A second master row with the same BS and AE makes the lookup ambiguous, and the panel
         // reports it exactly like a missing farm.
         static_cast<PanelMessages&>(t).db().execute(
             "insert into stamm_adr (EDVNR, KURZBEZ, BS, AE) values (1002, 'Doppelt', '912345', '01')");
     },
     nullptr, {{true, "Betrieb nicht in der Stamm-Datei, erneut ändern ?", false}}, ApplyResult::Discarded, nullptr},
    {"UnknownNumberSchemeFindsNothing", nullptr, [](FarmAssignment& a) { a.setSchart("3"); },
     {{true, "Betrieb nicht in der Stamm-Datei, erneut ändern ?", false}}, ApplyResult::Discarded, nullptr},
    {"EmptySubUnitFindsNothing", nullptr, [](FarmAssignment& a) { a.setAe(""); },
     {{true, "Betrieb nicht in der Stamm-Datei, erneut ändern ?", false}}, ApplyResult::Discarded, nullptr},
    {"RobotFarmNotFound",
     [](FarmAssignmentTest& t) { static_cast<PanelMessages&>(t).db().execute("update work_betriebe set MFR='R' where block=1"); },
     [](FarmAssignment& a) {
         // A robot farm (MFR R) opens in the test area with switching disabled. Editing the number
         // anyway ends in a plain message and a discard.
         EXPECT_EQ(a.activeArea(), Area::Test);
         EXPECT_FALSE(a.switchEnabled());
         a.setBnbs("4711");
     },
     {{false, "Roboterbetriebe können nicht geändert werden", false}}, ApplyResult::Discarded, nullptr},
    {"InvalidDate", nullptr, [](FarmAssignment& a) { a.setTestDate("31.02.2024"); }, {{false, "Ungültiges Datum", false}},
     ApplyResult::Stopped, [](FarmAssignmentTest& t, FarmAssignment& a) {
         // An impossible date such as 31.02 stops the apply and moves focus to the test date
         // field.
         EXPECT_EQ(a.focus(), review::Field::Pruefdatum);
         // The overview line carries the farm already.
         EXPECT_EQ(static_cast<PanelMessages&>(t).overviewRow("edvnr"), "1001");
     }},
    {"BlankDate", nullptr, [](FarmAssignment& a) { a.setTestDate("  .  .    "); },
     {{false, "'  .  .    ' ist kein gültiges Datum", false}}, ApplyResult::Stopped, nullptr},
    {"DateAfterToday", nullptr, [](FarmAssignment& a) { a.setTestDate("11.03.2024"); },
     {{false, "Datum größer Tages-Datum !!", false}}, ApplyResult::Stopped, nullptr},
    {"MilkingTimes", [](FarmAssignmentTest& t) {
         // T with A after M rotates, so the only fault left in this case is the milking times.
         assigned(t, "T", "A", "M");
         // With the morning at 06:00, an MBA of 11:00 is the T pair that milkingTimesPlausible
         // rejects.
         static_cast<PanelMessages&>(t).db().execute("update work_betriebe set MBA='11:00:00' where block=1");
     },
     nullptr, {{false, "Fehler beim Melkbeginn / -Ende, Abbruch", false}}, ApplyResult::Stopped,
     [](FarmAssignmentTest&, FarmAssignment& a) { EXPECT_EQ(a.activeArea(), Area::Test); }},
    {"AtMilkingEmpty", [](FarmAssignmentTest& t) { assigned(t, "T", "", "M"); }, nullptr,
     {{false, "AT-Gemelk muss gefüllt sein", false}}, ApplyResult::Stopped,
     [](FarmAssignmentTest&, FarmAssignment& a) { EXPECT_EQ(a.focus(), review::Field::AtGemelk); }},
    {"AtMilkingDoesNotRotateDeclined", [](FarmAssignmentTest& t) { assigned(t, "U", "A", "A"); }, nullptr,
     {{true, "AT-Gemelk rotiert nicht, trotzdem übernehmen ?", false}}, ApplyResult::Stopped,
     [](FarmAssignmentTest& t, FarmAssignment&) {
         // Declining the non-rotating milking leaves both the acceptance flag and fcode at 0.
         auto& p = static_cast<PanelMessages&>(t);
         EXPECT_EQ(p.farmRow("concat_ws('/',GEMOK,fcode)"), "0/0");
     }},
    {"AtMilkingDoesNotRotateAccepted", [](FarmAssignmentTest& t) { assigned(t, "U", "A", "A"); }, nullptr,
     {{true, "AT-Gemelk rotiert nicht, trotzdem übernehmen ?", true}}, ApplyResult::Applied,
     [](FarmAssignmentTest& t, FarmAssignment&) { EXPECT_EQ(static_cast<PanelMessages&>(t).farmRow("GEMOK"), "1"); }},
    {"InvalidCode", [](FarmAssignmentTest& t) {
         // S needs no AT milking, so the invalid method code Z is the only fault in this case.
         assigned(t, "S", "", "");
         static_cast<PanelMessages&>(t).db().execute("update work_betriebe set PRM='Z' where block=1");
     },
     nullptr, {{false, "MSIF fehlerhaft, bitte ändern", false}}, ApplyResult::Stopped,
     [](FarmAssignmentTest&, FarmAssignment& a) { EXPECT_EQ(a.focus(), review::Field::Methode); }},
    {"DateOutsideTheWindowDeclined", [](FarmAssignmentTest& t) {
         assigned(t, "S", "", "");
         // The last test on 20.02.2024 lies only 10 days before the test date 01.03.2024, which
         // puts it outside the date window.
         static_cast<PanelMessages&>(t).db().execute("update stamm_adr set LPMDAT='2024-02-20' where edvnr=1001");
     },
     nullptr, {{true, "PM-Datum nicht gültig, trotzdem übernehmen ?", false}}, ApplyResult::Stopped,
     [](FarmAssignmentTest& t, FarmAssignment& a) {
         EXPECT_TRUE(a.isOpen());
         // PRDOK F marks the row as not yet posted.
         EXPECT_EQ(static_cast<PanelMessages&>(t).farmRow("PRDOK"), "F");  // the row stays unposted
     }},
    {"DateOutsideTheWindowAccepted", [](FarmAssignmentTest& t) {
         assigned(t, "S", "", "");
         // The same short gap as above, but here the yes answer overrides the date check.
         static_cast<PanelMessages&>(t).db().execute("update stamm_adr set LPMDAT='2024-02-20' where edvnr=1001");
     },
     nullptr, {{true, "PM-Datum nicht gültig, trotzdem übernehmen ?", true}}, ApplyResult::Applied,
     [](FarmAssignmentTest& t, FarmAssignment&) { EXPECT_EQ(static_cast<PanelMessages&>(t).farmRow("PRDOK"), "1"); }},
};

TEST_P(PanelMessages, AnswerAsTheTableSays) {
    const PanelCase& c = GetParam();
    // Rows are prepared before opening because open reads the farm and overview rows.
    if (c.prepare) c.prepare(*this);
    ASSERT_TRUE(open());
    if (c.edit) c.edit(*panel);
    // Expectations are registered before apply, in the order the panel must raise them.
    for (const auto& [question, text, answer] : c.script) {
        if (question)
            st->op.expectYesNo(text, answer);
        else
            st->op.expectMessage(text);
    }
    EXPECT_EQ(panel->apply(), c.result);
    // Verify fails if any expected message or question was not raised.
    st->op.verify();
    if (c.check) c.check(*this, *panel);
}

INSTANTIATE_TEST_SUITE_P(FarmAssignment, PanelMessages, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FarmAssignmentTest, AnAcceptedAnswerIsNotAskedAgainForTheBlock) {
    // U with A after A does not rotate, so the first apply asks.
    assigned(*this, "U", "A", "A");
    // The invalid method makes the first apply stop after the question has been accepted.
    conn().execute("update work_betriebe set PRM='Z' where block=1");
    ASSERT_TRUE(open());
    st->op.expectYesNo("AT-Gemelk rotiert nicht, trotzdem übernehmen ?", true);
    st->op.expectMessage("MSIF fehlerhaft, bitte ändern");
    // The accepted rotation question is followed by the method message, which stops the apply.
    EXPECT_EQ(panel->apply(), ApplyResult::Stopped);
    panel->setLookup(Lookup::Methode, "A");
    // The second apply raises no new question, because the one answer was registered only once and
    // verify passes.
    EXPECT_EQ(panel->apply(), ApplyResult::Applied);
    st->op.verify();
    // The acceptance from the first attempt is stored together with the corrected method.
    EXPECT_EQ(farmRow("concat_ws('/',GEMOK,PRM)"), "1/A");
}

TEST_F(FarmAssignmentTest, RefusedLinesAndReaders) {
    st->op.expectMessage("Es ist kein Betrieb ausgewählt");
    // Opening without a selected line refuses with a message.
    EXPECT_FALSE(panel->open(std::nullopt, true));
    EXPECT_FALSE(panel->open(st->select(1), false));  // no overview grid: nothing happens
    // SchonUPD 1 marks the overview line as already changed, and open refuses it.
    conn().execute("update work_batch_neu set SchonUPD='1'");
    st->op.expectMessage("Betrieb wurde bereits geändert");
    EXPECT_FALSE(open());
    // A second station for user 9 with read rights only is refused before any rows are read.
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    FarmAssignment readerPanel(*reader.ctx, *reader.rebuild);
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(readerPanel.open(reader.select(1), true));
    st->op.verify();
    reader.op.verify();
}

TEST_F(FarmAssignmentTest, LookupsAcceptOnlyCodesOfTheirKeyTables) {
    assigned(*this, "S", "", "");
    ASSERT_TRUE(open());
    // Each case gives the typed text and what setLookup returns. Codes of the key table are kept,
    // including lower-case b for the method. Unknown or two-letter codes come back empty. Frequenz
    // keeps its value 2 whatever is typed.
    struct Case {
        Lookup field;
        const char* typed;
        const char* kept;
    } cases[] = {
        {Lookup::Methode, "b", "b"},     {Lookup::Methode, "Q", ""},       {Lookup::Methode, "AB", ""},
        {Lookup::Intervall, "8", "8"},   {Lookup::Nachkontrolle, "RE", "RE"}, {Lookup::Nachkontrolle, "X", ""},
        {Lookup::AtGemelk, "M", "M"},    {Lookup::AtGemelk, " ", ""},      {Lookup::Bhv1, "B", "B"},
        {Lookup::Bhv1, "X", ""},         {Lookup::Frequenz, "1", "2"},     // cannot be changed
    };
    // The typed value is streamed because several cases share a field.
    for (const auto& c : cases) EXPECT_EQ(panel->setLookup(c.field, c.typed), c.kept) << c.typed;
    // Opening these lists starts from a blank.
    panel->setLookup(Lookup::Nachkontrolle, "N");
    // Opening the list clears the field to a single blank, dropping the N set just before.
    panel->openList(Lookup::Nachkontrolle);
    EXPECT_EQ(panel->lookup(Lookup::Nachkontrolle), " ");
    // The interval is still 8 from the table above, and its description comes from the key table.
    EXPECT_EQ(panel->description(Lookup::Intervall), "8-wöchentlich");
    panel->setLookup(Lookup::AtGemelk, "M");
    EXPECT_EQ(panel->description(Lookup::AtGemelk), "Morgengemelk");
}

TEST_F(FarmAssignmentTest, SwitchingAreasAsksBeforeDiscardingTestDetails) {
    assigned(*this, "S", "", "");
    ASSERT_TRUE(open());
    EXPECT_EQ(panel->activeArea(), Area::Test);
    // With no edits in the test area, switching needs no question.
    panel->switchArea();
    EXPECT_EQ(panel->activeArea(), Area::Identity);
    panel->switchArea();
    panel->setLookup(Lookup::Intervall, "8");
    // After an edit, declining the discard keeps the panel in the test area.
    st->op.expectYesNo("Eingaben verwerfen ?", false);
    panel->switchArea();
    EXPECT_EQ(panel->activeArea(), Area::Test);
    st->op.expectYesNo("Eingaben verwerfen ?", true);
    panel->switchArea();
    EXPECT_EQ(panel->activeArea(), Area::Identity);
    // Accepting the discard restores the interval to 4 and leaves morningBegin empty.
    EXPECT_EQ(panel->lookup(Lookup::Intervall), "4");
    EXPECT_EQ(panel->morningBegin(), "");
    st->op.verify();
}

TEST_F(FarmAssignmentTest, FollowUpCodeFreesThePartnerRowOfTheBlock) {
    assigned(*this, "S", "", "");
    // The current row carries follow-up code N with status 40.
    conn().execute("update work_betriebe set PRKNA='N', Status=40 where block=1");
    {
        // farm() is called again for block 1, which adds the partner row and a second master row
        // for 1001. Its builder sets the partner's code O and status 30 inside this scope.
        auto partner = farm(1, 1001, "912345");
        partner.text("PRKNA", "O");
        partner.number("Status", 30);
    }
    // One of the two master rows for 1001 is removed, since two rows would count as no match and
    // the apply would stop.
    conn().execute("delete from stamm_adr where edvnr=1001 and KURZBEZ is not null limit 1");
    ASSERT_TRUE(open());
    EXPECT_EQ(panel->apply(), ApplyResult::Applied);
    // Both rows of the block end at status 0 and keep their codes.
    EXPECT_EQ(scalar("select group_concat(concat(PRKNA,':',Status) order by betr_id) from work_betriebe where block=1"),
              "N:0,O:0");
}

}  // namespace
}  // namespace palvorin::test
