// The commands of the print panel.
#include "export/print_panel.h"

#include "export/error_csv.h"
#include "export/printers.h"

namespace palvorin::exporting {

ReportContext PrintPanel::reportContext(foundation::Context& ctx) const {
    return {printStamp(ctx.now()), session_.decimal, state_.comment};
}

bool PrintPanel::printOn(foundation::Context& ctx, const report::Document& doc, const std::string& printer) {
    // An empty printer name means the default printer and skips the installed check; a named
    // printer that is missing only produces an error message and returns false.
    if (!printer.empty() && !printerInstalled(printers_, printer)) {
        ctx.op.message(missingPrinterText(printer), foundation::MessageKind::Error);
        return false;
    }
    return output_.print(doc, printer, PrintMode::Preview);
}

void PrintPanel::printCommand(foundation::Context& ctx, bool overviewVisible) {
    // The fax printer hint is re-read on every print command so the chooser shows the current
    // assignment.
    state_.faxPrinterHint = printerHint(ctx.db, PrinterPurpose::Fax);
    state_.chooserVisible = true;
    state_.chooserListsEnabled = overviewVisible;
    changed();
}

void PrintPanel::closeChooser() {
    state_.chooserVisible = false;
    // An open export print keeps its list kind and CSV state when the chooser closes, so its panel
    // stays as it was.
    if (state_.kind != ListKind::ExportPrint) {
        state_.kind = ListKind::None;
        state_.csvVisible = false;
    }
    changed();
}

// show does not notify the host; each caller calls changed() after its own follow-up settings such
// as the fax label.
void PrintPanel::show(ListKind kind) {
    state_.chooserVisible = false;
    state_.visible = true;
    state_.kind = kind;
    state_.title = listTitle(kind);
    state_.faxLabel.clear();
    // CSV export is offered only for the error list.
    state_.csvVisible = kind == ListKind::Errors;
}

void PrintPanel::closeExportPrint(foundation::Context& ctx) {
    // Without an open export print there is nothing to remove, which also makes repeated calls
    // harmless.
    if (!state_.exportPrint) return;
    ExportPrint(ctx, session_, output_, printers_).removeHeaderLines(state_.exportPrint->key);
    state_.exportPrint.reset();
}

void PrintPanel::hidePanel(foundation::Context& ctx) {
    closeExportPrint(ctx);
    state_.visible = false;
    state_.kind = ListKind::None;
    state_.csvVisible = false;
    setLines(db::ResultSet());
    changed();
}

void PrintPanel::openList(foundation::Context& ctx, ListKind kind, const OverviewSelection& overview) {
    // With the overview grid hidden the command does nothing, not even closing an open export
    // print.
    if (!overview.gridVisible) return;
    closeExportPrint(ctx);
    switch (kind) {
    case ListKind::Farm: setLines(farmLines(ctx.db, overview)); break;
    case ListKind::View: setLines(viewLines(ctx.db, overview)); break;
    case ListKind::Errors:
        // The error list is rebuilt in the database before it is read, so it reflects the current
        // samples.
        rebuildErrorList(ctx.db, ctx.userNr);
        setLines(errorLines(ctx.db, ctx.userNr));
        break;
    case ListKind::Crates: setLines(crateLines(ctx.db)); break;
    // Import errors and export print have their own openers; here they leave the panel untouched.
    default: return;
    }
    show(kind);
    // The fax label is set after show, because show clears it.
    if (kind == ListKind::Farm && !session_.lastFax.empty()) state_.faxLabel = "FAX-Nummer : " + session_.lastFax;
    changed();
}

void PrintPanel::openImportErrors(foundation::Context& ctx) {
    closeExportPrint(ctx);
    // The high-water mark is taken before the list is read; acknowledgements later stop at this
    // sort_id.
    state_.importErrorsUpTo = logHighWater(ctx.db);
    setLines(importErrorLines(ctx.db));
    show(ListKind::ImportErrors);
    changed();
}

void PrintPanel::openExportPrint(foundation::Context& ctx) {
    state_.chooserVisible = false;
    // Hiding the chooser is shown before the export choice dialog opens; if that dialog is
    // cancelled, the panel stays hidden and any earlier export print is already closed.
    changed();
    closeExportPrint(ctx);
    ExportPrint ep(ctx, session_, output_, printers_);
    auto ex = ep.open([this](const std::vector<ExportKey>& exports) { return host_.chooseExport(exports); });
    if (!ex) return;
    setLines(ep.lines(*ex));
    state_.exportPrint = std::move(ex);
    show(ListKind::ExportPrint);
    if (!state_.exportPrint->lastFax.empty()) state_.faxLabel = "FAX-Nummer : " + state_.exportPrint->lastFax;
    changed();
}

void PrintPanel::start(foundation::Context& ctx) {
    const ReportContext rc = reportContext(ctx);
    bool printed = false;
    switch (state_.kind) {
    case ListKind::Farm:
    case ListKind::View:
        // The overview list always goes to the default printer.
        printed = printOn(ctx, overviewReport(state_.lines, state_.title, rc), std::string());
        break;
    case ListKind::Errors: printed = printOn(ctx, errorReport(state_.lines, rc), session_.currentPrinter); break;
    case ListKind::Crates: printed = printOn(ctx, crateReport(state_.lines, rc), session_.currentPrinter); break;
    case ListKind::ImportErrors:
        printed = printOn(ctx, importErrorReport(state_.lines, rc), session_.currentPrinter);
        // Only a printed list is acknowledged, and only with write access; otherwise the errors
        // stay open for the next run.
        if (printed && ctx.canWrite()) acknowledgePrintedImportErrors(ctx.db, state_.importErrorsUpTo);
        break;
    case ListKind::ExportPrint: {
        if (!state_.exportPrint) return;
        ExportPrint ep(ctx, session_, output_, printers_);
        printed = ep.print(*state_.exportPrint, state_.lines, rc, [this](const std::string& text) {
            state_.faxLabel = text;
            changed();
        });
        // The fax files are taken even when nothing printed, so faxFiles reflects the last
        // attempt.
        faxFiles_ = ep.faxFiles();
        if (!printed) return;  // nothing left the station: the export print stays open
        state_.visible = false;
        changed();
        // Resetting exportPrint before hidePanel makes its closeExportPrint return at once instead
        // of calling removeHeaderLines.
        ep.finish(*state_.exportPrint, printed);
        state_.exportPrint.reset();
        hidePanel(ctx);
        return;
    }
    case ListKind::None: return;
    }
    if (printed) hidePanel(ctx);
}

void PrintPanel::cancel(foundation::Context& ctx) {
    // Cancelling the import-error list closes every open log entry up to the high-water mark, not
    // just the listed ones.
    if (state_.kind == ListKind::ImportErrors && ctx.canWrite()) acknowledgeAllImportErrors(ctx.db, state_.importErrorsUpTo);
    hidePanel(ctx);
}

void PrintPanel::csv(foundation::Context& ctx) {
    if (state_.kind != ListKind::Errors) return;
    // The panel stays open when writing the CSV fails.
    if (writeErrorCsv(ctx, state_.lines)) hidePanel(ctx);
}

void PrintPanel::fax(foundation::Context& ctx) {
    // Fax mode is switched on before the printer lookup, so it is already set when the user is
    // sent to choose a fax printer.
    session_.faxMode = true;
    const auto printer = assignedPrinter(ctx.db, PrinterPurpose::Fax);
    if (!printer) {
        ctx.op.message(kNoFaxPrinter, foundation::MessageKind::Warning);
        chooseFaxPrinter(ctx);
        return;
    }
    session_.currentPrinter = printer->name;
    start(ctx);
}

void PrintPanel::chooseFaxPrinter(foundation::Context& ctx) {
    const auto chosen = choosePrinter(
        ctx, printers_, [this](const std::vector<std::string>& names) { return host_.choosePrinter(names); },
        PrinterPurpose::Fax);
    state_.faxPrinterHint = printerHint(PrinterPurpose::Fax, chosen);
    changed();
    // Focus moves to the start button only when a printer was chosen and the user may write.
    if (chosen && ctx.canWrite()) host_.focusStart();
}

void PrintPanel::batchPrint(foundation::Context& ctx, const db::ResultSet& lines, const SampleReportHead& head) {
    SampleReportHead h = head;
    // Without a fax number in the head, the session's last fax number is used.
    if (h.fax.empty()) h.fax = session_.lastFax;
    const report::Document doc = sampleReport(lines, h, reportContext(ctx));
    // An empty document is not sent to the printer.
    if (doc.empty()) return;
    printOn(ctx, doc, session_.currentPrinter);
}

}  // namespace palvorin::exporting
