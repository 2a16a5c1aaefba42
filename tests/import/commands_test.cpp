// The import commands: the work-folder precondition, the analysis command
// with its loads and kept copies, a failing load, the combined import.
#include <gtest/gtest.h>

#include "import/commands.h"
#include "import/files.h"
#include "import/journal.h"
#include "msc_line.h"
#include "msc_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using test::mscField;

// Builds one analyser line ending in CRLF. It has a header with the batch and a date, then one
// record per bottle b, with "#F3/" carrying b, "#F0/" carrying 100+b, and fixed values in the
// rest.
std::string analyserFile(const std::string& batch, int bottles) {
    test::MscLineSpec s;
    s.codes = {"#F0/", "#F3/", "#01/", "#02/", "#Z1/"};
    s.header = {{"#63/", batch}, {"#66/", "07.03.24"}};
    for (int b = 1; b <= bottles; ++b)
        s.records.push_back({mscField("#F0/", std::to_string(100 + b)), mscField("#F3/", std::to_string(b)),
                             mscField("#01/", "4.10"), mscField("#02/", "3.40"), mscField("#Z1/", "-0.530")});
    return test::mscLine(s) + "\r\n";
}

// Records what the commands ask of their host. ready answers farmsSetReady, runExport only counts
// and leaves ready set, and showInfoPanel calls are kept in order.
class Host : public ImportHost {
public:
    bool farmsSetReady() override { return ready; }
    void clearFarmsSetReady() override { ready = false; }
    void runExport() override { ++exports; }
    bool onFarmsTab() override { return farmsTab; }
    void showInfoPanel(bool visible) override { panel.push_back(visible); }
    bool ready = false;
    bool farmsTab = true;
    int exports = 0;
    std::vector<bool> panel;
};

class ImportCommandsTest : public test::ImportSiteTest {
protected:
    void SetUp() override {
        ImportSiteTest::SetUp();
        overview = std::make_unique<processing::Overview>(conn());
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        // commands holds references to rebuild and overview, so TearDown resets the three in
        // reverse order of creation.
        commands = std::make_unique<ImportCommands>(ctx(), *rebuild, host);
    }
    void TearDown() override {
        commands.reset();
        rebuild.reset();
        overview.reset();
        ImportSiteTest::TearDown();
    }
    std::int64_t count(const std::string& table) { return number("select count(*) from " + table); }

    Host host;
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    std::unique_ptr<ImportCommands> commands;
};

struct PreconditionCase {
    const char* name;
    // run invokes one command on the fixture's ImportCommands; functionName is the step the
    // work-folder message must name.
    std::function<CommandOutcome(ImportCommands&)> run;
    const char* functionName;
};

class WorkFolderPrecondition : public ImportCommandsTest, public ::testing::WithParamInterface<PreconditionCase> {};

TEST_P(WorkFolderPrecondition, NonEmptyWorkStopsTheCommand) {
    const auto& c = GetParam();
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", analyserFile("10010", 2));
    fs::create_directories(work());
    // This file is unknown to the journal, so it counts as foreign and the check stops the command
    // before any source file is read.
    writeFile(work() / "20240301000007.mkg", "left over");
    op.expectMessage(workFolderMessage(c.functionName));
    rebuild->setMode(processing::mode::Full);
    EXPECT_EQ(c.run(*commands), CommandOutcome::Stopped);
    EXPECT_TRUE(fs::exists(src / "A.TXT")) << "nothing was read";
    EXPECT_EQ(count("work_msc"), 0);
    EXPECT_EQ(commands->lastError(), workFolderMessage(c.functionName));
}

TEST_P(WorkFolderPrecondition, UnknownDataPathStopsTheCommand) {
    const auto& c = GetParam();
    // Deleting the directory row with DatenID 14 leaves the command without its work path.
    conn().execute("delete from verzeichnisse where DatenID=14");
    op.expectMessage("Fehler, Work-Pfad fehlt");
    EXPECT_EQ(c.run(*commands), CommandOutcome::Stopped);
}

