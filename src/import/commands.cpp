/*
 * Runs the import commands: ADIS addresses, fixed-width addresses, samples, analyses and the
 * stable book, either singly from their buttons or all pending ones through importButton. Each
 * command first checks write rights and the work folder, then takes the ImportLock. It runs its
 * body under guarded, which turns any std::exception into lastError_ and an error message. Sample,
 * analysis and stable-book imports settle earlier loads, read the source files through a window,
 * and then bulk-load and keep the CSV files that result. Timed scopes add the read, load and
 * processing seconds to timings_.
 */
#include "import/commands.h"

#include <chrono>
#include <filesystem>
#include <map>

#include "db/connection.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/files.h"
#include "import/parameter_import.h"
#include "platform/paths.h"
#include "processing/rebuild.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// Adds the time of its scope to a counter.
class Timed {
public:
    // The start time is taken at construction. The destructor adds the elapsed seconds even when
    // the scope is left by an exception.
    explicit Timed(double& total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~Timed() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    double& total_;
    std::chrono::steady_clock::time_point start_;
};

// importButton asks this when farms were set ready; "\r" marks the line breaks of the question.
constexpr std::string_view kExportFirstQuestion =
    "Sie haben einen/mehrere Betrieb(e) auf \"Fertig\" gesetzt.\r Damit diese Funktion auch ausgeführt werden "
    "kann,\r sollten sie vorher exportieren, ansonsten wird das Kennzeichen wieder zurück gesetzt\r Erst "
    "exportieren ?";

// Uses the first directory row of the data-path kind; the result is nullopt when there is no row
// or its path is empty.
std::optional<std::string> dataPathOf(db::Connection& conn) {
    const auto rows = foundation::readDirectories(conn, foundation::kind::DataPath);
    if (rows.empty() || rows.front().pfad.empty()) return std::nullopt;
    return rows.front().pfad;
}

// Returns true at the first row whose lister returns a file, so the remaining rows are not listed.
bool anyInput(db::Connection& conn, int kind,
              const std::function<std::vector<fs::path>(const foundation::DirectoryRow&)>& files) {
    for (const auto& row : foundation::readDirectories(conn, kind)) {
        try {
            if (!files(row).empty()) return true;
        } catch (const fs::filesystem_error&) {
            // An unreachable source folder holds no input for us.
        }
    }
    return false;
}

}  // namespace

std::string workFolderMessage(std::string_view functionName) {
    return "Fehler, das Arbeitrsverzeichnis work/ ist vor dem \r\r               " + std::string(functionName) +
           "\r\rnicht leer. Dies kann zu Fehlern führen. Bitte prüfen !";
}

// A missing data path is a problem, but a missing work folder is not. Files in work that the
// import journal names, or their part-file names, are expected. Any other file makes the message,
// and so does a journal file at stage Held, whose text is appended once per held file.
std::optional<std::string> workFolderProblem(db::Connection& conn, std::string_view functionName) {
    const auto dataPath = dataPathOf(conn);
    if (!dataPath) return std::string(kWorkPathMissing);
    const fs::path work = platform::joinPath(*dataPath, foundation::folder::Work);
    std::error_code ec;
    if (!fs::is_directory(work, ec)) return std::nullopt;
    // The journal's files, and the copies into "\work" of them that a kill cut off.
    std::map<std::string, std::optional<JournalRow>> own;
    // Both names of each journal file become keys. The mapped value is never filled: the map only
    // serves as a lookup set.
    for (const auto& f : ImportJournal(conn).files()) {
        own.emplace(f, std::nullopt);
        own.emplace(partFileName(f), std::nullopt);
    }
    bool unknown = false;
    std::vector<std::string> held;
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto known = own.find(name);
        if (known == own.end()) {
            unknown = true;
            continue;
        }
        // Queries the journal again for each known entry; a row at stage Held adds that file's
        // text.
        if (const auto row = ImportJournal(conn).row(name); row && row->stage == FileStage::Held)
            held.push_back(heldFileText(*row));
    }
    if (!unknown && held.empty()) return std::nullopt;
    std::string text = workFolderMessage(functionName);
    for (const auto& h : held) text += "\r\r" + h;
    return text;
}

std::string rejectedFileText(const RejectedFile& f) {
    return "Datei abgewiesen nach fehler/" + f.file + " (geliefert: " + foundation::logPath(f.source.string()) +
           "): " + f.reason;
}

