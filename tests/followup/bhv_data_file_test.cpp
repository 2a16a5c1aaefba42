// The BHV1 data file: its name, its lines as the ADIS check reads them,
// the workstation's own rows beside another's export, pending corrections
// first; and the form print's questions that clear the mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/adis_check.h"
#include "export/printers.h"
#include "followup/bhv_data_file.h"
#include "platform/codec.h"
#include "review/staging.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;

// The export folder (DatenID 15) is a per-test temporary root. Farm 2001 carries an EU number and
// the BHV mark 'B' in both stamm_adr and work_betriebe. Crate 30001 holds two samples and crate
// 30002 one; only bottle 1 of crate 30001 gets a numeric ear tag. Crate 30001 is then selected and
// its batch opened.
class BhvDataFileTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        // The process id and the test name keep concurrent runs apart, and remove_all clears
        // anything left by an aborted run.
        root = fs::temp_directory_path() /
               ("palvorin-bhv-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        conn().execute("insert into verzeichnisse (bezeichnung, pfad, folge, DatenID) values ('Export', " +
                       db::q(root.string()) + ", 1, 15)");
        farm(1, 2001);
        conn().execute("update stamm_adr set EU='276091234567890', bhv1='B' where EDVNR=2001");
        conn().execute("update work_betriebe set bhv1='B' where EDVNR=2001");
        crate(1, 501, "30001", 2);
        crate(1, 502, "30002", 1);
        conn().execute("update work_mkg set OHR='276000912345678' where KASTEN='30001' and FLNR=1");
        rebuildAll();
        st->select(1, "30001");
        st->openBatch();
    }
    void TearDown() override {
        fs::remove_all(root);
        ReviewTest::TearDown();
    }
    review::SampleDisplay& display() { return st->review->display(); }
    // Writes with a fixed header version and returns the written path, or nothing when writing was
    // refused.
    std::optional<fs::path> write() {
        followup::BhvHeader h;
        h.version = "1.09.025";
        return followup::writeBhvDataFile(*st->ctx, *st->review, h);
    }
    fs::path root;
};

TEST_F(BhvDataFileTest, AllAnimalsGoIntoOneFileThatPassesTheCheck) {
    display().selectView(0);  // "Alle Tiere "
    // Another workstation's export and BHV lines.
    conn().execute("insert into work_export (sort_art, daten) values (1, 'VN880033 fremd')");
    conn().execute("insert into work_export_bhv (user_id, daten) values (8, 'VN870200 fremd')");
    const auto file = write();
    ASSERT_TRUE(file);
    // The file goes into an "intern" subfolder. In the all-animals view, 9999999999 takes the
    // place of the crate number in the name.
    EXPECT_EQ(*file, root / "intern" / "276091234567890_20240301_9999999999.ads");
    const std::string bytes = platform::readFileBytes(*file);
    const auto problems = exporting::checkAdis(bytes);
    for (const auto& p : problems) ADD_FAILURE() << p.line << ":" << p.column << " " << p.text;
    const auto lines = platform::splitLines(bytes);
    // Three header lines, one VN line per sample (three in all) and the closing ZN line.
    ASSERT_EQ(lines.size(), 3u + 3u + 1u);
    EXPECT_EQ(lines[0].substr(0, 8), "DH990001");
    EXPECT_EQ(lines[1].substr(8, 16), "DD:     ADED-ISO");
    EXPECT_EQ(lines[2], "DN870200" "00800004150" "00900032080" "00900024200" "00900025040" "00900080150");
    // The first data line holds the EU number, the date, the crate zero-padded to 20 digits, the
    // bottle as four digits and the 15-character ear tag.
    EXPECT_EQ(lines[3], "VN870200" "276091234567890" "20240301" "00000000000000030001" "0001" "276000912345678");
    // By bottle, then crate; a tag with letters is unknown.
    EXPECT_EQ(lines[4].substr(8 + 15 + 8), "00000000000000030002" "0001???????????????");
    EXPECT_EQ(lines[5].substr(8 + 15 + 8), "00000000000000030001" "0002???????????????");
    EXPECT_EQ(lines[6], "ZN");
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    // The other workstation's export and BHV rows (user 8) are left alone, and this workstation's
    // own BHV rows all carry sort_block 3.
    EXPECT_EQ(scalar("select count(*) from work_export"), "1");
    EXPECT_EQ(scalar("select count(*) from work_export_bhv where user_id=8"), "1");
    EXPECT_EQ(scalar("select group_concat(distinct sort_block) from work_export_bhv where user_id=7"), "3");
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "intern"), fs::directory_iterator()), 1);
}

