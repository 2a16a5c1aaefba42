// Which files an export writes, and where, for the run settings and the
// farm's master data: a table of cases, each on a fresh site.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "export_site.h"
#include "platform/codec.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
using Columns = std::map<std::string, std::string>;

// The farm number passed to every case's finishedFarm; it reappears inside the expected farm and
// follow-up file names, e.g. betriebe/LB_100000001_01.ads.
const std::string kBs = "100000001";

// One row of the table: name labels failures through SCOPED_TRACE, setup runs on a fresh site
// before the rebuild, files must equal the export's written files exactly, and staying lists the
// blocks left in work_betriebe afterwards.
struct KindCase {
    const char* name;
    std::function<void(ExportSite&)> setup;
    std::set<std::string> files;
    std::set<std::int64_t> staying;  // blocks still in work_betriebe afterwards
};

// Puts a .PFR buffer file for one block into the site's buffer folder, creating the folder first;
// for block 1 the name is 20240311000001_000001.PFR, and the follow-up N case expects its
// collective file to carry that first part, qob/LH_4711_20240311000001.ads.
void writeBuffer(ExportSite& s, std::int64_t block, const std::vector<std::string>& lines) {
    fs::create_directories(s.buffer());
    platform::writeTextFile(s.buffer() / ("2024031100000" + std::to_string(block) + "_00000" + std::to_string(block) + ".PFR"),
                            lines);
}

const KindCase kCases[] = {
    {"plain farm: the collective file and its archive copy",
     [](ExportSite& s) { s.finishedFarm(1, 501, kBs); },
     {"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads"},
     {}},
    {"own copy (AusBetr): a farm file as well",
     [](ExportSite& s) { s.finishedFarm(1, 501, kBs, {}, {{"AusBetr", "M"}}); },
     {"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads", "betriebe/LB_100000001_01.ads"},
     {}},
    {"internal output: the internal collective file in intern, never in qob",
     [](ExportSite& s) {
         // With ausgabe "J" the internal collective file goes to intern, next to the normal qob
         // file and its archive copy.
         s.param("ausgabe", "J");
         s.finishedFarm(1, 501, kBs);
     },
     {"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads", "intern/LHI_4711_1.ads"},
     {}},
    {"conversion (ausg_umrech): no internal or farm copy, a query line",
     [](ExportSite& s) {
         s.param("ausgabe", "J");
         // The AusBetr "M" that gives a farm file in the second case yields none here; with PRS
         // "G" in the fourth argument the export adds the .adq query file instead.
         s.finishedFarm(1, 501, kBs, {{"PRS", "G"}}, {{"AusBetr", "M"}});
     },
     {"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads", "intern/LHI_4711_1.ads", "qob/LH_4711_1.adq"},
     {}},
    {"follow-up N, separate: its own file, archived, with its buffer export file",
     [](ExportSite& s) {
         // NachKgetrennt "J" sends follow-up farms to nachkontrolle; without it, as in the PRKNA
         // "N" case further down, the farm goes to qob like any other.
         s.param("NachKgetrennt", "J");
         s.finishedFarm(1, 501, kBs, {{"PRKNA", "N"}});
         writeBuffer(s, 1, {"DN08001100800004090", "VN080011000000001"});
     },
     {"nachkontrolle/LN_100000001_01N_000001.ads", "archiv/nachkontrolle/LN_100000001_01N_000001.ads",
      "qob/LH_4711_20240311000001.ads", "archiv/qob/LH_4711_20240311000001.ads"},
     {}},
    {"follow-up T, separate: its own file, not archived",
     [](ExportSite& s) {
         s.param("NachKgetrennt", "J");
         // Unlike N and O, a T follow-up gets no copy under archiv.
         s.finishedFarm(1, 501, kBs, {{"PRKNA", "T"}});
     },
     {"nachkontrolle/LN_100000001_01T_000001.ads"},
     {}},
    {"follow-up O, separate: archived",
     [](ExportSite& s) {
         s.param("NachKgetrennt", "J");
         s.finishedFarm(1, 501, kBs, {{"PRKNA", "O"}});
     },
     {"nachkontrolle/LN_100000001_01O_000001.ads", "archiv/nachkontrolle/LN_100000001_01O_000001.ads"},
     {}},
    {"follow-up N without separate output: like any farm",
     [](ExportSite& s) { s.finishedFarm(1, 501, kBs, {{"PRKNA", "N"}}); },
     {"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads"},
     {}},
    {"held (H): stays, nothing written",
     [](ExportSite& s) { s.finishedFarm(1, 501, kBs, {{"PRKNA", "H"}}); },
     {},
     {1}},
    {"BHV B: stays, nothing written",
     [](ExportSite& s) { s.finishedFarm(1, 501, kBs, {{"bhv1", "B"}}); },
     {},
     {1}},
    {"no output to the data centre (HOST N): removed without a file",
     [](ExportSite& s) { s.finishedFarm(1, 501, kBs, {}, {{"HOST", "N"}}); },
     {},
     {}},
};

TEST(FileKinds, FilesAndFoldersBySettings) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExportSite site;
        // Messages the export shows are accepted, so a case fails only through the checks below.
        site.op.tolerateMessages();
        c.setup(site);
        site.rebuildAll();
        // A follow-up part waits for its partner (10); here it is the whole test.
        site.conn().execute("update work_batch_neu set status_betr=0 where status_betr=10");
        // Each case needs farm 1 at status 0, after the reset above, before exportNow is called.
        ASSERT_EQ(site.farmStatuses().at(1), 0);
        ASSERT_EQ(site.exportNow(), exporting::ExportOutcome::Done);
        // Set equality: an extra file fails a case as much as a missing one.
        EXPECT_EQ(site.exportFiles(), c.files);
        site.expectFilesValid();
        std::set<std::int64_t> staying;
        // The blocks left after the export: none for exported or removed farms, {1} for the held
        // and BHV B cases.
        const auto rs = site.conn().query("select distinct block from work_betriebe");
        for (const auto& r : rs.rows())
            staying.insert(r[0].toInt());
        EXPECT_EQ(staying, c.staying);
        // Each case runs on a fresh site, so after its single export ExportNr is 1, also in the
        // cases that write no file, and work_export is left empty.
        EXPECT_EQ(site.number("select ExportNr from konst"), 1);
        EXPECT_EQ(site.number("select count(*) from work_export"), 0);
    }
}

}  // namespace
}  // namespace palvorin::test
