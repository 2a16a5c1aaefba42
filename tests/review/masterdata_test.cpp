// The farm master data: lookups of the option fields, the tab "Stamm" with
// its "Speichern", and the list, search, sort and detail of "Adress-Info".
#include "review/masterdata.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

// Shared scene for the master-data tests: farm 1001 in block 1, keyed by its BS number, plus a
// second delivery in block 5 keyed by the EU number of the same master row. The tab is opened on
// the station's rebuild.
class MasterDataTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        // farm() writes the master row and prepares the block 1 farm row with BS 09123456; PNR is
        // added to the farm row builder it returns.
        farm(1, 1001).text("PNR", "PN1");
        // These block 1 values are what the tab reads back as PRM_orig A, Agemelk M and an AMZM
        // time of 06:15:00.
        conn().execute("update work_betriebe set GEMELK='M', MBM_orig='06:15:00', PRM_orig='A', anz_gem=42 where block=1");
        // Master values that a save carries into the block 5 row: SCHART 2, PRM B, PRS T, PRI 2,
        // MFR 1. ANREDE 2 is shown as the text Frau.
        conn().execute("update stamm_adr set EU='276000009123456', BN='0912', PRM='B', PRS='T', PRI='2', MFR='1', "
                       "SCHART='2', ANREDE='2', NAME='Müller', Art='4' where EDVNR=1001");
        // The farm's second delivery under its EU number.
        conn().execute("insert into work_betriebe (BETRIEB, AE, PRM, PRS, PRI, MFR, PRD, block, EDVNR, PNR, GEMELK, "
                       "MBM_orig, PRM_orig, anz_gem) values ('276000009123456', '01', 'A', 'S', '4', '2', '2024-03-01', 5, "
                       "1001, 'PN1', 'M', '06:15:00', 'A', 42)");
        // Has no where clause, so it also covers the block 5 row; the tab's APMDAT reads 20240301.
        conn().execute("update work_betriebe set PRD_orig='20240301'");
        // One matched bottle, so the rebuild has a crate to build the overview line of block 1
        // from.
        crate(1, 501, "30001", 1);
        rebuildAll();
        // The check run counts the cows milked; the delivery's own count is what the tab shows.
        conn().execute("update work_betriebe set anz_gem=42 where EDVNR=1001");
        // The tab holds a reference to the station's Rebuild; the save test checks the mode it
        // leaves there.
        tab = std::make_unique<review::MasterDataTab>(*st->rebuild);
    }
    void TearDown() override {
        // The tab is released before the base TearDown destroys the station whose rebuild it
        // refers to.
        tab.reset();
        ReviewTest::TearDown();
    }
    std::unique_ptr<review::MasterDataTab> tab;
};

