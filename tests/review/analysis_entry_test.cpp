// Analysis values typed by hand: how a typed value is read, the refusals of
// both panels, and what reaches the display and, after the write-back, work_msc.
#include <functional>

#include "review/analysis_entry.h"
#include "review/staging.h"
#include "review/writeback.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::AnalysisField;
using review::AnalysisFields;

// Without a comma the digits are hundredths ("412" and "0412" give 412); with a comma or a dot,
// the part after it is padded to two places ("4,1" gives 410, ",5" gives 50). Surrounding blanks
// are trimmed, while an empty text, a letter, a second comma or a lone comma give nullopt.
TEST(TypedValues, PercentagesAndPhWithOrWithoutTheirComma) {
    struct Case {
        const char* typed;
        std::optional<long long> hundredths;
    } cases[] = {
        {"412", 412}, {"4,12", 412}, {"0412", 412}, {"4,1", 410}, {",5", 50}, {"6,6", 660}, {"660", 660},
        {"4.12", 412}, {" 395 ", 395}, {"", std::nullopt}, {"4x", std::nullopt}, {"4,1,2", std::nullopt}, {",", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(review::typedHundredths(c.typed), c.hundredths) << c.typed;
    // percentFieldText puts a comma before the last two digits, hundredthsColumn writes 5 as 0.05,
    // and yieldFieldText keeps one decimal ("235" gives "23,5").
    EXPECT_EQ(review::percentFieldText("412"), "4,12");
    EXPECT_EQ(review::hundredthsColumn(5), "0.05");
    EXPECT_EQ(review::yieldFieldText("235"), "23,5");
}

// Crate 30001 (analyser block 501): bottles 1-3 paired, bottle 4 a sample
// without analysis.
class AnalysisEntryTest : public ReviewTest {
protected:
    // After the rebuild the station selects block 1 with crate 30001 and opens its batch, so every
    // test starts with the review display open on that crate.
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        sample(1, "30001", 4);
        rebuildAll();
        st->select(1, "30001");
        st->openBatch();
    }
    void crateView() {
        // Entries below kFixedViews are the fixed views; every later entry whose text contains
        // 30001 is selected, and with one crate that is one view.
        const auto& entries = st->review->display().viewEntries();
        for (std::size_t i = review::kFixedViews; i < entries.size(); ++i)
            if (entries[i].find("30001") != std::string::npos) st->review->display().selectView(int(i));
    }
    // Valid values in the order of the panel's fields; 412 and 480, typed without a comma, are
    // read as 4,12 and 4,80.
    static AnalysisFields typed(const char* bottle) {
        return {bottle, "412", "3,4", "480", "150", "22", "6,6", "Nachmessung"};
    }
    // The running-number counter in konst; comparing it before and after shows whether a call took
    // a number.
    std::int64_t lfdInsert() { return std::stoll(scalar("select LfdInsert from konst")); }
};

TEST_F(AnalysisEntryTest, NewBottleNeedsACrateView) {
    review::NewBottleEntry entry(*st->ctx, *st->review);
    // View 0 is one of the fixed views, not a crate, so both kinds of open are refused with their
    // own messages.
    st->review->display().selectView(0);
    st->op.expectMessage(std::string(review::kChooseCrateText));
    EXPECT_FALSE(entry.open(true));
    st->op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(entry.open(false));
    crateView();
    EXPECT_TRUE(entry.open(true));
    EXPECT_EQ(entry.crate(), "30001");
    EXPECT_EQ(entry.bottleWidth(), 2);
}

TEST_F(AnalysisEntryTest, BottleNumberChecks) {
    // A crate size of 60 makes 61 the first refused bottle number.
    conn().execute("update paramverarb set KastenGr=60");
    crateView();
    review::NewBottleEntry entry(*st->ctx, *st->review);
    ASSERT_TRUE(entry.open(true));
    struct Case {
        const char* bottle;
        const char* message;  // empty: accepted
    } cases[] = {
        {"", "Nummer fehlt, bitte eingeben oder Vorgang Abbrechen"},
        {"61", "Die Flaschennummer 61 ist größer als die Vorgabe der Kastengrösse 60"},
        {"9", "Flaschen-Nummer auf Gegenseite nicht vorhanden"},
        {"2", "Flaschen-Nummer in Batch 30001 bereits vorhanden !!\rBitte neue Nummer eingeben oder Vorgang Abbrechen"},
        {"04", ""},
    };
    // Bottle 9 is not in the crate, which has samples 1 to 4, and bottle 2 is already paired; "04"
    // is accepted because sample 4 has no analysis and the leading zero is read away.
    for (const Case& c : cases) {
        entry.fields().bottle = c.bottle;
        if (*c.message) st->op.expectMessage(c.message);
        EXPECT_EQ(entry.checkBottle(), !*c.message) << c.bottle;
        st->op.verify();
        // A refused number keeps the focus on the bottle field, and an accepted one moves it on to
        // Fat.
        EXPECT_EQ(entry.focus(), *c.message ? AnalysisField::Bottle : AnalysisField::Fat) << c.bottle;
    }
}

TEST_F(AnalysisEntryTest, StoreChecksEveryValueInOrder) {
    crateView();
    review::NewBottleEntry entry(*st->ctx, *st->review);
    ASSERT_TRUE(entry.open(true));
    struct Case {
        std::function<void(AnalysisFields&)> change;
        const char* message;
        AnalysisField field;
    } cases[] = {
        {[](auto& f) { f.bottle = ""; }, "Flaschen-Nummer nicht eingegeben", AnalysisField::Bottle},
        {[](auto& f) { f.fat = ""; }, "Fett-% nicht eingegeben", AnalysisField::Fat},
        {[](auto& f) { f.protein = "x"; }, "Eiweiss-% nicht eingegeben", AnalysisField::Protein},
        {[](auto& f) { f.lactose = ""; }, "Lactose-% nicht eingegeben", AnalysisField::Lactose},
        {[](auto& f) { f.cells = ""; }, "Zellzahl nicht eingegeben", AnalysisField::Cells},
        {[](auto& f) { f.urea = ""; }, "Harnstoff nicht eingegeben", AnalysisField::Urea},
        {[](auto& f) { f.ph = ""; }, "PH-Wert nicht eingegeben", AnalysisField::Ph},
        {[](auto& f) { f.ph = "7,6"; }, "PH-Wert ausserhalb der zulässigen Grenzen, bitte ändern", AnalysisField::Ph},
        {[](auto& f) { f.ph = "599"; }, "PH-Wert ausserhalb der zulässigen Grenzen, bitte ändern", AnalysisField::Ph},
    };
    const std::int64_t before = lfdInsert();
    for (const Case& c : cases) {
        // Each case starts again from valid values, so only the changed field fails; the cases run
        // in the order store checks the fields, and a "x" counts as not entered.
        entry.fields() = typed("4");
        c.change(entry.fields());
        st->op.expectMessage(c.message);
        // 7,6 and 599 are refused as out of range, while the 6,6 of typed() is accepted.
        EXPECT_FALSE(entry.store()) << c.message;
        st->op.verify();
        EXPECT_EQ(entry.focus(), c.field) << c.message;
    }
    // Nothing was stored and no running number taken.
    EXPECT_EQ(lfdInsert(), before);
    // Nothing is staged for user 7 and nothing is logged.
    EXPECT_FALSE(review::hasPendingLines(conn(), 7));
    EXPECT_TRUE(st->log.entries.empty());
}

TEST_F(AnalysisEntryTest, ANewBottleReachesWorkMscInTheBatchsAnalyserBlock) {
    crateView();
    review::NewBottleEntry entry(*st->ctx, *st->review);
    ASSERT_TRUE(entry.open(true));
    const std::int64_t lfdnr = lfdInsert();
    entry.fields() = typed("4");
    ASSERT_TRUE(entry.store());
    // After a store the panel stays open with the bottle field cleared and the focus back on it,
    // ready for the next bottle; one running number is taken.
    EXPECT_TRUE(entry.isOpen());
    EXPECT_EQ(entry.focus(), AnalysisField::Bottle);
    EXPECT_EQ(entry.fields().bottle, "");
    EXPECT_EQ(lfdInsert(), lfdnr + 1);
    EXPECT_EQ(scalar("select concat_ws('/',lfdnr_msc,batch,flnr_msc,fp,ep,lp,zz,hst,ph,fourier,AktionMSC,Kommentar) "
                     "from work_anzeige_neu where user_id=7 and flnr_mkg=4"),
              std::to_string(lfdnr) + "/30001/4/4.12/3.4/4.8/150/22/6.6/T/I/Nachmessung");
    ASSERT_EQ(st->log.entries.size(), 1u);
    EXPECT_EQ(st->log.entries[0].action, 780);
    EXPECT_EQ(st->log.entries[0].text2, "4");
    // text2 holds the bottle and text3 the values with two decimals for the percentages, as pinned
    // here.
    EXPECT_EQ(st->log.entries[0].text3, "4.12/3.40/4.80/150/22/0;");

    // The panel closes only after asking about a bottle typed but not stored.
    entry.fields().bottle = "5";
    st->op.expectYesNo(std::string(review::kUnsavedBottleQuestion), true);
    // With bottle 5 typed, answering yes keeps the panel open with the focus on Fat, and answering
    // no closes it.
    EXPECT_FALSE(entry.close());
    EXPECT_EQ(entry.focus(), AnalysisField::Fat);
    st->op.expectYesNo(std::string(review::kUnsavedBottleQuestion), false);
    EXPECT_TRUE(entry.close());

    // The write-back for user 7 stores the staged line in work_msc as whole hundredths, in
    // analyser block 501, with the running number taken at entry.
    review::WriteBack(st->db, st->op, 7).run("S");
    EXPECT_EQ(scalar("select concat_ws('/',block,flnr,fp,ep,lp,zz,hst,phid,lfdnr) from work_msc where batch='30001' and flnr=4"),
              "501/4/412/340/480/150/22/660/" + std::to_string(lfdnr));
}

TEST_F(AnalysisEntryTest, ABottleGoneBeforeStoringStillTakesARunningNumber) {
    crateView();
    review::NewBottleEntry entry(*st->ctx, *st->review);
    ASSERT_TRUE(entry.open(true));
    const std::int64_t lfdnr = lfdInsert();
    entry.fields() = typed("9");
    st->op.expectMessage("Flaschen-Nummer auf Gegenseite nicht vorhanden");
    EXPECT_FALSE(entry.store());
    // Even though bottle 9 is refused at store time, the counter has gone up by one.
    EXPECT_EQ(lfdInsert(), lfdnr + 1);
    EXPECT_TRUE(entry.isOpen());
}

TEST_F(AnalysisEntryTest, PhOptionalWithoutTheSiteRule) {
    // With PHLoesch 'N', an empty pH is accepted and both ph and fourier stay NULL.
    conn().execute("update paramverarb set PHLoesch='N'");
    crateView();
    review::NewBottleEntry entry(*st->ctx, *st->review);
    ASSERT_TRUE(entry.open(true));
    entry.fields() = typed("4");
    entry.fields().ph = "";
    ASSERT_TRUE(entry.store());
    EXPECT_EQ(scalar("select concat_ws('/',ifnull(ph,'-'),ifnull(fourier,'-')) from work_anzeige_neu where user_id=7 and "
                     "flnr_mkg=4"),
              "-/-");
}

TEST_F(AnalysisEntryTest, ChangingTheValuesOfALine) {
    crateView();
    review::AnalysisChange change(*st->ctx, *st->review);
    // Opening on the paired line of bottle 2 fills the fields with comma text, pH with two
    // decimals ("6,60"), and puts the focus on Fat.
    ASSERT_TRUE(change.open(st->line("30001", 2, true), true));
    EXPECT_EQ(change.crate(), "30001");
    EXPECT_EQ(change.fields().fat, "4,12");
    EXPECT_EQ(change.fields().ph, "6,60");
    EXPECT_EQ(change.focus(), AnalysisField::Fat);
    // "395", typed without a comma, is read as 3,95.
    change.fields().fat = "395";
    change.fields().cells = "88";
    ASSERT_TRUE(change.store());
    // Unlike the new-bottle panel, the change panel closes after a store.
    EXPECT_FALSE(change.isOpen());
    EXPECT_EQ(scalar("select concat_ws('/',fp,zz,AktionMSC) from work_anzeige_neu where user_id=7 and flnr_msc=2"),
              "3.95/88/A");
    ASSERT_EQ(st->log.entries.size(), 1u);
    EXPECT_EQ(st->log.entries[0].action, 790);
    // text2 holds the old values and text3 the new ones, each starting with the bottle number.
    EXPECT_EQ(st->log.entries[0].text2, "2/4.12/3.4/4.8/150/22/6.6;");
    EXPECT_EQ(st->log.entries[0].text3, "2/3.95/3.40/4.80/88/22/6.60;");
    review::WriteBack(st->db, st->op, 7).run("S");
    EXPECT_EQ(scalar("select concat_ws('/',block,fp,zz) from work_msc where batch='30001' and flnr=2"), "501/395/88");
    // Only bottle 2 is written; bottle 1 keeps its fat value.
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=1"), "412");
}

TEST_F(AnalysisEntryTest, AChangedLineThatIsGoneIsTold) {
    review::AnalysisChange change(*st->ctx, *st->review);
    ASSERT_TRUE(change.open(st->line("30001", 2, true), true));
    // Building the display again renumbers the lines, so the line the panel opened is no longer
    // found; store refuses and stages nothing.
    st->review->display().build();  // built again meanwhile: the line has a new Zaehler
    st->op.expectMessage(std::string(review::kLineGoneText));
    EXPECT_FALSE(change.store());
    EXPECT_FALSE(review::hasPendingLines(conn(), 7));
}

}  // namespace
}  // namespace palvorin::test
