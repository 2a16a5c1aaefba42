#pragma once
// The export command ("&X", "E&xport", "-e", "-v"): the site script before,
// the check for a finished farm, the export window with the run, the
// rebuild of the overview, the site script after, and the farm counts.
// One workstation exports at a time; a run that an earlier export left
// unfinished is finished first.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "export/gauge.h"
#include "export/run.h"
#include "export/site_scripts.h"
#include "foundation/context.h"

namespace palvorin::processing {
class Rebuild;
}

namespace palvorin::exporting {

inline constexpr std::string_view kNoFarmToExport = " Keinen Betrieb für den Export gefunden !";
inline constexpr std::string_view kExportRootMissing = "Fehler, Export-Pfad fehlt";
inline constexpr std::string_view kLockBusy =
    "Ein anderer Arbeitsplatz exportiert gerade.\rBitte später noch einmal exportieren.";
std::string folderMessage(std::string_view path);      // "Verzeichnis {path} kann nicht erstellt werden"
std::string recoveredMessage(std::int64_t exportNr);   // an unfinished run was finished

// The export window TDatenExp (caption "Datenexport").
class ExportView : public ExportProgress {
public:
    virtual void opened() {}
    virtual void closed() {}
};

// What the command needs from the main window; the unattended run takes the defaults.
class ExportHost {
public:
    virtual ~ExportHost() = default;
    virtual bool onFarmsTab() { return true; }
    virtual bool overviewVisible() { return true; }
    virtual ExportView* exportView() { return nullptr; }
    virtual ScriptView* scriptView() { return nullptr; }
    // The main window's working panel, hidden while the export window is open.
    virtual void showWorkingPanel(bool /*visible*/) {}
    // The mark of farms set to "Fertig" by hand since the last export.
    virtual void clearManualFinishMark() {}
};

struct ExportOptions {
    std::filesystem::path programDir;  // holds sql/ with the site scripts and the marker
    bool visibleScripts = false;       // "-a"
    int lockWaitSeconds = 0;           // how long a second export waits for the first
    // The scripts' time limit; unset: paramverarb.ExportScriptMinuten (default 10).
    std::optional<std::chrono::milliseconds> scriptLimit;
    std::function<void(std::chrono::milliseconds)> sleep;  // between two polls of a script
    RunOptions run;
};

enum class ExportOutcome {
    Done,             // exported
    NothingToExport,  // no finished farm (not a failure)
    Stopped,          // not allowed here, or the overview is hidden
    Failed,           // told to the operator; lastError() has the reason
};

class ExportCommand {
public:
    ExportCommand(foundation::Context& ctx, processing::Rebuild& rebuild, ExportHost& host, ExportOptions options);

    // ExpBtnClick: the whole command.
    ExportOutcome expBtnClick();

    const std::string& lastError() const { return lastError_; }
    const RunResult& result() const { return result_; }

private:
    ExportOutcome run();
    // The export button of the export window: folders, then the run.
    void exportButton(ExportView* view);
    bool runScript(std::string_view name);
    ExportOutcome fail(const std::string& text);

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;
    ExportHost& host_;
    ExportOptions options_;
    std::string lastError_;
    RunResult result_;
};

// Creates the export root's subfolders (with missing parents); the message
// of the first that cannot be made, nullopt when all exist.
std::optional<std::string> ensureExportFolders(std::string_view exportRoot);

// "-e" and the second half of "-v": false when the export failed (the reason
// was told); no finished farm is no failure.
bool runAutomaticExport(foundation::Context& ctx, processing::Rebuild& rebuild, const ExportOptions& options);

// At start-up, before the marked farms are deleted: finishes a run an
// earlier export left unfinished, unless another workstation is exporting.
// A failure is told, never thrown; the farms of the run then stay.
void finishExportAtStartup(foundation::Context& ctx, const ExportOptions& options);

}  // namespace palvorin::exporting
