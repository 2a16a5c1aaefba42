// The ADIS address import: farm records (880001) and address records
// (880021) read in the address mode of the dictionary; a record updates the
// row of its farm number and sub-unit or inserts one with EDVNR 0, storing
// every item whose alias names a column. A file's changes commit together
// with the journal's note that it was read.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>
#include <stdexcept>

#include "db/connection.h"
#include "db/transaction.h"
#include "foundation/text.h"
#include "import/adis.h"
#include "import/address_import.h"
#include "import/masterdata_files.h"
#include "import/stamm_rows.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

// Counters are inserted and updated for 880001, then for 880021, then not processed; e.g.
// {3,1,0,2,4} gives five '\r'-separated lines starting "3 Sätze Entity 880001 eingefügt". An
// unattended success or fewer than five counters gives an empty message.
std::string adisAddressClosingMessage(int status, const std::vector<int>& c, bool unattended) {
    if (status == kStatusInvalidLength) return std::string(address_text::AdisFailed);
    if (status != 0) return std::string(address_text::AdisFailed) + " Fehler-Nr. :" + std::to_string(status);
    if (unattended || c.size() < 5) return {};
    return "ADIS-Adress-Import abgeschlossen.\r" + std::to_string(c[0]) + " Sätze Entity 880001 eingefügt\r" +
           std::to_string(c[1]) + " Sätze Entity 880001 geändert\r" + std::to_string(c[2]) +
           " Sätze Entity 880021 eingefügt\r" + std::to_string(c[3]) + " Sätze Entity 880021 geändert\r" +
           std::to_string(c[4]) + " Sätze insgesamt nicht verarbeitet";
}

namespace {

// The byte is read as unsigned, so characters at or above 0x80 do not end the file; an empty line
// or one starting with a space ends it.
bool belowZero(std::string_view line) { return line.empty() || static_cast<unsigned char>(line[0]) < '0'; }

// Counters of one file: inserted and updated per entity, not processed.
struct FileCounts {
    // Indices 0/1 hold 880001 inserted/updated, 2/3 hold 880021 inserted/updated, and 4 holds
    // records not processed.
    int values[5] = {0, 0, 0, 0, 0};
};

class AdisAddressRun {
public:
    AdisAddressRun(foundation::Context& ctx, const AddressImportOptions& opt)
        : ctx_(ctx), opt_(opt), files_(ctx, master_kind::AdisAddresses, opt.checkpoint) {}

    AddressImportResult run() {
        // Five zero counters, so the closing message can always use its full form.
        result_.counters.assign(5, 0);
        status(address_text::Collecting);
        files_.open();
        ensureAddressArchive();
        files_.recover();
        const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::Addresses);
        // Without an address directory only the log notes it; workFiles alone decides whether
        // anything is read.
        if (rows.empty()) {
            ctx_.log.write(0, 430, 0, "", "", "", address_text::NoDirectory);
        } else {
            files_.collect(rows, [this](const std::string&, const std::string& dir, const std::string& name) {
                ctx_.log.write(0, 430, 0, "", foundation::logPath(dir), name, "");
            });
        }
        const auto work = files_.workFiles();
        // With nothing to read the result keeps collected false and no closing message is shown.
        if (work.empty()) return result_;
        result_.collected = true;
        ctx_.db.execute("update konst set ImportNr=BlockNr");

        status(address_text::AdisReading);
        index_.load(ctx_.db);
        dict_ = adis::Dictionary::read(ctx_.db);
        // SatzID is left out, so no item alias can ever map onto the row key.
        for (const auto& c : ctx_.db.columnsOf("stamm_adr"))
            if (!adis::equalsIgnoreCase(c, "SatzID")) stammColumns_.push_back(c);
        // The total size drives the gauge; a file whose size cannot be read counts 0, and a total
        // of 0 leaves the gauge still until the final 100.
        std::uintmax_t total = 0;
        for (const auto& f : work) {
            std::error_code sec;
            const auto size = fs::file_size(f, sec);
            if (!sec) total += size;
        }
        total_ = total;
        StammWriter writer(ctx_.db);
        for (const auto& f : work) readFile(writer, f);

