// The BHV1 data file and form print.
#include "followup/bhv_data_file.h"

#include <unistd.h>

#include "db/transaction.h"
#include "export/printers.h"
#include "followup/bhv_report.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace palvorin::followup {

namespace fs = std::filesystem;
using foundation::MessageKind;

namespace {

// A text filled with blanks, or cut, to its width.
std::string fill(std::string_view text, std::size_t width) {
    // Cuts the text to width and pads it until charCount reaches width, so the field is width
    // characters as charCount counts them.
    std::string s = foundation::firstChars(text, width);
    while (foundation::charCount(s) < width) s += ' ';
    return s;
}

// Accepts only ASCII letters and digits and rejects empty text, so a name part can hold no
// separator, dot or "-".
bool safePart(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                             std::string_view::npos;
}

// The view's condition on the display lines (a: work_anzeige_neu).
std::string viewCondition(const review::SampleDisplay& d, std::string& crate) {
    // View 0 also takes lines with flnr_mkg 0, and the other fixed views only positive ones. From
    // kFixedViews on, the view is one crate: its number is returned through crate and quoted with
    // db::q.
    const int v = d.viewIndex();
    if (v == 0) return " and anz.flnr_mkg >= 0";
    if (v < review::kFixedViews) return " and anz.flnr_mkg > 0";
    crate = review::SampleDisplay::entryCrate(d.viewEntries().at(std::size_t(v)));
    return " and anz.flnr_mkg > 0 and anz.kasten=" + db::q(crate);
}

// Each aded_ddeddi_exp row of entity 870200 adds one SQL expression to the concat list and one
// group code "00"+DDI+laenge for the DN line. Both follow sort_id, so the data fields and the
// header groups line up. With no rows the list is "\"\"" so concat still gets an argument.
std::string fieldList(db::Connection& db, std::vector<std::string>& groups) {
    const auto rs = db.query("select * from aded_ddeddi_exp where dde=870200 order by sort_id");
    std::string list;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        if (!list.empty()) list += ", ";
        list += rs.at(r, "sql1").str();
        groups.push_back("00" + rs.at(r, "DDI").str() + rs.at(r, "laenge").str());
    }
    return list.empty() ? std::string("\"\"") : list;
}

}  // namespace

// Only a Failed outcome stops the caller; any other outcome counts as success.
bool bhvPendingChanges(foundation::Context& ctx, review::Review& review) {
    review.bhvOutputMode = true;
    const auto outcome = review.pendingChangesCheck(ctx);
    review.bhvOutputMode = false;
    return outcome != review::PendingOutcome::Failed;
}

// Example: "05.03.2024" gives "20240305". Only the dot positions are checked here; safePart(date)
// then rejects any non-digit-or-letter.
std::optional<std::string> bhvFileName(std::string_view eu, std::string_view prdShown, std::string_view crate) {
    // DD.MM.YYYY -> YYYYMMDD
    if (prdShown.size() != 10 || prdShown[2] != '.' || prdShown[5] != '.') return std::nullopt;
    const std::string date = std::string(prdShown.substr(6, 4)) + std::string(prdShown.substr(3, 2)) +
                             std::string(prdShown.substr(0, 2));
    if (!safePart(eu) || !safePart(date) || !safePart(crate)) return std::nullopt;
    return std::string(eu) + "_" + date + "_" + std::string(crate) + ".ads";
}

