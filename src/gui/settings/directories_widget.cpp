// The directories page of the settings window.
#include "gui/settings/directories_widget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {

// Column indexes of the grid. Their order must match the header labels. Count (6) is both the
// column count and the size of the per-row value array.
enum Col { Bezeichnung, Pfad, Ext, MitVerz, Typ, Folge, Count };

// Converts a std::string to QString, reading it as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds the grid, the buttons and a hidden panel for a new path. The grid stays empty until
// refresh() is called, and page_ must outlive the widget.
DirectoriesWidget::DirectoriesWidget(settings::DirectoriesPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName("VerzeichnissePanel");
    auto* col = new QVBoxLayout(this);
    col->addWidget(new QLabel(QStringLiteral("Keine Laufwerke mit Wechselmedium auswählen (Diskette, CD)"), this));
    grid_ = new QTableWidget(0, Count, this);
    grid_->setHorizontalHeaderLabels({"Bezeichnung", "Pfad", "Datei-Anhang", "Unterverz.", "Typ", "Folge"});
    grid_->horizontalHeader()->setSectionResizeMode(Pfad, QHeaderView::Stretch);
    grid_->setToolTip(q(std::string(settings::kOnlySourceSubfolders)));
    col->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    // Each pair holds a caption and a member function pointer, so the loop connects both buttons
    // the same way.
    for (const auto& [text, fn] : std::initializer_list<std::pair<const char*, void (DirectoriesWidget::*)()>>{
             {"Hinzufügen", &DirectoriesWidget::addClicked}, {"Löschen", &DirectoriesWidget::deleteClicked}}) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
    }
    auto* change = new QPushButton(QStringLiteral("Pfad ändern"), this);
    // The dialog starts in the panel's path while the panel is open, otherwise in the current
    // row's path. With neither available it starts from an empty path, and pathChosen then ignores
    // the result because no row is current.
    connect(change, &QPushButton::clicked, this, [this] {
        const int row = grid_->currentRow();
        const QString start = panel_->isVisible() ? path_->text() : (row >= 0 ? grid_->item(row, Pfad)->text() : QString());
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Pfad ändern"), start);
        if (!dir.isEmpty()) pathChosen(dir);  // "Abbrechen" keeps the old path
    });
    buttons->addWidget(change);
    buttons->addStretch(1);
    col->addLayout(buttons);

    // The panel is hidden until addClicked() shows it. Its Abbrechen only hides it; the inputs are
    // cleared on the next addClicked().
    panel_ = new QGroupBox(QStringLiteral("Neuen Datenpfad erfassen"), this);
    auto* form = new QFormLayout(panel_);
    name_ = new QLineEdit(panel_);
    path_ = new QLineEdit(panel_);
    ext_ = new QLineEdit(panel_);
    type_ = new QComboBox(panel_);
    // Index 0 maps to SourceType::Animals and index 1 to SourceType::Analyses in
    // takeOverClicked().
    type_->addItems({"Tierdaten", "MSC-Daten"});
    form->addRow("Bezeichnung", name_);
    form->addRow("Pfad", path_);
    form->addRow("Datei-Anhang", ext_);
    form->addRow("Typ", type_);
    auto* pb = new QHBoxLayout;
    auto* take = new QPushButton(QString::fromUtf8("Übernehmen"), panel_);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), panel_);
    connect(take, &QPushButton::clicked, this, &DirectoriesWidget::takeOverClicked);
    connect(cancel, &QPushButton::clicked, panel_, &QWidget::hide);
    pb->addWidget(take);
    pb->addWidget(cancel);
    form->addRow(pb);
    panel_->hide();
    col->addWidget(panel_);
    // cellChanged also fires for every setItem in refresh(), which is why cellEdited() returns
    // early while filling_ is set.
    connect(grid_, &QTableWidget::cellChanged, this, &DirectoriesWidget::cellEdited);
    // The lambda takes only the new row from currentCellChanged. Setting the text emits
    // cellChanged, so the "C:\" path is stored through cellEdited() and changePath() and then
    // redrawn. The !filling_ check keeps refresh()'s setCurrentCell from doing this.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // A row without a path gets "C:\" when it becomes current.
        if (row >= 0 && !filling_ && grid_->item(row, Pfad) && grid_->item(row, Pfad)->text().isEmpty())
            grid_->item(row, Pfad)->setText(QStringLiteral("C:\\"));
    });
}

