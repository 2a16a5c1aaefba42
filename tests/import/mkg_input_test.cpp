// Sample files as they really arrive: line ends of every kind, empty files,
// files still being copied, links and odd entries in the source folder,
// definitions of entities the station only passes on, dated samples that go
// on after another farm record.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "foundation/text.h"
#include "import/mkg_import.h"
#include "mkg_site.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using gendata::FarmFault;
using test::LogRow;

class MkgInputTest : public test::MkgSiteTest {
protected:
    gendata::Options options(std::uint64_t seed = 11) {
        gendata::Options o;
        o.seed = seed;
        o.samplesPerFarm = 12;
        o.crateSize = 10;
        o.datedPerMille = 0;
        return o;
    }
    // The delivery's lines of one file, joined with the given line end.
    static std::string joined(const std::vector<std::string>& lines, const std::string& end) {
        std::string out;
        for (const auto& l : lines) out += platform::utf8ToCp1252(l) + end;
        return out;
    }
    void writeSource(const std::string& name, const std::string& bytes) {
        std::ofstream(source() / name, std::ios::binary) << bytes;
    }
};

// ---------------------------------------------------------------------------
// CR LF, LF and a lone CR end lines alike.

struct LineEndCase {
    const char* name;
    std::string end;
};

class LineEndTest : public MkgInputTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndTest, ReadAlike) {
    const auto d = gendata::generateCases(options(), {FarmFault::None});
    for (const auto& s : gendata::masterDataStatements(d)) conn().execute(s);
    writeSource(d.files[0].name, joined(gendata::adisLines(d, d.files[0]), GetParam().end));
    op.expectMessage("1 Betriebe eingelesen");
    const auto result = run();
    EXPECT_EQ(result.counters.farms, 1);
    EXPECT_EQ(result.counters.directExports, 0);
    EXPECT_EQ(int(mkgLines().size()), int(d.farms[0].samples.size()));
    EXPECT_EQ(conn().scalar("select BETRIEB from work_betriebe"), d.farms[0].farmNumber);
    EXPECT_FALSE(fs::exists(exportRoot() / "qob"));
}

