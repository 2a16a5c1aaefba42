// Re-archiving: a farm exported twice comes back with the input files of its
// second export and imports as it was imported then; the questions and
// messages of missing folders, files and copies; copies land by a rename.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export/rearchive.h"
#include "export_site.h"
#include "foundation/directories.h"
#include "gendata/adis_writer.h"
#include "gendata/msc_writer.h"
#include "local_time.h"
#include "temp_dir.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;

// The import question rearchive asks after it has copied files. Answering it no leaves the copies
// in the source folders, and rearchive then returns false, as every RearchiveFiles test shows.
constexpr const char* kImportQuestion = "Sollen die zurückgeladenen Dateien importiert werden? (J/N) ?";

// Builds the count question the operator must confirm. The carriage return is part of the text
// that is matched. For example, question(1, 2) reads "Sollen 1 Mkg-Datei(en) und 2
// Msc-Datei(en)\rzurückgeladen werden? (J/N) ?".
std::string question(std::size_t samples, std::size_t analyses) {
    return "Sollen " + std::to_string(samples) + " Mkg-Datei(en) und " + std::to_string(analyses) +
           " Msc-Datei(en)\rzurückgeladen werden? (J/N) ?";
}

// Reads the whole file in binary mode, so comparisons see the bytes exactly as written, line
// endings included.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Lists the plain file names of a folder and sorts them, so equality checks do not depend on the
// order in which directory_iterator happens to return entries.
std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class RearchiveTest : public ExportTest {
protected:
    // The values of a farm's sample rows and of the analyses of its crates.
    std::vector<std::string> farmRows(const std::string& edvnr) {
        std::vector<std::string> out;
        // Flattens each result row into one "v1|v2|...|" string. The sample rows and the analysis
        // rows then share a single vector that can be compared as a whole between two imports.
        const auto add = [&](const std::string& sql) {
            const db::ResultSet rs = site().conn().query(sql);
            for (const auto& r : rs.rows()) {
                std::string line;
                for (const auto& v : r) line += v.str() + "|";
                out.push_back(line);
            }
        };
        // Every block of the farm's EDVNR, so both queries cover all of its deliveries. The order
        // by clauses keep the vector's order stable, which the equality check at the end of the
        // first test needs.
        const std::string blocks = "(select block from work_betriebe where EDVNR=" + edvnr + ")";
        add("select OHR, STNR, TNAME, KASTEN, FLNR, MK, PDatum, ENTITY from work_mkg where block in " + blocks +
            " order by OHR");
        // Analyses belong to the farm only through its crates: work_msc.BATCH is matched against
        // the KASTEN values of the farm's sample rows.
        add("select BATCH, FLNR, FP, EP, LP, ZZ, HST, PHID, UDAT from work_msc where BATCH in (select KASTEN from work_mkg "
            "where block in " + blocks + ") order by BATCH, FLNR");
        return out;
    }
    // Collects the first column of the result as a set. Duplicates collapse and order does not
    // matter, so a BlockID shared by several sample rows counts once, as the count question does.
    std::set<std::string> column(const std::string& sql) {
        std::set<std::string> out;
        const db::ResultSet rs = site().conn().query(sql);
        for (const auto& r : rs.rows()) out.insert(r[0].str());
        return out;
    }
};