// acceptOption returns the typed code when the column accepts it; otherwise it returns an empty
// string.
TEST_F(MasterDataTest, LookupsKeepOnlyCodesTheFieldTakesAndItsTableHolds) {
    // Removing D from ausgabe makes AusBetr refuse D while still keeping M. This shows the
    // accepted codes come from that table.
    conn().execute("delete from ausgabe where text='D'");
    struct Case {
        const char* column;
        const char* typed;
        const char* kept;
    };
    // Lowercase m comes back as M. SCHART takes 5 but not 55. NachK keeps a single blank. A value
    // shaped like an SQL condition is refused rather than matched.
    const Case cases[] = {
        {"AusBetr", "X", ""},   {"AusBetr", "M", "M"},  {"AusBetr", "m", "M"},  {"AusBetr", "D", ""},
        {"BATCHART", "3", "3"}, {"BATCHART", "6", ""},  {"GMLP", "J", "J"},     {"HOST", "x", ""},
        {"Ziege", "N", "N"},    {"SCHART", "5", "5"},   {"SCHART", "9", ""},    {"SCHART", "55", ""},
        {"Art", "F", "F"},      {"Art", "Z", ""},       {"NachK", "O", "O"},    {"NachK", "T", ""},
        {"NachK", " ", " "},    {"bhv1", "B", "B"},     {"bhv1", "C", ""},      {"RBloeschen", "J", "J"},
        {"RBloeschen", "N", ""}, {"RBloeschen", "\" or \"1\"=\"1", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(review::acceptOption(conn(), c.column, c.typed), c.kept) << c.column << " " << c.typed;
}

TEST_F(MasterDataTest, TheTabShowsTheFarmWithItsCurrentTestOrSaysWhyNot) {
    // enter succeeds only for a line whose farm has a master row; the record then holds the farm's
    // current test fields.
    ASSERT_TRUE(tab->enter(*st->ctx, st->select(1)));
    const review::MasterRecord& r = tab->record();
    EXPECT_EQ(r.get("PRM_orig"), "A");
    EXPECT_EQ(r.get("AANZGem"), "42");
    EXPECT_EQ(r.get("APMDAT"), "20240301");
    EXPECT_EQ(r.get("Agemelk"), "M");
    // displayValue turns a six-digit time into hh:mm:ss and an ISO date into dd.mm.yyyy.
    EXPECT_EQ(review::displayValue("AMZM", "061500"), "06:15:00");
    EXPECT_EQ(review::displayValue("LPMDAT", "2024-02-05"), "05.02.2024");
    // The Stamm view has 22 lines: KURZBEZ at 0, the salutation at 5, Probenehmer at 16. The Info
    // view orders its lines differently and has MFR at 15.
    const auto lines = r.addressLines(conn(), review::MasterView::Stamm);
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0].name, "KURZBEZ");
    EXPECT_EQ(lines[0].value, "Müller, Hof Ährenfeld");
    EXPECT_EQ(lines[5].value, "Frau") << "the salutation's text";
    EXPECT_EQ(lines[16].name, "Probenehmer");
    EXPECT_EQ(r.addressLines(conn(), review::MasterView::Info)[15].name, "MFR");

    struct Case {
        const char* name;
        std::function<std::optional<review::OverviewLine>()> line;
        const char* message;
    };
    // Each case makes enter fail with its message and leaves the record unloaded, even after the
    // successful enter above.
    const Case cases[] = {
        {"no line", [] { return std::optional<review::OverviewLine>(); }, "Keine Daten Vorhanden"},
        {"unknown farm",
         [this] {
             auto l = st->select(1);
             // EDVNR 0 is what farms still waiting for their number carry, so such a line counts
             // as an unknown farm.
             l.edvnr = "0";
             return std::optional<review::OverviewLine>(l);
         },
         "Betrieb ist unbekannt. Keine weiteren Informationen vorhanden"},
        {"no master row",
         [this] {
             auto l = st->select(1);
             // No stamm_adr row has EDVNR 4711.
             l.edvnr = "4711";
             return std::optional<review::OverviewLine>(l);
         },
         "Betrieb nicht in den Stamm-Daten gefunden !"},
    };
    for (const Case& c : cases) {
        const auto line = c.line();
        // The message is expected before enter runs; verify then checks it was actually shown.
        st->op.expectMessage(c.message);
        EXPECT_FALSE(tab->enter(*st->ctx, line)) << c.name;
        st->op.verify();
        EXPECT_FALSE(tab->record().loaded()) << c.name;
    }
    // The window goes back to "Betriebe".
    st->review->enterMasterData = [this](foundation::Context& ctx) { return tab->enter(ctx, std::nullopt); };
    st->op.expectMessage("Keine Daten Vorhanden");
    st->review->pageChanged(*st->ctx, foundation::Page::Stamm);
    EXPECT_EQ(st->shown, std::vector<foundation::Page>{foundation::Page::Betriebe});
}

