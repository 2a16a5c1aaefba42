// The address and stable-book steps of the combined import: the farms of a
// delivery known only from the data centre's address file are found by the
// sample import of the same run, the stable-book pages come last, and an
// address file held in "\work" stops the steps after it.
#include <gtest/gtest.h>

#include <algorithm>

#include "gendata/adis_writer.h"
#include "gendata/masterdata_writer.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"
#include "import/commands.h"
#include "masterdata_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using gendata::FarmFault;

constexpr const char* kToday = "20240308";

class MasterDataCommandsTest : public test::MasterDataSiteTest {
protected:
    void SetUp() override {
        MasterDataSiteTest::SetUp();
        ctx().now = [] { return test::localTime(2024, 3, 8, 14); };
        mkgDir = source(1, "mkg", "*.mkg");
        mscDir = source(2, "msc", "*.TXT");
        addDirectory(15, (tmp() / "export").string(), "", "N");
        gendata::Options o;
        o.today = kToday;
        o.samplesPerFarm = 12;
        o.datedPerMille = 0;
        // Farms whose crates follow the site's rule: an address file brings no crate type.
        for (o.seed = 11;; ++o.seed) {
            model = gendata::generateCases(o, {FarmFault::None, FarmFault::None, FarmFault::None});
            if (std::all_of(model.farms.begin(), model.farms.end(),
                            [&](const auto& f) { return f.batchKind == o.defaultBatchKind; }))
                break;
        }
        gendata::writeSampleFiles(model, mkgDir);
        gendata::MscOptions m;
        m.seed = o.seed;
        m.missingPerMille = m.duplicatePerMille = m.notAvailablePerMille = m.noLimsPerMille = m.phOutPerMille = 0;
        for (const auto& b : gendata::analyserBatches(model, m))
            writeFile(mscDir / b.fileName, gendata::analyserLine(b, kToday) + "\r\n");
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
    // Index of the first (or last) log entry of an action.
    std::size_t firstLog(int action) {
        for (std::size_t i = 0; i < log.entries.size(); ++i)
            if (log.entries[i].action == action) return i;
        ADD_FAILURE() << "no log entry " << action;
        return 0;
    }
    std::size_t lastLog(int action) {
        for (std::size_t i = log.entries.size(); i-- > 0;)
            if (log.entries[i].action == action) return i;
        ADD_FAILURE() << "no log entry " << action;
        return 0;
    }

    gendata::Delivery model;
    fs::path mkgDir, mscDir;
    ImportHost host;
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    std::unique_ptr<ImportCommands> commands;
};

// The master data holds none of the farms: they arrive in the address file
// of the same delivery, and the sample import finds them.
TEST_F(MasterDataCommandsTest, AddressesAreReadBeforeTheSamplesAndStableBookLast) {
    gendata::writeMasterDataFiles(model, addressDir(), stableBookDir(), 2, 3);
    fs::remove(addressDir() / (std::string("dalmor_adressen_") + kToday + ".ads"));
    op.tolerateMessages();
    ASSERT_EQ(commands->importButton(), CommandOutcome::Done) << commands->lastError();

    for (const auto& f : model.farms) {
        const bool dry = std::any_of(f.samples.begin(), f.samples.end(), [](const auto& s) { return s.yield == 0; });
        EXPECT_EQ(number("select status_betr from work_batch_neu where zeile1=1 and betrieb=" + db::q(f.farmNumber)),
                  f.expectedStatus ? f.expectedStatus : dry ? 20 : 0)
            << f.farmNumber;
    }
    EXPECT_EQ(number("select count(*) from work_betriebe where Status=50"), 0);
    EXPECT_EQ(number("select count(*) from stamm_adr"), 5);
    int animals = 0;
    for (const auto& f : model.farms) animals += int(f.samples.size());
    EXPECT_EQ(number("select count(*) from work_stb"), animals);
    EXPECT_EQ(number("select count(distinct BNBS) from work_stb"), 3);

    EXPECT_LT(lastLog(420), firstLog(160)) << "addresses before samples";
    EXPECT_LT(lastLog(160), firstLog(140)) << "samples before analyses";
    EXPECT_LT(lastLog(140), firstLog(510)) << "analyses before stable book";
    for (const auto& dir : {addressDir(), stableBookDir(), mkgDir, mscDir, work()}) EXPECT_TRUE(fs::is_empty(dir)) << dir;
    EXPECT_TRUE(fs::exists(load() / "STB_002.CSV")) << "the stable book counts its copies with the samples";
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
}

// With the master data in place, both address files update it and add the
// farms they bring; the farms of the delivery stay unique.
TEST_F(MasterDataCommandsTest, BothAddressFilesKeepTheMasterDataUnique) {
    for (const auto& s : gendata::masterDataStatements(model)) conn().execute(s);
    gendata::writeMasterDataFiles(model, addressDir(), stableBookDir(), 2, 3);
    op.tolerateMessages();
    ASSERT_EQ(commands->importButton(), CommandOutcome::Done) << commands->lastError();
    EXPECT_EQ(number("select count(*) from stamm_adr"), 3 + 2 + 2);
    EXPECT_EQ(number("select count(*) from stamm_adr where EDVNR=0"), 2);
    EXPECT_EQ(number("select count(*) from (select BS, AE from stamm_adr group by BS, AE having count(*)>1) d"), 0);
    EXPECT_EQ(number("select count(*) from work_betriebe where Status=50"), 0);
    EXPECT_EQ(number("select count(*) from stamm_adr where ifnull(TELEFON,'')=''"), 0);
}

TEST_F(MasterDataCommandsTest, HeldAddressFileStopsTheStepsAfterIt) {
    for (const auto& s : gendata::masterDataStatements(model)) conn().execute(s);
    const auto farms = gendata::addressFarms(model, 0);
    writeFile(addressDir() / "mladr_1.txt", gendata::addressLine(farms[0]) + "\r\nzu kurz\r\n");
    op.tolerateMessages();
    EXPECT_EQ(commands->importButton(), CommandOutcome::Stopped);
    const auto row = ImportJournal(conn()).row("20240308000002.adr");
    ASSERT_TRUE(row);
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back(), workFolderMessage(function_name::Samples) + "\r\r" + heldFileText(*row));
    EXPECT_EQ(std::distance(fs::directory_iterator(mkgDir), fs::directory_iterator()), 3) << "no sample was read";
    EXPECT_EQ(number("select count(*) from work_betriebe"), 0);
}

}  // namespace
}  // namespace palvorin::import
