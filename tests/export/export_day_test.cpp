// A generated day imported, checked and exported: every file passes the ADIS
// check; for two farms every value line carries the delivered and analysed
// values byte for byte in Windows-1252; the animal lines import again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "export/run.h"
#include "export_site.h"
#include "foundation/text.h"
#include "gendata/adis_writer.h"
#include "gendata/msc_writer.h"
#include "import/adis.h"
#include "platform/codec.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
namespace adis = import::adis;

// Left-pads with fill up to width; a value that is already as wide or wider comes back whole, not
// cut. pad("42", 4) gives "0042".
std::string pad(const std::string& digits, std::size_t width, char fill = '0') {
    return digits.size() >= width ? digits : std::string(width - digits.size(), fill) + digits;
}

// The value lines of one farm's section in an export file: from its farm
// line to the next "TN" or "ZN", each with the layout of its definition.
struct Section {
    std::string farmLine;
    std::vector<std::pair<std::string, adis::Layout>> values;  // animal lines
    int results = 0;                                           // 880081 lines
};

// Walks the file once, and each definition line replaces the layout of its entity, so every value
// line is read with the latest definition seen. A farm line whose item 800004 equals farmItem
// opens the section, and any other farm line closes it. The first TN or ZN inside the section ends
// the walk. Animal lines are the 880033 and 880006 lines; 880081 lines are only counted.
Section sectionOf(const std::vector<std::string>& lines, const std::string& farmItem) {
    Section s;
    std::map<std::string, adis::Layout> layouts;
    bool in = false;
    for (const auto& l : lines) {
        if (l.rfind("D", 0) == 0) layouts[std::string(adis::entityOf(l))] = adis::parseDefinition(l);
        if (l.rfind("VN880001", 0) == 0) {
            in = adis::itemValue(l, layouts.at("880001"), "800004") == farmItem;
            if (in) s.farmLine = l;
            continue;
        }
        if (!in) continue;
        if (l == "TN" || l == "ZN") break;
        if (l.rfind("VN880033", 0) == 0 || l.rfind("VN880006", 0) == 0)
            s.values.emplace_back(l, layouts.at(std::string(adis::entityOf(l))));
        if (l.rfind("VN880081", 0) == 0) ++s.results;
    }
    return s;
}

// Compares the section's animal lines with the farm's samples sorted by ear tag, so the export
// must write them in that order. Each item is checked at its fixed width: numbers zero-padded on
// the left, the stall number blank-padded, and the name converted to Windows-1252 and blank-padded
// on the right to 24.
void expectSamples(const Section& s, const gendata::Farm& f, const gendata::MscBatchModel* const* unused = nullptr) {
    (void)unused;
    std::vector<gendata::Sample> samples = f.samples;
    std::sort(samples.begin(), samples.end(), [](auto& a, auto& b) { return a.earTag < b.earTag; });
    ASSERT_EQ(s.values.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto& m = samples[i];
        const auto& [line, layout] = s.values[i];
        auto item = [&](const char* nr) { return std::string(adis::itemValue(line, layout, nr)); };
        SCOPED_TRACE(line);
        EXPECT_EQ(item("800004"), pad(f.master.at(0).bs, 15));
        EXPECT_EQ(item("800043"), "01");
        EXPECT_EQ(item("900080"), m.earTag);
        EXPECT_EQ(item("900070"), pad(m.stallNr, 15, ' '));
        EXPECT_EQ(item("900045"), foundation::padRight(24, platform::utf8ToCp1252(m.name)));
        EXPECT_EQ(item("900024"), pad(m.labCrate, 20));
        EXPECT_EQ(item("900025"), pad(std::to_string(m.bottle), 4));
        EXPECT_EQ(item("800044"), pad(std::to_string(m.yield), 3));
        EXPECT_EQ(item("900077"), pad(std::to_string(m.analysis.fat), 4));
        EXPECT_EQ(item("800046"), pad(std::to_string(m.analysis.protein), 3));
        EXPECT_EQ(item("800047"), pad(std::to_string(m.analysis.lactose), 3));
        EXPECT_EQ(item("900047"), pad(std::to_string(m.analysis.cells), 5));
        // Urea is compared rounded down to tens by integer division: 347 / 10 * 10 gives 340,
        // written as 340 in three digits.
        EXPECT_EQ(item("900026"), pad(std::to_string(m.analysis.urea / 10 * 10), 3));
    }
}