INSTANTIATE_TEST_SUITE_P(Ends, LineEndTest,
                         ::testing::Values(LineEndCase{"CRLF", "\r\n"}, LineEndCase{"LF", "\n"},
                                           LineEndCase{"CR", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file without farm record still goes out unchanged, whatever its line ends.
TEST_F(MkgInputTest, FileWithoutFarmRecordLeavesUnchanged) {
    const std::string bytes = "C nur Kommentar\r" + gendata::headerDefinition() + "\rZN\r";
    writeSource("kommentar.mkg", bytes);
    const auto result = run();
    EXPECT_EQ(result.counters.directExports, 1);
    EXPECT_EQ(platform::readFileBytes(exportRoot() / "qob" / "BH_4711_1.ads"), bytes);
}

TEST_F(MkgInputTest, EmptyFileGoesToFehler) {
    writeSource("leer.mkg", "");
    ctx().unattended = true;
    const auto result = run();
    EXPECT_EQ(result.counters.rejected, 1);
    EXPECT_EQ(result.counters.directExports, 0);
    EXPECT_FALSE(fs::exists(exportRoot() / "qob" / "BH_4711_1.ads"));
    EXPECT_EQ(names(rejected()), std::vector<std::string>{stem(1) + ".mkg"});
    EXPECT_EQ(logRows(130), (std::vector<LogRow>{{0, 130, 0, stem(1) + ".mkg ", "MKG ", "Datei ist leer ", " "}}));
    ASSERT_EQ(result.rejectedFiles.size(), 1u);
    EXPECT_EQ(result.rejectedFiles[0].source, source() / "leer.mkg");
    EXPECT_EQ(result.rejectedFiles[0].reason, "Datei ist leer");
}

// ---------------------------------------------------------------------------
// A file still being copied into the source folder stays there until its
// size and time have settled.

TEST_F(MkgInputTest, FileStillBeingWrittenIsLeftForTheNextRun) {
    const auto d = gendata::generateCases(options(), {FarmFault::None, FarmFault::None});
    deliver(d);
    const auto growing = source() / d.files[1].name;
    // The delivery of file 2 is cut after its farm record: it is still being copied.
    std::string cut;
    for (const auto& l : gendata::adisLines(d, d.files[1])) {
        cut += platform::utf8ToCp1252(l) + "\r\n";
        if (l.rfind("VN880001", 0) == 0) break;
    }
    writeSource(d.files[1].name, cut);
    conn().execute("update paramverarb set DateiRuhe=4");
    std::vector<std::chrono::milliseconds> waits;
    ctx().sleep = [&](std::chrono::milliseconds w) {
        waits.push_back(w);
        if (waits.size() == 1) writeSource(d.files[1].name, gendata::adisBytes(d, d.files[1]));  // the copy goes on
    };
    op.expectMessage("1 Betriebe eingelesen");
    auto result = run();
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::seconds(4)});
    EXPECT_EQ(result.counters.files, 1);
    EXPECT_EQ(result.counters.directExports, 0);
    EXPECT_EQ(names(source()), std::vector<std::string>{d.files[1].name});

    // Complete and unchanged since: the next run takes it.
    op.expectMessage("1 Betriebe eingelesen");
    result = run();
    EXPECT_EQ(result.counters.files, 1);
    EXPECT_EQ(names(source()), std::vector<std::string>{});
    EXPECT_EQ(number("select count(*) from work_betriebe"), 2);
    EXPECT_EQ(platform::readFileBytes(archive() / (stem(3) + ".mkg")), gendata::adisBytes(d, d.files[1]));
}

TEST_F(MkgInputTest, NothingToCollectNeedsNoWait) {
    conn().execute("update paramverarb set DateiRuhe=4");
    int waits = 0;
    ctx().sleep = [&](std::chrono::milliseconds) { ++waits; };
    EXPECT_FALSE(run().collected);
    EXPECT_EQ(waits, 0);
}

// ---------------------------------------------------------------------------
// Links and entries that cannot be judged cost only themselves.

TEST_F(MkgInputTest, LinksAreLoggedAndLeftInPlace) {
    const auto d = gendata::generateCases(options(), {FarmFault::None});
    deliver(d);
    const fs::path elsewhere = data() / ".." / "anderswo.mkg";
    std::ofstream(elsewhere) << "C\r\n";
    fs::create_symlink(elsewhere, source() / "link.mkg");
    fs::create_symlink(source() / "schleife.mkg", source() / "schleife.mkg");  // a loop
    fs::create_symlink(source() / "kreis", source() / "kreis");                // a loop that is no input
    fs::create_symlink(std::string(300, 'x'), source() / "lang.mkg");          // its target cannot be looked up
    fs::create_symlink(source() / "fehlt", source() / "weg.mkg");              // dangling
    op.expectMessage("1 Betriebe eingelesen");
    const auto result = run();
    EXPECT_EQ(result.counters.files, 1);
    EXPECT_EQ(result.counters.farms, 1);
    EXPECT_EQ(names(source()), (std::vector<std::string>{"kreis", "lang.mkg", "link.mkg", "schleife.mkg", "weg.mkg"}));
    EXPECT_EQ(names(work()), std::vector<std::string>{});
    const std::string dir = foundation::logPath(source().string());
    std::vector<LogRow> skipped;
    for (const auto& r : logRows(110))
        if (r.art == 0) skipped.push_back(r);
    std::sort(skipped.begin(), skipped.end(), [](const LogRow& a, const LogRow& b) { return a.t3 < b.t3; });
    const std::string why = "symbolischer Link, nicht übernommen";
    EXPECT_EQ(skipped, (std::vector<LogRow>{{0, 110, 0, " ", dir, "lang.mkg", why},
                                            {0, 110, 0, " ", dir, "link.mkg", why},
                                            {0, 110, 0, " ", dir, "schleife.mkg", why},
                                            {0, 110, 0, " ", dir, "weg.mkg", why}}));
}

// ---------------------------------------------------------------------------
// Definitions of entities the station only passes on are not its business;
// a fault in one it reads still rejects the file.

struct PassThroughCase {
    const char* name;
    std::string definition;  // inserted after the farm record
    std::string value;
    bool rejected;
};

std::string items(int n, const char* group) {
    std::string s;
    for (int i = 0; i < n; ++i) s += group;
    return s;
}

class PassThroughTest : public MkgInputTest, public ::testing::WithParamInterface<PassThroughCase> {};

TEST_P(PassThroughTest, OnlyReadEntitiesAreChecked) {
    const auto& c = GetParam();
    conn().execute("update paramverarb set ADISEND=\"N\"");
    const auto d = gendata::generateCases(options(), {FarmFault::None});
    deliver(d);
    std::vector<std::string> lines;
    for (const auto& l : gendata::adisLines(d, d.files[0])) {
        lines.push_back(l);
        if (l.rfind("VN880001", 0) == 0) {
            lines.push_back(c.definition);
            lines.push_back(c.value);
        }
    }
    putFile(d.files[0].name, lines);
    ctx().unattended = true;
    const auto result = run();
    if (c.rejected) {
        EXPECT_EQ(result.counters.rejected, 1);
        EXPECT_EQ(names(rejected()), std::vector<std::string>{stem(1) + ".mkg"});
        EXPECT_EQ(number("select count(*) from work_betriebe"), 0);
        return;
    }
    EXPECT_EQ(result.counters.rejected, 0);
    EXPECT_EQ(result.counters.farms, 1);
    EXPECT_EQ(int(mkgLines().size()), int(d.farms[0].samples.size()));
    EXPECT_EQ(platform::readLines(puffer() / (stem(1) + "_000003.PFR")),
              (std::vector<std::string>{c.definition, c.value}));
}

INSTANTIATE_TEST_SUITE_P(
    Entities, PassThroughTest,
    ::testing::Values(
        PassThroughCase{"fiftyOneItemsOfACopiedEntity", "DN880006" + items(51, "00800004010"), "VN880006" + std::string(51, '1'),
                        false},
        PassThroughCase{"nonNumericGroupOfACopiedEntity", "DN880099" "0080000401X", "VN880099" "1", false},
        PassThroughCase{"fiftyOneItemsOfTheDatedSamples", "DN880022" + items(51, "00900025010"),
                        "VN880022" + std::string(51, '1'), true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Dated samples that go on after a second farm record without a new
// definition: their lines in the buffer file come after that definition.

TEST_F(MkgInputTest, BufferFileAlwaysOpensWithTheDatedDefinition) {
    gendata::Options o = options(5);
    o.datedPerMille = 1000;
    auto d = gendata::generateCases(o, {FarmFault::None, FarmFault::OldDatedSamples});
    ASSERT_TRUE(d.farms[0].dated && d.farms[1].dated);
    d.files = {d.files[0]};
    d.files[0].farms = {0, 1};
    for (const auto& s : gendata::masterDataStatements(d)) conn().execute(s);
    std::vector<std::string> lines;
    std::string definition;
    for (const auto& l : gendata::adisLines(d, d.files[0])) {
        if (l.rfind("DN880022", 0) == 0) {
            if (!definition.empty()) continue;  // the second farm's samples go on without one
            definition = l;
        }
        lines.push_back(l);
    }
    putFile(d.files[0].name, lines);
    op.expectMessage("2 Betriebe eingelesen");
    run();
    const auto buffered = platform::readLines(puffer() / (stem(1) + "_000003.PFR"));
    ASSERT_EQ(buffered.size(), 3u);
    EXPECT_EQ(buffered[0], definition);
    EXPECT_EQ(buffered[1].substr(0, 8), "VN880022");
    EXPECT_EQ(buffered[2].substr(0, 8), "VN880022");
}

}  // namespace
}  // namespace palvorin::import
