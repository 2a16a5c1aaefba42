#pragma once
// The print panel of the tab "Betriebe" and the print of the tab "Batch":
// the format chooser, the lists with their grid, title and comment line,
// "Druck starten", "Abbrechen", "CSV", "FAX" and the fax printer's choice.
// The panel's state lives here; the window shows it and forwards clicks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "export/export_print.h"
#include "export/list_reports.h"
#include "export/print_lists.h"
#include "export/report_output.h"
#include "foundation/context.h"

namespace palvorin::exporting {

inline constexpr std::string_view kNoFaxPrinter = "Kein FAX-Drucker ausgewählt, bitte auswählen";

// What the panel needs from the window besides showing its state.
class PrintHost {
public:
    virtual ~PrintHost() = default;
    // The state changed: show it again.
    virtual void panelChanged() {}
    // The export choice (caption "^"): one of the exports, newest first; nullopt: "Abbrechen".
    virtual std::optional<std::size_t> chooseExport(const std::vector<ExportKey>& exports) = 0;
    // The printer panel "Vorhandene Drucker"; nullopt when none is picked.
    virtual std::optional<std::size_t> choosePrinter(const std::vector<std::string>& names) = 0;
    // After a fax printer was chosen the focus goes to "Druck starten".
    virtual void focusStart() {}
};

struct PanelState {
    bool chooserVisible = false;
    bool chooserListsEnabled = false;  // "Betrieb", "Ansicht", "Fehler", "Passer"
    bool visible = false;
    ListKind kind = ListKind::None;
    std::string title = std::string(kPanelTitle);
    std::string faxLabel;
    std::string comment;
    bool csvVisible = false;
    std::string faxPrinterHint;
    db::ResultSet lines;                   // the visible grid's rows
    std::uint64_t linesVersion = 0;        // counts every new set of rows
    std::optional<OpenExport> exportPrint;  // while the export print is open
    std::int64_t importErrorsUpTo = 0;      // the log as far as the import-error list saw it
};

class PrintPanel {
public:
    PrintPanel(ReportOutput& output, PrinterList& printers, PrintHost& host)
        : output_(output), printers_(printers), host_(host) {}

    const PanelState& state() const { return state_; }
    PrintSession& session() { return session_; }
    void setComment(std::string text) { state_.comment = std::move(text); }

    // DrkBtnClick (the gate has checked the tab): the format chooser.
    void printCommand(foundation::Context& ctx, bool overviewVisible);
    // "X" of the chooser.
    void closeChooser();
    // "Betrieb", "Ansicht", "Fehler", "Passer".
    void openList(foundation::Context& ctx, ListKind kind, const OverviewSelection& overview);
    // "Batch / alle Tiere".
    void openExportPrint(foundation::Context& ctx);
    // The import run found unacknowledged import errors.
    void openImportErrors(foundation::Context& ctx);

    void start(foundation::Context& ctx);   // "Druck starten"
    void cancel(foundation::Context& ctx);  // "Abbrechen"
    void csv(foundation::Context& ctx);     // "CSV"
    void fax(foundation::Context& ctx);     // "FAX"
    void chooseFaxPrinter(foundation::Context& ctx);

    // The print of the tab "Batch": the sample display's lines as they are shown.
    void batchPrint(foundation::Context& ctx, const db::ResultSet& lines, const SampleReportHead& head);

    // Files of the last fax print (the export root's "\fax").
    const std::vector<std::filesystem::path>& faxFiles() const { return faxFiles_; }

private:
    ReportContext reportContext(foundation::Context& ctx) const;
    bool printOn(foundation::Context& ctx, const report::Document& doc, const std::string& printer);
    void closeExportPrint(foundation::Context& ctx);
    void hidePanel(foundation::Context& ctx);
    void show(ListKind kind);
    void setLines(db::ResultSet rows) {
        state_.lines = std::move(rows);
        ++state_.linesVersion;
    }
    void changed() { host_.panelChanged(); }

    ReportOutput& output_;
    PrinterList& printers_;
    PrintHost& host_;
    PanelState state_;
    PrintSession session_;
    std::vector<std::filesystem::path> faxFiles_;
};

}  // namespace palvorin::exporting
