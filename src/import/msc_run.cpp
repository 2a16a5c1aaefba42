// One run of the analyser (MSC) import: recovery of an interrupted run,
// collection into "\work", and the reading of every file into "MSC.CSV" and
// "MSCZU.CSV". A file's lines are on disk and the journal says so before the
// file moves to "\archiv"; what a killed run left half done is cut back.
#include <algorithm>
#include <stdexcept>

#include "db/connection.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/collect.h"
#include "import/files.h"
#include "import/journal.h"
#include "import/loadfile.h"
#include "import/msc_import.h"
#include "platform/codec.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// Hands the path in generic form, with '/' as separator, to foundation::logPath, which gives the
// text written to the log.
std::string logPathOf(const fs::path& p) { return foundation::logPath(p.generic_string()); }

// Shortens a load file back to a size that a journal row kept, so that whatever was appended after
// that point is dropped. If the size can't be read (ec set), or the file is no longer than size,
// nothing is done, so repeating the call changes nothing. resize_file is called without an
// error_code here, so a failure throws.
void cutBack(const fs::path& file, std::uint64_t size) {
    std::error_code ec;
    const auto now = fs::file_size(file, ec);
    if (!ec && now > size) fs::resize_file(file, size);
}

// One import run. It holds the folders resolved from the data path, a journal bound to the
// context's database, and the result that run() fills. run() calls recover, collect and read in
// that order, and runMscImport builds a fresh object for each call.
class MscRun {
public:
    // Files whose lines are synced and marked read together.
    static constexpr std::size_t kReadGroup = 50;

    // Only references to the context and the options are kept, so both must outlive the run. The
    // folder paths stay empty until run() sets them.
    MscRun(foundation::Context& ctx, const MscImportOptions& opt) : ctx_(ctx), opt_(opt), journal_(ctx.db) {}

    MscImportResult run(int sourceKind) {
        status("archiviert ...");
        // The first row of the data path kind is the root of "\work", "\archiv", the rejected
        // folder and the load folder. ensureWorkingFolders returns an error text on failure, and
        // that text is thrown.
        const auto dataRows = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
        if (dataRows.empty()) throw std::runtime_error("Fehler, Work-Pfad fehlt");
        dataPath_ = dataRows.front().pfad;
        if (const auto err = foundation::ensureWorkingFolders(dataPath_)) throw std::runtime_error(*err);
        work_ = platform::joinPath(dataPath_, foundation::folder::Work);
        archive_ = platform::joinPath(dataPath_, foundation::folder::Archive);
        rejected_ = platform::joinPath(dataPath_, foundation::folder::Rejected);
        load_ = platform::joinPath(dataPath_, foundation::folder::Load);

        // Recovery comes first. Rows left at Reading are cut back and set to InWork, so their
        // files are read again along with the newly collected ones.
        recover();
        const bool collected = collect(sourceKind);
        // If nothing was moved in and nothing waits in "\work", result_ is returned with collected
        // still false, and neither load file is opened.
        if (!collected && workFiles().empty()) return result_;
        result_.collected = true;
        status("prüft MSC ...");
        read();
        return result_;
    }

private:
    // An optional hook, called with a stage name at fixed points. "msc:reading" is called inside
    // the write step, so an exception thrown there undoes the group like any write failure.
    void checkpoint(std::string_view stage) {
        if (opt_.checkpoint) opt_.checkpoint(stage);
    }

    // This run's files in "\work": the journal's analyser files there, by name.
    std::vector<fs::path> workFiles() {
        std::vector<fs::path> files;
        for (const auto& row : journal_.rows(journal_kind::Analyses)) {
            const fs::path p = work_ / row.file;
            std::error_code ec;
            // Only rows at InWork count, so files at Reading or Read are not picked up.
            // symlink_status keeps links out, and an error leaves is_regular_file false, so the
            // row is skipped.
            if (row.stage == FileStage::InWork && fs::is_regular_file(fs::symlink_status(p, ec))) files.push_back(p);
        }
        return files;
    }

    // Repairs what a killed run left. For a Reading row, the lines are first cut back to the row's
    // two sizes. When settleJournalRow returns false, the row is left as it is. A Read row's lines
    // are already on disk, so its file only has to move to "\archiv". Every other row is set to
    // InWork and read in this run.
    void recover() {
        for (const JournalRow& row : journal_.rows(journal_kind::Analyses)) {
            if (row.stage == FileStage::Reading) {
                // Everything the file added lies behind the sizes the journal kept.
                cutBack(load_ / "MSC.CSV", row.pos1);
                cutBack(load_ / "MSCZU.CSV", row.pos2);
            }
            const fs::path file = work_ / row.file;
            if (!settleJournalRow(journal_, row, file)) continue;
            // Same label as read() builds: the first 14 characters of the name followed by ".msc
            // ".
            if (row.stage == FileStage::Read) archive(file, row.file.substr(0, 14) + ".msc ");
            else journal_.setStage(row.file, FileStage::InWork);
        }
    }

