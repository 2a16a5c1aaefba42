#pragma once
// The dialogs of the print panel: the export choice (caption "^") and the
// printer panel "Vorhandene Drucker".
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "export/export_print.h"

class QButtonGroup;
class QTableWidget;

namespace palvorin::gui {

// "Alle vorhandenen Exporte": day and counter, sortable by a click on a
// title; a double click or "OK" chooses the current line.
class ExportChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ExportChoiceDialog(const std::vector<exporting::ExportKey>& exports, QWidget* parent);
    // The chosen export's place in the list it was given.
    std::optional<std::size_t> chosen() const { return chosen_; }
    QTableWidget* grid() const { return grid_; }
    void chooseCurrent();

private:
    QTableWidget* grid_ = nullptr;
    std::optional<std::size_t> chosen_;
};

// The radio group "Vorhandene Drucker": a click on a printer picks it.
class PrinterChoiceDialog : public QDialog {
    Q_OBJECT
public:
    PrinterChoiceDialog(const std::vector<std::string>& names, QWidget* parent);
    std::optional<std::size_t> chosen() const { return chosen_; }
    QButtonGroup* buttons() const { return group_; }

private:
    QButtonGroup* group_ = nullptr;
    std::optional<std::size_t> chosen_;
};

}  // namespace palvorin::gui