// Each test starts from a delivered and imported day of six farms, two of them with umlaut names
// and two with AusBetr set.
class ExportDayTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        day = cleanDelivery(6, 18, 31);
        // Umlauts where the file must carry them as single bytes.
        day.farms[0].samples[0].name = "Bärbel";
        day.farms[2].samples[1].name = "Käthe Öhrli";
        // These two farms are the ones that also get a farm file, as the summary count of 2 and
        // the LB files below show.
        day.farms[0].master[0].ausbetr = "M";
        day.farms[1].master[0].ausbetr = "D";
        site().deliver(day);
        site().importAll();
    }
    gendata::Delivery day;
};

TEST_F(ExportDayTest, EveryFarmLeavesOnceWithItsValues) {
    // Every block must have status 0 after the import, before the export starts.
    for (const auto& [block, status] : site().farmStatuses()) ASSERT_EQ(status, 0) << "block " << block;
    const std::string bs0 = day.farms[0].master[0].bs, bs1 = day.farms[1].master[0].bs;
    site().op.expectMessage(
        "Daten-Export abgeschlossen :\r6 Betrieb(e) Sammeldatei QOB\r2 Betrieb(e) Ausgabe Betrieb\r0 Betrieb(e) "
        "Sammeldatei Intern\r0 Betrieb(e) Ausgabe Betrieb Intern\r0 Betrieb(e) Ausgabe Betrieb Nachkontrolle\r0 "
        "Betrieb(e) Ausgabe Betrieb Pufferdateien");
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);

    // Exactly four files: the collective file, its archive copy (checked byte for byte below), and
    // one farm file for each of the two farms with AusBetr set.
    EXPECT_EQ(site().exportFiles(),
              (std::set<std::string>{"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads", "betriebe/LB_" + bs0 + "_01.ads",
                                     "betriebe/LB_" + bs1 + "_01.ads"}));
    site().expectFilesValid();
    const fs::path lh = site().exportRoot() / "qob" / "LH_4711_1.ads";
    EXPECT_EQ(platform::readFileBytes(lh), platform::readFileBytes(site().exportRoot() / "archiv/qob/LH_4711_1.ads"));

    // Two farms value by value, in the collective file and in the farm file.
    const auto lhLines = site().lines(lh);
    // Rebuilds the analyser batches from the same seed, so the test knows which bottles carry
    // extra fields.
    const auto batches = gendata::analyserBatches(day, CleanAnalyses::options(day.options.seed));
    // Farms 0 and 2 are the two with umlaut names.
    for (const int k : {0, 2}) {
        const auto& farm = day.farms[std::size_t(k)];
        SCOPED_TRACE("farm " + farm.master[0].bs);
        const Section s = sectionOf(lhLines, pad(farm.master[0].bs, 15));
        ASSERT_FALSE(s.farmLine.empty());
        expectSamples(s, farm);
        int extras = 0;
        for (const auto& b : batches)
            for (const auto& r : b.records)
                for (const auto& smp : farm.samples)
                    if (smp.labCrate == b.batch && smp.bottle == r.bottle && r.extraFields) extras += 2;
        EXPECT_EQ(s.results, extras);
    }
    expectSamples(sectionOf(site().lines(site().exportRoot() / "betriebe" / ("LB_" + bs0 + "_01.ads")),
                            pad(bs0, 15)),
                  day.farms[0]);

    // Every farm left the working tables; the master data has its last test.
    EXPECT_EQ(site().number("select count(*) from work_mkg"), 0);
    EXPECT_EQ(site().number("select count(*) from work_betriebe"), 0);
    EXPECT_EQ(site().number("select count(*) from work_msc"), 0);
    EXPECT_EQ(site().number("select count(*) from work_export"), 0);
    const std::string prd = day.farms[0].testDate;
    // The farm's master row now holds the day's test date as LPMDAT, compared in the form
    // YYYYMMDD.
    EXPECT_EQ(site().conn().scalar("select date_format(LPMDAT,\"%Y%m%d\") from stamm_adr where BS=" + db::q(bs0)), prd);
    EXPECT_GT(site().number("select count(*) from rearchiv_neu where export=\"2024.03.11 09:05:03\""), 0);

    const auto lh210 = site().logEntries(210);
    ASSERT_EQ(lh210.size(), 1u);
    // The single entry must contain the collective file's path, in the form logPath gives, between
    // bars.
    EXPECT_NE(lh210[0].find("|" + foundation::logPath(lh.string()) + "|"), std::string::npos) << lh210[0];
    EXPECT_EQ(site().logEntries(230).size(), 1u);
    EXPECT_EQ(site().number("select count(*) from export_lauf where Zustand=\"fertig\" and ExportNr=1"), 1);
}