    // Moves each listed source file into "\work" under a new name: today's date as %Y%m%d, then
    // the block number zero-padded to six digits, then ".msc". Returns true only when at least one
    // file moved.
    bool collect(int sourceKind) {
        const auto rows = foundation::readDirectories(ctx_.db, sourceKind);
        // With no source directory, this is logged and false is returned. run() still reads any
        // files already waiting in "\work".
        if (rows.empty()) {
            ctx_.log.write(0, 110, 0, "", std::to_string(sourceKind), "Kein Verzeichnis vorhanden (MSC)", "");
            return false;
        }
        const std::string today = foundation::localTimeText(ctx_.now(), "%Y%m%d");
        const auto files = settledFiles(ctx_, listSourceFiles(ctx_, rows, mscSourceFiles), settleSeconds(ctx_.db));
        int moved = 0;
        for (const auto& file : files) {
            // A block number is reserved for every candidate, including one that is then skipped,
            // so the numbers can have gaps.
            const std::string stem = today + foundation::zeroPad(6, std::to_string(reserveBlockNumber(ctx_.db)));
            // Only files listed with withSubfolders get the record-length check. A filesystem
            // error while reading leaves line empty, and that line still goes through the check.
            if (file.withSubfolders) {
                std::string line;
                try {
                    line = firstLine(platform::readFileBytes(file.path));
                } catch (const fs::filesystem_error&) {
                }
                if (!mscRecordLengthsConsistent(line)) {
                    ctx_.log.write(0, 110, 0, "", logPathOf(file.path), "Datei hat verschiene Datensatzlängen (MSC)",
                                   "");
                    continue;
                }
            }
            const std::string name = stem + ".msc";
            const std::string from = logPathOf(file.path.parent_path());
            const std::string fileName = file.path.filename().string();
            // The journal row is written before the move, so a run killed in between leaves a row
            // that recover() sees. A failed move removes the row again and logs " rename MSC".
            journal_.add(name, journal_kind::Analyses, file.path);
            if (moveFile(file.path, work_ / name) != MoveOutcome::Moved) {
                journal_.remove(name);
                ctx_.log.write(0, 110, 0, name + " ", from, fileName, " rename MSC");
            } else {
                journal_.setStage(name, FileStage::InWork);
                ctx_.log.write(1, 110, 0, name + " ", from, fileName, "");
                ++moved;
                checkpoint("msc:collected");
            }
        }
        return moved > 0;
    }