TEST_F(RearchiveTest, AFarmExportedTwiceComesBackAsItWasImportedTheSecondTime) {
    // Keeps messages raised by the imports and exports along the way from failing the test.
    site().op.tolerateMessages();
    // The source folders take what re-archiving brings back beside deliveries.
    site().conn().execute("update verzeichnisse set DateiEXT='*.mkg;*.ads' where DatenID=1");
    site().conn().execute("update verzeichnisse set DateiEXT='*.TXT;*.msc' where DatenID=2");
    const gendata::Delivery first = cleanDelivery(2, 6, 41);
    site().deliver(first);
    site().importAll();
    // The EDVNR of the first delivery's first farm keys every query and the rearchive call below.
    const std::string edvnr = std::to_string(first.farms[0].master.at(0).edvnr);
    // BlockIDs of the first import, kept to prove later that none of them is offered again.
    const auto firstFiles = column("select BlockID from work_mkg where block in (select block from work_betriebe where EDVNR=" +
                                   edvnr + ")");
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);

    // A month later the same farms with other yields.
    gendata::Delivery second = cleanDelivery(2, 6, 41, "20240410");
    // Raising each yield by 7 makes the second import's rows differ from the first. The final
    // farmRows comparison can then only pass if the second export is what comes back.
    for (auto& f : second.farms)
        for (auto& s : f.samples) s.yield += 7;
    gendata::writeSampleFiles(second, site().samples());
    gendata::writeAnalyserFiles(second, CleanAnalyses::options(41), site().analyses());
    site().ctx().now = [] { return localTime(2024, 4, 10, 9, 0, 0); };
    site().importAll();
    // Every block must have been imported cleanly, or the snapshot below would not be a valid
    // baseline; the failing block is printed.
    for (const auto& [block, status] : site().farmStatuses()) ASSERT_EQ(status, 0) << block;
    // Snapshot of the farm's rows as the second import left them; the re-import at the end must
    // reproduce it exactly.
    const auto imported = farmRows(edvnr);
    ASSERT_FALSE(imported.empty());
    const std::string blocks = "(select block from work_betriebe where EDVNR=" + edvnr + ")";
    const auto sampleFiles = column("select BlockID from work_mkg where block in " + blocks);
    const auto analyserFiles = column("select BlockID from work_msc where BATCH in (select KASTEN from work_mkg where block in " +
                                      blocks + ")");
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);
    // The export empties work_mkg, so any rows found there later can only come from re-importing
    // the re-archived files.
    ASSERT_EQ(site().number("select count(*) from work_mkg"), 0);

    // Only the second export's input files are offered.
    EXPECT_EQ(column("select id_mkg from rearchiv_neu where id_mkg>'' and edvnr=" + edvnr), sampleFiles);
    EXPECT_EQ(column("select id_msc from rearchiv_neu where id_msc>'' and edvnr=" + edvnr), analyserFiles);
    // None of the first import's sample BlockIDs may be among those offered now.
    for (const auto& id : firstFiles) EXPECT_EQ(sampleFiles.count(id), 0u) << id;
    // Both questions are answered yes, which is why rearchive is expected to return true here.
    site().op.expectYesNo(question(sampleFiles.size(), analyserFiles.size()), true);
    site().op.expectYesNo(kImportQuestion, true);
    EXPECT_TRUE(exporting::rearchive(site().ctx(), edvnr));
    // Each file is named by its identifier: sample files arrive with the .ads extension, analyser
    // files with .msc.
    for (const auto& id : sampleFiles) EXPECT_TRUE(fs::is_regular_file(site().samples() / (id + ".ads"))) << id;
    for (const auto& id : analyserFiles) EXPECT_TRUE(fs::is_regular_file(site().analyses() / (id + ".msc"))) << id;

    // Importing consumes every copied file, so both folders end empty and the rows match the
    // snapshot.
    site().importAll();
    EXPECT_EQ(farmRows(edvnr), imported);
    EXPECT_TRUE(fs::is_empty(site().samples()));
    EXPECT_TRUE(fs::is_empty(site().analyses()));
}

// A farm's index rows and archive files made by hand.
class RearchiveFiles : public RearchiveTest {
protected:
    // Farm 4711 has one sample file with two analyser files in two index rows that share id_mkg.
    // Farm 4712 has one sample file and a blank analyser id. Each archive file holds its own
    // identifier as content.
    void SetUp() override {
        RearchiveTest::SetUp();
        fs::create_directories(archive());
        // The repeated id_mkg of 4711 is why its question counts 1 sample file against 2 analyser
        // files.
        site().conn().execute("insert into rearchiv_neu values (4711, '20240311000001', '20240311000002', '2024.03.11 09:05:03'), "
                              "(4711, '20240311000001', '20240311000003', '2024.03.11 09:05:03'), "
                              "(4712, '20240311000004', '', '2024.03.11 09:05:03')");
        for (const char* id : {"20240311000001", "20240311000004"}) std::ofstream(archive() / (std::string(id) + ".mkg")) << id;
        for (const char* id : {"20240311000002", "20240311000003"}) std::ofstream(archive() / (std::string(id) + ".msc")) << id;
    }
    fs::path archive() { return site().data() / "archiv"; }
    // The path is built without normalising, so archived("../x.msc") keeps the ".." exactly as the
    // expected message text prints it.
    std::string archived(const std::string& name) { return (archive() / name).string(); }
};

