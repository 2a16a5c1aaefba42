/*
 * Builds rows for the working tables in test databases with readable defaults. RowBuilder collects
 * column/literal pairs and inserts them when write() is called or, failing that, when it is
 * destroyed, so a builder left at the end of a full expression writes itself. FarmRow, SampleRow,
 * AnalysisRow and MasterRow each wrap one RowBuilder, set the ordinary defaults in their
 * constructors and let setters replace single columns. Fixture creates these builders, gives each
 * analyser batch its own block number and adds helpers for whole bottles, crates, parameters and
 * log entries.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "db/literal.h"

namespace palvorin::test {

namespace {

// Rounds to whole tenths of a kilogram, e.g. 25.0 gives "250" and 25.04 gives "250". std::lround
// rounds halves away from zero.
std::string tenths(double kg) { return std::to_string(std::lround(kg * 10)); }

std::string nextEarTag() {
    static std::atomic<int> counter{1};
    // Each call in the process gives a new tag: "DE0100000001", then "DE0100000002", and so on.
    // The atomic keeps tags unique across threads.
    return "DE0" + std::to_string(100000000 + counter++);
}

}  // namespace

// ---- RowBuilder ----

RowBuilder::RowBuilder(RowBuilder&& o) noexcept
    : db_(o.db_), table_(std::move(o.table_)), values_(std::move(o.values_)), written_(o.written_) {
    // The moved-from builder counts as written, so only the new owner inserts the row and it is
    // inserted once.
    o.written_ = true;
}

RowBuilder::~RowBuilder() {
    if (written_) return;
    try {
        write();
    } catch (const std::exception& e) {
        // A failing insert is recorded as a non-fatal test failure instead of being thrown out of
        // a destructor.
        ADD_FAILURE() << "fixture row for " << table_ << " not written: " << e.what();
    }
}

// Setting a column again replaces its value in place, so each column appears only once in the
// insert and keeps the position of its first setting.
void RowBuilder::put(std::string_view column, std::string literal) {
    for (auto& [c, v] : values_) {
        if (c == column) {
            v = std::move(literal);
            return;
        }
    }
    values_.emplace_back(std::string(column), std::move(literal));
}

void RowBuilder::text(std::string_view column, std::string_view value) { put(column, db::q(value)); }
void RowBuilder::number(std::string_view column, double value) { put(column, db::n(value)); }
void RowBuilder::null(std::string_view column) { put(column, "NULL"); }

bool RowBuilder::has(std::string_view column) const {
    for (const auto& cv : values_)
        if (cv.first == column) return true;
    return false;
}

std::uint64_t RowBuilder::write() {
    // Marked before executing, so a failed insert is not tried again by the destructor. An
    // explicit write() followed by destruction also inserts only once.
    written_ = true;
    std::string cols, vals;
    for (const auto& [c, v] : values_) {
        if (!cols.empty()) {
            cols += ',';
            vals += ',';
        }
        cols += db::ident(c);
        vals += v;
    }
    // Column names are quoted as identifiers, while the values are already SQL literals from
    // text(), number() or null().
    db_->execute("insert into " + db::ident(table_) + " (" + cols + ") values (" + vals + ")");
    return db_->lastInsertId();
}

// ---- work_betriebe ----

FarmRow::FarmRow(db::Connection& db, std::string_view betrieb) : row_(db, "work_betriebe") {
    row_.text("BETRIEB", betrieb);
    row_.text("AE", "01");
    row_.text("PRD", "2024-03-01");
    row_.text("PRD_orig", "20240301");
    codes("A", "S", "4", "2");
    row_.number("Status", 0);
    row_.number("fcode", 0);
    row_.number("batchart", 2);
    // The default name uses the last four characters of the farm number, e.g. "276000012345678"
    // gives "Hof 5678". A number of four characters or fewer is used whole.
    row_.text("NameBS", "Hof " + std::string(betrieb.substr(betrieb.size() > 4 ? betrieb.size() - 4 : 0)));
}

FarmRow& FarmRow::block(std::int64_t b) {
    row_.number("block", static_cast<double>(b));
    // The EDVNR follows the block until edvnr() is called, so edvnr(4711).block(1) keeps 4711, and
    // block(1).edvnr(4711) ends with 4711 too.
    if (!edvnrSet_) row_.number("EDVNR", static_cast<double>(b));
    return *this;
}
FarmRow& FarmRow::edvnr(std::int64_t v) {
    row_.number("EDVNR", static_cast<double>(v));
    edvnrSet_ = true;
    return *this;
}
FarmRow& FarmRow::name(std::string_view v) { row_.text("NameBS", v); return *this; }
FarmRow& FarmRow::status(int s, int fcode) {
    row_.number("Status", s);
    row_.number("fcode", fcode);
    return *this;
}
FarmRow& FarmRow::testDate(std::string_view d) {
    // Only PRD changes; PRD_orig keeps its constructor default.
    row_.text("PRD", d);
    return *this;
}
FarmRow& FarmRow::codes(std::string_view prm, std::string_view prs, std::string_view pri, std::string_view mfr) {
    row_.text("PRM", prm);
    row_.text("PRS", prs);
    row_.text("PRI", pri);
    row_.text("MFR", mfr);
    return *this;
}
FarmRow& FarmRow::dateConfirmed(std::string_view prdok) { row_.text("PRDOK", prdok); return *this; }
FarmRow& FarmRow::crateType(int batchart) { row_.number("batchart", batchart); return *this; }
FarmRow& FarmRow::partial(std::string_view prkna) { row_.text("PRKNA", prkna); return *this; }
FarmRow& FarmRow::separateTags(std::string_view v) { row_.text("ausg_gmlp", v); return *this; }
std::uint64_t FarmRow::write() { return row_.write(); }

// ---- work_mkg ----

SampleRow::SampleRow(db::Connection& db, std::int64_t block, std::string_view kasten, int flnr) : row_(db, "work_mkg") {
    row_.number("Block", static_cast<double>(block));
    row_.text("KASTEN", kasten);
    row_.number("FLNR", flnr);
    row_.text("ENTITY", "880033");
    row_.text("PRKZ", "0");
    row_.text("MK", "250");
    row_.text("MKT", "");
    // Every sample gets a fresh ear tag, so rows never share one unless a test sets it with ohr().
    row_.text("OHR", nextEarTag());
    row_.text("PDatum", "20240301");
    row_.number("Status", 30);
    row_.text("UpdKz", "1");
    row_.number("Status_fla", 0);
}
SampleRow& SampleRow::yield(double kg) { row_.text("MK", tenths(kg)); return *this; }
SampleRow& SampleRow::yieldMkt(double kg) { row_.text("MKT", tenths(kg)); return *this; }
SampleRow& SampleRow::noYield() {
    row_.text("MK", "");
    row_.text("MKT", "");
    return *this;
}
SampleRow& SampleRow::ohr(std::string_view v) { row_.text("OHR", v); return *this; }
SampleRow& SampleRow::testDate(std::string_view v) { row_.text("PDatum", v); return *this; }
SampleRow& SampleRow::entity(std::string_view v) { row_.text("ENTITY", v); return *this; }
SampleRow& SampleRow::prolion(std::string_view v) { row_.text("Prolion", v); return *this; }
SampleRow& SampleRow::mark(std::string_view v) { row_.text("PRKZ", v); return *this; }
SampleRow& SampleRow::status(int s) { row_.number("Status", s); return *this; }
SampleRow& SampleRow::updkz(std::string_view v) { row_.text("UpdKz", v); return *this; }
std::uint64_t SampleRow::write() { return row_.write(); }

// ---- work_msc ----

AnalysisRow::AnalysisRow(db::Connection& db, std::int64_t block, std::string_view batch, int flnr) : row_(db, "work_msc") {
    row_.number("Block", static_cast<double>(block));
    row_.text("BATCH", batch);
    row_.number("FLNR", flnr);
    row_.text("FP", "412");
    row_.text("EP", "340");
    row_.text("LP", "480");
    row_.text("ZZ", "150");
    row_.text("PHID", "660");
    row_.text("fourier", "F");
    row_.number("Status", 30);
    row_.text("updkz", "3");
    row_.text("GName", "MSC1");
    row_.text("UDAT", "2024-03-02");
    row_.text("IDAT", "2024-03-02 10:00:00");
}
// Moves the analysis out of the block that Fixture::analysis chose, into the block of another
// file.
AnalysisRow& AnalysisRow::block(std::int64_t b) { row_.number("Block", static_cast<double>(b)); return *this; }
AnalysisRow& AnalysisRow::fat(int v) { row_.text("FP", std::to_string(v)); return *this; }
AnalysisRow& AnalysisRow::protein(int v) { row_.text("EP", std::to_string(v)); return *this; }
AnalysisRow& AnalysisRow::noValues() {
    row_.text("FP", "");
    row_.text("EP", "");
    return *this;
}
AnalysisRow& AnalysisRow::cells(std::string_view zz) { row_.text("ZZ", zz); return *this; }
AnalysisRow& AnalysisRow::ph(std::string_view phid, bool fourier) {
    row_.text("PHID", phid);
    row_.text("fourier", fourier ? "T" : "F");
    return *this;
}
AnalysisRow& AnalysisRow::status(int s) { row_.number("Status", s); return *this; }
AnalysisRow& AnalysisRow::updkz(std::string_view v) { row_.text("updkz", v); return *this; }
AnalysisRow& AnalysisRow::device(std::string_view v) { row_.text("GName", v); return *this; }
std::uint64_t AnalysisRow::write() { return row_.write(); }

// ---- stamm_adr ----

MasterRow::MasterRow(db::Connection& db, std::int64_t edvnr) : row_(db, "stamm_adr") {
    row_.number("EDVNR", static_cast<double>(edvnr));
    row_.text("KURZBEZ", "Betrieb " + std::to_string(edvnr));
    row_.text("AE", "01");
    row_.text("LPMDAT", "1900-01-01");
    row_.text("AusBetr", "");
}
MasterRow& MasterRow::name(std::string_view v) { row_.text("KURZBEZ", v); return *this; }
MasterRow& MasterRow::lastTest(std::string_view v) { row_.text("LPMDAT", v); return *this; }
MasterRow& MasterRow::exclusion(std::string_view v) { row_.text("AusBetr", v); return *this; }
std::uint64_t MasterRow::write() { return row_.write(); }

// ---- Fixture ----

std::int64_t Fixture::fileBlock(std::string_view batch) {
    for (const auto& [b, block] : fileBlocks_)
        if (b == batch) return block;
    // Blocks are numbered per Fixture in order of first use: the first batch gets 9001, the second
    // 9002. Asking again for a known batch returns its block.
    const std::int64_t block = 9001 + static_cast<std::int64_t>(fileBlocks_.size());
    fileBlocks_.emplace_back(std::string(batch), block);
    return block;
}

void Fixture::bottle(std::int64_t block, std::string_view kasten, int flnr) {
    // Each temporary builder writes itself at the end of its statement, so the sample row is
    // inserted before the analysis row.
    sample(block, kasten, flnr);
    analysis(kasten, flnr);
}

void Fixture::crate(std::int64_t block, std::string_view kasten, int count) {
    // Bottle numbers run from 1 to count. A count of zero or less writes nothing.
    for (int i = 1; i <= count; ++i) bottle(block, kasten, i);
}

void Fixture::param(std::string_view column, std::string_view text) {
    // The update has no where clause, so it sets the column in every paramverarb row.
    db_.execute("update paramverarb set " + db::ident(column) + "=" + db::q(text));
}

void Fixture::param(std::string_view column, double number) {
    db_.execute("update paramverarb set " + db::ident(column) + "=" + db::n(number));
}

void Fixture::logEntry(int artId, int aktionsId, std::string_view text1) {
    db_.execute("insert into logdaten (art_id, datum, aktions_id, Block, Text1) values (" + db::n(artId) +
                ", sysdate(), " + db::n(aktionsId) + ", 0, " + db::q(text1) + ")");
}

}  // namespace palvorin::test