TEST_F(BhvDataFileTest, CrateViewNamesTheFileByItsCrate) {
    // Searches past the fixed views for the view entry of crate 30002.
    int crateView = -1;
    for (std::size_t i = review::kFixedViews; i < display().viewEntries().size(); ++i)
        if (review::SampleDisplay::entryCrate(display().viewEntries()[i]) == "30002") crateView = int(i);
    ASSERT_GE(crateView, 0);
    display().selectView(crateView);
    const auto file = write();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), "276091234567890_20240301_30002.ads");
    // Three header lines, the crate's single sample and ZN.
    EXPECT_EQ(platform::splitLines(platform::readFileBytes(*file)).size(), 3u + 1u + 1u);
    // Written again, the file is replaced.
    ASSERT_TRUE(write());
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "intern"), fs::directory_iterator()), 1);
}

TEST_F(BhvDataFileTest, NamesThatCouldLeaveTheFolderAreRefused) {
    // The production date "01.03.2024" becomes "20240301" in the name. Path parts in the EU
    // number, a date in any other format, a slash in the crate and an empty EU number each give
    // nullopt.
    EXPECT_EQ(followup::bhvFileName("276091234567890", "01.03.2024", "30001"), "276091234567890_20240301_30001.ads");
    for (const auto& [eu, prd, crate] : {std::tuple{"../../x", "01.03.2024", "1"}, {"276", "2024-03-01", "1"},
                                        {"276", "01.03.2024", "1/2"}, {"", "01.03.2024", "1"}})
        EXPECT_EQ(followup::bhvFileName(eu, prd, crate), std::nullopt) << eu << prd << crate;
    conn().execute("update stamm_adr set EU='../../etc' where EDVNR=2001");
    display().selectView(0);
    st->op.expectMessage(std::string(followup::kBhvNotAssigned) + " 123");
    EXPECT_FALSE(write());
    // The refused name creates nothing outside the export folder.
    EXPECT_FALSE(fs::exists(root / "intern" / ".." / ".." / "etc_20240301_9999999999.ads"));
}

TEST_F(BhvDataFileTest, PendingCorrectionsAreOfferedFirstWithoutLeavingTheTab) {
    display().selectView(0);
    // Stages a correction for bottle 2 of crate 30001, so writing first asks the take-over
    // question.
    review::Staging(*st->ctx).stage(st->line("30001", 2, true), review::Side::Analysis, "A", {{"fp", "4.5"}});
    st->op.expectYesNo(std::string(review::kTakeOverQuestion), true);
    ASSERT_TRUE(write());
    // After the take-over the review leaves BHV output mode and shows no other tab.
    EXPECT_FALSE(st->review->bhvOutputMode);
    EXPECT_TRUE(st->shown.empty());  // the window stays on "Batch"
}