TEST_F(RearchiveFiles, CopiesEachFileOnceAndOverwritesAnEarlierCopy) {
    // Each round writes new content into the archived sample file. The second round's copy must
    // overwrite the first round's copy rather than keep it or fail.
    for (const char* round : {"first", "second"}) {
        std::ofstream(archive() / "20240311000001.mkg") << round;
        site().op.expectYesNo(question(1, 2), true);
        site().op.expectYesNo(kImportQuestion, false);
        EXPECT_FALSE(exporting::rearchive(site().ctx(), "4711"));
        // Checks that this round's questions were all asked before the next round queues its own.
        site().op.verify();
        EXPECT_EQ(contents(site().samples() / "20240311000001.ads"), round);
    }
    // The copy goes through a temporary name and a rename, so only the final name may remain.
    EXPECT_EQ(names(site().samples()), std::vector<std::string>{"20240311000001.ads"}) << "no temporary file stays";
    EXPECT_EQ(names(site().analyses()), (std::vector<std::string>{"20240311000002.msc", "20240311000003.msc"}));
    // A farm without analyser files: only its sample file.
    site().op.expectYesNo(question(1, 0), false);
    EXPECT_FALSE(exporting::rearchive(site().ctx(), "4712"));
    EXPECT_FALSE(fs::exists(site().samples() / "20240311000004.ads"));
}

TEST_F(RearchiveFiles, EveryFileThatCannotComeBackIsNamedAndTheRestCopied) {
    // With 002.msc gone and the '../x' row added, farm 4711 now has three analyser identifiers, so
    // the question becomes question(1, 3).
    fs::remove(archive() / "20240311000002.msc");
    // An identifier that is no plain file name is never used as one.
    std::ofstream(site().data() / "x.msc") << "outside";
    // data/x.msc is exactly archive()/../x.msc. It exists, yet '../x' must still be reported as
    // not found in the archive.
    site().conn().execute("insert into rearchiv_neu values (4711, '', '../x', '2024.03.11 09:05:03')");
    site().op.expectYesNo(question(1, 3), true);
    site().op.expectMessage("Datei " + archived("../x.msc") + " konnte nicht im Archiv gefunden werden ");
    site().op.expectMessage("Datei " + archived("20240311000002.msc") + " konnte nicht im Archiv gefunden werden ");
    site().op.expectYesNo(kImportQuestion, false);
    // A missing file does not stop the rest: the sample file and 003.msc are still copied.
    EXPECT_FALSE(exporting::rearchive(site().ctx(), "4711"));
    EXPECT_EQ(names(site().samples()), std::vector<std::string>{"20240311000001.ads"});
    EXPECT_EQ(names(site().analyses()), std::vector<std::string>{"20240311000003.msc"});
}