// Shows the problem as an error and returns false; when there is no problem it returns true
// without a message.
bool workFolderReady(foundation::Context& ctx, std::string_view functionName) {
    const auto problem = workFolderProblem(ctx.db, functionName);
    if (problem) ctx.op.message(*problem, foundation::MessageKind::Error);
    return !problem;
}

// ---- import window ----

ImportWindow::ImportWindow(foundation::Context& ctx, ImportView* view)
    : ctx_(ctx), view_(view), columns_(LoadColumns::read(ctx.db)), open_(true) {
    // Bar 1 starts at 0 here, and the run methods set it to 100 when the import returns. The
    // import's own progress goes to bar 0.
    if (view_) {
        view_->opened();
        view_->gauge(1, 0);
    }
}

// close can throw from its konst update, and a destructor must not let that escape.
ImportWindow::~ImportWindow() {
    try {
        close();
    } catch (...) {
        // A failing close was already reported by the command that ended here.
    }
}

// The window passes itself as progress, so the import's counter, status and gauge calls reach the
// view through the methods below.
MkgImportResult ImportWindow::runAdisImport(int sourceKind) {
    MkgImportOptions options;
    options.mkgColumns = columns_.mkg;
    options.progress = this;
    options.checkpoint = checkpoint_;
    const auto result = runMkgImport(ctx_, sourceKind, options);
    if (view_) view_->gauge(1, 100);
    return result;
}

MscImportResult ImportWindow::runAnalysisImport(int sourceKind) {
    MscImportOptions options;
    options.mscColumns = columns_.msc;
    options.extraColumns = columns_.mscExtra;
    options.progress = this;
    options.checkpoint = checkpoint_;
    const auto result = runMscImport(ctx_, sourceKind, options);
    if (view_) view_->gauge(1, 100);
    return result;
}

// open_ makes close run only once, whether it is called from importAndLoad or from the destructor.
// ImportNr is set to BlockNr after the view closes.
void ImportWindow::close() {
    if (!open_) return;
    open_ = false;
    if (view_) view_->closed();
    ctx_.db.execute("update konst set ImportNr=BlockNr");
}

// Sample counters map to lines read, headers, samples and farms. The analysis overload below puts
// 0 in the second slot and files in the fourth.
void ImportWindow::counters(const MkgCounters& c) {
    if (view_) view_->counters(ImportCounters{c.linesRead, c.headers, c.samples, c.farms});
}

void ImportWindow::counters(const MscCounters& c) {
    if (view_) view_->counters(ImportCounters{c.records, 0, c.written, c.files});
}

void ImportWindow::status(std::string_view text) {
    if (view_) view_->status(text);
}

void ImportWindow::gauge(int percent) {
    if (view_) view_->gauge(0, percent);
}

// ---- commands ----

ImportCommands::ImportCommands(foundation::Context& ctx, processing::Rebuild& rebuild, ImportHost& host)
    : ctx_(ctx), rebuild_(rebuild), host_(host) {}

// Builds the load folder under the data path. It throws kWorkPathMissing when no data path is set,
// and guarded turns that into an error message.
BulkLoader ImportCommands::loader() {
    const auto dataPath = dataPathOf(ctx_.db);
    if (!dataPath) throw std::runtime_error(std::string(kWorkPathMissing));
    const fs::path load = platform::joinPath(*dataPath, foundation::folder::Load);
    BulkLoader l(ctx_.db, load);
    l.setCheckpoint(checkpoint_);
    return l;
}

// When the lock is not held, the optional is emptied so that nothing later releases a lock this
// command does not own, and kImportRunning becomes the error.
bool ImportCommands::lockImport(std::optional<ImportLock>& lock) {
    lock.emplace(ctx_.db, lockWait_);
    if (lock->held()) return true;
    lock.reset();
    lastError_ = kImportRunning;
    ctx_.op.message(kImportRunning, foundation::MessageKind::Error);
    return false;
}

void ImportCommands::noteRejected(const std::vector<RejectedFile>& files) {
    // Rejected files are counted in the context on every run.
    ctx_.rejectedFiles += int(files.size());
    // The log has them for the window's error list; a scheduler's run tells them on stderr as well.
    if (ctx_.unattended)
        for (const auto& f : files) ctx_.op.message(rejectedFileText(f), foundation::MessageKind::Warning);
}

// Input is left over when the journal still has rows of that kind or a load file of those kinds
// exists. The second check goes through loader, which throws without a data path.
bool ImportCommands::leftOver(std::string_view journalKind, std::initializer_list<LoadKind> loads) {
    if (!ImportJournal(ctx_.db).rows(journalKind).empty()) return true;
    const BulkLoader l = loader();
    for (const LoadKind k : loads)
        if (l.exists(k)) return true;
    return false;
}

