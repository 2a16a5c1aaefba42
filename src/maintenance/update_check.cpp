/*
 * Runs the live update as a fixed sequence. It finishes any replacement left by the previous run,
 * checks the settings and key, connects and lists the server folder, and verifies a signed
 * manifest. It then downloads each changed file and checks it against its manifest hash. The
 * database script runs before any program is staged. Program files are only staged:
 * prepareReplacement writes the note and the helper, sets the update-on-exit flag and ends the
 * program by throwing Terminate. UpdateCheck is also the transfer's listener, turning its events
 * into progress lines and messages through op_.
 */
#include "maintenance/update_check.h"

#include <sys/stat.h>

#include <system_error>

#include "db/literal.h"
#include "foundation/controlfile.h"
#include "foundation/operator.h"
#include "foundation/sitesettings.h"
#include "foundation/startup.h"
#include "foundation/terminate.h"
#include "maintenance/files.h"
#include "platform/codec.h"
#include "platform/ioerror.h"

namespace palvorin::maintenance {

namespace fs = std::filesystem;
using foundation::MessageKind;

namespace {

constexpr const char* kSecondClient =
    "Weiterer FTP-Client aktiv, diesen Vorgang bitte erst beenden, \rdann MERO nochmal starten um den Live-Update "
    "zu staten oder\rSie arbeiten jetzt mit der bisherigen Version weiter einfach weiter. ";
constexpr const char* kProgramFilesFailed = "Verarbeitungsfehler Programm-Dateien, Abbruch";
constexpr const char* kScriptFilesFailed = "Verarbeitungsfehler SQL-Dateien, Abbruch";

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Only the two tables of recorded versions; the note naming them is a file.
bool versionTable(const std::string& table) { return table == "paramverarb" || table == "paramerfass"; }

}  // namespace

UpdateCheck::UpdateCheck(UpdateEnv env, UpdateSettingsResult settings, ProgressList& list, UpdateOnExit& onExit,
                         TransferFactory factory)
    : env_(std::move(env)), settings_(std::move(settings)), list_(list), onExit_(onExit), factory_(std::move(factory)) {}

UpdateCheck::~UpdateCheck() {
    if (transfer_) transfer_->setListener(nullptr);
}

void UpdateCheck::run(foundation::Context& ctx, Trigger trigger) {
    if (!ctx.canWrite()) {
        ctx.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return;
    }
    // A second check while one runs (message boxes and the progress list
    // keep the window responsive).
    if (running_ || (transfer_ && transfer_->isConnected())) {
        ctx.op.message(kSecondClient, MessageKind::Warning);
        return;
    }
    if (ctx.unattended) {
        // Nobody would see a script fail or the program end.
        ctx.op.message("Live-Update wird im unbeaufsichtigten Betrieb nicht ausgeführt", MessageKind::Warning);
        return;
    }
    op_ = &ctx.op;
    running_ = true;
    // Done resets running_ whether run leaves by return or by exception, so a failed check never
    // blocks the next one.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    try {
        check(ctx, trigger);
    } catch (const foundation::Terminate&) {
        endSession();
        throw;
    } catch (const std::exception& e) {
        endSession();
        ctx.op.message(e.what(), MessageKind::Error);
        return;
    }
    endSession();
}

// The listener is detached before the transfer is dropped, so no event reaches this object from a
// transfer that is going away.
void UpdateCheck::endSession() {
    if (transfer_) {
        transfer_->disconnect();
        transfer_->setListener(nullptr);
        transfer_.reset();
    }
    list_.setListVisible(false);
}

// Checks in order: a settings error, a missing host, then a missing or unparsable key. The parsed
// key is kept in key_ for fetchManifest.
bool UpdateCheck::settingsUsable(foundation::Context& ctx, Trigger trigger) {
    if (!settings_.error.empty()) {
        ctx.op.message(settings_.error, MessageKind::Error);
        return false;
    }
    const UpdateSettings& s = settings_.settings;
    if (!s.configured()) {
        // A site without a download server is asked nothing at login.
        if (trigger == Trigger::Button)
            ctx.op.message("Kein Download-Server eingestellt (UPDATE_HOST in palvorin.ini)", MessageKind::Warning);
        return false;
    }
    const auto key = parsePublicKey(s.publicKey);
    if (!key) {
        ctx.op.message(s.publicKey.empty()
                           ? "Live-Update abgelehnt: kein öffentlicher Update-Schlüssel eingestellt "
                             "(UPDATE_SCHLUESSEL in palvorin.ini)"
                           : "Live-Update abgelehnt: UPDATE_SCHLUESSEL in palvorin.ini ist kein gültiger Schlüssel",
                       MessageKind::Error);
        return false;
    }
    key_ = *key;
    return true;
}