        gauge(100);
        const std::string closing = adisAddressClosingMessage(result_.status, result_.counters, ctx_.unattended);
        // A nonzero status is shown as an error, success as info; an empty text shows nothing.
        if (!closing.empty())
            ctx_.op.message(closing, result_.status ? foundation::MessageKind::Error : foundation::MessageKind::Info);
        return result_;
    }

private:
    void ensureAddressArchive() {
        std::string base = files_.dataPath();
        // The trimmed base is used only in the error text; the directory itself is joined from
        // dataPath.
        if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
        const fs::path dir = platform::joinPath(files_.dataPath(), "\\archiv\\adressen");
        std::error_code ec;
        if (fs::is_directory(dir, ec)) return;
        // Reaching here means the path is not a directory, so failing to create it ends the whole
        // run with an exception.
        if (!fs::create_directory(dir, ec) || ec)
            throw std::runtime_error("Verzeichnis " + base + "\\archiv\\adressen kann nicht erstellt werden");
    }

    // The layout of the entity's last definition and the columns its items fill.
    struct Definition {
        adis::Layout layout;
        std::vector<std::string> columns;  // update columns, by item alias (each once)
        std::vector<int> itemColumn;       // per layout item: index into columns, -1 = not stored
        bool read = false;
        bool address = false;  // 880021: rows without a short name get one
        int shortName = -1;    // the column KURZBEZ among columns, -1 = none
    };

    void readFile(StammWriter& writer, const fs::path& file) {
        const ReadResult r = readAll(file);
        // An unreadable file is logged and skipped without a transaction, and later files are
        // still read; result_.status stays set, so the closing message reports an error.
        if (r.openError || r.readError) {
            result_.status = r.openError ? r.openError : r.readError;
            ctx_.log.write(0, 430, 0, "", files_.workPathForLog(file), file.filename().string(),
                           "Lesefehler  (" + std::to_string(result_.status) + ")");
            return;
        }
        files_.startReading(file);
        FileCounts counts;
        // The transaction sits in an optional so the handlers can end it with reset() before
        // rollBack reloads the index from the database.
        std::optional<db::Transaction> tx(std::in_place, ctx_.db);
        try {
            readLines(writer, r.bytes, counts);
            finishBatch(writer);
            // The read mark and checkpoint are written inside the transaction, so they commit only
            // together with the file's rows.
            files_.markRead(file);
            files_.checkpoint("reading");
            tx->commit();
        } catch (const adis::FormatError& e) {
            tx.reset();
            rollBack(file);
            const std::string name = file.filename().string();
            const auto source = files_.source(file);
            // Only when reject succeeds is the file listed in rejectedFiles; otherwise the log
            // alone records it.
            if (files_.reject(file)) {
                ctx_.log.write(0, 430, 0, files_.stem(file) + ".adr ", name, address_text::InvalidDefinition, e.what());
                result_.rejectedFiles.push_back({name, source, std::string(adis::trim(address_text::InvalidDefinition)) +
                                                                   " (" + e.what() + ")"});
            } else {
                ctx_.log.write(0, 430, 0, files_.stem(file) + ".adr ", name, address_text::RejectCopyFailed, e.what());
            }
            return;
        } catch (...) {
            tx.reset();
            rollBack(file);
            throw;
        }
        // Only fully read files advance doneBefore_, which is the base of the gauge for the next
        // file.
        doneBefore_ += r.bytes.size();
        for (int i = 0; i < 5; ++i) result_.counters[std::size_t(i)] += counts.values[i];
        counters();
        const std::string path = files_.workPathForLog(file);
        // Two log lines per entity, inserted (420) then updated (410); e.g. counts {3,1,0,2,4} log
        // 3, 1, 0, 2, and the not-processed count is not logged.
        for (int e = 0; e < 2; ++e) {
            ctx_.log.write(4, 420, 0, "", path, std::to_string(counts.values[2 * e]), "");
            ctx_.log.write(4, 410, 0, "", path, std::to_string(counts.values[2 * e + 1]), "");
        }
        files_.checkpoint("read");
        // The file's rows are already committed, so a failed archive is only logged.
        if (!files_.archive(file))
            ctx_.log.write(0, 430, 0, "", foundation::logPath(files_.work().string()), file.filename().string(),
                           address_text::ArchiveFailed);
    }