bool ImportCommands::precondition(std::string_view functionName) {
    // Importing changes data: never for a reader, whichever control started it.
    if (!ctx_.canWrite()) {
        lastError_ = processing::kNotAllowed;
        ctx_.op.message(processing::kNotAllowed);
        return false;
    }
    // The work-folder check runs on each call, so importPending repeats it before every step.
    const auto problem = workFolderProblem(ctx_.db, functionName);
    if (!problem) return true;
    lastError_ = *problem;
    ctx_.op.message(*problem, foundation::MessageKind::Error);
    return false;
}

// BusyScope lives only while body runs, so the error message is shown after it ends. Only
// std::exception is caught, and what() becomes lastError_.
CommandOutcome ImportCommands::guarded(const std::function<void()>& body) {
    try {
        foundation::BusyScope busy(ctx_.op);
        body();
        return CommandOutcome::Done;
    } catch (const std::exception& e) {
        lastError_ = e.what();
    }
    ctx_.op.message(lastError_, foundation::MessageKind::Error);
    return CommandOutcome::Failed;
}

// The order of steps matters. Earlier committed loads are settled first. The window then reads the
// source files and is closed, which sets ImportNr. Only then are the load files it produced loaded
// and kept. A kind whose file does not exist returns nullopt from load and is not kept.
void ImportCommands::importAndLoad(const std::function<void(ImportWindow&)>& read,
                                   std::initializer_list<LoadKind> loads) {
    BulkLoader l = loader();
    LoadColumns columns;
    {
        Timed t(timings_.read);
        l.settleLoadedFiles();
        ImportWindow window(ctx_, host_.importView());
        window.setCheckpoint(checkpoint_);
        // The columns are copied out because the window is destroyed at the end of this block.
        columns = window.columns();
        read(window);
        window.close();
    }
    Timed t(timings_.load);
    // For analyses, MSC is loaded and kept before MSCZU, so MSCZU takes the number just given to
    // MSC.
    for (const LoadKind kind : loads)
        if (l.load(kind, columns.of(kind))) l.keep(kind);
}

void ImportCommands::importSamples() {
    importAndLoad(
        [this](ImportWindow& w) {
            const auto result = w.runAdisImport(foundation::kind::Samples);
            noteRejected(result.rejectedFiles);
            // Once set, importAborted_ stays true for the later steps of the same command.
            importAborted_ = importAborted_ || result.aborted;
        },
        {LoadKind::Mkg});
}

void ImportCommands::importAnalyses() {
    importAndLoad(
        [this](ImportWindow& w) { noteRejected(w.runAnalysisImport(foundation::kind::Analyses).rejectedFiles); },
        {LoadKind::Msc, LoadKind::MscExtra});
}

bool ImportCommands::hasSampleInput() {
    return leftOver(journal_kind::Samples, {LoadKind::Mkg}) ||
           anyInput(ctx_.db, foundation::kind::Samples,
                    [](const foundation::DirectoryRow& r) { return foundation::sourceFiles(r); });
}

bool ImportCommands::hasAnalysisInput() {
    return leftOver(journal_kind::Analyses, {LoadKind::Msc, LoadKind::MscExtra}) ||
           anyInput(ctx_.db, foundation::kind::Analyses,
                    [](const foundation::DirectoryRow& r) { return mscSourceFiles(r); });
}

// The rebuild's level and import flag are set before it runs; its time counts in
// timings_.processing.
void ImportCommands::startProcessing() {
    Timed t(timings_.processing);
    rebuild_.setLevel("0");
    rebuild_.setImportFlag(true);
    rebuild_.rebuildAfterImport(ctx_);
}

// Returns Stopped, with the message already shown, when the precondition or the lock fails. The
// info panel is hidden during the import and shown again even when the import failed. The lock is
// released before processing, so processing runs without it.
CommandOutcome ImportCommands::tiereClick() {
    lastError_.clear();
    std::optional<ImportLock> lock;
    if (!precondition(function_name::Samples) || !lockImport(lock)) return CommandOutcome::Stopped;
    host_.showInfoPanel(false);
    const CommandOutcome out = guarded([this] { importSamples(); });
    host_.showInfoPanel(true);
    lock.reset();
    if (out != CommandOutcome::Done) return out;
    return guarded([this] { startProcessing(); });
}

