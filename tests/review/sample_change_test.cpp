// "Probedaten ändern": every refusal of the panel leaves the display as it
// was; every accepted change moves and pairs the sample as the operator
// meant it, and the write-back carries it into work_mkg.
#include <functional>

#include "review/sample_change.h"
#include "review/writeback.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::SampleChange;
using review::SampleField;

// Farm block 1: crate 30001 with bottles 1-5 and an analysis of bottle 7
// alone; crate 30002 with bottles 1-3 and an analysis of bottle 4 alone.
class SampleChangeTest : public ReviewTest {
protected:
    // After the rebuild, selecting crate 30001 and opening Batch builds user 7's rows in
    // work_anzeige_neu. The tests read and change those rows.
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 5);
        analysis(501, "30001", 7, "390", "320");
        crate(1, 502, "30002", 3);
        analysis(502, "30002", 4, "455", "350");
        rebuildAll();
        st->select(1, "30001");
        st->openBatch();
    }
    // The display as "crate/sample bottle/analysis bottle/fat/codes" per line in sort order.
    std::string display() {
        // One token per display line. Fat is shown as fp divided by 100, so 412 reads 4.12. The
        // last part joins the sample and analysis action codes.
        return scalar("select group_concat(concat_ws('/',kasten,ifnull(flnr_mkg,'-'),ifnull(flnr_msc,'-'),ifnull(fp,'-'),"
                      "concat(ifnull(AktionMKG,''),ifnull(AktionMSC,''))) order by kasten, flnr_mkg, flnr_msc separator ' ') "
                      "from work_anzeige_neu where user_id=7");
    }
    // The panel opened on a line of the display.
    std::unique_ptr<SampleChange> openOn(const std::string& kasten, int flnr) {
        // The panel opens on the line's Zaehler. Opening with false instead of true is refused, as
        // ALineWithoutSampleBottleCannotBeChanged shows.
        auto c = std::make_unique<SampleChange>(*st->ctx, *st->review);
        EXPECT_TRUE(c->open(st->line(kasten, flnr), true));
        return c;
    }
    // Writes the display changes for user 7 back into work_mkg, run with S.
    void writeBack() { review::WriteBack(st->db, st->op, 7).run("S"); }
    std::string mkg(const std::string& what, const std::string& where) {
        return scalar("select " + what + " from work_mkg where " + where);
    }
};

TEST_F(SampleChangeTest, OpensWithTheLinesValues) {
    const auto c = openOn("30001", 2);
    // The old values come from the line: MK 250 shows as 25,0 (tenths with a comma), and the stall
    // is the STNR, equal to the bottle number.
    EXPECT_EQ(c->old().bottle, "2");
    EXPECT_EQ(c->old().yield, "25,0");
    EXPECT_EQ(c->old().crate, "30001");
    EXPECT_EQ(c->old().stall, "2");
    EXPECT_EQ(c->old().mark, 0);
    EXPECT_EQ(c->marks().front(), "0 Probe");
    EXPECT_EQ(c->focus(), SampleField::Bottle);
    // Opening the panel leaves the rebuild in ReopenOnly.
    EXPECT_EQ(st->rebuild->mode(), processing::mode::ReopenOnly);
}

TEST_F(SampleChangeTest, ALineWithoutSampleBottleCannotBeChanged) {
    SampleChange c(*st->ctx, *st->review);
    st->op.expectMessage("Flasche kann nicht erzeugt werden !");
    EXPECT_FALSE(c.open(st->line("30001", 7, true), true));
    st->op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(c.open(st->line("30001", 1), false));
}

// type edits the panel fields. questions lists the yes/no prompts in order, with the operator's
// answer. focus is where the panel must stand after the refusal.
struct Refusal {
    const char* name;
    std::function<void(review::SampleFields&)> type;
    std::vector<std::pair<std::string, bool>> questions;  // asked, answered
    const char* message;
    SampleField focus;
};

// Gives gtest the case name when it prints a parameter.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refusals : public SampleChangeTest, public ::testing::WithParamInterface<Refusal> {};