    // Reads the files waiting in "\work" in groups of kReadGroup. For each group: every file is
    // read and parsed, and each valid file is marked Reading with the load files' positions at the
    // group's start. Then all of the group's lines are written and synced, and only then are the
    // files marked Read and moved to "\archiv". If the run is killed before the Read mark,
    // recover() cuts both files back to those positions. After the mark, recover() only archives.
    void read() {
        status("MSC-Daten ...");
        const MscMapping mapping = MscMapping::read(ctx_.db, opt_.mscColumns);
        const MscExtraKinds kinds = readExtraKinds(ctx_.db);
        const auto files = workFiles();
        // total is the sum of the file sizes, used for the gauge. A file whose size can't be read
        // adds nothing.
        std::uintmax_t total = 0, done = 0;
        for (const auto& f : files) {
            std::error_code ec;
            const auto size = fs::file_size(f, ec);
            if (!ec) total += size;
        }
        result_.counters.files = int(files.size());
        progressCounters();
        LoadFileWriter msc(load_ / "MSC.CSV");
        LoadFileWriter extra(load_ / "MSCZU.CSV");
        // The flag is set only when paramverarb's MerkmaleAnzeigen is exactly "J".
        const bool merkmale = ctx_.db.scalar("select MerkmaleAnzeigen from paramverarb") == "J";
        const std::string importTime = foundation::localTimeText(ctx_.now(), "%Y%m%d%H%M%S");
        status("bereite Daten zum Import vor ...");

        // lfdNr runs across all files and groups of the run and counts written records only.
        std::int64_t lfdNr = 0;
        struct Taken {
            fs::path file;
            std::string label;
            std::int64_t block;
            MscFileContent content;
        };
        for (std::size_t next = 0; next < files.size();) {
            // Checks first; each file to read gets its journal mark before anything is written.
            const std::uint64_t mscStart = msc.position(), extraStart = extra.position();
            std::vector<Taken> group;
            for (; next < files.size() && group.size() < kReadGroup; ++next) {
                const fs::path& file = files[next];
                const std::int64_t block = reserveBlockNumber(ctx_.db);
                const std::string fileName = file.filename().string();
                const std::string label = fileName.substr(0, 14) + ".msc ";
                std::string bytes;
                // An unreadable file is logged and keeps its InWork row, so a later run reads it
                // again.
                if (!readWorkFile(file, bytes)) {
                    ctx_.log.write(0, 110, 0, label, logPathOf(work_), fileName, " Reset MSC ");
                    continue;
                }
                MscFileContent content = parseMscLine(firstLine(bytes), mapping, kinds, merkmale);
                // A file that doesn't parse goes to the rejected folder. It never gets a Reading
                // mark, and nothing of it is written.
                if (!content.valid) {
                    reject(file, label);
                    continue;
                }
                journal_.startReading(fileName, block, mscStart, extraStart);
                group.push_back({file, label, block, std::move(content)});
            }
            // The group's lines reach the disk before its files are marked read and leave "\work".
            try {
                for (const Taken& t : group) {
                    for (const MscRecord& r : t.content.records) {
                        ++result_.counters.records;
                        // Rejected records are counted, and logged when they carry a problem text.
                        // They take no lfdNr and write no line.
                        if (r.rejected) {
                            ++result_.counters.rejected;
                            if (!r.problem.empty())
                                ctx_.log.write(0, 120, 0, t.label, "MSC ", r.problem, t.content.batch);
                            continue;
                        }
                        ++lfdNr;
                        writeRecord(msc, r, t.content, t.block, lfdNr, t.file.stem().string(), importTime);
                        ++result_.counters.written;
                        if (r.fixedOnly) continue;
                        for (const MscExtra& x : r.extras) {
                            writeExtra(extra, x, t.content.batch, r);
                            ++result_.counters.extras;
                        }
                    }
                    // done estimates the bytes consumed as fieldsRead times kFieldWidth, capped at
                    // 100 percent. For example, total 10000 and done 2500 give 25. A total of 0
                    // shows 100.
                    done += t.content.fieldsRead * msc::kFieldWidth;
                    gauge(total ? int(std::min<std::uintmax_t>(100, done * 100 / total)) : 100);
                    progressCounters();
                    checkpoint("msc:reading");
                }
                // Both files are synced before any Read mark, so the journal never says Read for
                // lines that are not on disk.
                msc.sync();
                extra.sync();
                for (const Taken& t : group) journal_.setStage(t.file.filename().string(), FileStage::Read);
            } catch (...) {
                // Nothing of the group is kept: its files stay in "\work" and are read again.
                for (auto [writer, start] : {std::pair{&msc, mscStart}, std::pair{&extra, extraStart}}) {
                    try {
                        writer->truncate(start);
                        writer->close();
                    } catch (...) {
                    }
                }
                for (const Taken& t : group) {
                    try {
                        journal_.setStage(t.file.filename().string(), FileStage::InWork);
                    } catch (...) {
                    }
                }
                throw;
            }
            // Archiving comes after the Read marks. If a move fails, the row stays at Read and
            // recover() archives the file in a later run.
            checkpoint("msc:read");
            for (const Taken& t : group) {
                ctx_.log.write(1, 140, 0, t.label, t.content.batch, std::to_string(t.content.records.size()), "");
                archive(t.file, t.label);
                checkpoint("msc:archived");
            }
        }
        msc.close();
        extra.close();
        gauge(100);
        progressCounters();
        // The operator message appears only in an attended run that read at least one file.
        if (!ctx_.unattended && !files.empty())
            ctx_.op.message(std::to_string(files.size()) + " Batches eingelesen");
    }

    // Keeps the file under its own name in "\archiv". The journal row is removed only after a
    // successful move. On failure the row stays, so recover() tries again.
    void archive(const fs::path& file, const std::string& label) {
        const KeepResult k = keepFile(file, archive_, file.filename());
        if (k.outcome != MoveOutcome::Moved) {
            ctx_.log.write(0, 110, 0, label, logPathOf(archive_ / file.filename()), logPathOf(file),
                           " Kopieren ins Archiv fehlgeschlagen ");
            return;
        }
        journal_.remove(file.filename().string());
    }