    // After the rollback: the index and the file as they were before the file.
    void rollBack(const fs::path& file) {
        // Errors while restoring are swallowed, so the caller's reject handling or re-throw still
        // happens.
        try {
            index_.load(ctx_.db);
            files_.backToWork(file);
        } catch (...) {
        }
        // Pending rows belong to the abandoned transaction and are dropped.
        updates_.clear();
        updateAt_.clear();
        inserts_.clear();
        insertAt_.clear();
    }

    void readLines(StammWriter& writer, std::string_view bytes, FileCounts& counts) {
        // Definitions start empty for each file, so records before their entity's DN line count as
        // not processed.
        farm_ = Definition{};
        address_ = Definition{};
        LineCursor lines(bytes);
        std::string_view line;
        while (lines.next(line)) {
            // E.g. doneBefore_ 500, position 250 and total 1000 give 75; the value is capped at
            // 100.
            if (total_ > 0)
                gauge(int(std::min<std::uintmax_t>(100, (doneBefore_ + lines.position()) * 100 / total_)));
            if (belowZero(line)) break;
            if (adis::startsWith(line, "DN880001")) {
                define(writer, farm_, line, false);
            } else if (adis::startsWith(line, "DN880021")) {
                define(writer, address_, line, true);
            } else if (adis::startsWith(line, "VN880001")) {
                record(farm_, line, counts, 0);
            } else if (adis::startsWith(line, "VN880021")) {
                record(address_, line, counts, 2);
            }
            // Pending rows are written once they reach kBatch, which bounds memory between
            // definitions.
            if (pendingRows() >= StammWriter::kBatch) finishBatch(writer);
        }
    }

    void define(StammWriter& writer, Definition& d, std::string_view line, bool address) {
        // Rows of the earlier definition are written first, so that lookups see them.
        finishBatch(writer);
        // A new definition replaces the earlier one of the entity completely.
        d = Definition{};
        d.layout = adis::parseDefinition(line);
        dict_.resolve(d.layout, adis::LookupMode::Address);
        // Items sharing a column share its index: aliases BS, NAME, BS give columns [BS, NAME] and
        // itemColumn [0, 1, 0]; an item without a column gets -1.
        for (const auto& item : d.layout.items) {
            int at = -1;
            const std::string column = stammColumn(item.alias);
            if (!column.empty()) {
                for (std::size_t c = 0; c < d.columns.size(); ++c)
                    if (d.columns[c] == column) at = int(c);
                if (at < 0) {
                    at = int(d.columns.size());
                    d.columns.push_back(column);
                }
            }
            d.itemColumn.push_back(at);
        }
        for (std::size_t c = 0; c < d.columns.size(); ++c)
            if (adis::equalsIgnoreCase(d.columns[c], "KURZBEZ")) d.shortName = int(c);
        d.read = true;
        d.address = address;
    }

    // The stamm_adr column an alias names when base_felder knows it; "" otherwise.
    std::string stammColumn(const std::string& alias) const {
        // An alias counts only when the dictionary knows it and stamm_adr has a column equal to it
        // ignoring case; the column's own spelling is returned.
        if (alias.empty() || !dict_.field(alias)) return {};
        for (const auto& c : stammColumns_)
            if (adis::equalsIgnoreCase(c, alias)) return c;
        return {};
    }

