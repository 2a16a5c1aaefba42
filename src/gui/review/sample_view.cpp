// The sample grid: columns, marks with the mouse, title sort, remembered line.
#include "gui/review/sample_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "db/error.h"

namespace palvorin::gui {

// The view registers as the display's listener last, once the grid exists, and the destructor
// removes it again.
SampleView::SampleView(review::SampleDisplay& display, foundation::Operator* op, QWidget* parent)
    : QWidget(parent), display_(display), op_(op) {
    setObjectName("BatchAnzeigeGridPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new SampleModel(display_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName("BatchAnzeigeGrid");
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->horizontalHeader()->setMinimumHeight(2 * grid_->fontMetrics().height() + 6);  // two title lines
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setToolTip(
        QStringLiteral("linke Maustaste: einzelne Markierung -- rechte Maustaste: Gruppenmarkierung unterhalb -- "
                       "mittlere Maustaste: Gruppenmarkierung oberhalb"));
    QPalette pal = grid_->palette();
    pal.setColor(QPalette::Highlight, QColor(166, 202, 240));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(166, 202, 240));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    grid_->setPalette(pal);
    layout->addWidget(grid_, 1);

    // Each width is its characters times the width of a "0", plus 10 pixels; 15 characters at an
    // 8-pixel zero give 130 pixels.
    const int charWidth = grid_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto& cols = SampleModel::columns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        grid_->setColumnHidden(int(i), cols[i].widthChars == 0);
        if (cols[i].widthChars) grid_->setColumnWidth(int(i), cols[i].widthChars * charWidth + 10);
    }
    // The scroll bar starts hidden; displayLinesChanged shows it as needed when there are more
    // than 20 lines.
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Filters on both viewports see mouse presses before the table and the header handle them.
    grid_->viewport()->installEventFilter(this);
    grid_->horizontalHeader()->viewport()->installEventFilter(this);
    // Every cursor move records the line, except moves made by restore.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { remember(); });
    display_.setListener(this);
}

SampleView::~SampleView() { display_.setListener(nullptr); }

int SampleView::currentRow() const {
    const QModelIndex i = grid_->currentIndex();
    // Without a valid cursor this gives row 0 when there are lines, otherwise -1.
    return i.isValid() ? i.row() : (model_->rowCount() ? 0 : -1);
}

// A DbError becomes an error message when an operator is set, and is swallowed otherwise; other
// exceptions pass through.
void SampleView::guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const db::DbError& e) {
        if (op_) op_->message(e.what(), foundation::MessageKind::Error);
    }
}

void SampleView::remember() {
    if (restoring_) return;
    const int row = currentRow();
    if (row < 0) return;
    lineRow_ = row;
    // The key joins crate, sort_fl, lfdnr_mkg and lfdnr_msc with "|", for example "12|3|45|67", so
    // the line can be found again after a resort.
    lineKey_ = model_->index(row, SampleModel::columnOf("kasten")).data(Qt::UserRole).toString() + "|" +
               QString::fromStdString(display_.lines().at(std::size_t(row), "sort_fl").str()) + "|" +
               QString::fromStdString(display_.lines().at(std::size_t(row), "lfdnr_mkg").str()) + "|" +
               QString::fromStdString(display_.lines().at(std::size_t(row), "lfdnr_msc").str());
}

// A row with the same key wins; without a key or a match, the remembered row is used, clamped to
// the last row: row 30 with 25 lines becomes 24.
void SampleView::restore() {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    int row = std::min(lineRow_, rows - 1);
    for (int r = 0; r < rows && !lineKey_.isEmpty(); ++r) {
        const QString key = model_->index(r, SampleModel::columnOf("kasten")).data(Qt::UserRole).toString() + "|" +
                            QString::fromStdString(display_.lines().at(std::size_t(r), "sort_fl").str()) + "|" +
                            QString::fromStdString(display_.lines().at(std::size_t(r), "lfdnr_mkg").str()) + "|" +
                            QString::fromStdString(display_.lines().at(std::size_t(r), "lfdnr_msc").str());
        if (key == lineKey_) {
            row = r;
            break;
        }
    }
    // restoring_ keeps the cursor moves below from overwriting the remembered line through
    // remember.
    restoring_ = true;
    grid_->setCurrentIndex(model_->index(row, SampleModel::columnOf("ohr")));
    grid_->selectRow(row);
    restoring_ = false;
}

void SampleView::displayLinesChanged() {
    model_->reload();
    grid_->setVerticalScrollBarPolicy(model_->rowCount() > 20 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The header is repainted so that the bold title follows the new sort column.
    grid_->horizontalHeader()->viewport()->update();
    restore();
    // changed runs after restore, so its receivers see the restored cursor.
    if (changed) changed();
}

void SampleView::displayViewsChanged() {
    if (changed) changed();
}

void SampleView::lineClicked(int row, int column, Qt::MouseButton button) {
    if (row < 0 || row >= model_->rowCount()) return;
    lineRow_ = row;
    // Clearing the key makes the rebuild that follows the click restore the clicked row by its
    // number.
    lineKey_.clear();
    guarded([&] {
        if (button == Qt::LeftButton && column == SampleModel::columnOf("MyCheck"))
            display_.toggleMark(std::size_t(row));
        else if (button == Qt::RightButton)
            display_.toggleMarks(std::size_t(row), true);
        else if (button == Qt::MiddleButton)
            display_.toggleMarks(std::size_t(row), false);
    });
}

// An out-of-range section, such as -1 for a click past the last title, is ignored. The right
// button clears all marks and the middle button sets them; the left button asks for the original
// order on the check title and hands any other title's field to the display.
void SampleView::titleClicked(int section, Qt::MouseButton button) {
    if (section < 0 || section >= model_->columnCount()) return;
    guarded([&] {
        if (button == Qt::RightButton) {
            display_.setAllMarks(false);
        } else if (button == Qt::MiddleButton) {
            display_.setAllMarks(true);
        } else if (section == SampleModel::columnOf("MyCheck")) {
            if (originalOrder) originalOrder();
        } else {
            display_.titleClick(SampleModel::columns()[std::size_t(section)].field);
        }
    });
}

bool SampleView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    if (watched == grid_->viewport()) {
        const QModelIndex index = grid_->indexAt(pos);
        if (!index.isValid()) return false;
        // Left clicks outside the check column go on to the table for its normal selection; every
        // other click on a line is consumed.
        const bool marks = me->button() != Qt::LeftButton || index.column() == SampleModel::columnOf("MyCheck");
        if (!marks) return false;
        lineClicked(index.row(), index.column(), me->button());
        return true;
    }
    if (watched == grid_->horizontalHeader()->viewport()) {
        // Every press on the header is consumed, so the header's own click handling never runs.
        titleClicked(grid_->horizontalHeader()->logicalIndexAt(pos), me->button());
        return true;
    }
    return false;
}

}  // namespace palvorin::gui