std::optional<fs::path> writeBhvDataFile(foundation::Context& ctx, review::Review& review, const BhvHeader& header,
                                         exporting::FileOps& files) {
    if (!bhvPendingChanges(ctx, review)) return std::nullopt;
    review::SampleDisplay& display = review.display();
    if (!display.isOpen() || display.viewIndex() < 0) {
        ctx.op.message("kein Betrieb gewählt", MessageKind::Warning);
        return std::nullopt;
    }
    const std::string user = db::n(ctx.userNr);
    std::string crate;
    const std::string condition = viewCondition(display, crate);
    std::vector<std::string> groups;
    const std::string fields = fieldList(ctx.db, groups);
    // The count of displayed lines goes into every inserted row as sort_block.
    const std::string n = ctx.db.scalar("select count(*) from work_anzeige_neu anz where anz.user_id=" + user + condition);
    {
        // This workstation's lines only; another's survive whatever it does.
        db::Transaction tx(ctx.db);
        // The delete and the insert run in one transaction, so this user's old rows are replaced
        // together with the new ones.
        ctx.db.execute("delete from work_export_bhv where user_id=" + user);
        ctx.db.execute(
            "insert into work_export_bhv (user_id, prd_child, sort_bs_ae, sort_block, bs_child, sort_oma, daten)\n"
            " (select " + user + " as user_id, btr.prd as prd_child, adr.eu as sort_bs_ae, " + n +
            " as sort_block, anz.kasten as bs_child, anz.ohr as sort_oma,\n"
            " concat(\"VN870200\"," + fields + ")\n as daten\n"
            " from work_betriebe btr, stamm_adr adr, work_anzeige_neu anz\n"
            " where anz.user_id=" + user + " and btr.block=anz.block and btr.edvnr=adr.edvnr and btr.edvnr>0"
            " and btr.betr_id=(select min(b2.betr_id) from work_betriebe b2 where b2.block=anz.block)" + condition +
            " order by anz.flnr_mkg, anz.kasten, anz.Zaehler)");
        tx.commit();
    }
    display.selectView(display.viewIndex());
    const auto rows = ctx.db.query("select sort_bs_ae, daten from work_export_bhv where user_id=" + user + " order by lfd");

    // The name: the farm's EU number, the test date and crate of the display's last line.
    std::string eu = rows.empty() ? std::string() : rows.at(0, "sort_bs_ae").str();
    if (eu.empty() && display.block())
        eu = ctx.db.scalar("select adr.eu from work_betriebe btr, stamm_adr adr where btr.edvnr=adr.edvnr and btr.edvnr>0 "
                           "and btr.block=" + db::n(*display.block()) + " limit 1");
    const db::ResultSet& lines = display.lines();
    const std::string prd = lines.empty() ? std::string() : lines.at(lines.rowCount() - 1, "prd").str();
    const std::string lastCrate = lines.empty() ? std::string() : lines.at(lines.rowCount() - 1, "kasten").str();
    // Fixed views name the file with crate "9999999999". A crate view uses the crate of the last
    // displayed line.
    const auto name = bhvFileName(eu, prd, display.viewIndex() < review::kFixedViews ? "9999999999" : lastCrate);
    // The export root (kind 15) is read directly here, taking the first entry by folge.
    const std::string root = ctx.db.scalar("select pfad from verzeichnisse where (DatenId = 15) order by folge limit 1");
    if (!name || root.empty()) {
        ctx.op.message(std::string(kBhvNotAssigned) + " 123", MessageKind::Error);
        return std::nullopt;
    }
    const fs::path dir = platform::joinPath(root, "\\intern");
    const fs::path target = dir / *name;
    // The temporary file lies in the target's folder, so the rename replaces the target within one
    // folder.
    const fs::path temp = dir / ("." + *name + ".bhvtmp");

    std::vector<std::string> out;
    out.push_back("DH990001" "00000000080" "00900002080" "00900003080" "00900004060" "00900006240" "00900008080"
                  "00800622990");
    // The header fields have fixed widths: "DD:" padded to 8, then the date as YYYYMMDD and the
    // time as HHMMSS, software 24, version 8 and sender 99 characters.
    out.push_back("VH990001" + fill("DD:", 8) + "ADED-ISO" + foundation::localTimeText(ctx.now(), "%Y%m%d") +
                  foundation::localTimeText(ctx.now(), "%H%M%S") + fill(header.software, 24) + fill(header.version, 8) +
                  fill(header.sender, 99));
    std::string dn = "DN870200";
    for (const auto& g : groups) dn += g;
    out.push_back(dn);
    // The data lines follow lfd order, and "ZN" closes the file.
    for (std::size_t r = 0; r < rows.rowCount(); ++r) out.push_back(rows.at(r, "daten").str());
    out.push_back("ZN");

    // Written beside its place and renamed over it: a reader never sees half a file.
    std::error_code ec;
    // An error here is ignored; a folder that is still missing shows up as a FileError from
    // create.
    fs::create_directories(dir, ec);
    try {
        auto file = files.create(temp);
        try {
            // Every line is converted to CP1252 before it is written.
            for (const auto& l : out) file->line(platform::utf8ToCp1252(l));
            file->close();
        } catch (const exporting::FileError& e) {
            files.remove(temp);
            ctx.op.message(std::string(kBhvLineNotWritten) + " " + std::to_string(e.ioResult()), MessageKind::Error);
            return std::nullopt;
        }
        files.rename(temp, target);
        files.syncFolder(dir);
    } catch (const exporting::FileError& e) {
        files.remove(temp);
        ctx.op.message(std::string(kBhvNotCreated) + " " + std::to_string(e.ioResult()), MessageKind::Error);
        return std::nullopt;
    }
    return target;
}