    void record(const Definition& d, std::string_view raw, FileCounts& counts, int at) {
        // A record without a preceding definition in this file counts as not processed.
        if (!d.read) {
            ++counts.values[4];
            return;
        }
        // Spaces are removed and leading zeros stripped, e.g. " 0 12 3" becomes "0123" and then
        // "123".
        const std::string farm =
            adis::stripLeadingZeros(foundation::removeChar(std::string(adis::itemValue(raw, d.layout, adis::item::FarmNumber)), " "));
        std::string sub(adis::trim(adis::itemValue(raw, d.layout, adis::item::SubUnit)));
        // A single digit is padded, "5" to "05"; an empty sub-unit stays "" and so falls into the
        // rejection below.
        if (!sub.empty()) sub = foundation::zeroPad(2, sub);
        if (sub <= "00" || sub == "??") {
            ++counts.values[4];
            return;
        }
        // An empty farm or "0" drops the record without counting it anywhere.
        if (!(farm > "0")) return;
        std::string line(raw);
        // Question marks are blanked in the copy the values are read from, so those positions read
        // as spaces.
        for (char& c : line)
            if (c == '?') c = ' ';
        std::vector<std::string> values(d.columns.size());
        for (std::size_t i = 0; i < d.layout.items.size(); ++i) {
            const int col = d.itemColumn[i];
            if (col < 0) continue;
            const auto& item = d.layout.items[i];
            std::string v(adis::trim(adis::itemValue(line, item)));
            // AE is padded to two digits; items whose dictionary type is not 'A' lose leading
            // zeros, "007" becoming "7".
            if (adis::equalsIgnoreCase(item.alias, "AE")) v = foundation::zeroPad(2, v);
            else if (const auto* f = dict_.field(item.alias); f && f->type != 'A') v = adis::stripLeadingZeros(v);
            // When several items share a column, the last one read gives its value.
            values[std::size_t(col)] = platform::cp1252ToUtf8(v);
        }
        const std::string farm8 = platform::cp1252ToUtf8(farm), sub8 = platform::cp1252ToUtf8(sub);
        // Only a row the record leaves without a short name may need one.
        const bool lacksShortName = d.address && (d.shortName < 0 || values[std::size_t(d.shortName)].empty());
        PendingRow* row = nullptr;
        // A known row is collected once per SatzID, and every record for it counts as updated.
        if (const StammKey* known = index_.first(farm8, sub8, StammView::BsAboveZero)) {
            const auto [it, added] = updateAt_.emplace(known->satzId, updates_.size());
            if (added) updates_.push_back({known->satzId, farm8, sub8, {}, false});
            row = &updates_[it->second];
            ++counts.values[at + 1];
        } else {
            // A row an earlier record of this batch inserts is updated by this one.
            const std::string key = collationKey(farm8) + '\x1f' + collationKey(sub8);
            const auto [it, added] = insertAt_.emplace(key, inserts_.size());
            if (added) inserts_.push_back({0, farm8, sub8, {}, false});
            row = &inserts_[it->second];
            // Only the first record of a new key counts as inserted; later ones in the same batch
            // count as updated.
            ++counts.values[added ? at : at + 1];
        }
        // Every column of the definition is set, so an empty item also overwrites the stored
        // value.
        for (std::size_t c = 0; c < d.columns.size(); ++c) row->set(d.columns[c], std::move(values[c]));
        // Once any record leaves the row without a short name, the flag stays set.
        row->shortName = row->shortName || lacksShortName;
    }

    // A row the pending records change: the columns they set, in the order
    // first set, each with the value of the last record.
    struct PendingRow {
        std::int64_t satzId = 0;  // 0: a new row
        std::string farm, sub;
        std::vector<std::pair<std::string, std::string>> values;
        bool shortName = false;  // an address record left it without KURZBEZ
        void set(const std::string& column, std::string value) {
            for (auto& [c, v] : values)
                if (c == column) {
                    v = std::move(value);
                    return;
                }
            values.emplace_back(column, std::move(value));
        }
        std::vector<std::string> columns() const {
            std::vector<std::string> out;
            for (const auto& [c, v] : values) out.push_back(c);
            return out;
        }
    };

    std::size_t pendingRows() const { return updates_.size() + inserts_.size(); }