void UpdateCheck::check(foundation::Context& ctx, Trigger trigger) {
    // Stale parts and the previous run's replacement are handled before the settings check, so
    // they are cleaned up even when updates are now refused.
    removeStaleParts();
    finishReplacement(ctx);
    if (!settingsUsable(ctx, trigger)) return;

    // Step 2: recorded versions, connect, folder, listing.
    const db::ResultSet verarb = ctx.db.query("select * from paramverarb ");
    const db::ResultSet erfass = ctx.db.query("select * from paramerfass ");
    // An empty table counts as no recorded version, so any offered version differs and is fetched.
    const std::string recordedExe = verarb.empty() ? "" : verarb.at(0, "VersionExe").str();
    const std::string recordedSql = verarb.empty() ? "" : verarb.at(0, "VersionSql").str();
    const std::string recordedCapture = erfass.empty() ? "" : erfass.at(0, "VersionExe").str();

    transfer_ = factory_(settings_.settings);
    // The listener is attached before connect, so failures while connecting, changing folder or
    // listing can reach the operator through the listener methods at the end of this class.
    transfer_->setListener(this);
    if (!transfer_->connect()) return;
    if (!transfer_->changeDir(settings_.settings.folder)) return;
    list_.clear();
    const auto names = transfer_->list();
    if (!names) return;
    bool versionFile = false, manifest = false, signature = false;
    // One pass over the names notes version.ini, the manifest and the signature. Only version.ini
    // is shown in the progress list.
    for (const auto& name : *names) {
        if (name.find(".ini") != std::string::npos && name == kVersionFile) {
            versionFile = true;
            list_.add(kVersionFile);
        }
        manifest = manifest || name == kManifestFile;
        signature = signature || name == kSignatureFile;
    }
    if (!versionFile) {
        ctx.op.message("Schwerwiegender Fehler, Version.ini - Datei auf dem Download-Server fehlt !!, Abbruch",
                       MessageKind::Error);
        return;
    }
    if (!manifest || !signature) {
        ctx.op.message("Live-Update abgelehnt: Manifest oder Signatur fehlt auf dem Download-Server, nichts wurde "
                       "installiert",
                       MessageKind::Error);
        return;
    }
    // The manifest is verified before version.ini is fetched, because fetch checks every download,
    // version.ini included, against manifest_.hashes.
    if (!fetchManifest(ctx)) return;

    // Step 3: version.ini, compared with the recorded versions.
    if (fetch(ctx, kVersionFile) != Fetch::Ok) return;
    const fs::path iniPath = env_.programDir() / kVersionFile;
    VersionFile offered;
    try {
        offered = parseVersionFile(platform::readLines(iniPath));
    } catch (const fs::filesystem_error& e) {
        ctx.op.message("Fehler beim öffnen der Ini-Datei:" + iniPath.string() +
                           ", Fehler-Nr:" + std::to_string(platform::ioResult(e.code(), iniPath)),
                       MessageKind::Error);
    }
    std::vector<Pending> pending;
    // Capture program, main program and script are queued in that order. A file is pending
    // whenever its offered version differs from the recorded one, so 2.4 against a recorded 2.3 is
    // fetched, and so is an older version.
    if (offered.captureExe && offered.captureExe->version != recordedCapture)
        pending.push_back({Kind::Capture, *offered.captureExe});
    if (offered.exe && offered.exe->version != recordedExe) pending.push_back({Kind::Program, *offered.exe});
    if (offered.sql && offered.sql->version != recordedSql) pending.push_back({Kind::Script, *offered.sql});
    for (const auto& p : pending) {
        // reservedName matches version.ini, the control and settings files, the running program
        // and any .bak file. fetch would overwrite these by renaming, so one bad name stops the
        // whole update before any download.
        if (!isPlainFileName(p.file.fileName) || reservedName(p.file.fileName)) {
            ctx.op.message("Live-Update abgelehnt: ungültiger Dateiname in version.ini: " + p.file.fileName,
                           MessageKind::Error);
            return;
        }
        list_.add(p.file.fileName);
    }
    if (pending.empty()) return;

    // Steps 4 to 7: the downloads, each verified before it keeps its name.
    list_.setListVisible(true);
    std::vector<Pending> fetched;
    for (const auto& p : pending) {
        const Fetch f = fetch(ctx, p.file.fileName);
        // On any failure, the files fetched so far are deleted, so no partial set stays in the
        // program directory.
        if (f != Fetch::Ok) {
            // A refused file has been reported already.
            if (f == Fetch::Failed)
                ctx.op.message(p.kind == Kind::Script ? kScriptFilesFailed : kProgramFilesFailed, MessageKind::Error);
            discard(fetched);
            return;
        }
        fetched.push_back(p);
    }

    // Step 8: the database script, whose version counts once it ran.
    std::vector<Pending> programs;
    // Scripts run only after all downloads have succeeded. A failing script discards every
    // downloaded program file in pending, including those listed after it.
    for (const auto& p : pending) {
        if (p.kind != Kind::Script) {
            programs.push_back(p);
        } else if (!runDatabaseScript(ctx, p.file)) {
            // New programs may need the new script: they wait for the next check.
            discard(pending);
            return;
        }
    }

    // Step 9: program files, put in place after the program has ended.
    if (!programs.empty()) prepareReplacement(ctx, programs);
}

