// The sample (MKG) import: the run as a whole, its shared helpers and the
// recovery of an interrupted run. The phases live in mkg_collect.cpp,
// mkg_direct_export.cpp, mkg_header_check.cpp and mkg_read.cpp.
#include "import/mkg_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "db/connection.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/files.h"
#include "import/mkg_run.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

std::string readErrorText(int ioResult) { return "Lesefehler  (" + std::to_string(ioResult) + ")"; }

// With 3 farms and 2 direct exports the two parts are joined by "\r\r"; with no exports only "3
// Betriebe eingelesen" is returned.
std::string mkgClosingMessage(int farms, int directExports) {
    if (directExports > 0)
        return std::to_string(farms) + " Betriebe eingelesen und\r\r" + std::to_string(directExports) +
               " Betrieb(e) als Direkt-Export ausgegeben";
    return std::to_string(farms) + " Betriebe eingelesen";
}

MkgRun::MkgRun(foundation::Context& ctx, const MkgImportOptions& opt)
    : ctx_(ctx), opt_(opt), journal_(ctx.db), buffer_(ctx.log) {}

MkgImportResult MkgRun::run(int sourceKind) {
    status(mkg_text::Started);
    status(mkg_text::Collecting);
    // The folders, params_ and dict_ are set before recover(), because recovery may archive or
    // directly export files and directExportFile needs params_.kdnr and dict_.
    const auto dataRows = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
    if (dataRows.empty() || dataRows.front().pfad.empty()) throw std::runtime_error("Fehler, Work-Pfad fehlt");
    dataPath_ = dataRows.front().pfad;
    if (const auto err = foundation::ensureWorkingFolders(dataPath_)) throw std::runtime_error(*err);
    work_ = platform::joinPath(dataPath_, foundation::folder::Work);
    archive_ = platform::joinPath(dataPath_, foundation::folder::Archive);
    rejected_ = platform::joinPath(dataPath_, foundation::folder::Rejected);
    puffer_ = platform::joinPath(dataPath_, foundation::folder::Buffer);
    load_ = platform::joinPath(dataPath_, foundation::folder::Load);
    params_ = SampleImportParams::read(ctx_.db);
    dict_ = adis::Dictionary::read(ctx_.db);

    // Recovery comes first so journal rows of a killed run are back in InWork, archived or
    // exported before new files are collected.
    recover();
    const bool collected = collect(sourceKind);
    const bool leftOver = !workFiles().empty();
    // Returns with collected false only when nothing was moved and nothing waits in "\work".
    if (!collected && !leftOver) return result_;
    result_.collected = true;

    // Empty files leave first, then files without samples go out as exports, then the header
    // check, so the reading step sees only what remains.
    rejectEmptyFiles();
    directExport();
    if (params_.adisend == "J") headerCheck();
    // On an aborted read ImportNr keeps its old value and unread files stay in "\work".
    if (!read()) {
        result_.aborted = true;
        return result_;
    }
    ctx_.db.execute("update konst set ImportNr=BlockNr");
    gauge(100);
    counters();
    // The closing message appears only for an attended run that read at least one farm.
    if (!ctx_.unattended && result_.counters.farms > 0)
        ctx_.op.message(mkgClosingMessage(result_.counters.farms, result_.counters.directExports),
                        foundation::MessageKind::Info);
    return result_;
}

// ---------------------------------------------------------------------------

void MkgRun::status(std::string_view text) {
    if (opt_.progress) opt_.progress->status(text);
    else ctx_.op.progressText(text);
}

void MkgRun::gauge(int percent) {
    // Repeated percentages are dropped, so readFile can call gauge on every line.
    if (percent == lastGauge_) return;
    lastGauge_ = percent;
    if (opt_.progress) opt_.progress->gauge(percent);
    else ctx_.op.progress(percent, 100, "");
}

void MkgRun::counters() {
    if (opt_.progress) opt_.progress->counters(result_.counters);
}

void MkgRun::checkpoint(std::string_view stage) {
    if (opt_.checkpoint) opt_.checkpoint(stage);
}

void MkgRun::message(const std::string& text) { ctx_.op.message(text, foundation::MessageKind::Error); }

std::string MkgRun::logDataPath() const { return foundation::logPath(dataPath_); }

std::string MkgRun::stemOf(const Path& workFile) { return workFile.filename().string().substr(0, 14); }

std::string MkgRun::label(const Path& workFile) { return stemOf(workFile) + ".mkg "; }

