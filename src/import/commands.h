#pragma once
// The import commands of the main window: "Tierdaten einlesen", "MSC
// einlesen", "Stallbuchseite einlesen", "Stammdaten einlesen", "Stammdaten
// ADIS-Format einlesen", "Parameter/Optionen einlesen", the combined import
// behind "&Import" (ImportBtnClick), the work-folder precondition, and the
// import window TDatenImp in which the sample and analysis imports run.
// Headless: the window binds an ImportView (and the views of the address
// and stable-book windows), the unattended run none.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "import/address_import.h"
#include "import/bulkload.h"
#include "import/import_lock.h"
#include "import/journal.h"
#include "import/masterdata_files.h"
#include "import/masterdata_view.h"
#include "import/mkg_import.h"
#include "import/msc_import.h"
#include "import/stb_import.h"

namespace palvorin::processing {
class Rebuild;
}

namespace palvorin::import {

// The function names the precondition message names.
namespace function_name {
constexpr std::string_view Samples = "Adis-Daten Import";
constexpr std::string_view Analyses = "Analyse-Daten Import";
constexpr std::string_view StableBook = "Stallbuch-Seiten Import";
constexpr std::string_view Addresses = "Adress-Daten Import";
constexpr std::string_view AdisAddresses = "Adis-Adress-Daten Import";
}  // namespace function_name

constexpr std::string_view kWorkPathMissing = "Fehler, Work-Pfad fehlt";
constexpr std::string_view kImportAborted =
    "Import abgebrochen (siehe Protokoll), die übrigen Dateien bleiben in work/ für den nächsten Import";
std::string workFolderMessage(std::string_view functionName);

// Every import command starts here: the data path must be known and "\work"
// hold nothing but the files the import journal knows (those an interrupted
// run left, which the import finishes itself). Otherwise the operator is
// told and false is returned; a file an import held in "\work" for the
// operator is named with what to do.
bool workFolderReady(foundation::Context& ctx, std::string_view functionName);
// The message the precondition would show, nullopt when it holds.
std::optional<std::string> workFolderProblem(db::Connection& conn, std::string_view functionName);

// How an unattended run reports a file it moved to "\fehler" (stderr and its log).
std::string rejectedFileText(const RejectedFile& f);

// What the import window shows.
struct ImportCounters {
    int recordsRead = 0;  // "Anzahl Datensätze gelesen"
    int adisBatches = 0;  // "Anzahl ADIS-Batches übernommen"
    int analyses = 0;     // "Anzahl Analysen übernommen"
    int count = 0;        // "Anzahl"
};

// The window side of TDatenImp (caption "Datenimport").
class ImportView {
public:
    virtual ~ImportView() = default;
    virtual void opened() {}
    virtual void closed() {}
    virtual void counters(const ImportCounters&) {}
    virtual void status(std::string_view) {}
    // Gauge 0: the bytes of the running import; gauge 1: the import run as a whole.
    virtual void gauge(int /*which*/, int /*percent*/) {}
};

// TDatenImp: exists while a command runs; its close writes konst.ImportNr.
class ImportWindow : public MkgProgress, public MscProgress {
public:
    ImportWindow(foundation::Context& ctx, ImportView* view);
    ~ImportWindow() override;
    ImportWindow(const ImportWindow&) = delete;
    ImportWindow& operator=(const ImportWindow&) = delete;

    const LoadColumns& columns() const { return columns_; }
    void setCheckpoint(Checkpoint checkpoint) { checkpoint_ = std::move(checkpoint); }

    // The animal-sample import of a source kind (1).
    MkgImportResult runAdisImport(int sourceKind);
    // The analysis import of a source kind (2).
    MscImportResult runAnalysisImport(int sourceKind);

    // Sets konst.ImportNr := konst.BlockNr; the destructor closes too.
    void close();

    void counters(const MkgCounters& c) override;
    void counters(const MscCounters& c) override;
    void status(std::string_view text) override;
    void gauge(int percent) override;

private:
    foundation::Context& ctx_;
    ImportView* view_;
    LoadColumns columns_;
    Checkpoint checkpoint_;
    bool open_ = false;
};

// Where the time of the import commands went (seconds, summed over the steps).
struct ImportTimings {
    double read = 0;        // collecting and reading the files into load files
    double load = 0;        // bulk loads and kept copies
    double processing = 0;  // the rebuild and the status counts
};

enum class CommandOutcome {
    Done,     // imported and loaded
    Stopped,  // a precondition failed; nothing was read
    Failed,   // an error was shown; the command ended
};

// What the commands need from the main window; the unattended run takes the defaults.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    virtual ImportView* importView() { return nullptr; }
    // TStammImp, TStammAdisImp, TSTBImp.
    virtual MasterDataView* masterDataView(MasterDataWindow) { return nullptr; }
    virtual void showInfoPanel(bool /*visible*/) {}
    // ImportBtnClick: farms set to "Fertig" since the last export.
    virtual bool farmsSetReady() { return false; }
    virtual void clearFarmsSetReady() {}
    virtual void runExport() {}
    virtual bool onFarmsTab() { return true; }
};

