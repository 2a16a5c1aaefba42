// The processing parameters page: scaled limits, the check-digit rule of
// batch kind "BS", the analyser codes, the decimals of the additional
// values in every dictionary table, readers, and a saved value at work.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "processing/overview.h"
#include "processing/rebuild.h"
#include "settings/examination_kinds.h"
#include "settings/processing_params.h"
#include "settings_fixture.h"

namespace palvorin::test {
namespace {

using settings::ProcessingParameters;

// Same station as SettingsTest: a writer with user maintenance is logged in.
class ProcessingParamsTest : public SettingsTest {};

// Yield is typed in tenths: "2,5" is stored as 2.5 and "3" as 0.3. pH is typed in hundredths, so
// "6,50" is stored as 650.
TEST_F(ProcessingParamsTest, LimitsAreStoredAtTheirScale) {
    ProcessingParameters p(*ctx);
    p.open();
    ASSERT_TRUE(p.setYield("MilchMin", "2,5"));
    ASSERT_TRUE(p.setYield("MilchMax", "3"));
    ASSERT_TRUE(p.setPh("PHMin", "6,50"));
    ASSERT_TRUE(p.set("KastenGr", "40"));
    // Nothing is stored before "Übernehmen".
    EXPECT_EQ(scalar("select MilchMin from paramverarb"), "2");
    ASSERT_TRUE(p.save());
    EXPECT_EQ(scalar("select concat(MilchMin,'/',MilchMax,'/',PHMin,'/',KastenGr) from paramverarb"), "2.5/0.3/650/40");
}

TEST_F(ProcessingParamsTest, WrongNumbersAreRefusedAndChangeNothing) {
    ProcessingParameters p(*ctx);
    p.open();
    op.expectMessage(std::string(settings::kNumberWrong)).expectMessage(std::string(settings::kNumberWrong));
    // A period is not the decimal sign here, and "4O" holds a letter O. Each refusal shows
    // kNumberWrong.
    EXPECT_FALSE(p.setYield("MilchMin", "2.5"));
    EXPECT_FALSE(p.set("KastenGr", "4O"));
    // Closing after two refused edits leaves the stored 2 and 50.
    p.close();
    EXPECT_EQ(scalar("select concat(MilchMin,'/',KastenGr) from paramverarb"), "2/50");
}

TEST_F(ProcessingParamsTest, BatchKindBsKeepsTheCheckDigitRuleOff) {
    ProcessingParameters p(*ctx);
    p.open();
    ASSERT_EQ(p.value("PruefIt"), "J");
    // Setting batchid to 0, the kind the test name calls BS, turns PruefIt to N at once.
    ASSERT_TRUE(p.set("batchid", "0"));
    EXPECT_EQ(p.value("PruefIt"), "N");
    // set reports success, but the value stays N as long as batchid is 0, both at save and at
    // close.
    ASSERT_TRUE(p.set("PruefIt", "J"));  // the box cannot switch it on again
    ASSERT_TRUE(p.save());
    EXPECT_EQ(scalar("select concat(batchid,PruefIt) from paramverarb"), "0N");
    // Also when the window closes with the edit pending.
    p.open();
    ASSERT_TRUE(p.set("PruefIt", "J"));
    p.close();
    EXPECT_EQ(scalar("select PruefIt from paramverarb"), "N");
}

// SCHART 7 is not a known key kind. Cancel drops the pending LaborNr edit, so LaborNr stays empty,
// and close still stores SCHART as 1.
TEST_F(ProcessingParamsTest, CancelDropsTheEditAndRepairsAnUnknownKeyKind) {
    conn().execute("update paramverarb set SCHART=7");
    ProcessingParameters p(*ctx);
    p.open();
    ASSERT_TRUE(p.set("LaborNr", "123"));
    p.cancel();
    p.close();
    EXPECT_EQ(scalar("select concat(LaborNr,'/',SCHART) from paramverarb"), "/1");
}

TEST_F(ProcessingParamsTest, AnalyserCodesReachTheImportMapping) {
    ProcessingParameters p(*ctx);
    p.open();
    // Leaving a code field of an additional value writes its mapping at once.
    conn().execute("insert into base_mscin (CS83_ID, FeldAlias, Bezeichnung) values ('', 'MERKMAL1', 'Merkmal 1')");
    // Feature codes are written to base_mscin at once. GName and PHID are checked there only after
    // save, and paramverarb holds all three after save.
    ASSERT_TRUE(p.setFeatureCode(1, "#M1/"));
    EXPECT_EQ(scalar("select CS83_ID from base_mscin where FeldAlias='MERKMAL1'"), "#M1/");
    ASSERT_TRUE(p.set("GName", "#6X/"));
    ASSERT_TRUE(p.set("PHID", "#0P/"));
    ASSERT_TRUE(p.save());
    EXPECT_EQ(scalar("select CS83_ID from base_mscin where FeldAlias='GName'"), "#6X/");
    EXPECT_EQ(scalar("select CS83_ID from base_mscin where FeldAlias='PHID'"), "#0P/");
    EXPECT_EQ(scalar("select concat(GName,PHID,MerkmalWert1) from paramverarb"), "#6X/#0P/#M1/");
}

// Item 000134 (additional value 2) in the farm, dated and animal lines;
// line 22 also holds item 800013 of width 40, whose group "00800013400"
// contains the text 000134 across its item and length.
class FeatureDecimalsTest : public ProcessingParamsTest {
protected:
    void SetUp() override {
        ProcessingParamsTest::SetUp();
        conn().execute("insert into aded_ddeddi_exp (DDE, DDI, sort_id, FeldAlias, laenge) values "
                       "('880033', '000134', 900, 'MERKMAL2', '10'), ('870299', '000134', 10, 'MERKMAL2', '100'), "
                       "('880033', '000133', 901, 'MERKMAL1', '10')");
        for (int id : {6, 33}) append(id, "00000133100" "00000134100");
        append(22, "00800013400" "00000134100");
        conn().execute("insert into base_felder (DB_Feld, FeldAlias, Typ, Dezimal, Laenge, Feldinhalt) values "
                       "('work_msc.Merkmal2', 'MERKMAL2', 'N', 0, 10, 'Zusatzmerkmal 2'), "
                       "('work_msc.Merkmal1', 'MERKMAL1', 'N', 0, 10, 'Zusatzmerkmal 1')");
    }
    // Adds the groups to the end of the daten of header row id.
    void append(int id, const std::string& groups) {
        conn().execute("update aded_ddeddi_header_exp set daten=concat(daten," + db::q(groups) + ") where id=" + db::n(id));
    }
    std::string line(int id) { return scalar("select daten from aded_ddeddi_header_exp where appl_id=1 and id=" + db::n(id)); }
    // Joins the header lines, the export rows for items 00013x and the dictionary decimals, so one
    // comparison covers all three tables.
    std::string snapshot() {
        return scalar("select group_concat(daten order by id separator '|') from aded_ddeddi_header_exp") + "#" +
               scalar("select group_concat(concat(dde,ddi,laenge) order by dde, ddi separator '|') from aded_ddeddi_exp where ddi like '00013%'") +
               "#" + scalar("select group_concat(concat(Feldinhalt,Dezimal) separator '|') from base_felder where Feldinhalt like 'Zusatz%'");
    }
};

TEST_F(FeatureDecimalsTest, EveryDefinitionLineAndDictionaryFollows) {
    ProcessingParameters p(*ctx);
    p.open();
    const std::string line1 = line(1), line81 = line(81), before22 = line(22);
    for (int d : {0, 1, 2}) {
        ASSERT_TRUE(p.setFeatureDecimals(2, std::to_string(d)));
        // For d = 1 the expected group is "00000134101": item, width 10, decimals 1.
        const std::string group = "00000134" "10" + std::to_string(d);
        for (int id : {6, 22, 33}) EXPECT_NE(line(id).find(group), std::string::npos) << id << " d=" << d;
        // The other items keep their groups.
        EXPECT_NE(line(6).find("00000133100"), std::string::npos);
        EXPECT_NE(line(22).find("00800013400"), std::string::npos);
        // The same length and the intact 800013 group show that only the whole 000134 group was
        // rewritten.
        EXPECT_EQ(line(22).size(), before22.size());
        EXPECT_EQ(line(1), line1);
        EXPECT_EQ(line(81), line81);
        EXPECT_EQ(scalar("select Dezimal from base_felder where Feldinhalt='Zusatzmerkmal 2'"), std::to_string(d));
        EXPECT_EQ(scalar("select Dezimal from base_felder where Feldinhalt='Zusatzmerkmal 1'"), "0");
        // The three-digit group takes the decimals; the export's width stays 10.
        EXPECT_EQ(scalar("select laenge from aded_ddeddi_exp where dde='870299'"), "10" + std::to_string(d));
        EXPECT_EQ(scalar("select laenge from aded_ddeddi_exp where dde='880033' and ddi='000134'"), "10");
    }
    ASSERT_TRUE(p.save());
    // The decimals change the tables at once, but paramverarb waits for save and then holds the
    // last value, 2.
    EXPECT_EQ(scalar("select MerkmalDezimal2 from paramverarb"), "2");
}

TEST_F(FeatureDecimalsTest, DecimalsOutsideZeroToTwoChangeNothing) {
    ProcessingParameters p(*ctx);
    p.open();
    const std::string before = snapshot();
    // Only 0 to 2 are taken. Each refusal shows kDecimalsWrong and leaves the snapshot and
    // MerkmalDezimal2 unchanged.
    for (const char* bad : {"3", "-1", "x"}) {
        op.expectMessage(std::string(settings::kDecimalsWrong));
        EXPECT_FALSE(p.setFeatureDecimals(2, bad)) << bad;
    }
    p.close();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(scalar("select MerkmalDezimal2 from paramverarb"), "0");
}

TEST_F(ProcessingParamsTest, ReadersChangeNothing) {
    login(6, foundation::AccessRight::Read);
    ProcessingParameters p(*ctx);
    p.open();
    // Three refusals, one each for set, setFeatureCode and save.
    op.expectMessage("Funktion nicht erlaubt").expectMessage("Funktion nicht erlaubt").expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(p.set("KastenGr", "10"));
    EXPECT_FALSE(p.setFeatureCode(1, "#M1/"));
    EXPECT_FALSE(p.save());
    p.close();
    EXPECT_EQ(scalar("select KastenGr from paramverarb"), "50");
}

TEST_F(ProcessingParamsTest, ExaminationKindsBeyondTheDataCentreNeedUserMaintenance) {
    // Kind 7 has qob N, so only a user with user maintenance may edit it.
    conn().execute("insert into schl_untersuchungsart (Code, scanCode, Beschreibung, qob, aktiv) values "
                   "(7, '#Z7/', 'Laborintern', 'N', 'J')");
    settings::ExaminationKinds kinds(*ctx);
    EXPECT_EQ(kinds.active().rowCount(), 2u);
    EXPECT_EQ(kinds.editable().rowCount(), 3u);
    // The maintainer sees 3 editable kinds and may change kind 7.
    EXPECT_TRUE(kinds.store(7, "Beschreibung", "Intern geändert"));
    login(6, foundation::AccessRight::Write);  // a writer without user maintenance
    settings::ExaminationKinds restricted(*ctx);
    // A writer without maintenance (user 6, Zugang_benutzer N) sees 2 kinds. Storing to kind 7 is
    // refused, but kind 1 can still be changed.
    EXPECT_EQ(restricted.editable().rowCount(), 2u);
    EXPECT_FALSE(restricted.store(7, "Beschreibung", "nicht erlaubt"));
    EXPECT_TRUE(restricted.store(1, "aktiv", "N"));
    // A self-join reads the two values in one scalar.
    EXPECT_EQ(scalar("select concat(b.Beschreibung,'/',a.aktiv) from schl_untersuchungsart a, schl_untersuchungsart b "
                     "where a.Code=1 and b.Code=7"),
              "Intern geändert/N");
}

// The crate size stored by the page is the one the next rebuild checks bottles against.
TEST_F(ProcessingParamsTest, SavedCrateSizeIsReadByTheNextRebuild) {
    // Check digits are switched off before the rebuild runs.
    conn().execute("update paramverarb set PruefIt='N'");
    Fixture f(conn());
    f.farm("276000012345678").block(1).edvnr(4711);
    f.sample(1, "10010", 30).yield(25.0);
    f.analysis("10010", 30).fat(412).protein(340);
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    // Each call runs a full rebuild at level "0" and reads the status of bottle 30 in crate 10010.
    const auto status = [&] {
        rebuild.setMode(processing::mode::Full);
        rebuild.setLevel("0");
        rebuild.request(*ctx);
        return scalar("select status from work_mkg where status_fla=0 and kasten='10010' and flnr=30");
    };
    // With the stored crate size of 50, bottle 30 fits and the status is not 19.
    ASSERT_NE(status(), "19");
    ProcessingParameters p(*ctx);
    p.open();
    ASSERT_TRUE(p.set("KastenGr", "20"));
    ASSERT_TRUE(p.save());
    // With size 20, bottle 30 lies past the crate, so the next rebuild sets status 19.
    EXPECT_EQ(status(), "19");
}

}  // namespace
}  // namespace palvorin::test