TEST_F(MasterDataTest, ReadersSeeTheRowButWriteNothing) {
    // A second station on the same database, user 8, with read access only.
    Station reader(scratch().params(), 8, foundation::AccessRight::Read);
    review::MasterDataTab readerTab(*reader.rebuild);
    ASSERT_TRUE(readerTab.enter(*reader.ctx, reader.select(1)));
    EXPECT_EQ(readerTab.record().get("AANZGem"), "") << "the current test is not copied for a reader";
    // A reader's setOption returns an empty string.
    EXPECT_EQ(readerTab.setOption(*reader.ctx, "AusBetr", "M"), "");
    reader.op.expectMessage("Funktion nicht erlaubt");
    // Saving is refused with a message, and AusBetr in stamm_adr stays empty.
    EXPECT_FALSE(readerTab.save(*reader.ctx));
    reader.op.verify();
    EXPECT_EQ(scalar("select ifnull(AusBetr, '') from stamm_adr where EDVNR=1001"), "");
}

TEST_F(MasterDataTest, SavingCarriesTheTestSettingsIntoTheFarmRowFoundByEuFirst) {
    ASSERT_TRUE(tab->enter(*st->ctx, st->select(1)));
    EXPECT_EQ(tab->setOption(*st->ctx, "AusBetr", "X"), "") << "cleared at once";
    EXPECT_EQ(tab->setOption(*st->ctx, "AusBetr", "M"), "M");
    EXPECT_EQ(tab->setOption(*st->ctx, "bhv1", "B"), "B");
    EXPECT_EQ(tab->setOption(*st->ctx, "HOST", "N"), "J") << "not editable on the tab";
    ASSERT_TRUE(tab->save(*st->ctx));
    // The master row gets the edited options. HOST keeps J, as setOption returned.
    EXPECT_EQ(scalar("select concat(AusBetr, bhv1, HOST) from stamm_adr where EDVNR=1001"), "MBJ");
    // The block 5 row, whose BETRIEB equals the master's EU number, takes the master's settings.
    // GEMELK and MBM come from the original values, MBA is emptied, and bhv1 is B.
    EXPECT_EQ(scalar("select concat_ws('/', BETRIEB, SCHART, PRM, PRS, PRI, MFR, GEMELK, MBM, ifnull(MBA, '-'), PNR, bhv1) "
                     "from work_betriebe where block=5"),
              "276000009123456/2/B/T/2/1/M/06:15:00/-/PN1/B");
    // The block 1 row, keyed by BS, keeps PRM A and no bhv1. Only the EU-matched row was written.
    EXPECT_EQ(scalar("select concat(BETRIEB, PRM, ifnull(bhv1, '')) from work_betriebe where block=1"), "09123456A");
    EXPECT_EQ(st->rebuild->mode(), processing::mode::ReopenOnly);

    // Without a farm row only the master row is saved.
    conn().execute("delete from work_betriebe");
    ASSERT_TRUE(tab->enter(*st->ctx, st->select(1)));
    tab->setOption(*st->ctx, "Ziege", "J");
    EXPECT_TRUE(tab->save(*st->ctx));
    EXPECT_EQ(scalar("select Ziege from stamm_adr where EDVNR=1001"), "J");
}

// Adds three master rows, each matching the search text 12 by a different column. Only 2001 gets a
// farm row (block 7), which the detail test checks.
class AddressInfoTest : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        conn().execute("insert into stamm_adr (EDVNR, KURZBEZ, BS, BN, EU, AE) values "
                       "(2001, 'Meier, Gut Lindenhof', '12345678', '', '276000012345678', '01'), "
                       "(2002, 'meiser Agrar', '91234567', '1299', '', '01'), "
                       "(2003, 'Özdemir Milch', '55512000', '', '120000000000001', '02')");
        conn().execute("insert into work_betriebe (BETRIEB, AE, block, EDVNR) values ('12345678', '01', 7, 2001)");
        info = std::make_unique<review::AddressInfo>(*st->ctx);
    }
    void TearDown() override {
        info.reset();
        MasterDataTest::TearDown();
    }
    // The EDVNR of each listed line, in list order.
    std::vector<std::string> numbers() {
        std::vector<std::string> out;
        for (const auto& l : info->lines()) out.push_back(l.edvnr);
        return out;
    }
    std::unique_ptr<review::AddressInfo> info;
};

