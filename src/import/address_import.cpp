// The fixed-width address import: every file is read twice, first the
// update pass (farms inserted or updated by EDVNR), then the structure pass
// (a farm keeps either its sub-unit "00" or its other sub-units). Both passes
// of a file run in one transaction that also marks the file read.
#include <filesystem>

#include <optional>

#include "db/connection.h"
#include "db/transaction.h"
#include "foundation/text.h"
#include "import/address_import.h"
#include "import/address_record.h"
#include "import/masterdata_files.h"
#include "import/stamm_rows.h"
#include "platform/ioerror.h"

namespace palvorin::import {

namespace fs = std::filesystem;

// Joins the parts with carriage returns, the line break of every operator message in this file;
// ioResult is printed as given, and the call in this file passes 0.
std::string invalidLengthMessage(int ioResult, std::size_t length) {
    return "Ungültige Länge der Datei. Kein Adress-Importsatz.\rFehler=" + std::to_string(ioResult) +
           "\rLänge =" + std::to_string(length);
}

// The checks run in order. The invalid-length status gets the bare failure text, and any other
// non-zero status gets it with the number, e.g. 500 adds " Fehler-Nr. :500". A successful
// unattended run gets "", so no message is shown; any other successful run gets the two counts.
std::string addressClosingMessage(int status, int inserted, int updated, bool unattended) {
    if (status == kStatusInvalidLength) return std::string(address_text::Failed);
    if (status != 0) return std::string(address_text::Failed) + " Fehler-Nr. :" + std::to_string(status);
    if (unattended) return {};
    return "Adress-Import abgeschlossen.\r" + std::to_string(inserted) + " Sätze eingefügt\r" +
           std::to_string(updated) + " Sätze geändert";
}

namespace {

// How a pass over a file ended.
enum class PassEnd { Done, BelowZero, InvalidLength };

// True for an empty line or one whose first byte sorts below '0', such as a blank or a minus sign;
// either pass stops at that line and keeps what came before it.
bool belowZero(std::string_view line) { return line.empty() || static_cast<unsigned char>(line[0]) < '0'; }

// Holds one run's state across all its files: the row index, the structure view, the summed
// counters and the progress totals, none of which is reset between files.
class AddressRun {
public:
    AddressRun(foundation::Context& ctx, const AddressImportOptions& opt)
        : ctx_(ctx), opt_(opt), files_(ctx, master_kind::Addresses, opt.checkpoint) {}

    AddressImportResult run() {
        result_.counters = {0, 0};
        status(address_text::Collecting);
        files_.open();
        files_.recover();
        const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::Addresses);
        if (rows.empty()) {
            ctx_.log.write(0, 430, 0, "", "", "", address_text::NoDirectory);
        } else {
            files_.collect(rows, [this](const std::string&, const std::string& dir, const std::string& name) {
                ctx_.log.write(0, 430, 0, "", foundation::logPath(dir), name, "");
            });
        }
        const auto work = files_.workFiles();
        // With nothing to read, the run ends here with collected still false, before konst is
        // changed and without a closing message.
        if (work.empty()) return result_;
        result_.collected = true;
        ctx_.db.execute("update konst set ImportNr=BlockNr");

        status(address_text::Reading);
        kkvAsKa_ = ctx_.db.scalar("select KKVzuKA from paramverarb") == "1";
        index_.load(ctx_.db);
        std::uintmax_t total = 0;
        for (const auto& f : work) {
            std::error_code ec;
            const auto size = fs::file_size(f, ec);
            if (!ec) total += size;
        }
        // Each file is scanned twice, so progress counts its bytes twice: files of 1000 and 3000
        // bytes give a total of 8000. A file whose size can't be read adds nothing.
        total_ = 2 * total;
        StammWriter writer(ctx_.db);
        std::vector<std::string> columns(kAddressColumns.begin(), kAddressColumns.end());
        std::vector<std::pair<std::string, std::string>> defaults;
        for (const auto& d : kNewFarmDefaults) defaults.emplace_back(d.column, d.value);
        writer.setColumns(columns, columns, defaults);
        for (const auto& f : work) readFile(writer, f);

