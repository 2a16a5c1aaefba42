#pragma once
// Binds the printing to the window: the print command of "Betriebe" with
// its format chooser and print panel over the tab area, the print of
// "Batch", and the import-error list the import run opens.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "export/print_panel.h"
#include "foundation/context.h"

namespace palvorin::processing {
class Overview;
class Rebuild;
}  // namespace palvorin::processing
namespace palvorin::review {
class Review;
}

namespace palvorin::gui {

class THauptForm;
class FormatChooser;
class PrintPanelView;
class ExportChoiceDialog;
class PrinterChoiceDialog;

class PrintFaces : public QObject, public exporting::PrintHost {
    Q_OBJECT
public:
    // output and printers: the machine's (Qt) unless given (tests).
    PrintFaces(THauptForm& window, processing::Rebuild& rebuild, review::Review& review,
               std::function<foundation::Context*()> context, exporting::ReportOutput* output = nullptr,
               exporting::PrinterList* printers = nullptr);
    ~PrintFaces() override;

    exporting::PrintPanel& panel() { return *panel_; }
    FormatChooser* chooser() const;
    PrintPanelView* view() const;

    // How the dialogs are shown: modal by default; tests answer them.
    std::function<void(ExportChoiceDialog&)> showExportChoice;
    std::function<void(PrinterChoiceDialog&)> showPrinterChoice;

    // PrintHost
    void panelChanged() override;
    std::optional<std::size_t> chooseExport(const std::vector<exporting::ExportKey>& exports) override;
    std::optional<std::size_t> choosePrinter(const std::vector<std::string>& names) override;
    void focusStart() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    exporting::OverviewSelection overviewSelection() const;
    void batchPrint();
    void place();
    // Runs a command with the logged-in context; database errors are told.
    void run(const std::function<void(foundation::Context&)>& fn);

    THauptForm& window_;
    processing::Rebuild& rebuild_;
    review::Review& review_;
    std::function<foundation::Context*()> context_;
    std::unique_ptr<exporting::ReportOutput> ownOutput_;
    std::unique_ptr<exporting::PrinterList> ownPrinters_;
    std::unique_ptr<exporting::PrintPanel> panel_;
    QPointer<FormatChooser> chooser_;
    QPointer<PrintPanelView> view_;
};

}  // namespace palvorin::gui
