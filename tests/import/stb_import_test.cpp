// The stable-book import through its command: pages into work_stb, a page
// delivered again replaces its earlier copy, files that are no stable-book
// page go to "\fehler", every page is read with its own layout, and the
// close of the window deletes the copies only outside the source folders.
#include <gtest/gtest.h>

#include "foundation/text.h"
#include "gendata/masterdata_writer.h"
#include "import/commands.h"
#include "masterdata_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;

struct Animal {
    std::string earTag, stall, name;
};

std::string text(const std::string& v, std::size_t width) { return foundation::padRight(width, v); }
std::string zeros(const std::string& v, std::size_t width) { return foundation::zeroPad(width, v); }

// A page in the generator's layout.
std::vector<std::string> page(const std::string& farm, const std::string& ae, int vorgang,
                              const std::vector<Animal>& animals) {
    // A page starts with "C Stallbuchseite" and the generator's definition line, followed by one
    // line per animal.
    std::vector<std::string> lines{"C Stallbuchseite", gendata::stableBookDefinition()};
    int n = 0;
    for (const auto& a : animals)
        lines.push_back("VN080011" + zeros(farm, 15) + ae + zeros(std::to_string(vorgang), 6) +
                        zeros(std::to_string(++n), 4) + text(a.earTag, 15) + text(a.stall, 15) + text(a.name, 24));
    return lines;
}

class StbImportTest : public test::MasterDataSiteTest {
protected:
    void SetUp() override {
        MasterDataSiteTest::SetUp();
        // Each object is handed the one made before it, and commands also gets the context and
        // host; TearDown releases them in the opposite order.
        overview = std::make_unique<processing::Overview>(conn());
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        commands = std::make_unique<ImportCommands>(ctx(), *rebuild, host);
    }
    void TearDown() override {
        commands.reset();
        rebuild.reset();
        overview.reset();
        MasterDataSiteTest::TearDown();
    }
    void deliver(const std::string& name, std::vector<std::string> lines) {
        // Every delivered file ends with a "ZN" line appended after the page lines.
        lines.push_back("ZN");
        writeLines(stableBookDir() / name, lines);
    }
    std::vector<std::vector<std::string>> stbRows() {
        // The order by farm, vorgang and running number makes the expected rows comparable line by
        // line.
        const auto rs = conn().query("select BNBS, AE, Vorgang, VLfdnr, OHR, STNR, TNAME from work_stb "
                                     "order by BNBS, Vorgang, VLfdnr");
        std::vector<std::vector<std::string>> out;
        for (std::size_t r = 0; r < rs.rowCount(); ++r) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < 7; ++c) row.push_back(rs.at(r, c).str());
            out.push_back(std::move(row));
        }
        return out;
    }

    ImportHost host;
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    std::unique_ptr<ImportCommands> commands;
};

TEST_F(StbImportTest, PagesAreLoadedAndADeliveredPageReplacesItsCopy) {
    // The expected rows trace the stored forms. 276000012345678 becomes DE 000012345678,
    // 040000012345678 becomes AT 000012345678, and DE 0123456789 stays as written. The second
    // page's ae 00 is stored as 01.
    deliver("mlstb_1.ads", page("300042", "01", 7,
                                {{"276000012345678", "12", "Berta"}, {"DE 0123456789", "13", "Erna"},
                                 {"040000012345678", "14", "Älsa"}}));
    deliver("mlstb_2.ads", page("300043", "00", 1, {{"276000099999999", "1", "Lisl"}}));
    op.expectMessage("2 Betriebe eingelesen");
    ASSERT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Done) << commands->lastError();
    EXPECT_EQ(stbRows(), (std::vector<std::vector<std::string>>{
                             {"300042", "01", "7", "1", "DE 000012345678", "12", "Berta"},
                             {"300042", "01", "7", "2", "DE 0123456789", "13", "Erna"},
                             {"300042", "01", "7", "3", "AT 000012345678", "14", "Älsa"},
                             {"300043", "01", "1", "1", "DE 000099999999", "1", "Lisl"}}));
    // A successful load leaves its file renamed with a running number, STB_001.CSV here and
    // STB_002.CSV on the second run, and no STB.CSV behind.
    EXPECT_TRUE(fs::exists(load() / "STB_001.CSV"));
    EXPECT_FALSE(fs::exists(load() / "STB.CSV"));
    EXPECT_EQ(logTexts(510), (std::vector<std::string>{"1", "1"}));
    // The 520 texts, 3 and 1, equal the animal counts of the two pages.
    EXPECT_EQ(logTexts(520), (std::vector<std::string>{"3", "1"}));

    // The same page again, now with one animal: it replaces the three lines.
    deliver("mlstb_3.ads", page("300042", "01", 7, {{"276000077777777", "15", "Resi"}}));
    op.expectMessage("1 Betriebe eingelesen");
    ASSERT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Done) << commands->lastError();
    EXPECT_EQ(stbRows(), (std::vector<std::vector<std::string>>{
                             {"300042", "01", "7", "1", "DE 000077777777", "15", "Resi"},
                             {"300043", "01", "1", "1", "DE 000099999999", "1", "Lisl"}}));
    EXPECT_TRUE(fs::exists(load() / "STB_002.CSV"));
    // After the second run the work folder is empty, all three delivered files are archived,
    // importdateien is empty and ImportNr equals BlockNr.
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_EQ(names(archive()).size(), 3u);
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
    EXPECT_EQ(number("select ImportNr-BlockNr from konst"), 0);
}

