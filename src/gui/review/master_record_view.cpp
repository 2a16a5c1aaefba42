// The master data's record view.
#include "gui/review/master_record_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {
// Lowercases the column name byte by byte, so the maps keyed by column match regardless of case:
// "LVERDAT" and "lverdat" reach the same widget. The cast to unsigned char keeps `tolower` defined
// for bytes above 127.
std::string key(std::string_view column) {
    std::string k(column);
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}
// Passes the explicit size, so the view need not be null-terminated.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

MasterRecordView::MasterRecordView(review::MasterView view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName(view == review::MasterView::Stamm ? "StammRecordView" : "InfoRecordView");
    auto* row = new QHBoxLayout(this);

    auto* addressBox = new QGroupBox(QStringLiteral("Adress-Daten"), this);
    auto* addressLayout = new QVBoxLayout(addressBox);
    // The address table has a fixed 22 rows; `showRecord` drops any lines beyond that.
    address_ = new QTableWidget(22, 2, addressBox);
    address_->setObjectName("AdressListe");
    address_->horizontalHeader()->setVisible(false);
    address_->verticalHeader()->setVisible(false);
    address_->setColumnWidth(0, 150);
    address_->setColumnWidth(1, 350);
    address_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    address_->setSelectionBehavior(QAbstractItemView::SelectRows);
    address_->verticalHeader()->setDefaultSectionSize(address_->fontMetrics().height() + 4);
    address_->setMinimumWidth(520);
    addressLayout->addWidget(address_);
    row->addWidget(addressBox);
    // A click on any cell of a row reports that row's column-1 text. Nothing is reported when no
    // hook is set or the row is empty.
    connect(address_, &QTableWidget::cellClicked, this, [this](int r, int) {
        if (addressClicked && address_->item(r, 1)) addressClicked(address_->item(r, 1)->text());
    });

    auto* right = new QVBoxLayout;
    options_ = new QGroupBox(QStringLiteral("Optionen"), this);
    options_->setObjectName("Optionen");
    auto* optionGrid = new QGridLayout(options_);
    int r = 0;
    // Each option field gets one grid row: its caption, a combo box, and a label for the chosen
    // code's description.
    for (const auto& f : review::optionFields(view)) {
        auto* box = new QComboBox(options_);
        box->setObjectName(QStringLiteral("Option_") + text(f.column));
        box->setMinimumWidth(60);
        auto* t = new QLabel(options_);
        optionGrid->addWidget(new QLabel(text(f.caption), options_), r, 0);
        optionGrid->addWidget(box, r, 1);
        optionGrid->addWidget(t, r, 2);
        boxes_[key(f.column)] = box;
        texts_[key(f.column)] = t;
        // The lambda keeps its own copy of the column name rather than the view held in `f`.
        const std::string column(f.column);
        // `activated` fires only on operator choices. `syncing_` additionally ignores it while a
        // refill runs. The setter is set only in `showRecord`, together with `db_`, so `db_` is
        // non-null past the guard. The box is refilled and then set to the value the core kept,
        // which may differ from the one chosen.
        connect(box, &QComboBox::activated, this, [this, box, column](int index) {
            if (syncing_ || !setOption_) return;
            const std::string kept = setOption_(column, box->itemData(index).toString().toStdString());
            fillOption(box, column);
            syncing_ = true;
            // A kept value missing from the list makes `findData` return -1, and `max` turns that
            // into 0, the blank "none" entry.
            box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(kept))));
            syncing_ = false;
            QString description;
            for (const auto& c : review::optionChoices(*db_, column))
                if (!kept.empty() && c.code == kept) description = QString::fromStdString(c.text);
            texts_[key(column)]->setText(description);
        });
        ++r;
    }
    right->addWidget(options_);

    auto testBox = [this](const QString& title, const char* name) {
        auto* b = new QGroupBox(title, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* tests = new QHBoxLayout;
    current_ = testBox(QStringLiteral("Aktuelles PM"), "AktuellesPM");
    last_ = testBox(QStringLiteral("letztes PM"), "LetztesPM");
    auto* currentGrid = new QGridLayout(current_);
    auto* lastGrid = new QGridLayout(last_);
    auto addField = [this](QGridLayout* grid, QWidget* owner, int at, std::string_view column, const QString& caption) {
        auto* e = new QLineEdit(owner);
        e->setObjectName(QStringLiteral("Feld_") + text(column));
        e->setReadOnly(true);
        if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, owner), at, 0);
        grid->addWidget(e, at, 1);
        fields_[key(column)] = e;
    };
    const auto& current = review::currentTestFields();
    const auto& last = review::lastTestFields();
    // Rows pair `current[i]` with `last[i]` by index, so `last` must be at least as long as
    // `current`. An empty name in `last` gets a blank label, which keeps the two grids' rows
    // level.
    for (std::size_t i = 0; i < current.size(); ++i) {
        addField(currentGrid, current_, int(i), current[i].column, text(current[i].caption));
        if (!last[i].empty())
            addField(lastGrid, last_, int(i), last[i], {});
        else
            lastGrid->addWidget(new QLabel(last_), int(i), 1);
    }
    tests->addWidget(current_);
    tests->addWidget(last_);
    right->addLayout(tests);
    // The export date sits outside the three group boxes, so `setDetailsVisible` never hides it.
    auto* exportRow = new QHBoxLayout;
    exportRow->addWidget(new QLabel(text(review::kExportDate.caption), this));
    auto* exportDate = new QLineEdit(this);
    exportDate->setObjectName("Feld_LVERDAT");
    exportDate->setReadOnly(true);
    fields_[key(review::kExportDate.column)] = exportDate;
    exportRow->addWidget(exportDate);
    exportRow->addStretch(1);
    right->addLayout(exportRow);
    right->addStretch(1);
    row->addLayout(right, 1);
}