        gauge(100);
        const std::string closing =
            addressClosingMessage(result_.status, result_.counters[0], result_.counters[1], ctx_.unattended);
        if (!closing.empty())
            ctx_.op.message(closing, result_.status ? foundation::MessageKind::Error : foundation::MessageKind::Info);
        return result_;
    }

private:
    void readFile(StammWriter& writer, const fs::path& file) {
        // The whole file is read into memory first; on an open or read error no transaction is
        // started.
        const ReadResult r = readAll(file);
        if (r.openError || r.readError) {
            // Left in "\work": the next import tries again.
            ctx_.log.write(0, 430, 0, "", files_.workPathForLog(file), file.filename().string(),
                           "Lesefehler  (" + std::to_string(r.openError ? r.openError : r.readError) + ")");
            return;
        }
        files_.startReading(file);
        int inserted = 0, updated = 0;
        bool held = false;
        // Held in an optional so the catch handler can end the transaction with reset() before it
        // reloads the index and moves the file back.
        std::optional<db::Transaction> tx(std::in_place, ctx_.db);
        try {
            std::size_t badLength = 0;
            PassEnd end = updatePass(writer, r.bytes, inserted, updated, badLength);
            // Flushing and refreshing the index before the structure pass lets that pass find the
            // farms this file has just inserted.
            writer.flush();
            index_.refresh(ctx_.db);
            afterPass(file, end, badLength, inserted, updated);
            files_.checkpoint("reading");
            end = structurePass(r.bytes, badLength);
            afterPass(file, end, badLength, inserted, updated);
            // Both passes apply the same two checks in the same order, so they stop at the same
            // line; a held file still commits the rows before its bad line.
            if (end == PassEnd::InvalidLength) {
                held = true;
                hold(file);
            } else {
                files_.markRead(file);
            }
            tx->commit();
        } catch (...) {
            // Nothing of the file is kept; it stays in "\work" for the next run.
            tx.reset();
            try {
                // The in-memory index may reflect rows marked gone or refreshed inside the ended
                // transaction, so it is rebuilt; errors here are swallowed so the original
                // exception is rethrown.
                index_.load(ctx_.db);
                files_.backToWork(file);
            } catch (...) {
            }
            throw;
        }
        // Counted only after a commit, so the next file's progress starts where this file's two
        // passes end.
        doneBefore_ += 2 * r.bytes.size();
        result_.counters[0] += inserted;
        result_.counters[1] += updated;
        counters();
        files_.checkpoint("read");
        if (!held && !files_.archive(file))
            ctx_.log.write(0, 430, 0, "", foundation::logPath(files_.work().string()), file.filename().string(),
                           address_text::ArchiveFailed);
    }

    // Invalid length shows the message, sets 999 and logs no counts. A below-zero end sets 500 but
    // never replaces 999, while a later 999 does replace 500. Otherwise this file's counts are
    // logged; the structure pass leaves them unchanged, so they are logged again after it.
    void afterPass(const fs::path& file, PassEnd end, std::size_t badLength, int inserted, int updated) {
        if (end == PassEnd::InvalidLength) {
            ctx_.op.message(invalidLengthMessage(0, badLength), foundation::MessageKind::Error);
            result_.status = kStatusInvalidLength;
            return;
        }
        if (end == PassEnd::BelowZero && result_.status != kStatusInvalidLength) result_.status = kStatusBelowZero;
        const std::string path = files_.workPathForLog(file);
        ctx_.log.write(4, 420, 0, "", path, std::to_string(inserted), "");
        ctx_.log.write(4, 410, 0, "", path, std::to_string(updated), "");
    }

    // Keeps the file in "\work" with a copy in "\fehler"; the next import's
    // precondition names it.
    void hold(const fs::path& file) {
        const std::string name = file.filename().string();
        // Empty when the copy into "\fehler" failed; the rejected entry then names the file
        // itself.
        const fs::path copy = files_.hold(file);
        if (copy.empty())
            ctx_.log.write(0, 430, 0, files_.stem(file) + ".adr ", name, address_text::RejectCopyFailed,
                           foundation::logPath(files_.dataPath() + "\\fehler\\" + name));
        result_.rejectedFiles.push_back(
            {copy.empty() ? name : copy.filename().string(), files_.source(file), "Ungültige Länge der Datei"});
    }

    // Lines without a positive EDVNR are skipped uncounted. A known EDVNR updates the first
    // indexed row with it; an unknown one is inserted keyed by its EDVNR as text, e.g. 1234 as
    // "1234".
    PassEnd updatePass(StammWriter& writer, std::string_view bytes, int& inserted, int& updated,
                       std::size_t& badLength) {
        LineCursor lines(bytes);
        std::string_view line;
        while (lines.next(line)) {
            progress(lines.position());
            if (belowZero(line)) return PassEnd::BelowZero;
            if (line.size() <= kAddressMaxInvalidLength) {
                badLength = line.size();
                return PassEnd::InvalidLength;
            }
            AddressRecord rec = parseAddressLine(line, kkvAsKa_);
            if (!rec.edvnr) continue;
            std::vector<std::string> values(rec.values.begin(), rec.values.end());
            const std::string key = std::to_string(*rec.edvnr);
            if (const StammKey* row = index_.firstByEdvnr(*rec.edvnr)) {
                writer.update(row->satzId, std::move(values));
                ++updated;
            } else {
                // A farm twice in the file: the second record updates the row the first one inserts.
                if (writer.insertPending(key)) ++updated;
                else ++inserted;
                writer.insert(key, std::move(values));
            }
            // Each kBatch pending writes are flushed and the index refreshed, so a later line of
            // the same farm finds its row as known.
            if (writer.pending() >= StammWriter::kBatch) {
                writer.flush();
                index_.refresh(ctx_.db);
            }
        }
        return PassEnd::Done;
    }

