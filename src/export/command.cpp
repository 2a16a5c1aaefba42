// The export command and the unattended export.
#include "export/command.h"

#include "db/error.h"
#include "export/export_lock.h"
#include "export/run_settings.h"
#include "foundation/directories.h"
#include "platform/paths.h"
#include "processing/rebuild.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;
using foundation::MessageKind;

namespace {

// The connection must not reconnect silently while the command works: the
// export lock is a lock of the session.
class NoReconnect {
public:
    // Remembers the current auto-reconnect setting and turns it off; the destructor puts back the
    // remembered value, not simply on.
    explicit NoReconnect(db::Connection& db) : db_(db), was_(db.autoReconnect()) { db_.setAutoReconnect(false); }
    ~NoReconnect() { db_.setAutoReconnect(was_); }
    NoReconnect(const NoReconnect&) = delete;
    NoReconnect& operator=(const NoReconnect&) = delete;

private:
    db::Connection& db_;
    bool was_;
};

// A missing row, NULL, zero or negative minutes all give the 10-minute default.
std::chrono::milliseconds scriptLimit(db::Connection& db) {
    const auto rs = db.query("select ExportScriptMinuten from paramverarb");
    const std::int64_t minutes = rs.empty() ? 0 : rs.at(0, 0).toInt(0);
    return std::chrono::minutes(minutes > 0 ? minutes : 10);
}

// Strips every trailing slash or backslash but keeps a one-character root, so "D:\exp\\" becomes
// "D:\exp" and "/" stays "/".
std::string withoutClosingSeparator(std::string s) {
    while (s.size() > 1 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
}

}  // namespace

std::string folderMessage(std::string_view path) {
    return "Verzeichnis " + std::string(path) + " kann nicht erstellt werden";
}

std::string recoveredMessage(std::int64_t exportNr) {
    return "Der unterbrochene Export Nr. " + std::to_string(exportNr) +
           " wurde abgeschlossen: seine Dateien sind ausgegeben, seine Betriebe aus der Verarbeitung genommen.";
}

// Makes each export folder under the root, stopping at the first that cannot be made and naming it
// in the message; nullopt means all of them exist.
std::optional<std::string> ensureExportFolders(std::string_view exportRoot) {
    const std::string root = withoutClosingSeparator(std::string(exportRoot));
    for (const auto folder : kExportFolders) {
        const fs::path p = platform::joinPath(root, folder);
        std::error_code ec;
        if (fs::is_directory(p, ec)) continue;
        // Parents are made too, but never on a drive that is not there.
        const char drive = platform::driveLetter(root);
        // A failed create still counts as done when the folder exists afterwards; the message
        // joins root and folder by plain concatenation, unlike the path tried.
        if ((drive && !platform::driveExists(drive)) || !fs::create_directories(p, ec) || ec)
            if (!fs::is_directory(p, ec)) return folderMessage(root + std::string(folder));
    }
    return std::nullopt;
}

ExportCommand::ExportCommand(foundation::Context& ctx, processing::Rebuild& rebuild, ExportHost& host,
                             ExportOptions options)
    : ctx_(ctx), rebuild_(rebuild), host_(host), options_(std::move(options)) {}

// Returns Failed so callers can return fail(...) directly; the logged text is cut to its first 250
// characters.
ExportOutcome ExportCommand::fail(const std::string& text) {
    lastError_ = text;
    ctx_.op.message(text, MessageKind::Error);
    try {
        ctx_.log.write(2, 290, 0, text.substr(0, 250), "", "", "Export abgebrochen");
    } catch (...) {
        // The message was shown; the log may be what failed.
    }
    return ExportOutcome::Failed;
}

ExportOutcome ExportCommand::expBtnClick() {
    lastError_.clear();
    // Leaving the farms tab gives a warning and Stopped; a hidden overview stops without any
    // message.
    if (!host_.onFarmsTab()) {
        lastError_ = processing::kNotAllowed;
        ctx_.op.message(processing::kNotAllowed, MessageKind::Warning);
        return ExportOutcome::Stopped;
    }
    if (!host_.overviewVisible()) return ExportOutcome::Stopped;
    try {
        // A connection that went idle reconnects here, before the lock is taken.
        ctx_.db.scalar("select 1");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The lock is declared after noReconnect, so it is destroyed first and its release runs while
    // reconnecting is still off; both stay alive through the catch handlers below.
    NoReconnect noReconnect(ctx_.db);
    ExportLock lock(ctx_.db);
    try {
        if (!lock.acquire(options_.lockWaitSeconds)) return fail(std::string(kLockBusy));
        return run();
    } catch (const db::DbError& e) {
        return fail(e.what());
    } catch (const ExportFailed& e) {
        return fail(e.what());
    } catch (const FileError& e) {
        return fail(fileFailureMessage(e));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

ExportOutcome ExportCommand::run() {
    // A run left unfinished earlier is completed before the before-script, under the same lock.
    if (const auto nr = finishUnfinishedRun(ctx_, options_.run)) ctx_.op.message(recoveredMessage(*nr));

    if (!runScript(kBeforeScript)) return ExportOutcome::Failed;

    // One unexported farm row (status_betr 0) is enough to go on; with none, the after-script
    // never runs.
    if (ctx_.db.query("select * from work_batch_neu\n where status_betr=0 LIMIT 0,1").empty()) {
        if (!ctx_.unattended) ctx_.op.message(kNoFarmToExport);
        host_.clearManualFinishMark();
        return ExportOutcome::NothingToExport;
    }

    host_.showWorkingPanel(false);
    ExportView* view = host_.exportView();
    if (view) view->opened();
    // On any exception the view is closed and the working panel shown again before the exception
    // goes on to expBtnClick's handlers.
    try {
        exportButton(view);
    } catch (...) {
        if (view) view->closed();
        host_.showWorkingPanel(true);
        throw;
    }
    if (view) view->closed();
    host_.clearManualFinishMark();
    host_.showWorkingPanel(true);

    rebuild_.setMode(processing::mode::Export);
    rebuild_.overview().setVisible(false);
    rebuild_.request(ctx_);

    // statusCounts runs whether or not the after-script succeeded.
    const bool after = runScript(kAfterScript);
    rebuild_.statusCounts(ctx_);
    return after ? ExportOutcome::Done : ExportOutcome::Failed;
}

void ExportCommand::exportButton(ExportView* view) {
    const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::ExportRoot);
    // Only the first configured export root is used; an empty path counts as missing.
    const std::string root = rows.empty() ? std::string() : rows.front().pfad;
    if (root.empty()) throw ExportFailed(std::string(kExportRootMissing));
    if (const auto problem = ensureExportFolders(root)) throw ExportFailed(*problem);
    ctx_.db.execute("truncate work_export");
    RunOptions run = options_.run;
    // The host's view replaces the configured one only when the host has one.
    if (view) run.view = view;
    result_ = runExport(ctx_, run);
}

bool ExportCommand::runScript(std::string_view name) {
    ScriptRunner runner;
    runner.programDir = options_.programDir;
    runner.limit = options_.scriptLimit ? *options_.scriptLimit : scriptLimit(ctx_.db);
    runner.visibleScripts = options_.visibleScripts;
    runner.view = host_.scriptView();
    runner.sleep = options_.sleep;
    std::string message;
    const ScriptOutcome out = runner.run(name, &message);
    // A missing script counts as success; any other outcome reports the runner's message, with a
    // note after a CR when the before-script failed, and the caller stops.
    if (out == ScriptOutcome::NoScript || out == ScriptOutcome::Finished) return true;
    if (name == kBeforeScript) message += "\rDer Export wurde nicht gestartet.";
    fail(message);
    return false;
}

bool runAutomaticExport(foundation::Context& ctx, processing::Rebuild& rebuild, const ExportOptions& options) {
    ExportHost host;
    ExportCommand command(ctx, rebuild, host, options);
    const ExportOutcome out = command.expBtnClick();
    // Stopped and Failed both give false; finding nothing to export counts as success.
    return out == ExportOutcome::Done || out == ExportOutcome::NothingToExport;
}

void finishExportAtStartup(foundation::Context& ctx, const ExportOptions& options) {
    try {
        NoReconnect noReconnect(ctx.db);
        ExportLock lock(ctx.db);
        // Another workstation exporting finishes its own run.
        if (!lock.acquire(0)) return;
        if (const auto nr = finishUnfinishedRun(ctx, options.run)) ctx.op.message(recoveredMessage(*nr));
    } catch (const std::exception& e) {
        const std::string text = std::string("Der unterbrochene Export konnte nicht abgeschlossen werden: ") + e.what();
        ctx.op.message(text, MessageKind::Error);
        try {
            ctx.log.write(2, 290, 0, text.substr(0, 250), "", "", "Export abgebrochen");
        } catch (...) {
        }
    }
}

}  // namespace palvorin::exporting
