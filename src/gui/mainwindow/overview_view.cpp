/*
 * A widget with a message label above a table view on OverviewModel. It registers itself as the
 * Overview's listener once its widgets exist and unregisters when destroyed. The core then drives
 * it through overviewRowsChanged, overviewVisibleChanged and overviewLabelChanged. Header clicks
 * go to the core's titleClick, and every change of the current row is stored with rememberLine.
 * restoreLine brings that stored line back after a reload or once the grid is shown. switchColumns
 * toggles the columns of processing::kSwitchColumns.
 */
#include "gui/mainwindow/overview_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "db/error.h"
#include "processing/quick_filters.h"

namespace palvorin::gui {

OverviewView::OverviewView(processing::Overview& overview, foundation::Operator* op, QWidget* parent)
    : QWidget(parent), overview_(overview), op_(op) {
    setObjectName("BetriebeAnzeigeGridPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    label_ = new QLabel(this);
    label_->setObjectName("MessageLabel");
    // Hidden until the core sends a non-empty text.
    label_->setVisible(false);
    layout->addWidget(label_);

    model_ = new OverviewModel(overview_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName("BetriebeAnzeigeGrid");
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-item scrolling makes the scroll bar value a row count, which restoreLine relies on.
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    // Titles may hold line breaks made from "~" by setTitle.
    grid_->horizontalHeader()->setMinimumHeight(3 * grid_->fontMetrics().height());  // three title lines
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = grid_->palette();
    pal.setColor(QPalette::Highlight, OverviewModel::kSkyBlue);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    // The same colours for an inactive window keep the selection looking the same when the grid
    // loses focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, OverviewModel::kSkyBlue);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    grid_->setPalette(pal);
    // Hidden until the core reports the grid as visible.
    grid_->setVisible(false);
    layout->addWidget(grid_, 1);

    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &OverviewView::titleClicked);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { currentChanged(current); });

    applyWidths();
    // Set last, because the callbacks use grid_ and model_.
    overview_.setListener(this);
}

// Keeps the core from calling a view that no longer exists.
OverviewView::~OverviewView() { overview_.setListener(nullptr); }

void OverviewView::applyWidths() {
    // A width of 10 chars at 7 px per '0' gives 10 * 7 + 8 = 78 px.
    const int charWidth = grid_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto& cols = OverviewModel::columns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int section = static_cast<int>(i);
        int width = cols[i].widthChars;
        // A switch column takes its width from kSwitchColumns while switched on, and 0 (hidden)
        // otherwise.
        for (const auto& s : processing::kSwitchColumns)
            if (qstrcmp(s.field, cols[i].field) == 0) width = switchedShown_ ? s.widthChars : 0;
        if (width == 0) {
            grid_->setColumnHidden(section, true);
        } else {
            grid_->setColumnHidden(section, false);
            grid_->setColumnWidth(section, width * charWidth + 8);
        }
    }
}

void OverviewView::switchColumns() {
    switchedShown_ = !switchedShown_;
    // Titles are set only when switching on; switching off only hides the columns.
    if (switchedShown_)
        for (const auto& s : processing::kSwitchColumns) model_->setTitle(s.field, QString::fromUtf8(s.title));
    applyWidths();
}

void OverviewView::titleClicked(int section) {
    const auto& cols = OverviewModel::columns();
    if (section < 0 || section >= static_cast<int>(cols.size())) return;
    try {
        overview_.titleClick(cols[static_cast<std::size_t>(section)].field);
    } catch (const db::DbError& e) {
        if (op_) op_->message(e.what(), foundation::MessageKind::Error);
    }
}

void OverviewView::currentChanged(const QModelIndex& current) {
    // restoring_ keeps restoreLine's own setCurrentIndex from overwriting the stored line.
    if (restoring_ || !current.isValid()) return;
    const int top = grid_->rowAt(0);
    // The second value is the offset from the top visible row: current row 25 with top row 20
    // gives 5. With no visible row it is 0.
    overview_.rememberLine(static_cast<std::size_t>(current.row()), top < 0 ? 0 : current.row() - top);
}

void OverviewView::restoreLine() {
    if (model_->rowCount() == 0) return;
    restoring_ = true;
    const auto found = overview_.locateRemembered();
    // A line that cannot be found falls back to the first row.
    const int row = found ? static_cast<int>(*found) : 0;
    grid_->setCurrentIndex(model_->index(row, OverviewModel::columnOf("betrieb")));
    grid_->selectRow(row);
    const int visibleRow = found ? overview_.rememberedVisibleRow() : 0;
    // Row 25 stored at offset 5 scrolls to 20, so the row returns to the same place on screen. The
    // value is clamped at 0.
    grid_->verticalScrollBar()->setValue(std::max(0, row - visibleRow));
    restoring_ = false;
}

void OverviewView::overviewRowsChanged() {
    model_->reload();
    applyWidths();
    // With 20 rows or fewer the scroll bar stays off.
    grid_->setVerticalScrollBarPolicy(model_->rowCount() > 20 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Repaints the header so a change of the bold title column shows.
    grid_->horizontalHeader()->viewport()->update();
    restoreLine();
}

void OverviewView::overviewVisibleChanged(bool visible) {
    grid_->setVisible(visible);
    // The stored line is restored whenever the grid becomes visible.
    if (visible) restoreLine();
}

void OverviewView::overviewLabelChanged(std::string_view text) {
    label_->setText(QString::fromStdString(std::string(text)));
    // An empty text hides the label.
    label_->setVisible(!text.empty());
}

}  // namespace palvorin::gui
