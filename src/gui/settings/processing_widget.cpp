// The processing parameters page of the settings window.
#include "gui/settings/processing_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "settings/scales.h"

namespace palvorin::gui {

namespace {

// Converts a std::string to QString, reading it as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One check box bound to a parameter column. digits chooses the stored pair "1"/"0"; otherwise
// "J"/"N" is stored.
struct Box {
    const char* caption;
    const char* column;
    bool digits;  // 1/0 instead of J/N
};

// For example, "msifid" is stored as "1" when checked and "ziege" as "J". refresh() accepts either
// form as checked.
constexpr Box kBoxes[] = {
    {"MSIF übernehmen", "msifid", true},
    {"Melkzeiten übernehmen", "mbaid", true},
    {"KKV als KA übernehmen", "KKVzuKA", true},
    {"Ziegen und Schafe korrigieren", "ziege", false},
    {"Ausgabe Intern", "ausgabe", false},
    {"Nachkontrolle getrennt ausgeben", "NachKgetrennt", false},
    {"ADIS Endmarke prüfen", "ADISEND", false},
    {"Test Prüfziffer Kasten", "PruefIt", false},
    {"Prüfe doppelte Ohrmarken", "PruefOhr", false},
    {"Inhaltsstoffe ohne Mkg", "InhaltoMKG", false},
    {"Mkg ohne Inhaltsstoffe", "MKGoInhalt", false},
    {"Grenzwerte Milchmenge", "MilchPruef", false},
    {"Grenzwerte Zellzahlen", "ZZPruef", false},
    {"Flasche ohne Werte", "FlOhneWert", false},
    {"Inhaltsstoffe löschen, wenn ", "PHLoesch", false},
    {"Schart streng prüfen", "schart_streng", false},
};

// One line edit in the form, bound to a parameter column.
struct Field {
    const char* caption;
    const char* column;
};

// The column names become keys of fields_, which refresh() and fieldLeft() use to find each edit.
constexpr Field kFields[] = {
    {"Labor-Nr.", "LaborNr"},        {"Kastengrösse", "KastenGr"},   {"Loader-Dateien vorhalten", "MaxArchive"},
    {"Log-Daten in DB vorhalten (Monate)", "MaxLogMonate"},         {"Geräte-ID", "GName"},
    {"pH-ID", "PHID"},               {"MSC-ID 1", "MSCID1"},         {"MSC-ID 2", "MSCID2"},
    {"MSC-ID 3", "MSCID3"},          {"Platten-Platz (in MB)", "PlattenPlatz1"},
};

}  // namespace

// Every line edit is put into fields_ and every check box into boxes_, keyed by column, so
// refresh() can walk both maps. The page holds both core objects by reference and shows nothing
// until refresh() is called.
ProcessingWidget::ProcessingWidget(settings::ProcessingParameters& params, settings::ExaminationKinds& kinds,
                                   QWidget* parent)
    : QWidget(parent), p_(params), kinds_core_(kinds) {
    setObjectName("ParameterVerarbeitungPanel");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    batchKind_ = new QComboBox(this);
    batchKind_->addItems({"BS", "Tag - Kasten", "Kasten"});
    form->addRow("Batchart Labor", batchKind_);
    // The combo index is stored as batchid: "BS" is "0", "Tag - Kasten" is "1" and "Kasten" is
    // "2". refresh() reads it back for the PruefIt box.
    connect(batchKind_, &QComboBox::activated, this, [this](int i) {
        p_.set("batchid", std::to_string(i));
        refresh();
    });
    keyKind_ = new QComboBox(this);
    keyKind_->addItems({"1 = BS", "2 = BN", "5 = EU"});
    form->addRow(QString::fromUtf8("Standard-Schlüsselart"), keyKind_);
    // Only the first character of the entry is stored, so "5 = EU" stores "5".
    connect(keyKind_, &QComboBox::activated, this,
            [this](int) { p_.set("SCHART", keyKind_->currentText().left(1).toStdString()); });
    // Each edit reports its column to fieldLeft() when editing finishes.
    for (const auto& f : kFields) {
        auto* e = new QLineEdit(this);
        const QString column = QString::fromLatin1(f.column);
        fields_[column] = e;
        form->addRow(QString::fromUtf8(f.caption), e);
        connect(e, &QLineEdit::editingFinished, this, [this, column] { fieldLeft(column); });
    }
    left->addLayout(form);
    auto* limits = new QGridLayout;
    int row = 0;
    // Each limit row has its label in column 0, the minimum in column 1 and the maximum in column
    // 2.
    for (const auto& [caption, lo, hi] : {std::tuple{"Milchmenge Min/Max (kg)", "MilchMin", "MilchMax"},
                                          std::tuple{"Zellzahl Min/Max", "ZZMin", "ZZMax"},
                                          std::tuple{"pH-Wert außerhalb Grenzwert", "PHMin", "PHMax"}}) {
        limits->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        int c = 1;
        for (const char* column : {lo, hi}) {
            auto* e = new QLineEdit(this);
            const QString name = QString::fromLatin1(column);
            fields_[name] = e;
            limits->addWidget(e, row, c++);
            connect(e, &QLineEdit::editingFinished, this, [this, name] { fieldLeft(name); });
        }
        ++row;
    }
    left->addLayout(limits);
    auto* features = new QGroupBox(QStringLiteral("Zusatzwerte"), this);
    auto* fg = new QGridLayout(features);
    fg->addWidget(new QLabel(QStringLiteral("Text"), features), 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("Code"), features), 0, 2);
    fg->addWidget(new QLabel(QStringLiteral("Nachkommastellen"), features), 0, 3);
    // Feature rows 1..3 get columns named stem plus number, for example "MerkmalWert2".
    for (int n = 1; n <= 3; ++n) {
        fg->addWidget(new QLabel(QStringLiteral("Zusatzwert ") + QString::number(n), features), n, 0);
        int c = 1;
        for (const char* stem : {"MerkmalText", "MerkmalWert", "MerkmalDezimal"}) {
            auto* e = new QLineEdit(features);
            const QString name = QString::fromLatin1(stem) + QString::number(n);
            fields_[name] = e;
            fg->addWidget(e, n, c++);
            connect(e, &QLineEdit::editingFinished, this, [this, name] { fieldLeft(name); });
        }
    }
    left->addWidget(features);
    // free_ shows the free space; refresh() updates it only when a size is available.
    free_ = new QLabel(this);
    left->addWidget(free_);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QString::fromUtf8("Übernehmen"), this);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(save, &QPushButton::clicked, this, &ProcessingWidget::saveClicked);
    connect(cancel, &QPushButton::clicked, this, &ProcessingWidget::cancelClicked);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    left->addLayout(buttons);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // Each click stores the value and calls refresh(), because several limit fields are enabled
    // from these boxes.
    for (const auto& b : kBoxes) {
        auto* cb = new QCheckBox(QString::fromUtf8(b.caption), this);
        const QString column = QString::fromLatin1(b.column);
        boxes_[column] = cb;
        right->addWidget(cb);
        const bool digits = b.digits;
        connect(cb, &QCheckBox::clicked, this, [this, column, digits](bool on) {
            p_.set(column.toStdString(), digits ? (on ? "1" : "0") : (on ? "J" : "N"));
            refresh();
        });
    }
    kinds_ = new QTableWidget(0, 3, this);
    kinds_->setHorizontalHeaderLabels({"Code", "Beschreibung", "Nachkomma"});
    kinds_->horizontalHeader()->setStretchLastSection(true);
    // Clicking the Code header switches the table to the editable list and shows closeKinds_,
    // which switches back.
    connect(kinds_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0) showEditableKinds(true);
    });
    // Only edits in the editable list are stored, keyed by the code in column 0. columns[c] maps
    // column 1 to "Beschreibung" and 2 to "nachkomma"; column 0 is never stored.
    connect(kinds_, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (filling_ || !editableKinds_) return;
        const int code = kinds_->item(r, 0)->text().toInt();
        static const char* const columns[] = {"", "Beschreibung", "nachkomma"};
        if (c > 0) kinds_core_.store(code, columns[c], kinds_->item(r, c)->text().toStdString());
    });
    right->addWidget(kinds_, 1);
    closeKinds_ = new QPushButton(QString::fromUtf8("S&chließen"), this);
    closeKinds_->hide();
    connect(closeKinds_, &QPushButton::clicked, this, [this] { showEditableKinds(false); });
    auto* transfer = new QPushButton(QString::fromUtf8("Übertragen"), this);
    transfer->setEnabled(false);
    auto* kb = new QHBoxLayout;
    kb->addWidget(closeKinds_);
    kb->addWidget(transfer);
    right->addLayout(kb);
    top->addLayout(right, 1);
}