    // Tries twice. A second attempt follows only a file-not-found, path-not-found or not-open
    // result; any other error gives false at once.
    bool readWorkFile(const fs::path& file, std::string& bytes) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                bytes = platform::readFileBytes(file);
                return true;
            } catch (const fs::filesystem_error& e) {
                const int n = platform::ioResult(e.code(), file);
                if (n != platform::ioresult::FileNotFound && n != platform::ioresult::PathNotFound &&
                    n != platform::ioresult::FileNotOpen)
                    return false;
            }
        }
        return false;
    }

    // A file that was moved loses its journal row and is listed in rejectedFiles with the source
    // path its row kept. If the move fails, only a log line is written, and the row and the file
    // stay in "\work".
    void reject(const fs::path& file, const std::string& label) {
        const std::string name = file.filename().string();
        const bool moved = keepFile(file, rejected_, file.filename()).outcome == MoveOutcome::Moved;
        ctx_.log.write(0, 120, 0, label, "MSC ", "ungültiges MSC-Format ", moved ? "" : " Kopie ins Fehlerarchiv");
        if (!moved) return;
        const auto row = journal_.row(name);
        result_.rejectedFiles.push_back({name, row ? row->source : fs::path(), "ungültiges MSC-Format"});
        journal_.remove(name);
    }

    // Writes one field per configured column, in order. Names are compared in lower case, and the
    // listed names take values from the file, the record or fixed numbers. Any other column takes
    // the record value at the same index i, or an empty field. For example, columns
    // {"Block","Batch","Wert"} write the block, the batch and r.values[2]. The three LIMS columns
    // are "0" unless limsNumber > 0.
    void writeRecord(LoadFileWriter& out, const MscRecord& r, const MscFileContent& f, std::int64_t block,
                     std::int64_t lfdNr, const std::string& blockId, const std::string& importTime) {
        const bool lims = r.limsNumber > 0;
        const std::string bottle = r.bottle ? std::to_string(*r.bottle) : "0";
        const auto& cols = opt_.mscColumns;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const std::string c = foundation::lowerCase(cols[i]);
            if (c == "block") out.value(block);
            else if (c == "lfdnr") out.value(lfdNr);
            else if (c == "batch") out.value(f.batch);
            else if (c == "blockid") out.value(blockId);
            else if (c == "status") out.value(std::int64_t(30));
            else if (c == "udat") out.value(f.analysisDate);
            else if (c == "gname") out.value(f.analyserName);
            else if (c == "idat") out.value(importTime);
            else if (c == "updkz") out.value(std::int64_t(3));
            else if (c == "mscid1") out.value(f.mscId[0]);
            else if (c == "mscid2") out.value(f.mscId[1]);
            else if (c == "mscid3") out.value(f.mscId[2]);
            else if (c == "fourier") out.value(f.hasPh ? "T" : "F");
            else if (c == "limskasten") out.value(lims ? f.batch : "0");
            else if (c == "limsflasche") out.value(lims ? bottle : "0");
            else if (c == "limsnummer") out.value(lims ? std::to_string(r.limsNumber) : "0");
            else out.value(i < r.values.size() ? r.values[i] : std::string());
        }
        out.endLine();
    }

    // Columns "lfdnr_msc" and "ohrmarke" always get 0, and unknown columns get an empty field.
    void writeExtra(LoadFileWriter& out, const MscExtra& x, const std::string& batch, const MscRecord& r) {
        // The bottle the extra results are matched by; without "#F3/" the mapped bottle column.
        std::string bottle = r.bottle ? std::to_string(*r.bottle) : std::string();
        // If the record has no bottle, the value at the position of the "flnr" column is used. If
        // there is none, "0".
        if (bottle.empty()) {
            for (std::size_t i = 0; i < opt_.mscColumns.size(); ++i)
                if (foundation::lowerCase(opt_.mscColumns[i]) == "flnr" && i < r.values.size()) bottle = r.values[i];
        }
        if (bottle.empty()) bottle = "0";
        for (const auto& col : opt_.extraColumns) {
            const std::string c = foundation::lowerCase(col);
            if (c == "lfdnr_msc" || c == "ohrmarke") out.value(std::int64_t(0));
            else if (c == "batch_msc") out.value(batch);
            else if (c == "flasche") out.value(bottle);
            else if (c == "folge") out.value(std::int64_t(x.folge));
            else if (c == "wert") out.value(x.wert);
            else if (c == "nachkomma") out.value(std::int64_t(x.nachkomma));
            else if (c == "uartcode") out.value(std::int64_t(x.uartCode));
            else out.value(std::string_view());
        }
        out.endLine();
    }

    // The text goes to the optional progress sink and always to the operator.
    void status(std::string_view text) {
        if (opt_.progress) opt_.progress->status(text);
        ctx_.op.progressText(text);
    }
    void gauge(int percent) {
        if (opt_.progress) opt_.progress->gauge(percent);
    }
    void progressCounters() {
        if (opt_.progress) opt_.progress->counters(result_.counters);
    }

    foundation::Context& ctx_;
    const MscImportOptions& opt_;
    ImportJournal journal_;
    std::string dataPath_;
    fs::path work_, archive_, rejected_, load_;
    MscImportResult result_;
};

}  // namespace

// Exceptions from the run, such as a missing data path or a failed write, reach the caller.
MscImportResult runMscImport(foundation::Context& ctx, int sourceKind, const MscImportOptions& options) {
    return MscRun(ctx, options).run(sourceKind);
}

}  // namespace palvorin::import
