#pragma once
// The one painter of the core's reports (export/report.h): lays a document
// out on the pages of any QPagedPaintDevice — a QPrinter (printer, preview)
// or a QPdfWriter — and the window's side of the report seam: printing with
// a preview, PDF bytes, and the machine's printer list (QPrinterInfo; CUPS
// on Linux).
#include <QPointer>
#include <functional>

#include "export/report_output.h"

class QPagedPaintDevice;
class QPrintPreviewDialog;
class QWidget;

namespace palvorin::gui {

class ReportPainter {
public:
    // Paints every part; each part begins on a new page. progress (if set)
    // is told the number of each page when it is done.
    static void render(const exporting::report::Document& doc, QPagedPaintDevice& device,
                       const std::function<void(int page)>& progress = {});
};

class QtReportOutput : public exporting::ReportOutput {
public:
    explicit QtReportOutput(QWidget* parent = nullptr) : parent_(parent) {}

    bool print(const exporting::report::Document& doc, const std::string& printer, exporting::PrintMode mode) override;
    std::string pdf(const exporting::report::Document& doc) override;

    // How the preview is shown: modal by default; tests look at it and answer.
    std::function<bool(QPrintPreviewDialog&)> showPreview;

private:
    QPointer<QWidget> parent_;
};

class QtPrinterList : public exporting::PrinterList {
public:
    std::vector<std::string> names() override;
    std::string defaultName() override;
};

}  // namespace palvorin::gui