// Picks the setter by column. Yield and pH limits have their own setters. Feature code and
// decimals take the number from the last character, so "MerkmalDezimal3" gives 3. Every other
// column is stored only if its text changed. refresh() then reformats all fields.
void ProcessingWidget::fieldLeft(const QString& column) {
    if (filling_) return;
    auto* e = fields_.value(column);
    const std::string text = e->text().toStdString();
    const std::string c = column.toStdString();
    if (column == "MilchMin" || column == "MilchMax") {
        p_.setYield(c, text);
    } else if (column == "PHMin" || column == "PHMax") {
        p_.setPh(c, text);
    } else if (column.startsWith("MerkmalWert")) {
        p_.setFeatureCode(column.right(1).toInt(), text);
    } else if (column.startsWith("MerkmalDezimal")) {
        p_.setFeatureDecimals(column.right(1).toInt(), text);
    } else if (q(p_.value(c)) != e->text()) {
        p_.set(c, text);
    }
    refresh();
}

// Writes every control from the parameters while filling_ silences the edit handlers, then refills
// the kinds table.
void ProcessingWidget::refresh() {
    filling_ = true;
    const auto v = [this](const char* c) { return q(p_.value(c)); };
    // A non-numeric batchid reads as 0, which gives "BS", and out-of-range values are clamped.
    // "7", for example, shows "Kasten".
    batchKind_->setCurrentIndex(std::clamp(v("batchid").toInt(), 0, 2));
    const QString schart = v("SCHART");
    // "2" selects "2 = BN" and "5" selects "5 = EU"; any other value shows "1 = BS".
    keyKind_->setCurrentIndex(schart == "2" ? 1 : schart == "5" ? 2 : 0);
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it) {
        const QString val = q(p_.value(it.key().toStdString()));
        // Both "J" and "1" check a box, whichever pair the column stores.
        it.value()->setChecked(val == "J" || val == "1");
    }
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        const std::string c = it.key().toStdString();
        QString shown = q(p_.value(c));
        if (it.key() == "MilchMin" || it.key() == "MilchMax") shown = q(settings::showYield(shown.toDouble()));
        if (it.key() == "PHMin" || it.key() == "PHMax") shown = q(settings::showPh(shown.toDouble()));
        it.value()->setText(shown);
    }
    // Limits only with their check; the check-digit rule never with batch kind "BS".
    const bool milk = v("MilchPruef") != "N", cells = v("ZZPruef") != "N", ph = v("PHLoesch") == "J";
    // Milk and cell limits stay enabled unless their check is exactly "N", whereas the pH limits
    // need exactly "J".
    fields_["MilchMin"]->setEnabled(milk);
    fields_["MilchMax"]->setEnabled(milk);
    fields_["ZZMin"]->setEnabled(cells);
    fields_["ZZMax"]->setEnabled(cells);
    fields_["PHMin"]->setEnabled(ph);
    fields_["PHMax"]->setEnabled(ph);
    // Enabled for any batchid other than "0", for example "2".
    boxes_["PruefIt"]->setEnabled(v("batchid") != "0");
    // Only the feature text and code edits are hidden; their labels and the decimal edits stay
    // visible.
    const bool showFeatures = v("MerkmaleAnzeigen") == "J";
    for (int n = 1; n <= 3; ++n) {
        fields_["MerkmalText" + QString::number(n)]->setVisible(showFeatures);
        fields_["MerkmalWert" + QString::number(n)]->setVisible(showFeatures);
    }
    // When no free size is available, the label keeps its earlier text.
    if (const auto mb = platform::freeMegabytes(QDir::currentPath().toStdString()))
        free_->setText(QString::number(qulonglong(*mb)) + " MB frei");
    filling_ = false;
    fillKinds();
}