// Lookup is case-insensitive through `key`, and an unknown column yields nullptr.
QComboBox* MasterRecordView::option(std::string_view column) const {
    const auto it = boxes_.find(key(column));
    return it == boxes_.end() ? nullptr : it->second;
}

QLineEdit* MasterRecordView::field(std::string_view column) const {
    const auto it = fields_.find(key(column));
    return it == fields_.end() ? nullptr : it->second;
}

// Without a connection the box is left as it is. Blank codes ("" or " ") are not listed themselves
// but fold into one empty entry at index 0. Example: codes "", "A" and "B" give the items [blank
// with data " ", "A", "B"]. Without a blank code, the first entry's data is an empty string.
void MasterRecordView::fillOption(QComboBox* box, std::string_view column) {
    if (!db_) return;
    syncing_ = true;
    box->clear();
    // The first entry is "none": the table's blank code where it has one.
    bool blank = false;
    for (const auto& c : review::optionChoices(*db_, column)) {
        if (c.code.empty() || c.code == " ")
            blank = true;
        else
            box->addItem(QString::fromStdString(c.code), QString::fromStdString(c.code));
    }
    // Inserted after the loop, so the "none" entry is always first whatever order the choices come
    // in.
    box->insertItem(0, QString(), blank ? QStringLiteral(" ") : QString());
    syncing_ = false;
}

void MasterRecordView::showRecord(db::Connection& db, const review::MasterRecord& record, bool editable,
                                  SetOption setOption) {
    // Stored for later operator choices, which need both the connection and the setter.
    db_ = &db;
    setOption_ = std::move(setOption);
    const auto lines = record.addressLines(db, view_);
    // Old rows are cleared first, so a shorter address list leaves no stale lines behind.
    address_->clearContents();
    for (std::size_t i = 0; i < lines.size() && int(i) < address_->rowCount(); ++i) {
        address_->setItem(int(i), 0, new QTableWidgetItem(QString::fromStdString(lines[i].name)));
        address_->setItem(int(i), 1, new QTableWidgetItem(QString::fromStdString(lines[i].value)));
    }
    for (const auto& f : review::optionFields(view_)) {
        QComboBox* box = boxes_[key(f.column)];
        fillOption(box, f.column);
        const std::string value = record.shown(db, f.column);
        syncing_ = true;
        box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(value))));
        syncing_ = false;
        // An option is editable only when the record is editable and the field itself allows it.
        box->setEnabled(editable && f.editable);
        QString description;
        for (const auto& c : review::optionChoices(db, f.column))
            if (c.code == value) description = QString::fromStdString(c.text);
        texts_[key(f.column)]->setText(description);
    }
    // Covers every test field and the export date, each shown through `displayValue`.
    for (auto& [column, e] : fields_) e->setText(QString::fromStdString(review::displayValue(column, record.get(column))));
    // Reveals the details again after a not-found state hid them.
    setDetailsVisible(true);
}

// Empties the addresses, fields and option lists, but leaves the visibility of the details as it
// was.
void MasterRecordView::clear() {
    address_->clearContents();
    for (auto& [column, e] : fields_) e->clear();
    for (auto& [column, b] : boxes_) b->clear();
}

void MasterRecordView::setDetailsVisible(bool visible) {
    options_->setVisible(visible);
    current_->setVisible(visible);
    last_->setVisible(visible);
}

}  // namespace palvorin::gui
