#pragma once
// The BHV1 output of the tab "Batch": the data file of the displayed
// samples (entity 870200) in "\intern\" of the export root, the form print's
// questions, and the clearing of the mark that lets the farm be exported.
// Pending corrections are offered for write-back first (BHV output mode).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/file_ops.h"
#include "export/report_output.h"
#include "followup/bhv_form.h"
#include "foundation/context.h"
#include "review/overview_line.h"
#include "review/review.h"

namespace palvorin::followup {

inline constexpr std::string_view kBhvNotAssigned = "Fehler, BHV-Ausgabedatei konnte nicht Initiiert werden";
inline constexpr std::string_view kBhvNotCreated = "Fehler, BHV-Ausgabedatei konnte nicht erstellt werden";
inline constexpr std::string_view kBhvLineNotWritten =
    "Fehler, Zeilenausgabe in BHV-Ausgabedatei konnte nicht geschrieben werden";
inline constexpr std::string_view kNoFormPrinter = "Kein Formular-Drucker ausgewählt, bitte auswählen";
inline constexpr std::string_view kPrintOk = "Druck in Ordnung ? (Ja/Nein/Abbruch)\rNein=Druckwiederholung";
inline constexpr std::string_view kClearMark =
    "Kennzeichen BHV1 löschen ? (J/N)\r\rOhne löschen des Kennzeichens kann der Betrieb nicht exportiert werden.";

// The sender and software fields of the file's header line.
struct BhvHeader {
    std::string software = "LABOR-Verarbeitung QOB";
    std::string version;  // the program's version
    std::string sender = "DIES IST DIE ABSENDERADRESSE, MAX. 99 ZEICHEN LANG";
};

// Offers pending corrections for write-back with the BHV output mode on;
// false when the write-back failed (nothing more should be done).
bool bhvPendingChanges(foundation::Context& ctx, review::Review& review);

// The data-file button. Returns the file written, nullopt when nothing was
// written (the operator was told why).
std::optional<std::filesystem::path> writeBhvDataFile(foundation::Context& ctx, review::Review& review,
                                                      const BhvHeader& header,
                                                      exporting::FileOps& files = exporting::realFiles());

// "{EU}_{YYYYMMDD}_{crate or 9999999999}.ads"; nullopt when a part could
// leave the folder or is empty.
std::optional<std::string> bhvFileName(std::string_view eu, std::string_view prdShown, std::string_view crate);

// The mark removed from the farm's rows (after the form print).
void clearBhvMark(foundation::Context& ctx, std::string_view edvnr);

// The form print of the displayed samples. print renders the pages on the
// form printer (druckertable Nr 2) and says whether they were printed;
// choosePrinter opens the printer choice; hideButtons hides the three BHV
// buttons.
struct BhvPrintHooks {
    std::function<bool(const std::vector<BhvFormPage>&)> print;
    std::function<void()> choosePrinter;
    std::function<void()> hideButtons;
};
void printBhvForms(foundation::Context& ctx, review::Review& review, const review::OverviewLine& line,
                   const BhvPrintHooks& hooks);

// The print hook of the form printer: the pages as a portrait document with
// a preview on the printer of druckertable Nr 2; a printer the machine no
// longer lists is told, nothing goes elsewhere.
std::function<bool(const std::vector<BhvFormPage>&)> formPrinterPrint(foundation::Context& ctx,
                                                                      exporting::ReportOutput& output,
                                                                      exporting::PrinterList& printers);

}  // namespace palvorin::followup
