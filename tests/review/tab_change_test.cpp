// The rules that open and leave the tab "Batch".
#include "review/staging.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using foundation::Page;

// Every test starts from farm block 1 with crate 30001 and a separate analysis line for batch
// 30077 that has no crate. The rebuild runs last, so the overview the tests select from already
// holds both kinds of line.
class TabChangeTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        // Crate 30001 has two bottles under analysis block 501. Those two bottles are the two
        // display lines later checked with rowCount() == 2.
        crate(1, 501, "30001", 2);
        // a batch whose crate never came: a line without farm
        analysis(502, "30077", 1);
        // This comes after all the inserts. A rebuild placed before them would leave the selected
        // lines out of the overview.
        rebuildAll();
    }
    review::Review& r() { return *st->review; }
};

// Leaving "Betriebe" for "Batch" is refused in two cases: when the selected line (block 502) has
// no farm, and when the overview has no rows at all. A read-only station is let through
// pageChanging and is stopped later, in pageChanged.
TEST_F(TabChangeTest, LeavingTheFarmsNeedsAFarmOrACrate) {
    st->select(502);
    // The message is registered before pageChanging runs. op.verify() at the end then checks that
    // exactly this text was shown.
    st->op.expectMessage("Batch ist noch nicht zugeodnet, Betrieb unbekannt");
    EXPECT_FALSE(r().pageChanging(*st->ctx, Page::Betriebe, Page::Batch));
    st->op.verify();

    // No data at all: the sort direction flips.
    conn().execute("delete from work_batch_neu");
    // The overview is reopened after the delete, so it really holds no rows. The direction is read
    // before the refused change so the flip can be compared afterwards.
    st->overview->open("select * from work_batch_neu");
    const std::string direction = st->overview->direction();
    st->op.expectMessage("Keine Daten vorhanden.");
    EXPECT_FALSE(r().pageChanging(*st->ctx, Page::Betriebe, Page::Batch));
    EXPECT_NE(st->overview->direction(), direction);
    st->op.verify();

    // Readers are not held back here; "Batch" tells them.
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    reader.overview->open("select * from work_batch_neu");
    // For the reader the refusal moves from pageChanging into pageChanged. pageChanged shows the
    // message and then the "Betriebe" page, once.
    EXPECT_TRUE(reader.review->pageChanging(*reader.ctx, Page::Betriebe, Page::Batch));
    reader.op.expectMessage("Keine Daten Vorhanden");
    reader.review->pageChanged(*reader.ctx, Page::Batch);
    EXPECT_EQ(reader.shown, std::vector<Page>{Page::Betriebe});
    reader.op.verify();
}

TEST_F(TabChangeTest, OpeningBatchBuildsTheDisplayOfTheFarmLine) {
    st->select(1, "30001");
    st->openBatch();
    EXPECT_EQ(st->rebuild->mode(), processing::mode::ReopenForBatchTab);
    EXPECT_EQ(st->rebuild->displayBlock(), std::optional<std::int64_t>(1));
    EXPECT_EQ(r().display().lines().rowCount(), 2u);
    EXPECT_TRUE(st->shown.empty());
    // Back on "Betriebe" the overview is reopened and the next rebuild is partial.
    EXPECT_TRUE(r().pageChanging(*st->ctx, Page::Batch, Page::Betriebe));
    r().pageChanged(*st->ctx, Page::Betriebe);
    EXPECT_EQ(st->rebuild->mode(), processing::mode::Partial);
    EXPECT_FALSE(st->overview->rows().empty());
}

TEST_F(TabChangeTest, LinesThatCannotBeShown) {
    struct Case {
        const char* name;
        std::string change;  // on the farm line
        std::string message;
    } cases[] = {
        {"changed", "SchonUPD='1'", "Daten wurden bereits geändert"},
        {"no crate", "kasten=''", "Daten nicht zugeordnet"},
        {"no farm", "edvnr=0", "kein Betrieb gewählt"},
    };
    // Each iteration rebuilds first. This way one case's column change lands on a rebuilt overview
    // instead of on top of the previous case's change.
    for (const auto& c : cases) {
        rebuildAll();
        conn().execute("update work_batch_neu set " + c.change + " where block=1");
        st->select(1);
        // shown is cleared so that the check below sees only the pages shown by this case's
        // pageChanged.
        st->shown.clear();
        st->op.expectMessage(c.message);
        r().pageChanged(*st->ctx, Page::Batch);
        st->op.verify();
        EXPECT_EQ(st->shown, std::vector<Page>{Page::Betriebe}) << c.name;
        // A refused line writes nothing to work_anzeige_neu, for any user.
        EXPECT_EQ(count("select count(*) from work_anzeige_neu"), 0) << c.name;
    }
}