TEST_P(WorkFolderPrecondition, ReaderMayNotImport) {
    const auto& c = GetParam();
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", analyserFile("10010", 2));
    // Read access alone is refused before anything is collected, so the source file stays.
    ctx().right = foundation::AccessRight::Read;
    op.expectMessage("Funktion nicht erlaubt");
    EXPECT_EQ(c.run(*commands), CommandOutcome::Stopped);
    EXPECT_TRUE(fs::exists(src / "A.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WorkFolderPrecondition,
    ::testing::Values(PreconditionCase{"Tiere", [](ImportCommands& c) { return c.tiereClick(); }, "Adis-Daten Import"},
                      PreconditionCase{"Msc", [](ImportCommands& c) { return c.mscEinlesenClick(); },
                                       "Analyse-Daten Import"},
                      PreconditionCase{"Stallbuch", [](ImportCommands& c) { return c.stallbuchEinlesenClick(); },
                                       "Stallbuch-Seiten Import"},
                      PreconditionCase{"Stammdaten", [](ImportCommands& c) { return c.stammdatenEinlesenClick(); },
                                       "Adress-Daten Import"},
                      PreconditionCase{"StammdatenAdis",
                                       [](ImportCommands& c) { return c.stammdatenAdisEinlesenClick(); },
                                       "Adis-Adress-Daten Import"},
                      // The combined import begins with the ADIS address step.
                      PreconditionCase{"Combined", [](ImportCommands& c) { return c.importButton(); },
                                       "Adis-Adress-Daten Import"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the journal knows is one an interrupted run left: the command takes
// it along instead of stopping; a file nobody knows still stops it.
TEST_F(ImportCommandsTest, FileLeftByAnInterruptedRunIsReadWithTheNewOnes) {
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", analyserFile("10010", 2));
    fs::create_directories(work());
    // The journal ties the leftover to B.TXT at stage InWork, so the command reads it as its own.
    // Its 3 bottles join A.TXT's 2 for 5 rows, it moves to the archive folder, and importdateien
    // ends with no rows.
    writeFile(work() / "20240301000007.msc", analyserFile("10029", 3));
    ImportJournal journal(conn());
    journal.add("20240301000007.msc", journal_kind::Analyses, src / "B.TXT");
    journal.setStage("20240301000007.msc", FileStage::InWork);
    op.expectMessage("2 Batches eingelesen");
    EXPECT_EQ(commands->mscEinlesenClick(), CommandOutcome::Done);
    EXPECT_EQ(count("work_msc"), 5);
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_TRUE(fs::exists(data() / "archiv" / "20240301000007.msc"));
    EXPECT_EQ(count("importdateien"), 0);
}

// A kill in the middle of a copy into "\work" leaves a partial copy under its
// temporary name: it goes, and the file is collected again from its source.
TEST_F(ImportCommandsTest, CopyCutOffByAKillIsRemoved) {
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", analyserFile("10010", 2));
    fs::create_directories(work());
    // partFileName gives the temporary name of a copy in progress. The journal still names A.TXT
    // as the source, so the file is collected from there again: 1 batch, 2 rows, and the source is
    // gone afterwards.
    writeFile(work() / partFileName("20240301000007.msc"), "halb");
    ImportJournal(conn()).add("20240301000007.msc", journal_kind::Analyses, src / "A.TXT");
    op.expectMessage("1 Batches eingelesen");
    EXPECT_EQ(commands->mscEinlesenClick(), CommandOutcome::Done);
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_FALSE(fs::exists(src / "A.TXT"));
    EXPECT_EQ(count("work_msc"), 2);
    EXPECT_EQ(count("importdateien"), 0);
}

TEST(WorkFolderMessage, Text) {
    // The text breaks lines with \r pairs and names the step that was about to run.
    EXPECT_EQ(workFolderMessage("Analyse-Daten Import"),
              "Fehler, das Arbeitrsverzeichnis work/ ist vor dem \r\r               Analyse-Daten Import\r\rnicht "
              "leer. Dies kann zu Fehlern führen. Bitte prüfen !");
}

TEST_F(ImportCommandsTest, CombinedImportStopsBeforeTheRebuild) {
    fs::create_directories(work());
    writeFile(work() / "x.msc", "x");
    // The message names the ADIS address step, the first of the combined import. Stopping there
    // sets the rebuild mode to ImportAborted and leaves the info panel empty.
    op.expectMessage(workFolderMessage(function_name::AdisAddresses));
    EXPECT_EQ(commands->importButton(), CommandOutcome::Stopped);
    EXPECT_EQ(rebuild->mode(), processing::mode::ImportAborted);
    EXPECT_EQ(op.panels[2], "");
}

TEST_F(ImportCommandsTest, AnalysisCommandLoadsAndKeepsBothFiles) {
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", analyserFile("10010", 3));
    writeFile(src / "B.TXT", analyserFile("10029", 2));
    // ArchivNrMSC 41 advances once, to 42, for both the MSC and MSCZU copies; 3 + 2 bottles give 5
    // rows in each table.
    conn().execute("update konst set ArchivNrMSC=41");
    op.expectMessage("2 Batches eingelesen");
    EXPECT_EQ(commands->mscEinlesenClick(), CommandOutcome::Done);

    EXPECT_EQ(count("work_msc"), 5);
    EXPECT_EQ(count("work_msc_zusatzfelder"), 5);
    EXPECT_TRUE(fs::exists(load() / "MSC_042.CSV"));
    EXPECT_TRUE(fs::exists(load() / "MSCZU_042.CSV"));
    EXPECT_FALSE(fs::exists(load() / "MSC.CSV"));
    EXPECT_FALSE(fs::exists(load() / "MSCZU.CSV"));
    EXPECT_EQ(number("select ArchivNrMSC from konst"), 42);
    // After the command, ImportNr and BlockNr in konst hold the same value.
    EXPECT_EQ(number("select ImportNr from konst"), number("select BlockNr from konst"));
    // The rebuild ran: both batches have no crate.
    EXPECT_EQ(op.panels[2], "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 0 / MSC Ohne = 2");
}

TEST_F(ImportCommandsTest, FailedLoadIsReportedAndLoadedOnceLater) {
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", analyserFile("10010", 3));
    conn().execute(
        "create trigger stop_msc before insert on work_msc for each row "
        "signal sqlstate '45000' set message_text = 'Tabelle gesperrt'");
    // Unattended, the failed load's text is shown as the message and also kept as lastError.
    ctx().unattended = true;
    op.expectMessage("Tabelle gesperrt");
    EXPECT_EQ(commands->mscEinlesenClick(), CommandOutcome::Failed);
    EXPECT_EQ(commands->lastError(), "Tabelle gesperrt");
    EXPECT_TRUE(fs::exists(load() / "MSC.CSV"));
    EXPECT_TRUE(fs::exists(load() / "MSCZU.CSV")) << "the command ended at the failed load; MSCZU waits too";
    EXPECT_EQ(count("work_msc"), 0);
    EXPECT_EQ(op.panels[2], "") << "no processing after a failed load";

    conn().execute("drop trigger stop_msc");
    writeFile(src / "B.TXT", analyserFile("10029", 2));
    // The waiting MSC.CSV loads together with B.TXT's rows: 3 + 2 = 5 rows in two blocks, with
    // none doubled.
    EXPECT_EQ(commands->mscEinlesenClick(), CommandOutcome::Done);
    EXPECT_EQ(count("work_msc"), 5);
    EXPECT_EQ(count("work_msc_zusatzfelder"), 5);
    EXPECT_EQ(number("select count(distinct block) from work_msc"), 2);
}

TEST_F(ImportCommandsTest, CombinedImportWithoutFilesOnlyProcesses) {
    // Both sources exist but hold no files, so nothing is logged or loaded, and only the rebuild
    // runs, in mode Full.
    source(1, "mkg", "*.mkg");
    source(2, "msc");
    EXPECT_EQ(commands->importButton(), CommandOutcome::Done);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(fs::exists(load() / "MKG.CSV"));
    EXPECT_EQ(rebuild->mode(), processing::mode::Full);
    EXPECT_EQ(op.panels[2], "Betrieb  Fertig = 0 / Warten = 0 / Fehler = 0 / MSC Ohne = 0");
}

TEST_F(ImportCommandsTest, ExportQuestionComesFirst) {
    // With farms set ready, the export question comes before any import step. A yes runs the
    // host's export once; this fake export leaves the flag set.
    host.ready = true;
    op.expectYesNo(
        "Sie haben einen/mehrere Betrieb(e) auf \"Fertig\" gesetzt.\r Damit diese Funktion auch ausgeführt werden "
        "kann,\r sollten sie vorher exportieren, ansonsten wird das Kennzeichen wieder zurück gesetzt\r Erst "
        "exportieren ?",
        true);
    EXPECT_EQ(commands->importButton(), CommandOutcome::Done);
    EXPECT_EQ(host.exports, 1);
    EXPECT_TRUE(host.ready) << "the export clears it, not the import";
    EXPECT_EQ(op.panels[2], "");
}

TEST_F(ImportCommandsTest, ExportDeclinedClearsTheFlagAndImports) {
    // A no clears the ready flag through the host and goes on with the import without exporting.
    host.ready = true;
    op.expectYesNo(
        "Sie haben einen/mehrere Betrieb(e) auf \"Fertig\" gesetzt.\r Damit diese Funktion auch ausgeführt werden "
        "kann,\r sollten sie vorher exportieren, ansonsten wird das Kennzeichen wieder zurück gesetzt\r Erst "
        "exportieren ?",
        false);
    EXPECT_EQ(commands->importButton(), CommandOutcome::Done);
    EXPECT_FALSE(host.ready);
    EXPECT_EQ(host.exports, 0);
}

TEST_F(ImportCommandsTest, ImportButtonOnlyOnTheFarmsTab) {
    // Away from the farms tab, the combined import is refused.
    host.farmsTab = false;
    op.expectMessage("Funktion nicht erlaubt");
    EXPECT_EQ(commands->importButton(), CommandOutcome::Stopped);
}

}  // namespace
}  // namespace palvorin::import