class ImportCommands {
public:
    ImportCommands(foundation::Context& ctx, processing::Rebuild& rebuild, ImportHost& host);

    // "Tierdaten einlesen" (TiereClick).
    CommandOutcome tiereClick();
    // "MSC einlesen" (MSCeinlesenClick).
    CommandOutcome mscEinlesenClick();
    // "Stallbuchseite einlesen" (StallbucheinlesenClick).
    CommandOutcome stallbuchEinlesenClick();
    // "Stammdaten einlesen" (StammdateneinlesenClick).
    CommandOutcome stammdatenEinlesenClick();
    // "Stammdaten ADIS-Format einlesen" (StammdatenADISFormateinlesenClick).
    CommandOutcome stammdatenAdisEinlesenClick();
    // "Parameter/Optionen einlesen" (ImportParameterOptionen1Click).
    void parameterOptionenEinlesenClick();

    // The import of all pending files: each step with its precondition, when
    // its source directories hold input. Stopped as soon as a precondition
    // fails, Failed on an error; the processing is the caller's.
    CommandOutcome importPending();

    // ImportBtnClick: the export question, the tab rule, the pending
    // imports, then the full rebuild and the status counts.
    CommandOutcome importButton();

    // The reason of the last Stopped or Failed outcome (the text shown).
    const std::string& lastError() const { return lastError_; }
    const ImportTimings& timings() const { return timings_; }
    // The sample import stopped early (dictionary year missing, read error):
    // what it read was loaded, the rest waits in "\work".
    bool importAborted() const { return importAborted_; }

    // Seconds a command waits for the import lock of another run (default 10).
    void setLockWait(int seconds) { lockWait_ = seconds; }
    // Tests end the process at the import's checkpoints.
    void setCheckpoint(Checkpoint checkpoint) { checkpoint_ = std::move(checkpoint); }

private:
    struct Step {
        std::string_view functionName;
        // New files in the sources, or what an interrupted run left (journal
        // rows, a load file waiting in "\load").
        std::function<bool()> hasInput;
        std::function<void()> run;  // throws on failure
    };
    std::vector<Step> pendingSteps();

    void importSamples();   // steps 2-4 of "Tierdaten einlesen"
    void importAnalyses();  // steps 2-4 of "MSC einlesen"
    void importAddresses();      // "Stammdaten einlesen" in its window
    void importAdisAddresses();  // "Stammdaten ADIS-Format einlesen" in its window
    void importStableBook();     // steps 2-3 of "Stallbuchseite einlesen"
    // The address commands run when a kind-7 directory is configured or their files wait in "\work".
    bool addressesConfigured(std::string_view journalKind);
    bool hasAddressInput(const MasterFileKind& kind);
    bool hasStableBookInput();
    // Runs a command without the processing: precondition, lock, body.
    CommandOutcome plainCommand(std::string_view functionName, const std::function<void()>& body);
    // Reads the files in the import window, then loads and keeps the load files in this order.
    void importAndLoad(const std::function<void(ImportWindow&)>& read, std::initializer_list<LoadKind> loads);
    bool hasSampleInput();
    bool hasAnalysisInput();
    // Journal rows of the kind, or one of its load files waiting in "\load".
    bool leftOver(std::string_view journalKind, std::initializer_list<LoadKind> loads);
    // Takes the import lock; tells the operator when another import holds it.
    bool lockImport(std::optional<ImportLock>& lock);
    void noteRejected(const std::vector<RejectedFile>& files);
    BulkLoader loader();
    void startProcessing();
    // Runs one command body; errors are shown and end the command.
    CommandOutcome guarded(const std::function<void()>& body);
    bool precondition(std::string_view functionName);

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;
    ImportHost& host_;
    std::string lastError_;
    ImportTimings timings_;
    int lockWait_ = 10;
    Checkpoint checkpoint_;
    bool importAborted_ = false;
};

// The automatic import ("-i", and the first half of "-v"): ImportBtnClick
// without a window. False when a step was stopped or failed, or the sample
// import stopped early; the reason was told to the operator.
bool runAutomaticImport(foundation::Context& ctx, processing::Rebuild& rebuild, ImportTimings* timings = nullptr);

}  // namespace palvorin::import
