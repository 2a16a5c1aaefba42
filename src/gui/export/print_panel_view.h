#pragma once
// The print panel over the tab area of the main window and the format
// chooser ("Druckformat auswählen"): widgets that show the core's panel
// state (export/print_panel.h) and hand their clicks to PrintFaces.
#include <QAbstractTableModel>
#include <QFrame>
#include <functional>
#include <vector>

#include "export/print_lists.h"
#include "export/print_panel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace palvorin::gui {

// The rows of one list under its grid columns.
class PrintListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PrintListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void show(const db::ResultSet* rows, exporting::ListKind kind);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const std::vector<exporting::GridColumn>& columns() const { return columns_; }

private:
    const db::ResultSet* rows_ = nullptr;
    exporting::ListKind kind_ = exporting::ListKind::None;
    std::vector<exporting::GridColumn> columns_;
    std::vector<int> at_;  // result column of each grid column
};

class FormatChooser : public QFrame {
    Q_OBJECT
public:
    explicit FormatChooser(QWidget* parent);
    QPushButton* button(const QString& caption) const;
    QPushButton* closeButton() const { return close_; }
    // The four list buttons are usable only while the overview grid is.
    void setListsEnabled(bool enabled);

private:
    std::vector<QPushButton*> buttons_;
    QPushButton* close_ = nullptr;
};

class PrintPanelView : public QFrame {
    Q_OBJECT
public:
    explicit PrintPanelView(QWidget* parent);

    // Shows the core's state.
    void showState(const exporting::PanelState& state);

    QLabel* title() const { return title_; }
    QLabel* faxLabel() const { return fax_; }
    QLineEdit* comment() const { return comment_; }
    QTableView* grid() const { return grid_; }
    QPushButton* csvButton() const { return csv_; }
    QPushButton* faxButton() const { return faxButton_; }
    QToolButton* faxPrinterButton() const { return faxPrinter_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* title_ = nullptr;
    QLabel* fax_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QTableView* grid_ = nullptr;
    PrintListModel* model_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* faxButton_ = nullptr;
    QToolButton* faxPrinter_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    exporting::ListKind shownKind_ = exporting::ListKind::None;
    std::uint64_t shownVersion_ = ~std::uint64_t(0);
};

}  // namespace palvorin::gui
