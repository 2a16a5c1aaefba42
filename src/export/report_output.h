#pragma once
// Where the core's reports go: the seam between the printing commands and
// the machine's printers. The window implements it with Qt (a preview, the
// printer by name, PDF); the tests record what would have been printed.
#include <string>
#include <vector>

#include "export/report.h"

namespace palvorin::exporting {

enum class PrintMode {
    Preview,  // the operator sees the pages first and may still pick another printer or a file
    Direct,   // straight to the printer (fax farms, one after the other)
};

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Prints the document on the named printer ("" = the system's default
    // printer). False when nothing was printed: the preview was closed, or
    // the printer failed (the output has told the operator why).
    virtual bool print(const report::Document& doc, const std::string& printer, PrintMode mode) = 0;
    // The document as the bytes of a PDF file.
    virtual std::string pdf(const report::Document& doc) = 0;
};

// The printers installed on this machine, in the system's order.
class PrinterList {
public:
    virtual ~PrinterList() = default;
    virtual std::vector<std::string> names() = 0;
    // The system's default printer; "" when there is none.
    virtual std::string defaultName() = 0;
};

}  // namespace palvorin::exporting