    // Writes the pending rows, those that set the same columns together; the
    // rows address records left without a short name get one from name and place.
    void finishBatch(StammWriter& writer) {
        // With nothing pending there is no write and no index refresh.
        if (updates_.empty() && inserts_.empty()) return;
        std::vector<std::int64_t> ids;
        std::vector<std::pair<std::string, std::string>> newKeys;
        // Updates are grouped by their exact column list, so each group needs one setColumns.
        std::map<std::vector<std::string>, std::vector<const PendingRow*>> updateGroups;
        for (const auto& r : updates_) {
            updateGroups[r.columns()].push_back(&r);
            // Updated rows already have a SatzID; new rows get theirs only after the insert and
            // refresh below.
            if (r.shortName) ids.push_back(r.satzId);
        }
        for (const auto& [columns, rows] : updateGroups) {
            writer.setColumns(columns, {});
            for (const PendingRow* r : rows) {
                std::vector<std::string> values;
                for (const auto& [c, v] : r->values) values.push_back(v);
                writer.update(r->satzId, std::move(values));
            }
        }
        // New rows in the order of their first record, each run of rows that
        // set the same columns in one statement.
        std::vector<std::string> runColumns, missing;
        bool first = true;
        for (const auto& r : inserts_) {
            if (r.shortName) newKeys.emplace_back(r.farm, r.sub);
            std::vector<std::string> columns = r.columns();
            // Only neighbouring rows share a run: column lists A, B, A give three runs.
            if (first || columns != runColumns) {
                first = false;
                runColumns = columns;
                // A new row gets its farm number, sub-unit and EDVNR 0 unless its items set them.
                missing.clear();
                // The names are compared exactly with the columns, which keep stamm_adr's
                // spelling.
                for (const char* c : {"BS", "AE", "EDVNR"})
                    if (std::find(columns.begin(), columns.end(), c) == columns.end()) missing.push_back(c);
                columns.insert(columns.end(), missing.begin(), missing.end());
                writer.setColumns({}, columns);
            }
            std::vector<std::string> values;
            for (const auto& [c, v] : r.values) values.push_back(v);
            // Missing values follow the order of the missing columns; EDVNR gets "0".
            for (const auto& m : missing) values.push_back(m == "BS" ? r.farm : m == "AE" ? r.sub : "0");
            writer.insert(collationKey(r.farm) + '\x1f' + collationKey(r.sub), std::move(values));
        }
        writer.flush();
        updates_.clear();
        updateAt_.clear();
        inserts_.clear();
        insertAt_.clear();
        // The refresh lets later records and the new-key lookup find the inserted rows.
        index_.refresh(ctx_.db);
        for (const auto& [farm, sub] : newKeys)
            if (const StammKey* row = index_.first(farm, sub, StammView::BsAboveZero)) ids.push_back(row->satzId);
        // IDs are sent in parts of at most kChunk; only rows whose KURZBEZ is still empty change,
        // e.g. NAME "Hof" and ORT NULL give "Hof, ".
        for (std::size_t from = 0; from < ids.size(); from += StammWriter::kChunk) {
            const std::vector<std::int64_t> part(ids.begin() + std::ptrdiff_t(from),
                                                 ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + StammWriter::kChunk)));
            ctx_.db.execute("update stamm_adr set KURZBEZ=concat(ifnull(NAME,\"\"),\", \",ifnull(ORT,\"\"))"
                            " where SatzID in (" + satzIdList(part) + ") and ifnull(KURZBEZ,\"\")=\"\"");
        }
    }

    void status(std::string_view text) {
        // Without a view the text goes to the context's progress output instead.
        if (opt_.view) opt_.view->status(text);
        else ctx_.op.progressText(text);
    }
    void gauge(int percent) {
        // Repeated percentages are not sent again; lastGauge_ starts at -1, so the first value
        // always goes through.
        if (percent == lastGauge_) return;
        lastGauge_ = percent;
        if (opt_.view) opt_.view->gauge(percent);
    }
    void counters() {
        if (opt_.view) opt_.view->counters(result_.counters);
    }

    foundation::Context& ctx_;
    // opt_ is a reference, so the options must outlive the run object.
    const AddressImportOptions& opt_;
    MasterFiles files_;
    StammIndex index_;
    adis::Dictionary dict_;
    std::vector<std::string> stammColumns_;
    Definition farm_, address_;
    // The rows the records since the last write change: known rows by SatzID, new ones by key.
    std::vector<PendingRow> updates_, inserts_;
    std::unordered_map<std::int64_t, std::size_t> updateAt_;
    std::unordered_map<std::string, std::size_t> insertAt_;
    AddressImportResult result_;
    std::uintmax_t total_ = 0, doneBefore_ = 0;
    int lastGauge_ = -1;
};

}  // namespace

AddressImportResult runAdisAddressImport(foundation::Context& ctx, const AddressImportOptions& options) {
    // The run object exists only for this call, so its pending rows and index go away with it.
    return AdisAddressRun(ctx, options).run();
}

}  // namespace palvorin::import