// Works like tiereClick for analyses, but without touching the info panel.
CommandOutcome ImportCommands::mscEinlesenClick() {
    lastError_.clear();
    std::optional<ImportLock> lock;
    if (!precondition(function_name::Analyses) || !lockImport(lock)) return CommandOutcome::Stopped;
    const CommandOutcome out = guarded([this] { importAnalyses(); });
    lock.reset();
    if (out != CommandOutcome::Done) return out;
    return guarded([this] { startProcessing(); });
}

// ---- address and stable-book commands ----

namespace {

// Opens a window of the address or stable-book import for a command's run.
class WindowScope {
public:
    // A null view makes both the opening and the closing no-ops.
    explicit WindowScope(MasterDataView* view) : view_(view) {
        if (view_) view_->opened();
    }
    ~WindowScope() {
        if (view_) view_->closed();
    }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

private:
    MasterDataView* view_;
};

}  // namespace

// The import runs when address directories exist or the journal still holds rows of that kind,
// even when there are no new files.
bool ImportCommands::addressesConfigured(std::string_view journalKind) {
    return !foundation::readDirectories(ctx_.db, foundation::kind::Addresses).empty() ||
           !ImportJournal(ctx_.db).rows(journalKind).empty();
}

// Input is due when the journal has rows of the kind or any source directory of the kind holds a
// file with the kind's prefix.
bool ImportCommands::hasAddressInput(const MasterFileKind& kind) {
    return !ImportJournal(ctx_.db).rows(kind.journalKind).empty() ||
           anyPrefixedFile(foundation::readDirectories(ctx_.db, kind.sourceKind), kind.prefix);
}

bool ImportCommands::hasStableBookInput() {
    return leftOver(journal_kind::StableBook, {LoadKind::Stb}) ||
           anyPrefixedFile(foundation::readDirectories(ctx_.db, foundation::kind::StableBook),
                           master_kind::StableBook.prefix);
}

void ImportCommands::importAddresses() {
    Timed t(timings_.read);
    MasterDataView* view = host_.masterDataView(MasterDataWindow::Addresses);
    WindowScope window(view);
    AddressImportOptions options;
    options.view = view;
    options.checkpoint = checkpoint_;
    noteRejected(runAddressImport(ctx_, options).rejectedFiles);
}

void ImportCommands::importAdisAddresses() {
    Timed t(timings_.read);
    MasterDataView* view = host_.masterDataView(MasterDataWindow::AdisAddresses);
    WindowScope window(view);
    AddressImportOptions options;
    options.view = view;
    options.checkpoint = checkpoint_;
    noteRejected(runAdisAddressImport(ctx_, options).rejectedFiles);
}

// Follows the same pattern as importAndLoad, but it runs the stable-book import directly and reads
// the work_stb columns itself. The load gets a beforeLoad that removes the pages the new file
// brings again, inside the load's transaction. closeStbImport runs only when no step above threw.
void ImportCommands::importStableBook() {
    BulkLoader l = loader();
    std::vector<std::string> columns;
    {
        Timed t(timings_.read);
        l.settleLoadedFiles();
        MasterDataView* view = host_.masterDataView(MasterDataWindow::StableBook);
        WindowScope window(view);
        StbImportOptions options;
        options.view = view;
        options.checkpoint = checkpoint_;
        // The same column list is handed to the import and kept for replacedStbPages and for the
        // load.
        options.stbColumns = columns = ctx_.db.columnsOf("work_stb");
        const StbImportResult result = runStbImport(ctx_, options);
        noteRejected(result.rejectedFiles);
        importAborted_ = importAborted_ || result.aborted;
    }
    {
        Timed t(timings_.load);
        // The pages the file brings again replace their earlier copy in the load's transaction.
        const auto replaced = [this, &l, &columns] {
            removeReplacedStbPages(ctx_.db, replacedStbPages(ctx_.db, l.path(LoadKind::Stb), columns));
        };
        if (l.load(LoadKind::Stb, columns, replaced)) l.keep(LoadKind::Stb);
    }
    closeStbImport(ctx_);
}

// Shared by the single commands: precondition, then lock, then body. The lock lives until guarded
// returns.
CommandOutcome ImportCommands::plainCommand(std::string_view functionName, const std::function<void()>& body) {
    lastError_.clear();
    std::optional<ImportLock> lock;
    if (!precondition(functionName) || !lockImport(lock)) return CommandOutcome::Stopped;
    return guarded(body);
}

CommandOutcome ImportCommands::stallbuchEinlesenClick() {
    return plainCommand(function_name::StableBook, [this] { importStableBook(); });
}

