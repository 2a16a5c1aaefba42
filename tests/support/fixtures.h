#pragma once
// Readable builders for rows of the working tables, so that a test reads
// like the situation it checks:
//
//   Fixture f(conn());
//   f.farm("276000012345678").block(1).edvnr(4711);
//   f.sample(1, "10010", 1).yield(25.0);
//   f.analysis("10010", 1).fat(412).protein(340);
//
// As with real imports, every analyser file has its own block: the analyses
// of a batch come in the block of that batch's file, never in the samples'
// block (.block() puts a row into another file's block).
//
// Each builder writes its row when the statement ends (or at write()).
// Defaults describe the ordinary case: a farm with valid codes and test date,
// a sample with a yield, an analysis with values, all waiting for the checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/connection.h"

namespace palvorin::test {

// A row of one table; values go through db::q / db::n.
class RowBuilder {
public:
    RowBuilder(db::Connection& db, std::string table) : db_(&db), table_(std::move(table)) {}
    RowBuilder(RowBuilder&& o) noexcept;
    RowBuilder(const RowBuilder&) = delete;
    RowBuilder& operator=(const RowBuilder&) = delete;
    ~RowBuilder();

    // Text (or date) column; replaces an earlier value.
    void text(std::string_view column, std::string_view value);
    void number(std::string_view column, double value);
    void null(std::string_view column);
    bool has(std::string_view column) const;

    // Writes the row now; returns the auto-increment value, if any.
    std::uint64_t write();

private:
    void put(std::string_view column, std::string literal);

    db::Connection* db_;
    std::string table_;
    std::vector<std::pair<std::string, std::string>> values_;  // column, SQL literal
    bool written_ = false;
};

// work_betriebe
class FarmRow {
public:
    FarmRow(db::Connection& db, std::string_view betrieb);
    FarmRow& block(std::int64_t b);
    FarmRow& edvnr(std::int64_t v);      // default: the block number
    FarmRow& name(std::string_view v);
    FarmRow& status(int s, int fcode = 0);
    FarmRow& testDate(std::string_view yyyy_mm_dd);  // PRD
    FarmRow& codes(std::string_view prm, std::string_view prs, std::string_view pri, std::string_view mfr);
    FarmRow& dateConfirmed(std::string_view prdok);  // PRDOK ("F" = not yet)
    FarmRow& crateType(int batchart);
    FarmRow& partial(std::string_view prkna);
    FarmRow& separateTags(std::string_view ausgGmlp);  // ausg_gmlp ("F" = duplicates count)
    std::uint64_t write();

private:
    RowBuilder row_;
    bool edvnrSet_ = false;
};

// work_mkg
class SampleRow {
public:
    SampleRow(db::Connection& db, std::int64_t block, std::string_view kasten, int flnr);
    SampleRow& yield(double kg);       // MK in tenths
    SampleRow& yieldMkt(double kg);    // MKT in tenths
    SampleRow& noYield();              // MK and MKT empty
    SampleRow& ohr(std::string_view v);
    SampleRow& testDate(std::string_view yyyymmdd);  // PDatum
    SampleRow& entity(std::string_view v);
    SampleRow& prolion(std::string_view v);
    SampleRow& mark(std::string_view prkz);           // PRKZ
    SampleRow& status(int s);
    SampleRow& updkz(std::string_view v);
    std::uint64_t write();  // LfdNr

private:
    RowBuilder row_;
};

// work_msc
class AnalysisRow {
public:
    AnalysisRow(db::Connection& db, std::int64_t block, std::string_view batch, int flnr);
    AnalysisRow& block(std::int64_t b);  // the block of another analyser file
    AnalysisRow& fat(int hundredths);
    AnalysisRow& protein(int hundredths);
    AnalysisRow& noValues();           // FP and EP empty
    AnalysisRow& cells(std::string_view zz);
    AnalysisRow& ph(std::string_view phid, bool fourier = true);
    AnalysisRow& status(int s);
    AnalysisRow& updkz(std::string_view v);
    AnalysisRow& device(std::string_view gname);
    std::uint64_t write();  // LfdNr

private:
    RowBuilder row_;
};

// stamm_adr
class MasterRow {
public:
    MasterRow(db::Connection& db, std::int64_t edvnr);
    MasterRow& name(std::string_view v);
    MasterRow& lastTest(std::string_view yyyy_mm_dd);  // LPMDAT
    MasterRow& exclusion(std::string_view ausBetr);
    std::uint64_t write();

private:
    RowBuilder row_;
};

class Fixture {
public:
    explicit Fixture(db::Connection& db) : db_(db) {}

    FarmRow farm(std::string_view betrieb) { return FarmRow(db_, betrieb); }
    SampleRow sample(std::int64_t block, std::string_view kasten, int flnr) { return SampleRow(db_, block, kasten, flnr); }
    // An analysis row in the block of its batch's analyser file.
    AnalysisRow analysis(std::string_view batch, int flnr) { return AnalysisRow(db_, fileBlock(batch), batch, flnr); }
    // The block of the analyser file that brings a batch: one per batch,
    // numbered above every sample block the tests use.
    std::int64_t fileBlock(std::string_view batch);
    MasterRow master(std::int64_t edvnr) { return MasterRow(db_, edvnr); }

    // A matched bottle: sample (in the farm's block) and analysis (in its
    // file's block) with the ordinary values.
    void bottle(std::int64_t block, std::string_view kasten, int flnr);
    // A crate of bottles 1..count, each a matched bottle.
    void crate(std::int64_t block, std::string_view kasten, int count);

    // One column of the single paramverarb row.
    void param(std::string_view column, std::string_view text);
    void param(std::string_view column, double number);

    // A log entry (logdaten) of the given kind.
    void logEntry(int artId, int aktionsId, std::string_view text1 = "");

private:
    db::Connection& db_;
    std::vector<std::pair<std::string, std::int64_t>> fileBlocks_;  // batch, block
};

}  // namespace palvorin::test