TEST_F(ExportDayTest, AnimalLinesImportAgain) {
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);
    const auto lines = site().lines(site().exportRoot() / "qob" / "LH_4711_1.ads");

    // The collective file farm by farm, each a file of its own with the header.
    ExportSite again;
    again.op.tolerateMessages();
    // The second station gets the same master data and nothing else, so only the lines imported
    // again fill its work_mkg.
    for (const auto& s : gendata::masterDataStatements(day)) again.conn().execute(s);
    std::vector<std::string> part;
    int n = 0;
    // Closes the current part with ZN, writes it with CR LF endings as the next farmN.mkg file,
    // then starts a new part with the export file's first two lines as its header.
    auto flush = [&] {
        part.push_back("ZN");
        std::string bytes;
        for (const auto& l : part) bytes += l + "\r\n";
        std::ofstream(again.samples() / ("farm" + std::to_string(++n) + ".mkg"), std::ios::binary) << bytes;
        part = {lines[0], lines[1]};
    };
    part = {lines[0], lines[1]};
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i] == "TN" || lines[i] == "ZN") {
            // A TN or ZN closes a part only if it holds more than the two header lines, so
            // separators that follow each other make no empty file; the final ZN flushes the last
            // farm.
            if (part.size() > 2) flush();
            continue;
        }
        part.push_back(lines[i]);
    }
    // Six parts, one for each farm.
    ASSERT_EQ(n, 6);
    again.importAll();

    for (const auto& farm : day.farms) {
        const auto rows = again.conn().query(
            "select OHR, STNR, TNAME, KASTEN, FLNR, MK, PRKZ from work_mkg where OHR like " +
            db::q(farm.samples[0].earTag.substr(0, 12) + "%") + " order by OHR");
        ASSERT_EQ(rows.rowCount(), farm.samples.size()) << farm.master[0].bs;
        std::vector<gendata::Sample> samples = farm.samples;
        std::sort(samples.begin(), samples.end(), [](auto& a, auto& b) { return a.earTag < b.earTag; });
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(rows.at(i, 0).str(), samples[i].earTag);
            EXPECT_EQ(rows.at(i, 1).str(), samples[i].stallNr);
            EXPECT_EQ(rows.at(i, 2).str(), samples[i].name);
            // The crate is compared only for farms with batch kind 3.
            if (farm.batchKind == 3) {
                EXPECT_EQ(rows.at(i, 3).str(), samples[i].labCrate);
            }
            EXPECT_EQ(rows.at(i, 4).toInt(), samples[i].bottle);
            EXPECT_EQ(rows.at(i, 5).str(), pad(std::to_string(samples[i].yield), 3));  // as the first import kept it
            // PRKZ is "0" on every row imported again.
            EXPECT_EQ(rows.at(i, 6).str(), "0");
        }
    }
}

}  // namespace
}  // namespace palvorin::test