// Rebuilds every item from page_.rows() and restores the previous current row only if it still
// exists. For example, current row 4 of 5 is dropped after a delete leaves 4 rows.
void DirectoriesWidget::refresh() {
    filling_ = true;
    const int current = grid_->currentRow();
    const auto& rows = page_.rows();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& d = rows[std::size_t(r)];
        const QString values[Count] = {q(d.bezeichnung), q(d.pfad), q(d.dateiExt), q(d.mitVerz),
                                       QString::number(d.datenId), QString::number(d.folge)};
        for (int c = 0; c < Count; ++c) {
            auto* item = new QTableWidgetItem(values[c]);
            // Every cell carries the row's zaehler. Edits and deletes find the record by this
            // value, not by the row index, which shifts after refresh().
            item->setData(Qt::UserRole, d.zaehler);
            const bool flagCell = c == Ext || c == MitVerz;
            // Typ and Folge are always read-only. The extension and subfolder cells are read-only
            // when subfoldersEditable() is false for the row.
            if (c == Typ || c == Folge || (flagCell && !settings::DirectoriesPage::subfoldersEditable(d)))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (flagCell && !settings::DirectoriesPage::subfoldersEditable(d))
                item->setBackground(d.datenId >= 3 && d.datenId <= 99 ? QColor(0xA6, 0xCA, 0xF0) : QColor(Qt::red));
            grid_->setItem(r, c, item);
        }
    }
    if (current >= 0 && current < grid_->rowCount()) grid_->setCurrentCell(current, 0);
    filling_ = false;
}

// Reads the zaehler stored in the row's first cell. It returns 0 when that cell has no item.
int DirectoriesWidget::zaehlerOf(int row) const {
    const auto* item = grid_->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Passes the edited text to the page setter that matches the column; edits to Typ and Folge are
// ignored. For MitVerz only "J" or "j" means yes, so "N" or "ja" both store false. refresh() then
// shows what the page actually kept.
void DirectoriesWidget::cellEdited(int row, int column) {
    if (filling_) return;
    const int z = zaehlerOf(row);
    const std::string text = grid_->item(row, column)->text().toStdString();
    switch (column) {
    case Bezeichnung: page_.setBezeichnung(z, text); break;
    case Pfad: page_.changePath(z, text); break;
    case Ext: page_.setExtension(z, text); break;
    case MitVerz: page_.setSubfolders(z, text == "J" || text == "j"); break;
    default: break;
    }
    refresh();
}

// Resets the panel's inputs and the type to "Tierdaten" before showing it.
void DirectoriesWidget::addClicked() {
    name_->clear();
    path_->clear();
    ext_->clear();
    type_->setCurrentIndex(0);
    panel_->show();
    name_->setFocus();
}

// If page_.add fails, the panel stays open with its inputs so they can be corrected.
void DirectoriesWidget::takeOverClicked() {
    const auto type = type_->currentIndex() == 1 ? settings::SourceType::Analyses : settings::SourceType::Animals;
    if (!page_.add(name_->text().toStdString(), path_->text().toStdString(), ext_->text().toStdString(), type)) return;
    panel_->hide();
    refresh();
}

// Does nothing when no row is current; otherwise removes the row by its zaehler.
void DirectoriesWidget::deleteClicked() {
    const int row = grid_->currentRow();
    if (row < 0) return;
    page_.remove(zaehlerOf(row));
    refresh();
}

void DirectoriesWidget::pathChosen(const QString& path) {
    if (panel_->isVisible()) {
        path_->setText(path);
        return;
    }
    const int row = grid_->currentRow();
    if (row < 0) return;
    // The chosen path goes through changePath for the current row's zaehler, and refresh() shows
    // the result.
    page_.changePath(zaehlerOf(row), path.toStdString());
    refresh();
}

}  // namespace palvorin::gui