// Both tables are cleared in one transaction, and edvnr is quoted as text.
void clearBhvMark(foundation::Context& ctx, std::string_view edvnr) {
    db::Transaction tx(ctx.db);
    ctx.db.execute("update work_betriebe set bhv1=\"\" where edvnr=" + db::q(edvnr));
    ctx.db.execute("update stamm_adr set bhv1=\"\" where edvnr=" + db::q(edvnr));
    tx.commit();
}

void printBhvForms(foundation::Context& ctx, review::Review& review, const review::OverviewLine& line,
                   const BhvPrintHooks& hooks) {
    // Without a form printer the operator is warned and offered the choice, and nothing is printed
    // this time.
    if (ctx.db.query("select * from druckertable where Nr=2").empty()) {
        ctx.op.message(kNoFormPrinter, MessageKind::Warning);
        if (hooks.choosePrinter) hooks.choosePrinter();
        return;
    }
    const std::string eu =
        line.farmAssigned() ? ctx.db.scalar("select EU from stamm_adr where EDVNR=" + db::q(line.edvnr) + " limit 1") : "";
    const auto pages = layoutBhvForm(eu, samplesOfDisplay(review.display().lines()));
    // No reprints, Cancel ends without touching the mark, and Yes goes on to the mark question.
    for (;;) {
        // A preview closed without printing asks nothing.
        if (!hooks.print || !hooks.print(pages)) return;
        const auto a = ctx.op.askYesNoCancel(kPrintOk);
        if (a == foundation::Answer::No) continue;
        if (a == foundation::Answer::Cancel) return;
        break;
    }
    // Clearing the mark changes the master data: writers only.
    if (!ctx.canWrite() || !ctx.op.askYesNo(kClearMark)) return;
    if (hooks.hideButtons) hooks.hideButtons();
    // For a line with no assigned farm the buttons are still hidden, but no mark is cleared.
    if (line.farmAssigned()) clearBhvMark(ctx, line.edvnr);
}

std::function<bool(const std::vector<BhvFormPage>&)> formPrinterPrint(foundation::Context& ctx,
                                                                      exporting::ReportOutput& output,
                                                                      exporting::PrinterList& printers) {
    // The lambda keeps references, so ctx, output and printers must outlive it. The printer is
    // looked up on every call, so a printer chosen between reprints takes effect.
    return [&ctx, &output, &printers](const std::vector<BhvFormPage>& pages) {
        const auto printer = exporting::assignedPrinter(ctx.db, exporting::PrinterPurpose::Form);
        if (!printer) return false;
        if (!exporting::printerInstalled(printers, printer->name)) {
            ctx.op.message(exporting::missingPrinterText(printer->name), MessageKind::Error);
            return false;
        }
        return output.print(bhvFormDocument(pages), printer->name, exporting::PrintMode::Preview);
    };
}

}  // namespace palvorin::followup