// Reads the note that prepareReplacement wrote in an earlier run. For each entry, it compares the
// installed target's hash with the staged hash. If they are equal, the helper put the file in
// place and its version is recorded. If not, the staged file is removed so it is downloaded again.
// The note is removed in every case, so each entry is judged only once.
void UpdateCheck::finishReplacement(foundation::Context& ctx) {
    const fs::path dir = env_.programDir();
    const std::vector<Replacement> staged = readPending(dir);
    if (staged.empty()) {
        removeQuietly(dir / kPendingFile);
        return;
    }
    for (const auto& r : staged) {
        // Entries naming any other table, or a path instead of a plain name, are skipped: the
        // table name goes into the SQL unquoted, and the names are joined to dir.
        if (!versionTable(r.table) || !isPlainFileName(r.target) || !isPlainFileName(r.staged)) continue;
        std::string hash;
        try {
            // A target that cannot be read is treated as not installed.
            hash = sha256File(dir / r.target);
        } catch (const fs::filesystem_error&) {
        }
        if (hash == r.sha256) {
            ctx.db.execute("update " + r.table + " set VersionExe=" + db::q(r.version));
            ctx.op.message("Live-Update: " + r.target + " Version " + r.version + " ist installiert", MessageKind::Info);
        } else {
            removeQuietly(dir / r.staged);
            ctx.op.message("Live-Update: " + r.target + " Version " + r.version +
                               " wurde nicht installiert und wird erneut angeboten",
                           MessageKind::Warning);
        }
    }
    removeQuietly(dir / kPendingFile);
}

// Downloads into a hidden part file and returns its bytes. The part is always removed, so the
// manifest and signature never stay on disk.
std::optional<std::string> UpdateCheck::downloadText(const std::string& name) {
    const fs::path part = partName(name);
    std::optional<std::string> text;
    if (transfer_->download(name, part)) text = platform::readFileBytes(part);
    removeQuietly(part);
    return text;
}

bool UpdateCheck::fetchManifest(foundation::Context& ctx) {
    const auto manifest = downloadText(kManifestFile);
    if (!manifest) return false;
    const auto signature = downloadText(kSignatureFile);
    if (!signature) return false;
    std::optional<Manifest> parsed;
    // parseManifest runs only when the signature verifies, so unsigned text is never parsed. A
    // failed parse is reported like a bad signature.
    if (verifyManifest(*manifest, *signature, key_)) parsed = parseManifest(*manifest);
    if (!parsed) {
        ctx.op.message("Live-Update abgelehnt: die Signatur des Manifests ist ungültig, nichts wurde installiert",
                       MessageKind::Error);
        return false;
    }
    manifest_ = std::move(*parsed);
    return true;
}

// Returns Failed when the transfer fails, and Refused when the name is not in the manifest or its
// hash differs. Only a verified file is renamed from its part name to its server name.
UpdateCheck::Fetch UpdateCheck::fetch(foundation::Context& ctx, const std::string& name) {
    const fs::path part = partName(name);
    if (!transfer_->download(name, part)) {
        removeQuietly(part);
        return Fetch::Failed;
    }
    const auto expected = manifest_.hashes.find(name);
    std::string hash;
    try {
        hash = sha256File(part);
    } catch (const fs::filesystem_error&) {
    }
    if (expected == manifest_.hashes.end() || hash != expected->second) {
        removeQuietly(part);
        ctx.op.message("Live-Update abgelehnt: " + name +
                           " stimmt nicht mit dem signierten Manifest überein und wurde gelöscht",
                       MessageKind::Error);
        return Fetch::Refused;
    }
    fs::rename(part, env_.programDir() / name);
    return Fetch::Ok;
}

// The script file must already be in the program directory, where fetch put it. VersionSql is
// recorded only after exit status zero, so a failed script is offered again at the next check.
bool UpdateCheck::runDatabaseScript(foundation::Context& ctx, const OfferedFile& script) {
    const fs::path dir = env_.programDir();
    const auto client = findClient(dir, env_.clientSearchPath);
    if (!client) {
        ctx.op.message("Kein Kommandozeilen-Client (mariadb oder mysql) gefunden, Datenbank-Skript nicht ausgeführt",
                       MessageKind::Error);
        return false;
    }
    if (!fs::exists(env_.controlDir / foundation::kControlFileName)) {
        ctx.op.message("INI-Datei fehlt, Abbruch", MessageKind::Error);
        return false;
    }
    const ScriptResult r = runScript(*client, env_.database, dir / script.fileName);
    if (r.status != 0) {
        ctx.op.message("Datenbank-Skript " + script.fileName + " gescheitert, Fehler-Nr: " +
                           std::to_string(r.status) + (r.output.empty() ? "" : "\r" + r.output),
                       MessageKind::Error);
        return false;
    }
    ctx.db.execute("update paramverarb set VersionSql=" + db::q(script.version));
    ctx.op.message("Datenbank-Skript " + script.fileName + " ausgeführt" + (r.output.empty() ? "" : "\r" + r.output),
                   MessageKind::Info);
    return true;
}

