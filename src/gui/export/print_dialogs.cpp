// The export choice and the printer choice.
#include "gui/export/print_dialogs.h"

#include <QButtonGroup>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {

// An item that sorts by a key of its own (the day tag for the shown date).
class KeyItem : public QTableWidgetItem {
public:
    // The sort key sits in UserRole+1, which leaves UserRole free for the row's index into the
    // input vector.
    KeyItem(const QString& text, QVariant key) : QTableWidgetItem(text) { setData(Qt::UserRole + 1, std::move(key)); }
    bool operator<(const QTableWidgetItem& other) const override {
        // Only the keys are compared, not the shown text, so dates shown as dd.MM.yyyy still sort
        // by their year-first tag.
        return QVariant::compare(data(Qt::UserRole + 1), other.data(Qt::UserRole + 1)) == QPartialOrdering::Less;
    }
};

}  // namespace

ExportChoiceDialog::ExportChoiceDialog(const std::vector<exporting::ExportKey>& exports, QWidget* parent)
    : QDialog(parent) {
    setObjectName("ExportAuswahl");
    setWindowTitle(QStringLiteral("^"));
    auto* col = new QVBoxLayout(this);
    col->addWidget(new QLabel(QStringLiteral("Alle vorhandenen Exporte"), this));
    grid_ = new QTableWidget(int(exports.size()), 2, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Export Datum"), QStringLiteral("Nr")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    for (std::size_t i = 0; i < exports.size(); ++i) {
        const QDate day = QDate::fromString(QString::fromStdString(exports[i].tag), "yyyyMMdd");
        // The day sorts by its tag (year first), then by the counter.
        const QString key = QString::fromStdString(exports[i].tag) + QStringLiteral("%1").arg(exports[i].counter, 6, 10, QChar('0'));
        // A tag that is not a valid yyyyMMdd date is shown as it stands.
        auto* date = new KeyItem(day.isValid() ? day.toString("dd.MM.yyyy") : QString::fromStdString(exports[i].tag), key);
        // UserRole keeps the position in exports, which survives sorting and is what chooseCurrent
        // reports.
        date->setData(Qt::UserRole, qulonglong(i));
        // The number column sorts by the counter as a number, not by its text.
        auto* nr = new KeyItem(QString::number(exports[i].counter), qlonglong(exports[i].counter));
        nr->setData(Qt::UserRole, qulonglong(i));
        grid_->setItem(int(i), 0, date);
        grid_->setItem(int(i), 1, nr);
    }
    // Sorting is switched on only after filling, so rows are not reordered while items are still
    // being set. The sort puts the newest tag and counter first.
    grid_->setSortingEnabled(true);
    grid_->sortItems(0, Qt::DescendingOrder);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->resizeColumnsToContents();
    // After the sort, row 0 holds the newest export, which is preselected.
    if (!exports.empty()) grid_->selectRow(0);
    col->addWidget(grid_, 1);
    // A double click and OK both take the current row.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { chooseCurrent(); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    row->addWidget(ok);
    row->addWidget(cancel);
    col->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { chooseCurrent(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(260, 300);
}

void ExportChoiceDialog::chooseCurrent() {
    const int row = grid_->currentRow();
    // Without a current row the dialog stays open.
    if (row < 0) return;
    // chosen_ is read from column 0's UserRole and is a position in the vector given to the
    // constructor, not a row number.
    chosen_ = std::size_t(grid_->item(row, 0)->data(Qt::UserRole).toULongLong());
    accept();
}

PrinterChoiceDialog::PrinterChoiceDialog(const std::vector<std::string>& names, QWidget* parent) : QDialog(parent) {
    setObjectName("DruckerAuswahl");
    setWindowTitle(QStringLiteral("Drucker"));
    auto* col = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Vorhandene Drucker"), this);
    auto* inner = new QVBoxLayout(box);
    group_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* r = new QRadioButton(QString::fromStdString(names[i]), box);
        // Button ids are positions in names, so a click maps back to its printer name.
        group_->addButton(r, int(i));
        inner->addWidget(r);
    }
    // With no printers only this notice and Abbrechen are shown, so the dialog can only be
    // rejected.
    if (names.empty()) inner->addWidget(new QLabel(QStringLiteral("Kein Drucker eingerichtet"), box));
    col->addWidget(box);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    col->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Clicking a printer accepts at once, because there is no OK button.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        chosen_ = std::size_t(id);
        accept();
    });
}

}  // namespace palvorin::gui