TEST_F(AddressInfoTest, SearchByNumberOrName) {
    // Right after open, the list holds just the two waiting rows from ReviewTest with EDVNR 0.
    info->open();
    EXPECT_EQ(numbers(), (std::vector<std::string>{"0", "0"})) << "farms waiting for their number first";
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // 2001 matches 12 by BS 12345678, 2002 by BN 1299, 2003 by EU 120000000000001. Farm 1001
    // matches by none of its numbers. Names match from their start, so ö finds Özdemir Milch but
    // not Wartet, Özdemir. The last three texts find nothing.
    const Case cases[] = {
        {"12", {"2001", "2002", "2003"}},  // BS, BN or EU beginning with 12
        {"1234", {"2001"}},
        {"mei", {"2001", "2002"}},  // the short name in any case
        {"MEIER", {"2001"}},
        {"ö", {"2003"}},
        {"\" or 1=1 or \"", {}},
        {"1 or 1=1", {}},
        {"12) or (1=1", {}},
    };
    for (const Case& c : cases) {
        info->search(c.text);
        auto got = numbers();
        // Sorted here, so only which rows are found is compared, not their order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.found) << c.text;
    }
    info->search("");
    // An empty search lists every stamm_adr row, the waiting ones included.
    EXPECT_EQ(info->lines().size(), std::size_t(std::stoi(scalar("select count(*) from stamm_adr"))));
}

TEST_F(AddressInfoTest, TitlesSortNumbersAsNumbersAndNamesAsText) {
    info->search("");
    // sort takes a column index. Sorting the same column again turns the order to descending; a
    // new column starts ascending.
    info->sort(1);  // BS
    EXPECT_EQ(info->lines().front().bs, "07000001");
    EXPECT_EQ(info->lines().back().bs, "91234567");
    EXPECT_TRUE(info->ascending());
    info->sort(1);
    EXPECT_FALSE(info->ascending());
    EXPECT_EQ(info->lines().front().bs, "91234567");
    info->sort(5);  // NAME
    EXPECT_TRUE(info->ascending());
    EXPECT_EQ(info->lines().front().name, "Meier, Gut Lindenhof");
    // Index 0 is EDVNR, ascending because the column changed, so 2003 comes last.
    info->sort(0);
    EXPECT_EQ(info->lines().back().edvnr, "2003");
}

TEST_F(AddressInfoTest, TheDetailOfADoubleClickedFarm) {
    info->search("");
    // An empty number neither opens nor finds anything.
    EXPECT_FALSE(info->showDetail("")) << "an empty line does nothing";
    EXPECT_FALSE(info->detailOpen());
    // An unknown number still opens the detail, but with nothing found, and saving it fails.
    EXPECT_TRUE(info->showDetail("9999"));
    EXPECT_TRUE(info->detailOpen());
    EXPECT_FALSE(info->detailFound());
    EXPECT_FALSE(info->saveDetail());
    ASSERT_TRUE(info->showDetail("2001"));
    ASSERT_TRUE(info->detailFound());
    EXPECT_EQ(info->setDetailOption("Art", "1"), "4") << "only the robot and BHV1 fields change here";
    EXPECT_EQ(info->setDetailOption("bhv1", "B"), "B");
    EXPECT_EQ(info->setDetailOption("RBloeschen", "J"), "J");
    EXPECT_TRUE(info->saveDetail());
    // bhv1 and RBloeschen are saved; Art keeps 4.
    EXPECT_EQ(scalar("select concat(bhv1, RBloeschen, Art) from stamm_adr where EDVNR=2001"), "BJ4");
    // bhv1 is also copied into 2001's farm row in block 7.
    EXPECT_EQ(scalar("select bhv1 from work_betriebe where EDVNR=2001"), "B");
    info->closeDetail();
    EXPECT_FALSE(info->detailOpen());
}

}  // namespace
}  // namespace palvorin::test
