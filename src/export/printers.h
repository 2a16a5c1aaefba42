#pragma once
// The printer assignment (table druckertable, one row per purpose): the fax
// printer and the printer of the BHV1 forms, chosen from the machine's
// printers, and the hints of the buttons that choose them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "export/report_output.h"
#include "foundation/context.h"

namespace palvorin::exporting {

enum class PrinterPurpose { Fax = 1, Form = 2 };

struct AssignedPrinter {
    std::string name;  // Bezeichnung: the name the system lists it by
    int position = 0;  // intern: its place in the printer list when it was chosen
};

std::optional<AssignedPrinter> assignedPrinter(db::Connection& db, PrinterPurpose purpose);

// "bestimmten Drucker für FAX auswählen (Aktueller Drucker : {name} )", or
// "…, bisher keiner ausgewählt"; for the forms "… für BHV-Formular …".
std::string printerHint(PrinterPurpose purpose, const std::optional<AssignedPrinter>& printer);
std::string printerHint(db::Connection& db, PrinterPurpose purpose);

// Stores a printer for a purpose (the row is replaced in one transaction).
void assignPrinter(db::Connection& db, PrinterPurpose purpose, const std::string& name, int position);

// The printer panel "Vorhandene Drucker": the operator picks one of the
// names (in the system's order); nullopt when none is picked.
using PrinterPick = std::function<std::optional<std::size_t>(const std::vector<std::string>& names)>;

// Choosing the printer of a purpose. A reader may not change the assignment
// ("Funktion nicht erlaubt"); when nothing is picked the old assignment
// stays. Returns the printer now assigned.
std::optional<AssignedPrinter> choosePrinter(foundation::Context& ctx, PrinterList& printers, const PrinterPick& pick,
                                             PrinterPurpose purpose);

// A stored printer the machine no longer lists: the print stops with
// "Der Drucker {name} ist nicht vorhanden" rather than going elsewhere.
std::string missingPrinterText(std::string_view name);
bool printerInstalled(PrinterList& printers, std::string_view name);

}  // namespace palvorin::exporting