// Only journal rows of the sample kind in stage InWork count, in journal order; links, missing
// files and files in skip_ are left out.
std::vector<fs::path> MkgRun::workFiles() {
    std::vector<Path> files;
    for (const auto& row : journal_.rows(journal_kind::Samples)) {
        if (row.stage != FileStage::InWork) continue;
        const Path p = work_ / row.file;
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(p, ec)) && !skip_.count(p)) files.push_back(p);
    }
    return files;
}

bool MkgRun::dictionaryYearOk() {
    if (!dictYearOk_) dictYearOk_ = adis::dictionaryYearExists(ctx_.db);
    return *dictYearOk_;
}

// A failed move keeps the journal row, so the file is listed again by the next run.
bool MkgRun::archive(const Path& file) {
    const KeepResult k = keepFile(file, archive_, file.filename());
    if (k.outcome != MoveOutcome::Moved) {
        ctx_.log.write(0, 110, 0, label(file), logDataPath(), file.filename().string(), mkg_text::ArchiveFailed);
        return false;
    }
    journal_.remove(file.filename().string());
    return true;
}

void MkgRun::reject(const Path& file, const std::vector<std::string_view>& findings, const std::string& text1,
                    std::string_view text4) {
    const std::string name = file.filename().string();
    const KeepResult k = keepFile(file, rejected_, file.filename());
    if (k.outcome == MoveOutcome::NotCopied || k.outcome == MoveOutcome::TargetExists)
        ctx_.log.write(0, 130, 0, label(file), logDataPath(), name, mkg_text::RejectCopyFailed);
    for (const auto f : findings) ctx_.log.write(0, 130, 0, text1, mkg_text::Kind, f, text4);
    if (k.outcome == MoveOutcome::SourceKept)
        ctx_.log.write(0, 110, 0, label(file), name, mkg_text::RejectDeleteFailed, "");
    // A file that did not move stays in "\work" with its journal row, and skip_ keeps workFiles
    // from returning it again in this run.
    if (k.outcome != MoveOutcome::Moved) {
        skip_.insert(file);
        return;
    }
    ++result_.counters.rejected;
    const auto row = journal_.row(name);
    std::string reason;
    // E.g. findings "Headersatz fehlt " and "Betriebssatz fehlt " give the reason "Headersatz
    // fehlt, Betriebssatz fehlt".
    for (const auto f : findings) reason += (reason.empty() ? "" : ", ") + std::string(adis::trim(f));
    if (!text4.empty()) reason += " (" + std::string(adis::trim(text4)) + ")";
    result_.rejectedFiles.push_back({name, row ? row->source : Path(), reason});
    journal_.remove(name);
}

// ---------------------------------------------------------------------------
// Recovery: what the journal says a killed run left behind.

void MkgRun::takeBackReading(const JournalRow& row) {
    // Everything the file added to "MKG.CSV" lies behind pos1; its buffer file is its own.
    const Path mkg = load_ / "MKG.CSV";
    std::error_code ec;
    const auto size = fs::file_size(mkg, ec);
    // Only a load file longer than pos1 is cut back; a missing file leaves ec set and nothing
    // changes.
    if (!ec && size > row.pos1) fs::resize_file(mkg, row.pos1);
    // The buffer name joins the 14-character stem and the six-digit block, e.g. block 42 gives
    // "_000042.PFR".
    fs::remove(puffer_ / (row.file.substr(0, 14) + "_" + foundation::zeroPad(6, std::to_string(row.block)) + ".PFR"),
               ec);
}

void MkgRun::recover() {
    for (const JournalRow& row : journal_.rows(journal_kind::Samples)) {
        const Path file = work_ / row.file;
        // The take-back comes before settleJournalRow, since the load-file lines and buffer file
        // exist even when the work file is gone.
        if (row.stage == FileStage::Reading) takeBackReading(row);  // also when the file is gone
        // When settleJournalRow returns false, the row gets no further step here.
        if (!settleJournalRow(journal_, row, file)) continue;
        switch (row.stage) {
        case FileStage::Read: archive(file); break;
        case FileStage::Exporting:
            // The export is retried with the number stored in the journal; when it does not go
            // out, the file is read as usual.
            if (!directExportFile(file, row.exportNr)) journal_.setStage(row.file, FileStage::InWork);
            break;
        // Every other stage, including Reading after its take-back, returns the file to InWork.
        default: journal_.setStage(row.file, FileStage::InWork); break;
        }
    }
}

// ---------------------------------------------------------------------------

MkgImportResult runMkgImport(foundation::Context& ctx, int sourceKind, const MkgImportOptions& options) {
    // Each call gets its own MkgRun, so counters, skip_ and caches never carry over between runs.
    MkgRun run(ctx, options);
    return run.run(sourceKind);
}

}  // namespace palvorin::import