// Yields are typed in tenths: 995 is above the 99 kg maximum and 15 below the 2 kg minimum.
// Declining the prompt leaves the bottle without a yield, hence that message. Bottle 2 of 30001
// and bottle 3 of 30002 already hold samples, and 50 is the crate size.
const Refusal kRefusals[] = {
    {"NeitherBottleNorYield", [](auto& f) { f.bottle = ""; f.yield = ""; }, {}, "Prüfkennzeichen falsch", SampleField::Mark},
    {"StallNotNumeric", [](auto& f) { f.stall = "12a"; }, {}, "Stallnr nicht korrekt, bitte nur Ziffern eingeben",
     SampleField::Stall},
    {"EarTagMissing", [](auto& f) { f.earTag = " "; }, {}, "Ohrmarke fehlt", SampleField::EarTag},
    {"BottleWithoutYield", [](auto& f) { f.yield = "0"; }, {}, "Milchmenge fehlt, aber Flasche vorhanden",
     SampleField::Yield},
    {"CrateMissing", [](auto& f) { f.crate = ""; }, {}, "Kasten fehlt", SampleField::Crate},
    {"BottleTaken", [](auto& f) { f.bottle = "2"; }, {}, "Flasche bereits vorhanden !", SampleField::Bottle},
    {"SampleOfTheOtherCrateTaken", [](auto& f) { f.crate = "30002"; f.bottle = "3"; }, {}, "Flasche bereits vorhanden !",
     SampleField::Bottle},
    {"CrateNotOfThisFarm", [](auto& f) { f.crate = "39999"; }, {}, "Kasten in diesem Betrieb nicht vorhanden",
     SampleField::Crate},
    {"BottleAboveTheCrateSize", [](auto& f) { f.bottle = "51"; }, {},
     "Die Flaschennummer 51 ist größer als die Vorgabe der Kastengrösse 50", SampleField::Bottle},
    {"BottleNotNumeric", [](auto& f) { f.bottle = "4x"; }, {}, "Kein numerischer Wert", SampleField::Bottle},
    {"YieldTooLargeDeclined", [](auto& f) { f.yield = "995"; },
     {{"Wert ist zu gross, maximal 99 Kg, trotzdem übernehmen ? (Nein/Ok) ?", false}},
     "Milchmenge fehlt, aber Flasche vorhanden", SampleField::Yield},
    {"YieldTooSmallDeclined", [](auto& f) { f.yield = "15"; },
     {{"Wert ist zu klein, minimal 2 Kg, trotzdem übernehmen ? (Nein/Ok) ?", false}},
     "Milchmenge fehlt, aber Flasche vorhanden", SampleField::Yield},
    {"MarkedSampleWithoutEarTag", [](auto& f) { f.mark = 2; f.earTag = ""; }, {}, "Ohrmarke fehlt", SampleField::EarTag},
};

// Every refusal leaves the panel open with focus on the faulty field. The display is unchanged and
// nothing is logged.
TEST_P(Refusals, LeaveTheDisplayAndThePanelAsTheyWere) {
    const std::string before = display();
    const auto c = openOn("30001", 3);
    GetParam().type(c->fields());
    for (const auto& [question, answer] : GetParam().questions) st->op.expectYesNo(question, answer);
    st->op.expectMessage(GetParam().message);
    EXPECT_FALSE(c->apply());
    st->op.verify();
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(c->focus(), GetParam().focus);
    EXPECT_EQ(display(), before);
    EXPECT_TRUE(st->log.entries.empty());
    // A taken bottle is given back its old number.
    if (std::string(GetParam().name) == "BottleTaken") {
        EXPECT_EQ(c->fields().bottle, "3");
    }
}

