// The print panel's widgets and its grid model.
#include "gui/export/print_panel_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "export/export_print.h"

namespace palvorin::gui {

using exporting::ListKind;

// ---------------------------------------------------------------- model

void PrintListModel::show(const db::ResultSet* rows, ListKind kind) {
    // The reset brackets make attached views drop everything they cached. rows is not owned and
    // must stay valid until the next show(). at_ maps each grid column to its result column, and
    // is all -1 when rows is null.
    beginResetModel();
    rows_ = rows;
    kind_ = kind;
    columns_ = exporting::gridColumns(kind);
    at_.clear();
    for (const auto& c : columns_) at_.push_back(rows ? rows->columnIndex(c.field) : -1);
    endResetModel();
}

int PrintListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root has rows, and there are none without a result set.
    return parent.isValid() || !rows_ ? 0 : int(rows_->rowCount());
}

int PrintListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant PrintListModel::data(const QModelIndex& index, int role) const {
    // Also rejects rows beyond the current result set.
    if (!index.isValid() || !rows_ || index.row() >= rowCount()) return {};
    const std::size_t row = std::size_t(index.row()), col = std::size_t(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A grid column without a matching result column (a negative at_ entry) shows an empty
        // cell.
        return at_[col] < 0 ? QString() : QString::fromStdString(rows_->at(row, std::size_t(at_[col])).str());
    case Qt::ForegroundRole:
        // The export print draws its text blue and the farm header lines red.
        if (kind_ == ListKind::ExportPrint)
            return exporting::isHeaderLine(*rows_, row) ? QColor(Qt::red) : QColor(Qt::blue);
        return {};
    case Qt::TextAlignmentRole:
        // Numeric columns are right-aligned and all others left-aligned, both vertically centred.
        return columns_[col].numeric ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant PrintListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display-role captions are given; the vertical header is hidden by the view
    // anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(columns_[std::size_t(section)].caption);
}

// ---------------------------------------------------------------- chooser

FormatChooser::FormatChooser(QWidget* parent) : QFrame(parent) {
    setObjectName("Druckformat");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Druckformat auswählen"), this);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    top->addWidget(caption, 1);
    close_ = new QPushButton(QStringLiteral("X"), this);
    close_->setObjectName("DruckformatX");
    close_->setFixedWidth(28);
    close_->setAutoDefault(false);
    top->addWidget(close_);
    col->addLayout(top);
    for (const char* c : {"Betrieb", "Ansicht", "Fehler", "Passer", "Batch / alle Tiere", "Import-Fehler"}) {
        auto* b = new QPushButton(QString::fromUtf8(c), this);
        // Object names use the caption up to its first space: "Batch / alle Tiere" becomes
        // "Format_Batch", and "Import-Fehler" stays whole as "Format_Import-Fehler".
        b->setObjectName(QStringLiteral("Format_") + QString::fromUtf8(c).section(' ', 0, 0));
        b->setAutoDefault(false);
        b->setMinimumWidth(200);
        col->addWidget(b);
        buttons_.push_back(b);
    }
    // Reached only by the import run.
    button(QStringLiteral("Import-Fehler"))->hide();
    // Sized after the hide, so the hidden button takes no room.
    adjustSize();
}

QPushButton* FormatChooser::button(const QString& caption) const {
    // Linear search by exact text that returns nullptr for an unknown caption, so callers'
    // captions must match exactly.
    for (QPushButton* b : buttons_)
        if (b->text() == caption) return b;
    return nullptr;
}

void FormatChooser::setListsEnabled(bool enabled) {
    // Only the four list buttons change; "Batch / alle Tiere" and "Import-Fehler" keep their
    // state.
    for (const char* c : {"Betrieb", "Ansicht", "Fehler", "Passer"}) button(QString::fromUtf8(c))->setEnabled(enabled);
}

// ---------------------------------------------------------------- panel

PrintPanelView::PrintPanelView(QWidget* parent) : QFrame(parent) {
    setObjectName("DruckPanel");
    setFrameShape(QFrame::Panel);
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName("DruckTitel");
    QFont f = title_->font();
    f.setBold(true);
    // The title is 1.4 times the default point size, e.g. 9 pt becomes 12.6 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    title_->setFont(f);
    col->addWidget(title_);
    fax_ = new QLabel(this);
    fax_->setObjectName("FaxNummer");
    QFont ff = fax_->font();
    ff.setBold(true);
    fax_->setFont(ff);
    fax_->setStyleSheet("color: red;");
    col->addWidget(fax_);
    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(new QLabel(QStringLiteral("Kommentar"), this));
    comment_ = new QLineEdit(this);
    comment_->setObjectName("Kommentar");
    commentRow->addWidget(comment_, 1);
    col->addLayout(commentRow);

    grid_ = new QTableView(this);
    grid_->setObjectName("DruckGrid");
    // The model is a child of the grid, so Qt deletes it with the grid.
    model_ = new PrintListModel(grid_);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font's line height plus 4 pixels.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    col->addWidget(grid_, 1);
    // A cell of a list (not of the export print) is copied to the clipboard.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (shownKind_ == ListKind::ExportPrint || !index.isValid()) return;
        QApplication::clipboard()->setText(index.data().toString());
    });

    auto* buttons = new QHBoxLayout;
    // Creates a non-default button with the given caption and object name and appends it to the
    // button row.
    auto button = [this, buttons](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    csv_ = button("CSV", "DruckCsv");
    faxButton_ = button("FAX", "DruckFax");
    faxPrinter_ = new QToolButton(this);
    faxPrinter_->setObjectName("FaxDrucker");
    faxPrinter_->setText(QStringLiteral("…"));
    buttons->addWidget(faxPrinter_);
    // The stretch pushes "Druck starten" and "Abbrechen" to the right edge.
    buttons->addStretch(1);
    start_ = button("Druck starten", "DruckStarten");
    cancel_ = button("Abbrechen", "DruckAbbrechen");
    col->addLayout(buttons);
}

void PrintPanelView::showState(const exporting::PanelState& state) {
    setVisible(state.visible);
    title_->setText(QString::fromStdString(state.title));
    fax_->setText(QString::fromStdString(state.faxLabel));
    // Written only when it differs, so the user's cursor and undo history survive a refresh while
    // they type; their edit has already reached the core through textEdited.
    if (comment_->text().toStdString() != state.comment) comment_->setText(QString::fromStdString(state.comment));
    csv_->setVisible(state.csvVisible);
    faxPrinter_->setToolTip(QString::fromStdString(state.faxPrinterHint));
    faxPrinter_->setStatusTip(QString::fromStdString(state.faxPrinterHint));
    // The model is reset only when the list kind or the lines' version changes. shownVersion_
    // starts at all ones, so the first state with any other version resets it.
    if (state.kind != shownKind_ || state.linesVersion != shownVersion_) {
        // ListKind::None gives the model no result set, so it has no rows.
        model_->show(state.kind == ListKind::None ? nullptr : &state.lines, state.kind);
        shownKind_ = state.kind;
        shownVersion_ = state.linesVersion;
        // The hidden flags come from the new columns, then the widths fit the new contents.
        for (int c = 0; c < model_->columnCount(); ++c) grid_->setColumnHidden(c, model_->columns()[std::size_t(c)].hidden);
        grid_->resizeColumnsToContents();
    }
    grid_->setVisible(state.kind != ListKind::None);
}

}  // namespace palvorin::gui
