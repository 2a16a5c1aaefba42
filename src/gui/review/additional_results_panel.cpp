// The additional-results grid.
#include "gui/review/additional_results_panel.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace palvorin::gui {

AdditionalResultsPanel::AdditionalResultsPanel(review::AdditionalResults& results, QWidget* parent)
    : QWidget(parent, Qt::Tool), r_(results) {
    setObjectName("ZusatzfelderPanel");
    setWindowTitle(QStringLiteral("Zusatzfeld(er) je Flasche"));
    auto* col = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName("ZusatzfelderGrid");
    grid_->setHorizontalHeaderLabels({QStringLiteral("Fln"), QStringLiteral("Wert"), QStringLiteral("Text")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    // Widths are counted in digit widths of the grid's font plus 12 pixels; with a digit 7 pixels
    // wide, the Text column gets 20*7+12 = 152 pixels.
    const int w = grid_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int chars[] = {3, 8, 20};
    for (int c = 0; c < 3; ++c) grid_->setColumnWidth(c, chars[c] * w + 12);
    col->addWidget(grid_);
    resize(40 * w + 40, 220);
}

void AdditionalResultsPanel::showFor(const db::Value& lfdnrMsc) {
    const auto rows = r_.resultsFor(lfdnrMsc);
    // Setting the row count to the number of results drops the previous line's extra rows, and
    // setItem replaces the old item in each cell.
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& x = rows[std::size_t(r)];
        const QString cells[] = {QString::fromStdString(x.bottle), QString::fromStdString(x.value), QString::fromStdString(x.text)};
        for (int c = 0; c < 3; ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

}  // namespace palvorin::gui
