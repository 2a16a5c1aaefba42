/*
 * Runs the MKG import end to end on a test site: each test builds a delivery with gendata (farms
 * and files with chosen faults), places it with deliver or putFile, declares the closing messages
 * the operator must see, calls run and then checks the work_betriebe rows, the load-file lines
 * from mkgLines, the logdaten rows, the counters in konst and the folder each file ended in (work,
 * archive, rejected, puffer, the qob export). Numbering follows one rule shown in the tests: konst
 * starts at 1, each collected file takes the next number for its stem, then each file read takes
 * the next one as its block. MkgImportOptions::checkpoint lets a test break a folder at a named
 * stage. The crate, farm number, placeholder and order-check helpers are also tested on their own.
 */
#include "import/mkg_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "foundation/text.h"
#include "import/farm_records.h"
#include "mkg_site.h"

namespace palvorin::import {
namespace {

using gendata::FarmFault;
using gendata::FileFault;
using test::LogRow;

class MkgImportTest : public test::MkgSiteTest {
protected:
    // A fixed seed makes each delivery reproducible; cases pass other seeds to get other farms.
    gendata::Options options(std::uint64_t seed = 11) {
        gendata::Options o;
        o.seed = seed;
        o.samplesPerFarm = 12;
        o.crateSize = 10;
        o.datedPerMille = 0;  // dated farms only where a case asks for them
        return o;
    }
    // The source folder in the form the log stores paths, compared with the collected entry's
    // second text.
    std::string src() const { return foundation::logPath(source().string()); }
};

// ---------------------------------------------------------------------------
// A valid file with two farms: rows, load-file lines, log entries, archive.

TEST_F(MkgImportTest, ValidTwoFarmFile) {
    // The two farms are put into the first file alone, so one file (one stem, one block) carries
    // both.
    auto d = gendata::generateCases(options(), {FarmFault::None, FarmFault::None});
    d.files = {d.files[0]};
    d.files[0].farms = {0, 1};
    deliver(d);
    // Messages must be declared before run; the closing one names the farms read.
    op.expectMessage("2 Betriebe eingelesen");

    const auto result = run();
    ASSERT_TRUE(result.collected);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.counters.farms, 2);
    EXPECT_EQ(result.counters.headers, 2);
    EXPECT_EQ(result.counters.samples, d.sampleCount());

    // A number for the stem, one for the block; konst moved past both.
    EXPECT_EQ(number("select BlockNr from konst"), 3);
    // konst starts at 1: the file's stem took 2 and its block 3, so both counters end at 3, the
    // last number handed out.
    EXPECT_EQ(number("select ImportNr from konst"), 3);
    // Columns are checked by index below: 0 BETRIEB, 1 AE, 2 block, 3 Status, 5 EDVNR, 6 NameBS, 7
    // SN, 8 batchart, 9 PRD as yyyymmdd, 11 device_id.
    const auto farms = conn().query("select BETRIEB, AE, block, Status, fcode, EDVNR, NameBS, SN, batchart, "
                                    "date_format(PRD,'%Y%m%d'), PRD_orig, device_id from work_betriebe order by BETRIEB");
    ASSERT_EQ(farms.rowCount(), 2u);
    // Rows come back ordered by BETRIEB, not in generation order, so each row is matched to its
    // farm by number.
    std::map<std::string, const gendata::Farm*> byNumber;
    for (const auto& f : d.farms) byNumber[f.farmNumber] = &f;
    for (std::size_t r = 0; r < 2; ++r) {
        const gendata::Farm& f = *byNumber.at(farms.at(r, 0).str());
        EXPECT_EQ(farms.at(r, 1).str(), f.ae);
        // Both farms share block 3 because they came in one file; Status 0 is that of a farm
        // without fault.
        EXPECT_EQ(farms.at(r, 2).toInt(), 3);
        EXPECT_EQ(farms.at(r, 3).toInt(), 0);
        // EDVNR and NameBS come from the first master row the farm matched.
        EXPECT_EQ(farms.at(r, 5).toInt(), f.master.at(0).edvnr);
        EXPECT_EQ(farms.at(r, 6).str(), f.master.at(0).kurzbez);
        // Header items with umlauts and ß, converted once, blanks removed.
        EXPECT_EQ(farms.at(r, 7).str(), "PrüfringSüd-Weiß");
        EXPECT_EQ(farms.at(r, 11).str(), d.files[0].device);
        EXPECT_EQ(farms.at(r, 8).toInt(), f.batchKind);
        // The test date in PRD is compared in yyyymmdd form through the query's date_format.
        EXPECT_EQ(farms.at(r, 9).str(), f.testDate);
    }

    // Every sample once, in file order, with its crate and the fixed columns.
    const auto lines = mkgLines();
    ASSERT_EQ(int(lines.size()), d.sampleCount());
    // Lines are in file order across both farms; the first LfdNr is not fixed, only that each
    // following line is one higher.
    std::size_t i = 0;
    std::int64_t lfd = 0;
    for (int k : {0, 1}) {
        const auto& f = d.farms[std::size_t(k)];
        for (const auto& s : f.samples) {
            const auto& l = lines[i++];
            EXPECT_EQ(l.at("Block"), "3");
            if (lfd) {
                EXPECT_EQ(std::stoll(l.at("LfdNr")), lfd + 1);
            }
            lfd = std::stoll(l.at("LfdNr"));
            EXPECT_EQ(l.at("KASTEN"), s.labCrate);
            EXPECT_EQ(l.at("FLNR"), std::to_string(s.bottle));
            EXPECT_EQ(l.at("OHR"), s.earTag);
            EXPECT_EQ(l.at("TNAME"), s.name);
            // The yield is zero-padded to three digits, and 0 gives an empty MK.
            EXPECT_EQ(l.at("MK"), s.yield ? foundation::zeroPad(3, std::to_string(s.yield)) : "");
            EXPECT_EQ(l.at("ENTITY"), "880033");
            EXPECT_EQ(l.at("PRKZ"), "0");
            EXPECT_EQ(l.at("AE"), f.ae);
            // BNBS holds the long form of the farm number as delivered (see LongFarmNumber).
            EXPECT_EQ(l.at("BNBS"), longFarmNumber(f.delivered));
            // BlockID holds the file's stem, not the block number.
            EXPECT_EQ(l.at("BlockID"), stem(1));
            EXPECT_EQ(l.at("Status"), "30");
            EXPECT_EQ(l.at("UpdKz"), "1");
            EXPECT_EQ(l.at("Status_fla"), "0");
        }
    }