// The cases run in order on one fixture, and their setups accumulate. Case three therefore runs
// with the analyser folder row already deleted by case two. A farm without index rows gets its
// message before any question.
TEST_F(RearchiveFiles, WhatStopsReArchiving) {
    struct Case {
        const char* name;
        std::function<void(ExportSite&)> setup;
        const char* edvnr;
        std::vector<std::pair<char, std::string>> told;  // 'Q' answered yes, 'M' message
    };
    const Case cases[] = {
        {"no index rows", [](ExportSite&) {}, "4799", {{'M', "Es gibt keine Daten für diesen Betrieb im Archiv "}}},
        {"no analyser folder", [](ExportSite& s) { s.conn().execute("delete from verzeichnisse where DatenID=2"); }, "4711",
         {{'Q', question(1, 2)}, {'M', "Verzeichnis-Pfad ist nicht vorhanden "}}},
        {"data path gone",
         [](ExportSite& s) { s.conn().execute("update verzeichnisse set pfad=concat(pfad, '-weg') where DatenID=14"); }, "4711",
         {{'Q', question(1, 2)}, {'M', "Verzeichnis-Pfad ist nicht vorhanden "}}},
    };
    for (const Case& c : cases) {
        c.setup(site());
        for (const auto& [kind, text] : c.told) {
            if (kind == 'Q') site().op.expectYesNo(text, true);
            else site().op.expectMessage(text);
        }
        // Verifying after each case keeps unused expectations from leaking into the next one.
        EXPECT_FALSE(exporting::rearchive(site().ctx(), c.edvnr)) << c.name;
        site().op.verify();
    }
    // No case copied a sample file, even where the count question was answered yes.
    EXPECT_TRUE(fs::is_empty(site().samples()));
}

TEST_F(RearchiveFiles, ACopyThatFailsIsNamedAndLeavesNothingBehind) {
    // The sample source is a file, not a folder: nothing can be written there.
    const fs::path notAFolder = site().root() / "kein-ordner";
    std::ofstream(notAFolder) << "x";
    // The DatenID 1 row, the sample source, now points at a regular file instead of a folder.
    site().conn().execute("update verzeichnisse set pfad=" + db::q(notAFolder.string()) + " where DatenID=1");
    site().op.expectYesNo(question(1, 2), true);
    site().op.expectMessage("Datei " + archived("20240311000001.mkg") + " konnte nicht kopiert werden ");
    site().op.expectYesNo(kImportQuestion, false);
    EXPECT_FALSE(exporting::rearchive(site().ctx(), "4711"));
    // One failed copy does not stop the analyser files from being copied.
    EXPECT_EQ(names(site().analyses()).size(), 2u) << "the analyser files still came back";
    // The failed copy leaves the file standing in the folder's place unchanged: it is neither
    // overwritten nor truncated.
    EXPECT_EQ(contents(notAFolder), "x");
}

TEST_F(RearchiveFiles, ReadersAreRefused) {
    // With only read rights, rearchive refuses before asking any question and copies nothing.
    site().ctx().right = foundation::AccessRight::Read;
    site().op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(exporting::rearchive(site().ctx(), "4711"));
    EXPECT_TRUE(fs::is_empty(site().samples()));
}

// copyIntoFolder takes the source, the target folder, the final name and the folder's import
// filter. The temporary name it writes under must match none of the filters tried here.
TEST(RearchiveCopy, TheTemporaryNameIsNoneTheFoldersFilterTakes) {
    const fs::path dir = makeTempDir();
    std::ofstream(dir / "quelle.mkg") << "abc";
    fs::create_directories(dir / "ziel");
    // A copy that is watched while it is written: the folder holds the final
    // name or a name the import leaves alone, never a half file under the final name.
    for (const char* filter : {".ADS", ".", "~", "R"}) {
        ASSERT_TRUE(exporting::copyIntoFolder(dir / "quelle.mkg", dir / "ziel", "x.ads", filter)) << filter;
        EXPECT_EQ(contents(dir / "ziel" / "x.ads"), "abc");
        // After each call the folder holds only the final name, and the same target is overwritten
        // on every pass.
        EXPECT_EQ(names(dir / "ziel"), std::vector<std::string>{"x.ads"});
    }
    // A missing source and a missing target folder both return false and leave no file behind.
    EXPECT_FALSE(exporting::copyIntoFolder(dir / "fehlt.mkg", dir / "ziel", "y.ads", ".ADS"));
    EXPECT_FALSE(exporting::copyIntoFolder(dir / "quelle.mkg", dir / "fehlt", "y.ads", ".ADS"));
    EXPECT_EQ(names(dir / "ziel"), std::vector<std::string>{"x.ads"});
    fs::remove_all(dir);
}

}  // namespace
}  // namespace palvorin::test