INSTANTIATE_TEST_SUITE_P(SampleChange, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// checkYield reads digits without a comma as tenths (235 gives 23,5). Non-numeric text gives 0,0,
// a typed 23,5 stays, and focus moves on to Crate.
TEST_F(SampleChangeTest, YieldFieldReadsTenthsAndAsksOnlyAboveZero) {
    const auto c = openOn("30001", 1);
    for (const auto& [typed, shown] : std::vector<std::pair<std::string, std::string>>{
             {"235", "23,5"}, {"00", "0,0"}, {"ab", "0,0"}, {"23,5", "23,5"}, {"0", "0,0"}}) {
        c->fields().yield = typed;
        c->checkYield();  // 0 is below the minimum but not questioned
        EXPECT_EQ(c->fields().yield, shown) << typed;
        EXPECT_EQ(c->focus(), SampleField::Crate);
    }
    // 999 reads as 99,9, above the maximum; answering yes keeps it.
    st->op.expectYesNo("Wert ist zu gross, maximal 99 Kg, trotzdem übernehmen ? (Nein/Ok) ?", true);
    c->fields().yield = "999";
    c->checkYield();
    EXPECT_EQ(c->fields().yield, "99,9");
}

struct Change {
    const char* name;
    std::function<void(review::SampleFields&)> type;
    const char* display;      // the lines after the change
    const char* crateAfter;   // the sample row after the write-back: "kasten/flnr/ohr/prkz/status"
    const char* mkgWhere;     // which row
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class Changes : public SampleChangeTest, public ::testing::WithParamInterface<Change> {};

// The old ear tag DE03480100103 follows from sample(): 3480000000 + 1*100000 + 30001%1000*100 + 3.
// Moving bottle 3 to 7 pairs it with analysis 7 (fat 3.9) and leaves analysis 3 alone. Moving it
// to 30002/4 pairs it there at 4.55. Mark 1 empties the line's crate and bottle, and the
// write-back then gives kasten empty, flnr 0, prkz 4, status 99.
const Change kChanges[] = {
    {"EarTagOnly", [](auto& f) { f.earTag = "DE0111222333"; },
     "(30001)/-/7/3.9/ (30002)/-/4/4.55/ 30001/1/1/4.12/ 30001/2/2/4.12/ 30001/3/3/4.12/AA 30001/4/4/4.12/ "
     "30001/5/5/4.12/ 30002/1/1/4.12/ 30002/2/2/4.12/ 30002/3/3/4.12/",
     "30001/3/DE0111222333/0/0", "ohr in ('DE0111222333','DE03480100103')"},
    {"BottleMovedWithinTheCrate", [](auto& f) { f.bottle = "7"; },
     "(30001)/-/3/4.12/A (30002)/-/4/4.55/ 30001/1/1/4.12/ 30001/2/2/4.12/ 30001/4/4/4.12/ 30001/5/5/4.12/ "
     "30001/7/7/3.9/AA 30002/1/1/4.12/ 30002/2/2/4.12/ 30002/3/3/4.12/",
     "30001/7/DE03480100103/0/0", "ohr='DE03480100103'"},
    {"MovedToAnotherCrateAndBottle", [](auto& f) { f.crate = "30002"; f.bottle = "4"; },
     "(30001)/-/3/4.12/A (30001)/-/7/3.9/ 30001/1/1/4.12/ 30001/2/2/4.12/ 30001/4/4/4.12/ 30001/5/5/4.12/ "
     "30002/1/1/4.12/ 30002/2/2/4.12/ 30002/3/3/4.12/ 30002/4/4/4.55/KA",
     "30002/4/DE03480100103/0/0", "ohr='DE03480100103'"},
    {"MarkedDry", [](auto& f) { f.mark = 1; },
     "/-/3/4.12/AA (30001)/-/7/3.9/ (30002)/-/4/4.55/ 30001/1/1/4.12/ 30001/2/2/4.12/ 30001/4/4/4.12/ "
     "30001/5/5/4.12/ 30002/1/1/4.12/ 30002/2/2/4.12/ 30002/3/3/4.12/",
     "/0/DE03480100103/4/99", "ohr='DE03480100103'"},
};

// Each change closes the panel and sets the rebuild mode to SampleChanged. It writes one log
// entry, kind 70 and action 740, holding the old crate and bottle.
TEST_P(Changes, MoveAndPairTheSampleThenReachWorkMkg) {
    const auto c = openOn("30001", 3);
    GetParam().type(c->fields());
    EXPECT_TRUE(c->apply()) << GetParam().name;
    EXPECT_FALSE(c->isOpen());
    EXPECT_EQ(display(), GetParam().display);
    EXPECT_EQ(st->rebuild->mode(), processing::mode::SampleChanged);
    ASSERT_EQ(st->log.entries.size(), 1u);
    EXPECT_EQ(st->log.entries[0].kind, 70);
    EXPECT_EQ(st->log.entries[0].action, 740);
    EXPECT_EQ(st->log.entries[0].text1, "30001");
    EXPECT_EQ(st->log.entries[0].text2, "3");

    // The other samples and all analyses are recorded before the write-back, so any side effect
    // shows up as a difference.
    const std::string others = scalar("select group_concat(concat_ws('/',kasten,flnr,ohr,status) order by lfdnr) from work_mkg "
                                      "where not (" + std::string(GetParam().mkgWhere) + ")");
    const std::string analyses = scalar("select group_concat(concat_ws('/',block,batch,flnr,fp) order by lfdnr) from work_msc");
    writeBack();
    EXPECT_EQ(mkg("concat_ws('/',kasten,flnr,ohr,prkz,status)", GetParam().mkgWhere), GetParam().crateAfter);
    // Nothing else changed: the other samples and every analysis row stay.
    EXPECT_EQ(scalar("select group_concat(concat_ws('/',kasten,flnr,ohr,status) order by lfdnr) from work_mkg "
                     "where not (" + std::string(GetParam().mkgWhere) + ")"),
              others);
    EXPECT_EQ(scalar("select group_concat(concat_ws('/',block,batch,flnr,fp) order by lfdnr) from work_msc"), analyses);
}

INSTANTIATE_TEST_SUITE_P(SampleChange, Changes, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleChangeTest, AMovedSampleIsPairedByTheNextRebuild) {
    const auto c = openOn("30001", 3);
    c->fields().bottle = "7";
    ASSERT_TRUE(c->apply());
    writeBack();
    // rebuildAll sets mode Full, replacing the SampleChanged mode the apply left.
    rebuildAll();
    // Bottle 7 pairs; the analysis of bottle 3 waits without sample.
    EXPECT_EQ(scalar("select status from work_msc where batch='30001' and flnr=7"), "0");
    EXPECT_EQ(mkg("status", "kasten='30001' and flnr=7 and entity is not null"), "0");
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30001' and flnr=3 and entity is not null"), 0);
}

TEST_F(SampleChangeTest, SameCrateAndBottleKeepsThePlaceAndAcceptedFindings) {
    // A yield typed as tenths and a new stall number; the sample keeps its bottle.
    const auto c = openOn("30001", 4);
    c->fields().yield = "235";
    c->fields().stall = "417";
    c->fields().frequency = "1";
    ASSERT_TRUE(c->apply());
    // The display keeps the yield with a point (23.5) and the stall in both stnr and Sort_Stnr,
    // with kzstnr T. MFR takes the typed frequency.
    EXPECT_EQ(scalar("select concat_ws('/',mka,stnr,Sort_Stnr,kzstnr,MFR,AktionMKG,AktionMSC) from work_anzeige_neu "
                     "where user_id=7 and kasten='30001' and flnr_mkg=4"),
              "23.5/417/417/T/1/A/A");
    writeBack();
    // The write-back stores mka 23.5 and the typed 235 in mkt, leaves mk empty, and sets kzstallnr
    // T.
    EXPECT_EQ(mkg("concat_ws('/',mka,mk,mkt,stnr,kzstallnr,mfr)", "kasten='30001' and flnr=4"), "23.5//235/417/T/1");
}

TEST_F(SampleChangeTest, NavigationFollowsTheFieldsAndSkipsDisabledOnes) {
    using review::NavKey;
    struct Case {
        SampleField from;
        NavKey key;
        bool enabled;
        SampleField to;
    } cases[] = {
        {SampleField::Bottle, NavKey::Up, true, SampleField::Apply},
        {SampleField::Bottle, NavKey::Enter, true, SampleField::EarTag},
        {SampleField::EarTag, NavKey::Up, true, SampleField::Bottle},
        {SampleField::EarTag, NavKey::Up, false, SampleField::EarTag},
        {SampleField::Stall, NavKey::Down, true, SampleField::Yield},
        {SampleField::Stall, NavKey::Down, false, SampleField::Mark},
        {SampleField::Crate, NavKey::Enter, true, SampleField::Mark},
        {SampleField::Mark, NavKey::Enter, true, SampleField::Frequency},
        {SampleField::Frequency, NavKey::Down, true, SampleField::Apply},
        {SampleField::Apply, NavKey::Down, true, SampleField::Cancel},
        {SampleField::Apply, NavKey::Up, true, SampleField::Frequency},
    };
    // navigate is static. Up from Bottle wraps to Apply, and Enter moves forward. With the flag
    // false, Stall Down skips Yield for Mark, and EarTag Up stays on EarTag.
    for (const auto& c : cases)
        EXPECT_EQ(SampleChange::navigate(c.from, c.key, c.enabled), c.to) << int(c.from) << "/" << int(c.key);
}

// A read-only station is refused on open, even when opened with true.
TEST_F(SampleChangeTest, ReadersChangeNothing) {
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    reader.select(1, "30001");
    reader.openBatch();
    SampleChange c(*reader.ctx, *reader.review);
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(c.open(reader.line("30001", 1), true));
}

}  // namespace
}  // namespace palvorin::test