    // Log: collected, then per farm 160 and 150 per crate.
    std::vector<LogRow> expected = {{1, 110, 0, stem(1) + ".mkg ", src(), "probe_00001.mkg", " "}};
    // For each farm one 160 entry with farm number and AE, then one 150 entry whenever labCrate
    // changes and one for the last crate, each counting that crate's consecutive samples: crates
    // A, A, B give 150 A 2 and 150 B 1. Texts are compared exactly, trailing blanks included.
    for (int k : {0, 1}) {
        const auto& f = d.farms[std::size_t(k)];
        expected.push_back({1, 160, 3, stem(1) + ".mkg ", f.farmNumber + " " + f.ae, " ", " "});
        std::string crate;
        int count = 0;
        for (const auto& s : f.samples) {
            if (count && s.labCrate != crate) {
                expected.push_back({1, 150, 3, stem(1) + ".mkg ", crate, std::to_string(count), " "});
                count = 0;
            }
            crate = s.labCrate;
            ++count;
        }
        expected.push_back({1, 150, 3, stem(1) + ".mkg ", crate, std::to_string(count), " "});
    }
    EXPECT_EQ(logRows(), expected);

    // Collected from the source, read in work and moved on: only the archive holds the file
    // afterwards.
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    EXPECT_EQ(names(archive()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(names(source()), std::vector<std::string>{});
    EXPECT_EQ(names(puffer()), std::vector<std::string>{});
}

// Lines of a load that failed earlier still wait in "MKG.CSV": the new lines
// number on after the highest LfdNr there.
TEST_F(MkgImportTest, NumbersOnAfterLinesWaitingInTheLoadFile) {
    auto d = gendata::generateCases(options(), {FarmFault::None});
    d.files = {d.files[0]};
    d.files[0].farms = {0};
    deliver(d);
    op.expectMessage("1 Betriebe eingelesen");
    // A waiting line is built for every column of work_mkg: LfdNr 500, Block 1, every other column
    // empty.
    const auto cols = conn().columnsOf("work_mkg");
    std::vector<std::string> waiting(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i)
        waiting[i] = cols[i] == "LfdNr" ? "500" : cols[i] == "Block" ? "1" : "";
    std::filesystem::create_directories(load());
    import::LoadFileWriter(load() / "MKG.CSV").line(waiting);

    run();
    const auto lines = mkgLines();
    ASSERT_GE(lines.size(), 2u);
    // The waiting line stays first and the new lines continue its numbering at 501.
    EXPECT_EQ(lines[0].at("LfdNr"), "500");
    EXPECT_EQ(lines[1].at("LfdNr"), "501");
}

TEST_F(MkgImportTest, NothingToCollectEndsSilently) {
    // With nothing in the source, no log entry is written and no number is reserved: BlockNr stays
    // at its starting 1.
    const auto result = run();
    EXPECT_FALSE(result.collected);
    EXPECT_TRUE(logRows().empty());
    EXPECT_EQ(number("select BlockNr from konst"), 1);
}

TEST_F(MkgImportTest, MissingDirectoryRowIsLogged) {
    // Removing the directory row of DatenID 1 leaves the import no source; the log names that
    // DatenID in its second text.
    conn().execute("delete from verzeichnisse where DatenID=1");
    EXPECT_FALSE(run().collected);
    EXPECT_EQ(logRows(), (std::vector<LogRow>{{0, 110, 0, " ", "1", "Kein Verzeichnis vorhanden", " "}}));
}

// ---------------------------------------------------------------------------
// Direct export: a farm without samples leaves without its farm lines; a
// file without farm record leaves unchanged.

TEST_F(MkgImportTest, DirectExportFiles) {
    // File 1 holds a normal farm, file 2 a farm record without samples; file 3 is added by hand
    // with a comment, the header definition and the closing line but no farm record. Files 2 and 3
    // leave as direct exports.
    const auto d = gendata::generateCases(options(), {FarmFault::None, FarmFault::NoSamples});
    deliver(d);
    putFile("probe_00003.mkg", {"C nur Kommentar", gendata::headerDefinition(), "ZN"});
    op.expectMessage("1 Betriebe eingelesen und\r\r2 Betrieb(e) als Direkt-Export ausgegeben");

    const auto result = run();
    EXPECT_EQ(result.counters.directExports, 2);
    EXPECT_EQ(result.counters.farms, 1);
    // The export files take numbers 1 and 2 from ExportNr, which ends at the last one used.
    EXPECT_EQ(number("select ExportNr from konst"), 2);
    EXPECT_EQ(number("select count(*) from work_betriebe"), 1);

    const auto qob = exportRoot() / "qob";
    EXPECT_EQ(names(qob), (std::vector<std::string>{"BH_4711_1.ads", "BH_4711_2.ads"}));
    EXPECT_EQ(names(exportRoot() / "archiv" / "qob"), (std::vector<std::string>{"BH_4711_1.ads", "BH_4711_2.ads"}));
    // The export is written to qob and the archive copy beside it; no TEMP.TXT is left in the
    // export root.
    EXPECT_FALSE(std::filesystem::exists(exportRoot() / "TEMP.TXT"));

    // File 2 (farm record, no samples): every line but the farm lines.
    std::string expected2;
    // Every line of file 2 except those starting with DN880001 or VN880001, converted to
    // Windows-1252 with CR LF, as the export must hold them.
    for (const auto& l : gendata::adisLines(d, d.files[1]))
        if (l.rfind("DN880001", 0) != 0 && l.rfind("VN880001", 0) != 0) expected2 += platform::utf8ToCp1252(l) + "\r\n";
    EXPECT_EQ(platform::readFileBytes(qob / "BH_4711_1.ads"), expected2);
    EXPECT_EQ(platform::readFileBytes(exportRoot() / "archiv" / "qob" / "BH_4711_1.ads"), expected2);
    // File 3 (no farm record): unchanged.
    EXPECT_EQ(platform::readFileBytes(qob / "BH_4711_2.ads"), "C nur Kommentar\r\n" + gendata::headerDefinition() + "\r\nZN\r\n");

    // The deliveries that went out are kept like read ones.
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    // Exported deliveries are archived under their stems, byte for byte as delivered.
    EXPECT_EQ(names(archive()), (std::vector<std::string>{stem(1) + ".mkg", stem(2) + ".mkg", stem(3) + ".mkg"}));
    EXPECT_EQ(platform::readFileBytes(archive() / (stem(2) + ".mkg")), gendata::adisBytes(d, d.files[1]));
}

TEST_F(MkgImportTest, DirectExportNumberWrapsAfter999) {
    // Export number 999 is followed by 1, and the file is named with the new number.
    conn().execute("update konst set ExportNr=999");
    deliver(gendata::generateCases(options(), {FarmFault::NoSamples}));
    run();
    EXPECT_EQ(number("select ExportNr from konst"), 1);
    EXPECT_TRUE(std::filesystem::exists(exportRoot() / "qob" / "BH_4711_1.ads"));
}

TEST_F(MkgImportTest, RobotFarmWithoutSamplesIsNotDirectExported) {
    auto d = gendata::generateCases(options(), {FarmFault::NoSamples});
    // Both the farm record and its master row carry "R", so the farm counts as one that stops the
    // direct export.
    d.farms[0].mfr = "R";  // a stop condition of the direct export
    d.farms[0].master[0].mfr = "R";
    deliver(d);
    op.expectMessage("1 Betriebe eingelesen");
    const auto result = run();
    EXPECT_EQ(result.counters.directExports, 0);
    // Read normally: the farm without a bottle gets its placeholder.
    const auto lines = mkgLines();
    ASSERT_EQ(lines.size(), 1u);
    // Its only load-file line is the placeholder with bottle 995.
    EXPECT_EQ(lines[0].at("FLNR"), "995");
}

// ---------------------------------------------------------------------------
// Header check: every finding, the file in "\fehler", nothing read.

struct HeaderCase {
    const char* name;
    FileFault fault;
    std::vector<std::string> findings;
};

class HeaderCheckTest : public MkgImportTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderCheckTest, RejectsWithEveryFinding) {
    // Each file fault is delivered alone, with no farms, and must be rejected without any row or
    // load-file line.
    const auto& c = GetParam();
    const auto d = gendata::generateCases(options(), {}, {c.fault});
    deliver(d);
    const auto result = run();
    EXPECT_EQ(result.counters.rejected, 1);
    EXPECT_EQ(names(rejected()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    EXPECT_EQ(names(archive()), std::vector<std::string>{});
    EXPECT_EQ(number("select count(*) from work_betriebe"), 0);
    EXPECT_TRUE(mkgLines().empty());
    // The rejected file is the delivered one, byte for byte.
    EXPECT_EQ(platform::readFileBytes(rejected() / (stem(1) + ".mkg")), gendata::adisBytes(d, d.files[0]));
    std::vector<LogRow> expected;
    // One 130 entry per finding, in the order the check finds them.
    for (const auto& f : c.findings) expected.push_back({0, 130, 0, stem(1) + ".mkg", "MKG ", f, " "});
    EXPECT_EQ(logRows(130), expected);
    // konst: the file took its stem's number, no block.
    EXPECT_EQ(number("select BlockNr from konst"), 2);
}

// A file without header gives two findings; every other fault gives one.
INSTANTIATE_TEST_SUITE_P(
    Findings, HeaderCheckTest,
    ::testing::Values(HeaderCase{"valueLineFirst", FileFault::ValueLineFirst, {"Datei-Anfang ungültig !! "}},
                      HeaderCase{"noClosingLine", FileFault::NoClosingLine, {"ZN-Marke nicht gefunden "}},
                      HeaderCase{"twoClosingLines", FileFault::TwoClosingLines, {"Anzahl ZN-Marken ungleich "}},
                      HeaderCase{"noHeader", FileFault::NoHeader, {"Anzahl Header ungleich ", "Headersatz fehlt "}},
                      HeaderCase{"agroTooOld", FileFault::AgroTooOld, {"ADR-Jahr passt nicht zu AGRO !! "}},
                      HeaderCase{"junkAfterClose", FileFault::JunkAfterClose, {"Fehlerhafte Daten nach ZN"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MkgImportTest, HeaderCheckFarmMissingAndDictionaryYear) {
    // Samples without a farm record (a file without samples would go to the direct export).
    putFile("a.mkg", {gendata::headerDefinition(),
                      "VH990001DD:     ADED-ISO20240311101500LKV Demo Pruefdienst    1.0     ADR2004 PDA-1            ",
                      gendata::sampleDefinition(), "VN880033" + std::string(76, '1'), "ZN"});
    run();
    EXPECT_EQ(logRows(130), (std::vector<LogRow>{{0, 130, 0, stem(1) + ".mkg", "MKG ", "Anzahl Header ungleich ", " "},
                                                 {0, 130, 0, stem(1) + ".mkg", "MKG ", "Betriebssatz fehlt ", " "}}));

    // Without dictionary rows of 2001 a header naming its year is refused.
    conn().execute("delete from aded_ddeddi where adrjahr=\"2001\"");
    deliver(gendata::generateCases(options(), {FarmFault::None}));
    run();
    const auto rows = logRows(130);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].t3, "ADR-Jahr nicht in Datenbank definiert !! ");
}

TEST_F(MkgImportTest, WithoutHeaderCheckABadStartIsArchivedUnread) {
    // ADISEND "N" turns the header check off.
    conn().execute("update paramverarb set ADISEND=\"N\"");
    deliver(gendata::generateCases(options(), {}, {FileFault::ValueLineFirst}));
    const auto result = run();
    // Without the check a file that starts with a value line is logged as invalid format and
    // archived, not rejected, and nothing of it is read.
    EXPECT_EQ(logRows(130), (std::vector<LogRow>{{0, 130, 0, stem(1) + ".mkg ", "MKG ", "ungültiges ADIS-Format ", " "}}));
    EXPECT_EQ(names(archive()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(result.counters.farms, 0);
    EXPECT_TRUE(mkgLines().empty());
    EXPECT_EQ(number("select BlockNr from konst"), 2);  // the stem's number, no block
}

TEST_F(MkgImportTest, MalformedDefinitionRejectsTheWholeFile) {
    // With the header check off the definition is still checked: a malformed one rejects its file
    // while the good file is read.
    conn().execute("update paramverarb set ADISEND=\"N\"");
    deliver(gendata::generateCases(options(), {FarmFault::None}, {FileFault::BadDefinition}));
    op.expectMessage("1 Betriebe eingelesen");
    const auto result = run();
    EXPECT_EQ(result.counters.farms, 1);  // the good file
    EXPECT_EQ(names(rejected()), std::vector<std::string>{stem(2) + ".mkg"});
    EXPECT_EQ(logRows(130), (std::vector<LogRow>{{0, 130, 0, stem(2) + ".mkg ", "MKG ", "ungültige ADIS-Definition ",
                                                  "Definition DN880033: Gruppe 6 nicht numerisch"}}));
    EXPECT_EQ(number("select count(*) from work_betriebe"), 1);
}

TEST_F(MkgImportTest, DefinitionOfMoreThanFiftyItemsIsRejected) {
    std::string def = "DN880033";
    // Each pass appends one 11-character item group, 51 in all, one over the limit.
    for (int i = 0; i < 51; ++i) def += "00900025010";
    putFile("big.mkg", {"C", gendata::headerDefinition(),
                        "VH990001DD:     ADED-ISO20240311101500LKV Demo Pruefdienst    1.0     ADR2004 PDA-1            ",
                        gendata::farmDefinition(), "VN880001000000012345678012120240308AS42?????????????????????????M?PN1            ",
                        def, "VN880033" + std::string(51, '1'), "ZN"});
    run();
    EXPECT_EQ(names(rejected()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(logRows(130), (std::vector<LogRow>{{0, 130, 0, stem(1) + ".mkg ", "MKG ", "ungültige ADIS-Definition ",
                                                  "Definition DN880033: mehr als 50 Items"}}));
    EXPECT_EQ(number("select count(*) from work_betriebe"), 0);
}

// ---------------------------------------------------------------------------
// Farm records: every status the import sets.

TEST_F(MkgImportTest, FarmStatusesAndCodes) {
    // One farm per fault, each in its own file.
    const std::vector<FarmFault> faults = {FarmFault::None,           FarmFault::UnknownFarm,     FarmFault::KindMismatch,
                                           FarmFault::InvalidTestDate, FarmFault::FutureTestDate, FarmFault::BadMilkingTimes,
                                           FarmFault::BadMilkingCode,  FarmFault::SameMilkingCode};
    const auto d = gendata::generateCases(options(3), faults);
    deliver(d);
    op.expectMessage(std::to_string(faults.size()) + " Betriebe eingelesen");
    run();
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const auto& f = d.farms[i];
        // n files: stems 2..n+1, blocks n+2..2n+1.
        const auto rs = conn().query("select Status, fcode, EDVNR, batchart, PRD_orig from work_betriebe where block=" +
                                     std::to_string(faults.size() + 2 + i));
        SCOPED_TRACE(gendata::name(f.fault));
        ASSERT_EQ(rs.rowCount(), 1u);
        EXPECT_EQ(rs.at(0, 0).toInt(), f.expectedStatus);
        EXPECT_EQ(rs.at(0, 1).toInt(), f.expectedFcode);
        EXPECT_EQ(rs.at(0, 3).toInt(), f.batchKind);
        // Only an unknown farm and a kind mismatch leave the farm unassigned with EDVNR 0.
        const bool assigned = f.fault != FarmFault::UnknownFarm && f.fault != FarmFault::KindMismatch;
        EXPECT_EQ(rs.at(0, 2).toInt(), assigned ? f.master.at(0).edvnr : 0);
        if (f.fault == FarmFault::InvalidTestDate) {
            // An invalid test date is stored in PRD_orig as 01.01.1900.
            EXPECT_EQ(rs.at(0, 4).str(), "01.01.1900");
        }
    }
}

TEST_F(MkgImportTest, AmbiguousMasterDataKeepsTheFarmVisible) {
    // The farm matches two master rows.
    const auto d = gendata::generateCases(options(), {FarmFault::AmbiguousFarm});
    deliver(d);
    const auto& f = d.farms[0];
    const std::string farm = f.farmNumber;
    // The warning names the farm, not the lookup's SQL condition.
    op.expectMessage("Betrieb " + farm + " AE " + f.ae + ": 2 Stammdatensätze gefunden")
        .expectMessage("Mehrere Betriebe gefunden ! Fehler Abbruch des Import\rBetrieb/AE : " + farm + "/" + f.ae)
        .expectMessage("1 Betriebe eingelesen");
    run();
    const auto rs = conn().query("select BETRIEB, Status, EDVNR, batchart from work_betriebe");
    ASSERT_EQ(rs.rowCount(), 1u);
    EXPECT_EQ(rs.at(0, 0).str(), farm);
    // The ambiguous farm keeps its row with Status 50 and EDVNR 0, and all its samples reach the
    // load file.
    EXPECT_EQ(rs.at(0, 1).toInt(), 50);
    EXPECT_EQ(rs.at(0, 2).toInt(), 0);
    EXPECT_EQ(rs.at(0, 3).toInt(), f.batchKind);
    EXPECT_EQ(int(mkgLines().size()), int(f.samples.size()));
}

// The follow-up mark moves from the master row the farm record matched, and
// from no other: new farms of an address file share EDVNR 0 (the fixture has
// two with marks "O" and "H"), and so does this farm.
struct FollowUpCase {
    const char* name;
    std::string nachk;     // of the matched row
    std::string prkna;     // the farm row takes it
    int hnk;
    std::string nachkAfter;
};

class FollowUpMarkTest : public MkgImportTest, public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(FollowUpMarkTest, MovesFromTheMatchedRowOnly) {
    // EDVNR 0 makes the matched row look like the fixture's two new farms, so only a match by row,
    // not by EDVNR, moves the right mark.
    const auto& c = GetParam();
    auto d = gendata::generateCases(options(), {FarmFault::None});
    d.farms[0].master[0].nachk = c.nachk;
    d.farms[0].master[0].edvnr = 0;
    deliver(d);
    op.tolerateMessages();
    run();
    // "O" moves to PRKNA with HNK 1 and the master row is set to "N"; "H" moves with HNK 0 and the
    // row is cleared; no mark changes nothing.
    EXPECT_EQ(conn().scalar("select PRKNA from work_betriebe"), c.prkna);
    EXPECT_EQ(number("select HNK from work_betriebe"), c.hnk);
    EXPECT_EQ(conn().scalar("select NachK from stamm_adr where KURZBEZ=" + db::q(d.farms[0].master[0].kurzbez)),
              c.nachkAfter);
    // The fixture's two rows, ordered by KURZBEZ, still hold "O" and "H".
    EXPECT_EQ(conn().scalar("select group_concat(NachK order by KURZBEZ) from stamm_adr where KURZBEZ in "
                            "(\"Gut Größlingen\", \"Hof Bärenwäldle\")"),
              "O,H");
}

INSTANTIATE_TEST_SUITE_P(Marks, FollowUpMarkTest,
                         ::testing::Values(FollowUpCase{"O", "O", "O", 1, "N"}, FollowUpCase{"H", "H", "H", 0, ""},
                                           FollowUpCase{"none", "", "", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MkgImportTest, SubUnitZeroIsStoredAsOne) {
    // An unknown farm is used so the AE from the record itself is stored, not one from master
    // data.
    auto d = gendata::generateCases(options(), {FarmFault::UnknownFarm});
    d.farms[0].ae = "00";
    deliver(d);
    op.tolerateMessages();
    run();
    // A sub-unit of "00" is stored as "01".
    EXPECT_EQ(conn().scalar("select AE from work_betriebe"), "01");
}

// ---------------------------------------------------------------------------
// Placeholder, dated samples, buffer files.

TEST_F(MkgImportTest, FarmWithoutBottlesGetsPlaceholder995) {
    const auto d = gendata::generateCases(options(), {FarmFault::BlankBottles});
    deliver(d);
    op.expectMessage("1 Betriebe eingelesen");
    run();
    const auto lines = mkgLines();
    // All samples are loaded with an empty crate, and one placeholder line follows them.
    ASSERT_EQ(lines.size(), d.farms[0].samples.size() + 1);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].at("KASTEN"), "");
    const auto& p = lines.back();
    EXPECT_EQ(p.at("FLNR"), "995");
    // The placeholder crate is placeholderCrate of block 3: "3" padded with zeros to nine digits,
    // then "5".
    EXPECT_EQ(p.at("KASTEN"), "3000000005");
    EXPECT_EQ(p.at("Status"), "0");
    EXPECT_EQ(p.at("PRKZ"), "0");
    EXPECT_EQ(p.at("ENTITY"), "");  // the last line read was "ZN"
    // The placeholder line carries the short farm number and Status 0.
    EXPECT_EQ(p.at("BNBS"), d.farms[0].farmNumber);
    // The placeholder is also written to work_msc as block/batch/bottle/status/update mark.
    EXPECT_EQ(conn().scalar("select concat(block,'/',batch,'/',flnr,'/',status,'/',updkz) from work_msc"),
              "3/3000000005/995/0/1");
}

TEST_F(MkgImportTest, PlaceholderOnlyOncePerFarm) {
    // With the header check off the refused second file is archived unread, after the first file's
    // placeholder.
    conn().execute("update paramverarb set ADISEND=\"N\"");
    // A farm without bottles followed by a file the reader refuses.
    deliver(gendata::generateCases(options(), {FarmFault::BlankBottles}, {FileFault::ValueLineFirst}));
    op.tolerateMessages();
    run();
    // Only the farm without bottles got a placeholder, in work_msc and in the load file alike.
    EXPECT_EQ(number("select count(*) from work_msc"), 1);
    int placeholders = 0;
    for (const auto& l : mkgLines()) placeholders += l.at("FLNR") == "995";
    EXPECT_EQ(placeholders, 1);
}

TEST_F(MkgImportTest, DatedSamplesOrderCheckAndAge) {
    // Two files with dated samples: stems 2 and 3, blocks 4 and 5.
    const auto d = gendata::generateCases(options(5), {FarmFault::OrderCheckFails, FarmFault::OldDatedSamples});
    deliver(d);
    op.expectMessage("2 Betriebe eingelesen");
    run();
    const auto lines = mkgLines();
    std::map<std::string, std::vector<std::map<std::string, std::string>>> byBlock;
    for (const auto& l : lines) byBlock[l.at("Block")].push_back(l);

    // File 1 failed the order check: every sample status 11 and "P".
    const auto& failed = byBlock.at("4");
    ASSERT_EQ(failed.size(), d.farms[0].samples.size());
    for (const auto& l : failed) {
        EXPECT_EQ(l.at("Status"), "11");
        EXPECT_EQ(l.at("Prolion"), "P");
        EXPECT_EQ(l.at("ENTITY"), "880022");
        // Dated samples keep the farm number as delivered, not its long form.
        EXPECT_EQ(l.at("BNBS"), d.farms[0].delivered);  // not the long form
        EXPECT_EQ(l.at("Barcode"), "777777");
    }
    // File 2 passed; its two old samples went to the buffer file.
    const auto& passed = byBlock.at("5");
    // The first two samples of the second farm are too old and go to its buffer file; the rest are
    // loaded in order.
    ASSERT_EQ(passed.size(), d.farms[1].samples.size() - 2);
    for (std::size_t i = 0; i < passed.size(); ++i) {
        const auto& s = d.farms[1].samples[i + 2];
        EXPECT_EQ(passed[i].at("Status"), "30");
        EXPECT_EQ(passed[i].at("Prolion"), "");
        EXPECT_EQ(passed[i].at("PDatum"), s.date);
        EXPECT_EQ(passed[i].at("MTIME"), s.time);
        EXPECT_EQ(passed[i].at("KASTEN"), s.labCrate);
        // SCHART falls back to "2" when the farm has no kind.
        EXPECT_EQ(passed[i].at("SCHART"), d.farms[1].kind.empty() ? "2" : d.farms[1].kind);
    }
    // The buffer file is named after the stem and the block, padded to six digits: block 5 gives
    // "_000005".
    const std::string pfr = stem(2) + "_000005.PFR";
    EXPECT_EQ(names(puffer()), std::vector<std::string>{pfr});
    // The buffer holds the DN880022 definition lines followed by the first two VN880022 value
    // lines, the two old samples.
    const auto all = gendata::adisLines(d, d.files[1]);
    std::vector<std::string> expectedBuffer;
    for (const auto& l : all)
        if (l.rfind("DN880022", 0) == 0) expectedBuffer.push_back(l);
    int old = 0;
    for (const auto& l : all)
        if (l.rfind("VN880022", 0) == 0 && old < 2) expectedBuffer.push_back(l), ++old;
    EXPECT_EQ(platform::readLines(puffer() / pfr), expectedBuffer);
    const auto logs = logRows(170);
    ASSERT_EQ(logs.size(), 1u);
    // One 170 entry names the buffer file, with block 5 in its fourth field.
    EXPECT_EQ(logs[0], (LogRow{1, 170, 5, " ", foundation::logPath((puffer() / pfr).string()), "3", " "}));
    // One 150 entry per dated section, with its count.
    const auto counts = logRows(150);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].t3, std::to_string(d.farms[0].samples.size()));
    EXPECT_EQ(counts[1].t3, std::to_string(d.farms[1].samples.size() - 2));
}

// ---------------------------------------------------------------------------
// Aborted import: files stay, block numbers are never handed out twice.

TEST_F(MkgImportTest, MissingDictionaryYearEndsTheImportWithoutReusingBlocks) {
    // Header check off, so file 1 with its header lines removed is read, while file 2 keeps its
    // header.
    conn().execute("update paramverarb set ADISEND=\"N\"");
    // File 1 has no header and is read; file 2 has one and needs the dictionary year.
    const auto d = gendata::generateCases(options(), {FarmFault::None, FarmFault::None});
    deliver(d);
    std::vector<std::string> noHeader;
    for (const auto& l : gendata::adisLines(d, d.files[0]))
        if (l.rfind("DH", 0) != 0 && l.rfind("VH", 0) != 0) noHeader.push_back(l);
    putFile(d.files[0].name, noHeader);
    // No dictionary row of year 2001 remains, so the header of file 2 ends the whole import.
    conn().execute("update aded_ddeddi set adrjahr=\"2002\"");

    const auto result = run();
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(logRows(130),
              (std::vector<LogRow>{{0, 130, 0, stem(2) + ".mkg ", "MKG ", "ADR-Version nicht vorhanden ", " "}}));
    // The unfinished file stays in work and the read one is archived.
    EXPECT_EQ(names(work()), std::vector<std::string>{stem(2) + ".mkg"});
    EXPECT_EQ(names(archive()), std::vector<std::string>{stem(1) + ".mkg"});
    // File 1 took block 4 (its lines went to its buffer file); konst must not hand it out again.
    const auto buffered = logRows(170);
    ASSERT_EQ(buffered.size(), 1u);
    // File 1 took block 4, as its buffer entry shows, and konst keeps 4 so that number is not
    // handed out again.
    EXPECT_EQ(buffered[0].block, 4);
    EXPECT_EQ(number("select BlockNr from konst"), 4);
    // ImportNr moves only when an import ends completely, so it stays at 1 here.
    EXPECT_EQ(number("select ImportNr from konst"), 1);  // ImportNr only at a complete end

    // With the dictionary back, the next import reads the file left in "\work"
    // along with a new delivery, on fresh blocks.
    conn().execute("update aded_ddeddi set adrjahr=\"2001\"");
    // The new delivery takes stem 5 (stem(4)); the file left in work and the new one then get
    // blocks 6 and 7.
    deliver(gendata::generateCases(options(99), {FarmFault::None}));
    op.expectMessage("2 Betriebe eingelesen");
    run();
    EXPECT_EQ(conn().scalar("select group_concat(block order by block) from work_betriebe"), "6,7");
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    EXPECT_EQ(names(archive()), (std::vector<std::string>{stem(1) + ".mkg", stem(2) + ".mkg", stem(4) + ".mkg"}));
}

// ---------------------------------------------------------------------------
// A move that fails leaves the file where it was, with its log entry; a kept
// file is never overwritten.

// Puts a regular file where a folder is expected, so that moves into it fail.
void replaceByFile(const std::filesystem::path& dir) {
    // Removes the folder with its contents, then writes a plain file under the same name.
    std::filesystem::remove_all(dir);
    std::ofstream(dir) << "x";
}
void restoreFolder(const std::filesystem::path& dir) {
    // Removes that file and makes an empty folder again, so the next run can move into it.
    std::filesystem::remove(dir);
    std::filesystem::create_directory(dir);
}

TEST_F(MkgImportTest, FailedArchiveMoveKeepsTheReadFileForTheNextRun) {
    deliver(gendata::generateCases(options(), {FarmFault::None}));
    op.expectMessage("1 Betriebe eingelesen");
    import::MkgImportOptions o;
    // The hook runs at named stages; at "mkg:read" the file has been read, so only the archive
    // move fails.
    o.checkpoint = [&](std::string_view stage) {
        if (stage == "mkg:read") replaceByFile(archive());
    };
    run(o);
    // The failed move is logged as a 110 entry with art 0, naming the data folder and the file.
    EXPECT_EQ(logRows(110).back(), (LogRow{0, 110, 0, stem(1) + ".mkg ", foundation::logPath(data().string()),
                                           stem(1) + ".mkg", " Kopieren ins Archiv fehlgeschlagen( ADIS) "}));
    EXPECT_EQ(names(work()), std::vector<std::string>{stem(1) + ".mkg"});
    const auto lines = mkgLines().size();

    // The next run archives it without reading it again.
    restoreFolder(archive());
    // The next run finds nothing new to collect but archives the file left in work without reading
    // it again: no new load-file line and still one farm row.
    EXPECT_FALSE(run().collected);
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    EXPECT_EQ(names(archive()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(mkgLines().size(), lines);
    EXPECT_EQ(number("select count(*) from work_betriebe"), 1);
}

TEST_F(MkgImportTest, FailedRejectionKeepsTheFileInWorkUnread) {
    const auto d = gendata::generateCases(options(), {}, {FileFault::NoClosingLine});
    deliver(d);
    import::MkgImportOptions o;
    o.checkpoint = [&](std::string_view stage) {
        // Breaking the rejected folder right after collection makes the rejection move fail.
        if (stage == "mkg:collected") replaceByFile(rejected());
    };
    run(o);
    // The failed copy is logged before the finding itself.
    EXPECT_EQ(logRows(130),
              (std::vector<LogRow>{{0, 130, 0, stem(1) + ".mkg ", foundation::logPath(data().string()), stem(1) + ".mkg",
                                    " Copy to FEHLER-ARCHIV hat nicht geklappt "},
                                   {0, 130, 0, stem(1) + ".mkg", "MKG ", "ZN-Marke nicht gefunden ", " "}}));
    EXPECT_EQ(names(work()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(number("select count(*) from work_betriebe"), 0);
    // The stem took 2; no block for a file that was not read.
    EXPECT_EQ(number("select BlockNr from konst"), 2);

    restoreFolder(rejected());
    // The next run moves the file left in work into the rejected folder, byte for byte as
    // delivered.
    run();
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    EXPECT_EQ(platform::readFileBytes(rejected() / (stem(1) + ".mkg")), gendata::adisBytes(d, d.files[0]));
}

// A file kept in "\archiv" or "\fehler" under the name a new one would get
// stays as it is; the new one is kept beside it.
TEST_F(MkgImportTest, KeptFilesAreNeverOverwritten) {
    // File 1 is valid and will be archived; file 2 lacks its closing line and will be rejected.
    const auto d = gendata::generateCases(options(), {FarmFault::None}, {FileFault::NoClosingLine});
    deliver(d);
    for (const auto& dir : {archive(), rejected()}) std::filesystem::create_directories(dir);
    // Files already kept under the names the new ones would get.
    std::ofstream(archive() / (stem(1) + ".mkg")) << "alt";
    std::ofstream(rejected() / (stem(2) + ".mkg")) << "alt";
    op.expectMessage("1 Betriebe eingelesen");
    run();
    EXPECT_EQ(platform::readFileBytes(archive() / (stem(1) + ".mkg")), "alt");
    EXPECT_EQ(platform::readFileBytes(rejected() / (stem(2) + ".mkg")), "alt");
    // The new files are kept beside them with "_1" added to the stem.
    EXPECT_EQ(platform::readFileBytes(archive() / (stem(1) + "_1.mkg")), gendata::adisBytes(d, d.files[0]));
    EXPECT_EQ(platform::readFileBytes(rejected() / (stem(2) + "_1.mkg")), gendata::adisBytes(d, d.files[1]));
    EXPECT_EQ(names(work()), std::vector<std::string>{});
}

TEST_F(MkgImportTest, FailedDirectExportReadsTheFileNormally) {
    deliver(gendata::generateCases(options(), {FarmFault::NoSamples}));
    // A plain file named qob makes it impossible to create the export folder.
    std::ofstream(exportRoot() / "qob") << "x";  // no folder "\qob" can be made
    op.expectMessage("1 Betriebe eingelesen");
    const auto result = run();
    EXPECT_EQ(result.counters.directExports, 0);
    // The failed export is logged, names the export file and the farm file is read normally.
    EXPECT_EQ(logRows(130), (std::vector<LogRow>{{0, 130, 0, stem(1) + ".mkg ", foundation::logPath(data().string()),
                                                  "BH_4711_1.ads",
                                                  " Umgestzte datei bei Move To Export hat nicht geklappt "}}));
    EXPECT_FALSE(std::filesystem::exists(exportRoot() / "TEMP.TXT"));
    EXPECT_FALSE(std::filesystem::exists(exportRoot() / "archiv" / "qob" / "BH_4711_1.ads"));
    EXPECT_EQ(names(archive()), std::vector<std::string>{stem(1) + ".mkg"});
    // The farm without samples gives just its placeholder line.
    EXPECT_EQ(mkgLines().size(), 1u);  // its placeholder
}

// ---------------------------------------------------------------------------
// Lines the import does not take go to the buffer file.

TEST_F(MkgImportTest, OtherEntitiesGoToTheBufferFile) {
    const auto d = gendata::generateCases(options(), {FarmFault::None});
    deliver(d);
    std::vector<std::string> lines;
    for (const auto& l : gendata::adisLines(d, d.files[0])) {
        lines.push_back(l);
        // After the farm value line, a definition and value of entity 880006 are inserted.
        if (l.rfind("VN880001", 0) == 0) {
            lines.push_back("DN880006" "00800004150");
            lines.push_back("VN880006" "000000000000001");
        }
        // After the sample definition, a comment and a definition of entity 880099 come before the
        // first sample value line.
        if (l.rfind("DN880033", 0) == 0) {
            lines.push_back("C zwischen Definition und Werten");
            lines.push_back("DN880099" "00800004150");  // before the first value line
        }
    }
    putFile(d.files[0].name, lines);
    // Unattended runs show no closing message, so none needs declaring.
    ctx().unattended = true;  // no closing message
    run();
    const std::string pfr = stem(1) + "_000003.PFR";
    // The buffer file of block 3 receives the foreign entities' definition and value lines in file
    // order; the comment is not kept.
    EXPECT_EQ(platform::readLines(puffer() / pfr),
              (std::vector<std::string>{"DN880006" "00800004150", "VN880006" "000000000000001", "DN880099" "00800004150"}));
    // Finished at the first value line of the samples, before their crate entries.
    const auto all = logRows();
    // The 170 entry is written when the first sample value line is reached, so it comes right
    // before the first crate entry (150).
    const auto at = std::find_if(all.begin(), all.end(), [](const LogRow& r) { return r.action == 170; });
    ASSERT_NE(at, all.end());
    EXPECT_EQ(*at, (LogRow{1, 170, 3, " ", foundation::logPath((puffer() / pfr).string()), "3", " "}));
    EXPECT_EQ((at + 1)->action, 150);
    // Every sample is still loaded.
    EXPECT_EQ(int(mkgLines().size()), int(d.farms[0].samples.size()));
}

// ---------------------------------------------------------------------------
// Values that could shift a load-file line or reach SQL.

TEST_F(MkgImportTest, OddValuesStayInTheirColumnsThroughTheLoad) {
    auto d = gendata::generateCases(options(), {FarmFault::None});
    // The names hold the load file's separator, a backslash, quotes, an apostrophe and "--".
    d.farms[0].samples[0].name = "Berta;2";
    d.farms[0].samples[1].name = "C\\D \"x\"";
    d.farms[0].samples[2].name = "Bärbel';--";
    d.farms[0].sampler = "P\"N;\\";
    deliver(d);
    op.expectMessage("1 Betriebe eingelesen");
    run();
    const auto lines = mkgLines();
    EXPECT_EQ(lines[0].at("TNAME"), "Berta;2");
    EXPECT_EQ(lines[1].at("TNAME"), "C\\D \"x\"");
    EXPECT_EQ(lines[2].at("TNAME"), "Bärbel';--");
    // The sampler with quote, semicolon and backslash is stored unchanged in PNR.
    EXPECT_EQ(conn().scalar("select PNR from work_betriebe"), "P\"N;\\");
    const auto cols = conn().columnsOf("work_mkg");
    // Loading the load file returns one row per line read, so no value split or merged a line.
    EXPECT_EQ(conn().loadDataLocalInfile(load() / "MKG.CSV", load(), "work_mkg", cols), lines.size());
    EXPECT_EQ(conn().scalar("select TNAME from work_mkg where TNAME like 'Berta%'"), "Berta;2");
    EXPECT_EQ(conn().scalar("select TNAME from work_mkg where TNAME like 'C%'"), "C\\D \"x\"");
    // "_" matches the single character of the umlaut in LIKE.
    EXPECT_EQ(conn().scalar("select TNAME from work_mkg where TNAME like 'B_rbel%'"), "Bärbel';--");
    // Every ear tag is distinct, so an equal count shows no row collapsed or shifted into another.
    EXPECT_EQ(number("select count(distinct OHR) from work_mkg"), int(lines.size()));
}

// ---------------------------------------------------------------------------
// A generated delivery end to end.

TEST_F(MkgImportTest, GeneratedDeliveryImportsAsTheModelSays) {
    gendata::Options o = options(2024);
    // Forty farms with faults, broken files, two-farm files and dated samples mixed in at the
    // given per-mille rates.
    o.farms = 40;
    o.faultPerMille = 250;
    o.brokenPerMille = 80;
    o.twoFarmPerMille = 100;
    o.datedPerMille = 150;
    const auto d = gendata::generate(o);
    deliver(d);
    op.tolerateMessages();
    const auto result = run();
    ASSERT_FALSE(result.aborted);

    std::set<int> kinds;
    int expectedFarms = 0, expectedRejected = 0, expectedDirect = 0;
    std::map<std::string, std::string> crateOf;  // ear tag + bottle -> KASTEN
    // Key: ear tag, bottle and sample date, which tell samples apart across farms and days.
    for (const auto& l : mkgLines()) crateOf[l.at("OHR") + "/" + l.at("FLNR") + "/" + l.at("PDatum")] = l.at("KASTEN");
    for (const auto& file : d.files) {
        SCOPED_TRACE(file.name + " " + gendata::name(file.fault));
        const bool broken = file.fault != FileFault::None;
        const auto& first = d.farms[std::size_t(file.farms[0])];
        // A broken file is rejected as a whole and none of its farms is read.
        if (broken) {
            ++expectedRejected;
            continue;
        }
        // A file whose first farm has no samples leaves as a direct export.
        if (first.fault == FarmFault::NoSamples) {
            ++expectedDirect;
            continue;
        }
        for (int k : file.farms) {
            const auto& f = d.farms[std::size_t(k)];
            ++expectedFarms;
            kinds.insert(f.batchKind);
            const auto rs = conn().query("select Status, fcode from work_betriebe where BETRIEB=" + db::q(f.farmNumber) +
                                         " and AE=" + db::q(f.ae));
            ASSERT_EQ(rs.rowCount(), 1u) << f.farmNumber;
            EXPECT_EQ(rs.at(0, 0).toInt(), f.expectedStatus) << gendata::name(f.fault);
            EXPECT_EQ(rs.at(0, 1).toInt(), f.expectedFcode) << gendata::name(f.fault);
            for (const auto& s : f.samples) {
                // Buffered samples and samples without a bottle have no load-file line of their
                // own.
                if (s.buffered || s.bottle == 0) continue;
                const auto it = crateOf.find(s.earTag + "/" + std::to_string(s.bottle) + "/" + s.date);
                ASSERT_NE(it, crateOf.end()) << s.earTag;
                EXPECT_EQ(it->second, s.labCrate);
            }
        }
    }
    EXPECT_EQ(result.counters.farms, expectedFarms);
    EXPECT_EQ(result.counters.rejected, expectedRejected);
    EXPECT_EQ(result.counters.directExports, expectedDirect);
    // Everything not rejected is archived, direct exports included.
    EXPECT_EQ(int(names(archive()).size()), int(d.files.size()) - expectedRejected);  // direct exports too
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    EXPECT_EQ(names(source()), std::vector<std::string>{});
    // At least three batch kinds among the farms read, so several crate rules take part.
    EXPECT_GE(kinds.size(), 3u);  // the crate rules are exercised
    EXPECT_EQ(number("select count(*) from logdaten where aktions_id=160"), expectedFarms);
    EXPECT_EQ(number("select count(*) from logdaten where aktions_id=110 and art_id=1"), int(d.files.size()));
    // One number reserved per file collected, then one block per file read (konst starts at 1).
    const int read = int(d.files.size()) - expectedRejected - expectedDirect;
    // For example 10 files, 2 rejected and 1 exported leave 7 read, so BlockNr ends at 1 + 10 + 7
    // = 18.
    EXPECT_EQ(number("select BlockNr from konst"), 1 + int(d.files.size()) + read);
    EXPECT_EQ(number("select ImportNr from konst"), 1 + int(d.files.size()) + read);
    EXPECT_EQ(number("select count(distinct block) from work_betriebe"), read);
    int buffered = 0;
    // Each farm with old dated samples in a good file gives one buffer file and one 170 entry.
    for (const auto& file : d.files)
        for (int k : file.farms)
            buffered += file.fault == FileFault::None && d.farms[std::size_t(k)].fault == FarmFault::OldDatedSamples;
    EXPECT_EQ(int(names(puffer()).size()), buffered);
    EXPECT_EQ(number("select count(*) from logdaten where aktions_id=170"), buffered);
}

// ---------------------------------------------------------------------------
// The crate rule of every batch kind.

struct CrateCase {
    const char* name;
    int kind;
    std::string crate, farm, prkna, testDate;
    std::int64_t block;
    std::string expected;
};

class CrateRuleTest : public ::testing::TestWithParam<CrateCase> {};

TEST_P(CrateRuleTest, Forms) {
    const auto& c = GetParam();
    // Kind 1: the farm number, with "01" added for follow-up mark O and "02" for N or T. Kind 2:
    // the day of the test date and the crate padded to five digits ("07" and "00012"), only the
    // first five digits of a longer crate, "99" without date. Kind 3: the crate. Kind 4: the farm
    // number and the crate's last two digits, zero-padded. A zero crate gives the block (kind 2
    // without date "99" and block); other kinds keep the crate.
    EXPECT_EQ(crateNumber(c.kind, c.crate, c.farm, c.prkna, c.testDate, c.block), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrateRuleTest,
    ::testing::Values(CrateCase{"k1", 1, "12", "301234567", "", "07.03.2024", 55, "301234567"},
                      CrateCase{"k1FollowUpO", 1, "12", "301234567", "O", "07.03.2024", 55, "30123456701"},
                      CrateCase{"k1FollowUpN", 1, "12", "301234567", "N", "", 55, "30123456702"},
                      CrateCase{"k1FollowUpT", 1, "12", "301234567", "T", "", 55, "30123456702"},
                      CrateCase{"k1Zero", 1, "0", "301234567", "", "", 55, "55"},
                      CrateCase{"k2", 2, "12", "x", "", "07.03.2024", 55, "0700012"},
                      CrateCase{"k2Long", 2, "1234567", "x", "", "07.03.2024", 55, "0712345"},
                      CrateCase{"k2NoDate", 2, "12", "x", "", "", 55, "9900012"},
                      CrateCase{"k2Zero", 2, "0", "x", "", "07.03.2024", 55, "55"},
                      CrateCase{"k2ZeroNoDate", 2, "0", "x", "", "", 55, "9955"},
                      CrateCase{"k3", 3, "4711", "x", "", "", 55, "4711"},
                      CrateCase{"k3Zero", 3, "0", "x", "", "", 55, "55"},
                      CrateCase{"k4", 4, "1234", "12345678", "", "", 55, "1234567834"},
                      CrateCase{"k4Short", 4, "7", "12345678", "", "", 55, "1234567807"},
                      CrateCase{"k4Zero", 4, "0", "12345678", "", "", 55, "55"},
                      CrateCase{"other", 7, "12", "x", "", "", 55, "12"},
                      CrateCase{"otherZero", 0, "0", "x", "", "", 55, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LongFarmNumber, Rules) {
    // Seven digits get "30" in front; eight digits starting 4 or 9 have that digit replaced by
    // "31" or "29"; other eight-digit numbers stay; longer ones keep their first eight characters.
    EXPECT_EQ(longFarmNumber("1234567"), "301234567");
    EXPECT_EQ(longFarmNumber("41234567"), "311234567");
    EXPECT_EQ(longFarmNumber("91234567"), "291234567");
    EXPECT_EQ(longFarmNumber("12345678"), "12345678");
    EXPECT_EQ(longFarmNumber("276091234567890"), "27609123");
}

TEST(PlaceholderCrate, PadsTheBlock) {
    // The block padded on the right with zeros to nine digits, then "5"; a ten-digit block is not
    // cut, giving eleven digits.
    EXPECT_EQ(placeholderCrate(1234), "1234000005");
    EXPECT_EQ(placeholderCrate(2), "2000000005");
    EXPECT_EQ(placeholderCrate(1234567890), "12345678905");
}

TEST(OrderCheck, SequenceMustGrowWithinADay) {
    // Four item groups define crate (6), bottle (4), date (8) and sequence (6), the widths the
    // lambda below joins into a value line.
    const std::string def = "DN880022" "00900024060" "00900025040" "00900054080" "00900078060";
    auto line = [](const char* crate, const char* bottle, const char* date, const char* seq) {
        return std::string("VN880022") + crate + bottle + date + seq;
    };
    // Within one day the sequence must grow from bottle to bottle; a smaller value on the next
    // bottle fails the check.
    EXPECT_TRUE(orderCheckPasses({def, line("000012", "0001", "20240307", "061000"),
                                  line("000012", "0002", "20240307", "062000")}));
    EXPECT_FALSE(orderCheckPasses({def, line("000012", "0001", "20240307", "062000"),
                                   line("000012", "0002", "20240307", "061000")}));
    // A later day may start again at a smaller time.
    EXPECT_TRUE(orderCheckPasses({def, line("000012", "0001", "20240306", "232000"),
                                  line("000012", "0002", "20240307", "004000")}));
    // Only the crate of the first complete line counts.
    EXPECT_TRUE(orderCheckPasses({def, line("000012", "0001", "20240307", "062000"),
                                  line("000099", "0002", "20240307", "061000")}));
    // The walk stops at the first missing bottle.
    EXPECT_TRUE(orderCheckPasses({def, line("000012", "0001", "20240307", "062000"),
                                  line("000012", "0003", "20240307", "061000")}));
    // A zero sequence value is no finding.
    EXPECT_TRUE(orderCheckPasses({def, line("000012", "0001", "20240307", "062000"),
                                  line("000012", "0002", "20240307", "000000")}));
}

}  // namespace
}  // namespace palvorin::import