// Shows the editable or the active kinds, with columns read by name. Code is always read-only, and
// every cell is read-only in the active view.
void ProcessingWidget::fillKinds() {
    filling_ = true;
    const auto rs = editableKinds_ ? kinds_core_.editable() : kinds_core_.active();
    kinds_->setRowCount(int(rs.rowCount()));
    for (int r = 0; r < int(rs.rowCount()); ++r) {
        int c = 0;
        for (const char* column : {"Code", "Beschreibung", "nachkomma"}) {
            auto* item = new QTableWidgetItem(q(rs.at(std::size_t(r), column).str()));
            if (!editableKinds_ || c == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            kinds_->setItem(r, c++, item);
        }
    }
    filling_ = false;
}

// Switches the mode and refills the table; the close button is visible only in editable mode.
void ProcessingWidget::showEditableKinds(bool editable) {
    editableKinds_ = editable;
    closeKinds_->setVisible(editable);
    fillKinds();
}

// Saves the processing parameters, then re-reads them so the page shows what was stored.
void ProcessingWidget::saveClicked() {
    p_.save();
    refresh();
}

// After cancel() the page re-reads the parameters so the controls match them again.
void ProcessingWidget::cancelClicked() {
    p_.cancel();
    refresh();
}

}  // namespace palvorin::gui