// With farmsSetReady set, entering "Batch" first asks kExportFirstQuestion. "Yes" calls runExport
// once and sends the window back to "Betriebe". "No" clears the mark and builds the display.
TEST_F(TabChangeTest, FarmsSetReadyAskForTheExportFirst) {
    int exports = 0;
    // The export is replaced by a counter so the test can see whether, and how often, it ran.
    r().runExport = [&](foundation::Context&) { ++exports; };
    r().farmsSetReady = true;
    st->select(1, "30001");
    st->op.expectYesNo(std::string(review::kExportFirstQuestion), true);
    r().pageChanged(*st->ctx, Page::Batch);
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(st->shown, std::vector<Page>{Page::Betriebe});
    // "Nein": the mark goes, the display opens.
    st->op.expectYesNo(std::string(review::kExportFirstQuestion), false);
    r().pageChanged(*st->ctx, Page::Batch);
    EXPECT_FALSE(r().farmsSetReady);
    EXPECT_EQ(r().display().lines().rowCount(), 2u);
    st->op.verify();
}

// With a staged change and "yes" to kTakeOverQuestion, leaving "Batch" for "Stamm" still returns
// false. The change is written back, and "Betriebe" is shown instead of "Stamm".
TEST_F(TabChangeTest, AfterAWriteBackTheWindowGoesToTheFarms) {
    st->select(1, "30001");
    st->openBatch();
    review::Staging(*st->ctx).stage(st->line("30001", 1, true), review::Side::Analysis, "A", {{"fp", "5"}});
    st->op.expectYesNo(std::string(review::kTakeOverQuestion), true);
    // Leaving for "Stamm": refused, the window shows "Betriebe" instead.
    EXPECT_FALSE(r().pageChanging(*st->ctx, Page::Batch, Page::Stamm));
    EXPECT_EQ(st->shown, std::vector<Page>{Page::Betriebe});
    // The fp staged as "5" is stored as "500", in the hundredths form that hundredthsText
    // produces.
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=1"), "500");
    st->op.verify();
}

// In SampleChanged mode, leaving "Batch" sets SchonUPD to '1' on the overview line named by
// lastAnalysisEntry (block 1, crate 30001). That line then counts as changed, like the first case
// of LinesThatCannotBeShown.
TEST_F(TabChangeTest, ASampleChangeMarksTheLineOfTheLastAnalysisEntry) {
    st->select(1, "30001");
    st->openBatch();
    st->rebuild->setMode(processing::mode::SampleChanged);
    r().lastAnalysisEntry = std::make_pair(std::int64_t(1), std::string("30001"));
    EXPECT_TRUE(r().pageChanging(*st->ctx, Page::Batch, Page::Betriebe));
    EXPECT_EQ(scalar("select SchonUPD from work_batch_neu where block=1 and kasten='30001'"), "1");
}

}  // namespace
}  // namespace palvorin::test

namespace palvorin::test {
namespace {

// The button callback is replaced by a recorder, and openBatch runs three times. The first run
// finds no bhv1 mark, so the buttons stay hidden. The second run follows bhv1='B', so they show.
// The third follows a druckertable row, so the hint names that printer.
TEST_F(TabChangeTest, BhvButtonsShowForFarmsWithTheBhvMark) {
    std::vector<std::pair<bool, std::string>> shown;
    r().showBhvButtons = [&](bool visible, const std::string& hint) { shown.emplace_back(visible, hint); };
    st->select(1, "30001");
    st->openBatch();
    conn().execute("update work_betriebe set bhv1='B' where block=1");
    st->openBatch();
    conn().execute("insert into druckertable (Nr, Bezeichnung, Zweck, intern) values (2, 'Formulardrucker 3', "
                   "'Formalar (BHV1)', 0)");
    st->openBatch();
    const std::vector<std::pair<bool, std::string>> want = {
        {false, "bestimmten Drucker für BHV-Formular auswählen, bisher keiner ausgewählt"},
        {true, "bestimmten Drucker für BHV-Formular auswählen, bisher keiner ausgewählt"},
        {true, "bestimmten Drucker für BHV-Formular auswählen (Aktueller Drucker : Formulardrucker 3 )"},
    };
    EXPECT_EQ(shown, want);
}

}  // namespace
}  // namespace palvorin::test