TEST_F(BhvDataFileTest, FormPrintClearsTheMarkOnlyAfterBothYes) {
    const auto line = *review::selectedLine(*st->overview);
    int printed = 0, chosen = 0, hidden = 0;
    // The three hooks are print, choose a printer and hide. The counters show which of them ran.
    followup::BhvPrintHooks hooks{[&](const std::vector<followup::BhvFormPage>& pages) {
                                      ++printed;
                                      EXPECT_EQ(pages.size(), 1u);
                                      EXPECT_EQ(pages.at(0).rows.size(), 2u);  // the crate's samples
                                      return true;
                                  },
                                  [&] { ++chosen; }, [&] { ++hidden; }};
    st->op.expectMessage(std::string(followup::kNoFormPrinter));
    // With no form printer configured, the operator is told and the choose hook runs instead of
    // printing.
    followup::printBhvForms(*st->ctx, *st->review, line, hooks);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(printed, 0);
    // A druckertable row with this Zweck text makes it the form printer.
    conn().execute("insert into druckertable (Nr, Bezeichnung, Zweck, intern) values (2, 'Formulare', 'Formalar (BHV1)', 0)");
    // "No" to the print question prints again, and "Yes" moves on to the clear question. Answering
    // that no keeps the mark 'B'.
    st->op.expectYesNoCancel(std::string(followup::kPrintOk), foundation::Answer::No)
        .expectYesNoCancel(std::string(followup::kPrintOk), foundation::Answer::Yes)
        .expectYesNo(std::string(followup::kClearMark), false);
    followup::printBhvForms(*st->ctx, *st->review, line, hooks);
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(scalar("select bhv1 from stamm_adr where EDVNR=2001"), "B");
    st->op.expectYesNoCancel(std::string(followup::kPrintOk), foundation::Answer::Yes)
        .expectYesNo(std::string(followup::kClearMark), true);
    // Yes to both questions runs the hide hook once and empties the mark in both stamm_adr and
    // work_betriebe, hence "/".
    followup::printBhvForms(*st->ctx, *st->review, line, hooks);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(scalar("select concat(a.bhv1,'/',b.bhv1) from stamm_adr a, work_betriebe b where a.EDVNR=2001 and b.EDVNR=2001"), "/");
}

}  // namespace
}  // namespace palvorin::test

namespace palvorin::test {
namespace {

// What the print layer was asked to print.
class RecordingOutput : public exporting::ReportOutput {
public:
    // Records the printer, the mode and the number of parts. Returning answer lets a test act as
    // if a preview were closed without printing (false).
    bool print(const exporting::report::Document& doc, const std::string& printer, exporting::PrintMode mode) override {
        printed.push_back({printer, mode, doc.parts.size()});
        return answer;
    }
    std::string pdf(const exporting::report::Document&) override { return {}; }
    struct Job {
        std::string printer;
        exporting::PrintMode mode;
        std::size_t pages;
    };
    std::vector<Job> printed;
    bool answer = true;
};

class Printers : public exporting::PrinterList {
public:
    std::vector<std::string> names() override { return list; }
    // The first listed printer is the default; an empty list gives an empty name.
    std::string defaultName() override { return list.empty() ? "" : list[0]; }
    std::vector<std::string> list{"Laser Büro", "Formulare Labor"};
};

TEST_F(BhvDataFileTest, FormsGoToTheFormPrinterWithAPreview) {
    conn().execute("insert into druckertable (Nr, Bezeichnung, Zweck, intern) values (2, 'Formulare Labor', 'Formalar (BHV1)', 1)");
    RecordingOutput output;
    Printers printers;
    const auto line = *review::selectedLine(*st->overview);
    // Only the print hook is given; the choose and hide hooks stay empty.
    followup::BhvPrintHooks hooks{followup::formPrinterPrint(*st->ctx, output, printers), {}, {}};
    // A preview closed without printing asks nothing and keeps the mark.
    output.answer = false;
    followup::printBhvForms(*st->ctx, *st->review, line, hooks);
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(output.printed[0].printer, "Formulare Labor");
    EXPECT_EQ(output.printed[0].mode, exporting::PrintMode::Preview);
    output.answer = true;
    // Cancel after a real print asks no clear question and keeps the mark.
    st->op.expectYesNoCancel(std::string(followup::kPrintOk), foundation::Answer::Cancel);
    followup::printBhvForms(*st->ctx, *st->review, line, hooks);
    EXPECT_EQ(output.printed.size(), 2u);
    // A printer the machine no longer has: nothing goes elsewhere.
    printers.list = {"Laser Büro"};
    st->op.expectMessage(exporting::missingPrinterText("Formulare Labor"));
    followup::printBhvForms(*st->ctx, *st->review, line, hooks);
    EXPECT_EQ(output.printed.size(), 2u);
    EXPECT_EQ(scalar("select bhv1 from stamm_adr where EDVNR=2001"), "B");
}

}  // namespace
}  // namespace palvorin::test