CommandOutcome ImportCommands::stammdatenEinlesenClick() {
    return plainCommand(function_name::Addresses, [this] {
        // Without address directories or journal rows the body does nothing, and the command still
        // ends as Done.
        if (addressesConfigured(journal_kind::Addresses)) importAddresses();
    });
}

CommandOutcome ImportCommands::stammdatenAdisEinlesenClick() {
    return plainCommand(function_name::AdisAddresses, [this] {
        if (addressesConfigured(journal_kind::AdisAddresses)) importAdisAddresses();
    });
}

// Takes no lock and checks no precondition; an error is only shown and stored in lastError_.
void ImportCommands::parameterOptionenEinlesenClick() {
    lastError_.clear();
    try {
        importParameterOptions(ctx_);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        ctx_.op.message(lastError_, foundation::MessageKind::Error);
    }
}

// The steps of the combined import, in this order: ADIS addresses,
// fixed-width addresses, samples, analyses, stable book.
std::vector<ImportCommands::Step> ImportCommands::pendingSteps() {
    return {
        {function_name::AdisAddresses, [this] { return hasAddressInput(master_kind::AdisAddresses); },
         [this] { importAdisAddresses(); }},
        {function_name::Addresses, [this] { return hasAddressInput(master_kind::Addresses); },
         [this] { importAddresses(); }},
        {function_name::Samples, [this] { return hasSampleInput(); }, [this] { importSamples(); }},
        {function_name::Analyses, [this] { return hasAnalysisInput(); }, [this] { importAnalyses(); }},
        {function_name::StableBook, [this] { return hasStableBookInput(); }, [this] { importStableBook(); }},
    };
}

// Each step checks the work folder again and probes for input under guarded, so a throwing probe
// stops the run just as a failing import does. Steps without input are skipped. The first failure
// ends the run, and the steps after it do not run.
CommandOutcome ImportCommands::importPending() {
    lastError_.clear();
    std::optional<ImportLock> lock;
    // A reader is refused by the first step's precondition before it takes the lock.
    if (ctx_.canWrite() && !lockImport(lock)) return CommandOutcome::Stopped;
    for (const Step& step : pendingSteps()) {
        if (!precondition(step.functionName)) return CommandOutcome::Stopped;
        bool input = false;
        const CommandOutcome probe = guarded([&] { input = step.hasInput(); });
        if (probe != CommandOutcome::Done) return probe;
        if (!input) continue;
        const CommandOutcome out = guarded(step.run);
        if (out != CommandOutcome::Done) return out;
    }
    return CommandOutcome::Done;
}

// A yes to the export question runs the export instead of the import and returns Done; a no clears
// the ready marks. Outside the farms tab nothing is imported. A failed or stopped import sets the
// rebuild mode to ImportAborted and skips processing.
CommandOutcome ImportCommands::importButton() {
    lastError_.clear();
    if (host_.farmsSetReady()) {
        if (ctx_.op.askYesNo(kExportFirstQuestion)) {
            host_.runExport();
            return CommandOutcome::Done;
        }
        host_.clearFarmsSetReady();
    }
    if (!host_.onFarmsTab()) {
        ctx_.op.message(processing::kNotAllowed);
        lastError_ = processing::kNotAllowed;
        return CommandOutcome::Stopped;
    }
    rebuild_.setLevel("0");
    rebuild_.setImportFlag(true);
    const CommandOutcome out = importPending();
    if (out != CommandOutcome::Done) {
        rebuild_.setMode(processing::mode::ImportAborted);
        return out;
    }
    // Processing runs here after importPending has returned and released its lock.
    return guarded([this] {
        Timed t(timings_.processing);
        rebuild_.rebuildAfterImport(ctx_);
    });
}

// Runs importButton with a default ImportHost. The timings are copied out whatever the outcome. An
// otherwise successful run with importAborted set reports the error and returns false.
bool runAutomaticImport(foundation::Context& ctx, processing::Rebuild& rebuild, ImportTimings* timings) {
    ImportHost host;
    ImportCommands commands(ctx, rebuild, host);
    const CommandOutcome out = commands.importButton();
    if (timings) *timings = commands.timings();
    if (out == CommandOutcome::Done && commands.importAborted()) {
        // Nobody watches the log of a scheduled run: it must not end as a success.
        ctx.op.message(std::string(kImportAborted), foundation::MessageKind::Error);
        return false;
    }
    return out == CommandOutcome::Done;
}

}  // namespace palvorin::import