// A load that failed waits in "\load"; its pages still replace their copies when it loads.
TEST_F(StbImportTest, WaitingLoadFileReplacesItsPagesToo) {
    deliver("mlstb_1.ads", page("300042", "01", 7, {{"276000012345678", "12", "Berta"}}));
    op.expectMessage("1 Betriebe eingelesen");
    ASSERT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Done);
    deliver("mlstb_2.ads", page("300042", "01", 7, {{"276000022222222", "3", "Zenzi"}}));
    // The hook throws at the stage named for STB.CSV being loaded, so the command fails and the
    // load file stays waiting in load.
    commands->setCheckpoint([](std::string_view stage) {
        if (stage == "load:STB.CSV:loaded") throw std::runtime_error("Laden abgebrochen");
    });
    // The page is still counted before the load breaks off, so both texts are expected in this
    // order.
    op.expectMessage("1 Betriebe eingelesen").expectMessage("Laden abgebrochen");
    EXPECT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Failed);
    ASSERT_TRUE(fs::exists(load() / "STB.CSV"));
    EXPECT_EQ(stbRows().size(), 1u) << "the old page is still there";

    // An empty hook removes the failure; the next click has no new delivery, so it loads only the
    // waiting STB.CSV, and Zenzi replaces Berta.
    commands->setCheckpoint({});
    ASSERT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Done) << commands->lastError();
    EXPECT_EQ(stbRows(), (std::vector<std::vector<std::string>>{
                             {"300042", "01", "7", "1", "DE 000022222222", "3", "Zenzi"}}));
}

TEST_F(StbImportTest, FileThatIsNoPageGoesToFehler) {
    // The file has one VN line and the end line but no page header or definition line, so it is
    // rejected.
    writeLines(stableBookDir() / "mlstb_1.ads", {"VN080011000000000300042", "ZN"});
    op.expectMessage("0 Betriebe eingelesen");
    ASSERT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Done);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].action, 550);
    // text2 holds the new name under "\fehler" followed by ";", built from the fixed clock; text3
    // keeps the delivered name.
    EXPECT_EQ(log.entries[0].text2, "20240308000002.stb;");
    EXPECT_EQ(log.entries[0].text3, "mlstb_1.ads");
    EXPECT_EQ(names(rejected()), std::vector<std::string>{"20240308000002.stb"});
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_EQ(ctx().rejectedFiles, 1);
    EXPECT_EQ(number("select count(*) from work_stb"), 0);
}

// Each page is read with the layout of its own definition line.
TEST_F(StbImportTest, EveryFileIsReadWithItsOwnLayout) {
    deliver("mlstb_1.ads", page("300042", "01", 1, {{"276000012345678", "12", "Berta"}}));
    // This page brings its own DH and DN lines instead of the generator's definition, and its
    // single VN line must be read with that layout, not the first page's.
    deliver("mlstb_2.ads", {"DH990001",
                            "DN080011"
                            "00900045100"
                            "00800004090"
                            "00800043020"
                            "00889931020"
                            "00889932020",
                            "VN080011" + text("Vroni", 10) + "000300077" "02" "05" "01"});
    op.expectMessage("2 Betriebe eingelesen");
    ASSERT_EQ(commands->stallbuchEinlesenClick(), CommandOutcome::Done) << commands->lastError();
    EXPECT_EQ(stbRows(), (std::vector<std::vector<std::string>>{
                             {"300042", "01", "1", "1", "DE 000012345678", "12", "Berta"},
                             {"300077", "02", "5", "1", "", "", "Vroni"}}));
}

// Each case names the directory kind, whether the copies folder is the stable-book source folder
// itself, and whether the copy is expected to be deleted.
struct CopiesCase {
    const char* name;
    int kind;         // of the row with folge 7
    bool sameAsSource;
    bool deleted;
};
void PrintTo(const CopiesCase& c, std::ostream* os) { *os << c.name; }

class StbCopiesTest : public StbImportTest, public ::testing::WithParamInterface<CopiesCase> {};

TEST_P(StbCopiesTest, CloseDeletesTheCopiesOutsideTheSources) {
    const auto& c = GetParam();
    const fs::path copies = c.sameAsSource ? stableBookDir() : tmp() / "kopien";
    fs::create_directories(copies);
    addDirectory(c.kind, copies.string(), "", "N");
    // The new row is moved to folge 7, picked out by its path and kind, so the close treats it as
    // the copies row.
    conn().execute("update verzeichnisse set folge=7 where pfad=" + db::q(copies.string()) + " and DatenID=" +
                   db::n(c.kind));
    writeFile(copies / "x_MLSTB_1.ads", "Kopie");
    // anderes.txt must survive in every case, so only the copy named like a stable-book file is
    // ever a candidate for deletion.
    writeFile(copies / "anderes.txt", "bleibt");
    closeStbImport(ctx());
    EXPECT_EQ(fs::exists(copies / "x_MLSTB_1.ads"), !c.deleted);
    EXPECT_TRUE(fs::exists(copies / "anderes.txt"));
}

// Only a kind-8 folder apart from the sources loses its copy. A kind-4 folder keeps it, and so
// does the stable-book source folder registered again under kind 8.
INSTANTIATE_TEST_SUITE_P(Rows, StbCopiesTest,
                         ::testing::Values(CopiesCase{"furtherStableBookFolder", 8, false, true},
                                           // A source folder keeps what arrived after the collection.
                                           CopiesCase{"stableBookSourceFolder", 4, false, false},
                                           CopiesCase{"theSourceItself", 8, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvorin::import