    PassEnd structurePass(std::string_view bytes, std::size_t& badLength) {
        LineCursor lines(bytes);
        std::string_view line;
        const std::size_t half = bytes.size();
        while (lines.next(line)) {
            // Progress is offset by the file's size, so this pass fills the second half of the
            // file's share.
            progress(half + lines.position());
            if (belowZero(line)) return PassEnd::BelowZero;
            if (line.size() <= kAddressMaxInvalidLength) {
                badLength = line.size();
                return PassEnd::InvalidLength;
            }
            const AddressRecord rec = parseAddressLine(line, kkvAsKa_);
            if (!rec.edvnr) continue;
            keepStructure(rec.bs(), rec.ae());
        }
        return PassEnd::Done;
    }

    // A record of sub-unit "00" removes the farm's other sub-units; one of
    // another sub-unit removes the farm's "00". The rows seen are those of
    // "where edvnr>0" until the first "00" record finds its row; from then
    // on all rows (the table is reopened without a condition).
    void keepStructure(const std::string& farm, const std::string& ae) {
        // Compares as strings: "01" is above "00", but "0" or "" sort below it and reach the next
        // check, where anything but "00" returns. A sub-unit record acts only when its own row is
        // visible in view_.
        if (ae > "00") {
            if (!index_.first(farm, ae, view_)) return;
            if (const StammKey* whole = index_.first(farm, "00", view_)) {
                const std::int64_t id = whole->satzId;
                const auto deleted = ctx_.db.execute("delete from stamm_adr where SatzID=" + db::n(id));
                index_.markGone(id);
                // Any count other than one means the database and the index disagree, so the index
                // is rebuilt.
                if (deleted != 1) index_.load(ctx_.db);
            }
            return;
        }
        if (ae != "00" || !index_.first(farm, "00", view_)) return;
        std::vector<std::int64_t> others;
        for (const StammKey* row : index_.farm(farm))
            if (collationKey(row->ae) != "00") others.push_back(row->satzId);
        if (!others.empty()) {
            const auto deleted =
                ctx_.db.execute("delete from stamm_adr where bs=" + db::q(farm) + " and ae<>\"00\"");
            for (const auto id : others) index_.markGone(id);
            // The server compares by its collation; should it have seen other rows, see them all again.
            if (deleted != others.size()) index_.load(ctx_.db);
        }
        // Reached after any "00" record whose row is found, with or without deletions; view_ is
        // never reset, so later files of the run also see all rows.
        view_ = StammView::All;
    }

    void progress(std::uintmax_t done) {
        // Percent of all bytes of both passes of all files, capped at 100: 2000 bytes done before
        // plus 500 now, of 8000, gives 31.
        if (total_ > 0) gauge(int(std::min<std::uintmax_t>(100, (doneBefore_ + done) * 100 / total_)));
    }
    void status(std::string_view text) {
        if (opt_.view) opt_.view->status(text);
        else ctx_.op.progressText(text);
    }
    void gauge(int percent) {
        // lastGauge_ starts at -1, so the first value always goes through; repeats of the same
        // percent are dropped.
        if (percent == lastGauge_) return;
        lastGauge_ = percent;
        if (opt_.view) opt_.view->gauge(percent);
    }
    void counters() {
        if (opt_.view) opt_.view->counters(result_.counters);
    }

    foundation::Context& ctx_;
    const AddressImportOptions& opt_;
    MasterFiles files_;
    StammIndex index_;
    StammView view_ = StammView::EdvnrAboveZero;
    AddressImportResult result_;
    bool kkvAsKa_ = false;
    std::uintmax_t total_ = 0, doneBefore_ = 0;
    int lastGauge_ = -1;
};

}  // namespace

AddressImportResult runAddressImport(foundation::Context& ctx, const AddressImportOptions& options) {
    return AddressRun(ctx, options).run();
}

}  // namespace palvorin::import
