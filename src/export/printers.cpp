// The printer assignment in druckertable.
#include "export/printers.h"

#include <algorithm>

#include "db/literal.h"
#include "db/transaction.h"
#include "processing/rebuild.h"

namespace palvorin::exporting {

namespace {

std::string hintBase(PrinterPurpose purpose) {
    return purpose == PrinterPurpose::Fax ? "bestimmten Drucker für FAX auswählen"
                                          : "bestimmten Drucker für BHV-Formular auswählen";
}

std::string zweck(PrinterPurpose purpose) { return purpose == PrinterPurpose::Fax ? "FAX" : "Formalar (BHV1)"; }

}  // namespace

// Looks up the row whose Nr is the purpose's enum value (Fax 1, Form 2); only the first row of the
// result is read, and with no row the purpose counts as unassigned.
std::optional<AssignedPrinter> assignedPrinter(db::Connection& db, PrinterPurpose purpose) {
    const auto rs = db.query("select Bezeichnung, intern from druckertable where Nr=" + db::n(int(purpose)));
    if (rs.empty()) return std::nullopt;
    return AssignedPrinter{rs.at(0, 0).str(), int(rs.at(0, 1).toInt())};
}

std::string printerHint(PrinterPurpose purpose, const std::optional<AssignedPrinter>& printer) {
    // With no printer the hint ends ", bisher keiner ausgewählt"; otherwise the stored name is set
    // in brackets after "Aktueller Drucker : ".
    if (!printer) return hintBase(purpose) + ", bisher keiner ausgewählt";
    return hintBase(purpose) + " (Aktueller Drucker : " + printer->name + " )";
}

std::string printerHint(db::Connection& db, PrinterPurpose purpose) {
    return printerHint(purpose, assignedPrinter(db, purpose));
}

// The old row is deleted and a new one inserted, so a purpose with no row yet is handled the same
// as one with a row; both statements run in one transaction committed only after the insert.
void assignPrinter(db::Connection& db, PrinterPurpose purpose, const std::string& name, int position) {
    db::Transaction t(db);
    db.execute("delete from druckertable where Nr=" + db::n(int(purpose)));
    // Zweck is written as a fixed text per purpose and is not read back by this file.
    db.execute("insert into druckertable (Nr, intern, Bezeichnung, Zweck) values (" + db::n(int(purpose)) + ", " +
               db::n(position) + ", " + db::q(name) + ", " + db::q(zweck(purpose)) + ")");
    t.commit();
}

std::optional<AssignedPrinter> choosePrinter(foundation::Context& ctx, PrinterList& printers, const PrinterPick& pick,
                                             PrinterPurpose purpose) {
    // Without write permission the operator gets the warning and the stored assignment comes back
    // unchanged.
    if (!ctx.canWrite()) {
        ctx.op.message(processing::kNotAllowed, foundation::MessageKind::Warning);
        return assignedPrinter(ctx.db, purpose);
    }
    // The names are fetched once, so the picked index, the stored name and the stored position all
    // refer to the same list.
    const std::vector<std::string> names = printers.names();
    const auto picked = pick(names);
    // No pick, or an index past the end, keeps the old assignment: with three names, index 3 is
    // rejected and the stored row is re-read.
    if (!picked || *picked >= names.size()) return assignedPrinter(ctx.db, purpose);
    assignPrinter(ctx.db, purpose, names[*picked], int(*picked));
    // Returns the new choice as stored, without reading the table again.
    return AssignedPrinter{names[*picked], int(*picked)};
}

std::string missingPrinterText(std::string_view name) {
    return "Der Drucker " + std::string(name) + " ist nicht vorhanden";
}

bool printerInstalled(PrinterList& printers, std::string_view name) {
    const auto names = printers.names();
    // Exact, case-sensitive comparison against the printers listed right now.
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace palvorin::exporting