// The target is either the capture program's fixed name or the running program's file name. The
// note is written before the helper and the flag, then Terminate ends the program. The helper,
// started at exit, completes the swap, and the next check records the versions through
// finishReplacement.
void UpdateCheck::prepareReplacement(foundation::Context& ctx, const std::vector<Pending>& programs) {
    const fs::path dir = env_.programDir();
    std::vector<Replacement> files;
    for (const auto& p : programs) {
        const bool capture = p.kind == Kind::Capture;
        const std::string target = capture ? std::string(kCaptureProgramName) : env_.programFile.filename().string();
        // The new file gets the old one's permissions.
        struct stat st {};
        // Example: a target with mode 0750 makes the new file 0750. The mask 07777 also keeps the
        // setuid, setgid and sticky bits. A target that does not exist yet gives 0755.
        const mode_t mode = ::stat((dir / target).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
        fs::permissions(dir / p.file.fileName, fs::perms(mode));
        files.push_back({capture ? "paramerfass" : "paramverarb", p.file.version,
                         manifest_.hashes.at(p.file.fileName), target, p.file.fileName});
    }
    writePending(dir, files);
    const fs::path helper = dir / kHelperFile;
    writeFileAtomically(helper, helperScript(), 0755);
    onExit_.set(helper, helperArguments(env_.pid, dir, files, env_.programFile, env_.restartArgs));
    ctx.op.message("Das Programm wird für das Update beendet und danach neu gestartet.", MessageKind::Info);
    throw foundation::Terminate(foundation::exit_code::Ok);
}

// Script entries are passed over; their file is not deleted here.
void UpdateCheck::discard(const std::vector<Pending>& pending) {
    for (const auto& p : pending)
        if (p.kind != Kind::Script) removeQuietly(env_.programDir() / p.file.fileName);
}

// Parts of downloads a killed program left behind.
void UpdateCheck::removeStaleParts() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env_.programDir(), ec)) {
        const std::string n = e.path().filename().string();
        // Example: ".setup.4711.part" matches. A name must be longer than six characters, so
        // ".part" itself is kept.
        if (n.size() > 6 && n.front() == '.' && n.ends_with(".part")) removeQuietly(e.path());
    }
}

fs::path UpdateCheck::partName(const std::string& name) const {
    // Example: "version.ini" for pid 4711 becomes ".version.ini.4711.part", a hidden name that is
    // distinct for each process.
    return env_.programDir() / ("." + name + "." + std::to_string(env_.pid) + ".part");
}

bool UpdateCheck::reservedName(const std::string& name) const {
    for (const char* r : {kVersionFile, kManifestFile, kSignatureFile, kHelperFile, kPendingFile,
                          foundation::kControlFileName, foundation::kSiteSettingsFile, kCaptureProgramName})
        if (name == r) return true;
    // Every .bak name is reserved, because the helper keeps the previous file under that name.
    return name == env_.programFile.filename().string() || name.ends_with(".bak");
}

// ---------------------------------------------------------------- transfer events

void UpdateCheck::connected() { list_.add("Connected"); }
void UpdateCheck::disconnected() { list_.add("Disconnected"); }
void UpdateCheck::transferStarted() { list_.add("Datenübertragung gestartet"); }
void UpdateCheck::transferStopped() { list_.add("Datenübertragung beendet"); }

void UpdateCheck::packetReceived(std::uint64_t received, std::uint64_t total) {
    list_.add(std::to_string(received) + " Bytes von insgesamt " + std::to_string(total) + " empfangen");
}

// Messages are shown only once op_ has been set, which happens in run; events before any run are
// dropped.
void UpdateCheck::operationFailed(std::string_view operation) {
    if (op_) op_->message(std::string(operation) + " gescheitert", MessageKind::Error);
}

void UpdateCheck::connectionFailed() {
    if (op_) op_->message("Zugriff für Download hat nicht geklappt", MessageKind::Error);
}

void UpdateCheck::error(std::string_view text) {
    if (op_) op_->message("Fehler/Error : Bitte Meldung notieren:" + std::string(text), MessageKind::Error);
}

}  // namespace palvorin::maintenance
