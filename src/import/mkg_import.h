#pragma once
// The animal-sample (MKG) import of one source kind: collects the ADIS files
// into "\work", passes files without samples on to the direct export,
// rejects malformed files to "\fehler", reads the rest into work_betriebe,
// "MKG.CSV", placeholder rows of work_msc and buffer files, and archives
// them. Loading "MKG.CSV" is the import command's job.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "import/journal.h"

namespace palvorin::import {

// Texts of the log entries and messages of this import.
namespace mkg_text {
constexpr std::string_view Started = "Tierdaten ...";
constexpr std::string_view Collecting = "archiviert ...";
constexpr std::string_view NoDirectory = "Kein Verzeichnis vorhanden";
constexpr std::string_view MoveFailed = " renameAdis";
constexpr std::string_view Kind = "MKG ";
constexpr std::string_view InvalidFormat = "ungültiges ADIS-Format ";
constexpr std::string_view NoDictionary = "ADR-Version nicht vorhanden ";
constexpr std::string_view InvalidDefinition = "ungültige ADIS-Definition ";
constexpr std::string_view ArchiveFailed = " Kopieren ins Archiv fehlgeschlagen( ADIS) ";
constexpr std::string_view RejectCopyFailed = " Copy to FEHLER-ARCHIV hat nicht geklappt ";
constexpr std::string_view RejectDeleteFailed = "Löschen der fehlerhafte Edmarken-Datei fehlgeschlagen";
constexpr std::string_view ExportCopyFailed = " Move To Export hat nicht geklappt ";
constexpr std::string_view ExportArchiveFailed = " Move To Archiv hat nicht geklappt ";
constexpr std::string_view TempExportCopyFailed = " Umgestzte datei bei Move To Export hat nicht geklappt ";
constexpr std::string_view TempExportArchiveFailed = " Umgestzte datei bei Move To Archiv hat nicht geklappt ";
// Header check findings.
constexpr std::string_view AfterClose = "Fehlerhafte Daten nach ZN";
constexpr std::string_view BadStart = "Datei-Anfang ungültig !! ";
constexpr std::string_view AgroMismatch = "ADR-Jahr passt nicht zu AGRO !! ";
constexpr std::string_view YearUndefined = "ADR-Jahr nicht in Datenbank definiert !! ";
constexpr std::string_view HeaderCount = "Anzahl Header ungleich ";
constexpr std::string_view HeaderMissing = "Headersatz fehlt ";
constexpr std::string_view FarmMissing = "Betriebssatz fehlt ";
constexpr std::string_view ClosingCount = "Anzahl ZN-Marken ungleich ";
constexpr std::string_view ClosingMissing = "ZN-Marke nicht gefunden ";
constexpr std::string_view EmptyFile = "Datei ist leer ";
}  // namespace mkg_text

// "Lesefehler  ({n})"
std::string readErrorText(int ioResult);
// "{farms} Betriebe eingelesen", with the direct exports when there were any.
std::string mkgClosingMessage(int farms, int directExports);

// What the import window shows.
struct MkgCounters {
    int files = 0;          // files collected
    int linesRead = 0;      // "Anzahl Datensätze gelesen"
    int headers = 0;        // "Anzahl ADIS-Batches übernommen"
    int farms = 0;          // farm records read
    int samples = 0;        // lines written to "MKG.CSV"
    int directExports = 0;  // files passed to the direct export
    int rejected = 0;       // files moved to "\fehler"
};

class MkgProgress {
public:
    virtual ~MkgProgress() = default;
    virtual void counters(const MkgCounters&) {}
    virtual void status(std::string_view) {}
    virtual void gauge(int /*percent*/) {}
};

struct MkgImportOptions {
    std::vector<std::string> mkgColumns;  // work_mkg in server order; read when empty
    MkgProgress* progress = nullptr;      // without it the operator gets status and gauge
    Checkpoint checkpoint;
};

struct MkgImportResult {
    bool collected = false;  // false: no directory row and nothing left in "\work"
    bool aborted = false;    // dictionary year missing or a read error: unread files stay in "\work"
    MkgCounters counters;
    std::vector<RejectedFile> rejectedFiles;
};

// Runs the import for a source kind (1). First it finishes or takes back
// what an interrupted run left (import journal), then collects, passes on,
// checks and reads. Files left in "\work" by a run that stopped are read
// with the new ones. Throws std::runtime_error when the data path is missing
// or a working folder cannot be made, db::DbError on a database failure (the
// file being read is then left in "\work" and nothing it produced is kept).
MkgImportResult runMkgImport(foundation::Context& ctx, int sourceKind, const MkgImportOptions& options = {});

}  // namespace palvorin::import
