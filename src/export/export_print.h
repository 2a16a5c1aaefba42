#pragma once
// The export print: the print lines one export left in work_anzeige_print
// (day tag and counter), shown with a header line per farm, printed farm by
// farm as an address sheet and a list of the animals crate by crate; the
// farms that get their results by fax go one at a time to the fax printer
// and, as PDF files, into the export root's folder "\fax".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "export/list_reports.h"
#include "export/print_format.h"
#include "export/report.h"
#include "export/report_output.h"
#include "foundation/context.h"

namespace palvorin::exporting {

inline constexpr std::string_view kNoExportPrint = "Kein Export-Druck vorhanden";
inline constexpr std::string_view kNoExportChosen = "Kein Export-Druck-Datei ausgewählt";
inline constexpr std::string_view kSeveralMasterRows = "Fehler, EDVNR/Betrieb ist mehrfach vorhanden ! Abbruch";
inline constexpr std::string_view kDeleteExportPrint = "Soll die Exportdruckdatei gelöscht werden (J/N) ?";
inline constexpr std::string_view kHeaderNotFound = "Bs=nicht gefunden";
// "Bitte geben Sie diese FAX-Nummer : {fax}\rin Ihr FAX-Programm ein"
std::string faxNumberMessage(std::string_view fax);

// One export: its day (YYYYMMDD) and the counter of that day.
struct ExportKey {
    std::string tag;
    std::int64_t counter = 0;
    bool operator==(const ExportKey&) const = default;
};

// Every export with print lines, newest first (over all users).
std::vector<ExportKey> listExports(db::Connection& db);

// "sort_bs_ae, kasten" and the sort of the export's kind of lines (schl_tkenn),
// as long as that names columns of the print lines.
std::string exportPrintSort(db::Connection& db, const ExportKey& key);

// A farm header line (added by the export print; never a sample).
bool isHeaderLine(const db::ResultSet& lines, std::size_t row);

// What the program keeps while it runs: the printer the lists go to, fax
// mode and the fax number of the last export print.
struct PrintSession {
    std::string currentPrinter;  // "" = the system's default printer
    bool faxMode = false;
    std::string lastFax;
    char decimal = ',';          // the locale's decimal separator
};

struct OpenExport {
    ExportKey key;
    std::string sort;
    std::string lastFax;  // the fax number of the last farm, if it has one
};

class ExportPrint {
public:
    using ExportPick = std::function<std::optional<std::size_t>(const std::vector<ExportKey>& exports)>;
    // Where the fax farms' documents are told apart from the list (the panel's fax label).
    using FaxLabel = std::function<void(const std::string& text)>;

    ExportPrint(foundation::Context& ctx, PrintSession& session, ReportOutput& output, PrinterList& printers)
        : ctx_(ctx), session_(session), output_(output), printers_(printers) {}

    // Opens an export: the only one, or the one picked among several; adds
    // this user's farm header lines (one transaction). nullopt when there is
    // no export or none is picked (told).
    std::optional<OpenExport> open(const ExportPick& pick);
    // The export's lines with this user's header lines, in print order.
    db::ResultSet lines(const OpenExport& ex);

    // "Druck starten" (and "FAX" in fax mode): every farm of the header lines
    // in the grid's order. Paper farms outside fax mode go to the default
    // printer in one document (address sheet, then the animal list); fax
    // farms in fax mode go each to the fax printer, with the fax number told.
    // True when something was printed.
    bool print(const OpenExport& ex, const db::ResultSet& gridLines, const ReportContext& rc, const FaxLabel& faxLabel = {});

    // After printing: asks whether the export's lines are deleted (writers
    // only; "No" keeps them for another print). In any case this user's
    // header lines go.
    void finish(const OpenExport& ex, bool printed);
    // This user's header lines of the export.
    void removeHeaderLines(const ExportKey& key);

    // The documents of the last print (for the window's and the tests' eyes).
    const std::vector<std::filesystem::path>& faxFiles() const { return faxFiles_; }

private:
    struct Farm;
    std::optional<report::Table> farmList(const OpenExport& ex, const Farm& farm, bool faxHead, const ReportContext& rc,
                                          const EarTags& tags);
    void writeFaxPdf(const report::Document& doc, const Farm& farm);

    foundation::Context& ctx_;
    PrintSession& session_;
    ReportOutput& output_;
    PrinterList& printers_;
    std::vector<std::filesystem::path> faxFiles_;
};

// The address sheet of a farm: its six address lines where a DIN A4 window
// envelope shows them, and a fold mark at the left edge below.
report::Sheet addressSheet(const std::vector<std::string>& lines);

}  // namespace palvorin::exporting
