// The lists of farms registered for follow-up controls or BHV1 testing.
#include "gui/followup/registered_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {

// Farm numbers and AE sort as numbers.
class NumberItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Compares as numbers only when both texts parse as whole numbers, so "9" sorts before "10",
    // which as text would come after it. If either text fails to parse (empty, or with letters),
    // the base item's text comparison decides.
    bool operator<(const QTableWidgetItem& other) const override {
        bool a = false, b = false;
        const qlonglong x = text().toLongLong(&a), y = other.text().toLongLong(&b);
        if (a && b) return x < y;
        return QTableWidgetItem::operator<(other);
    }
};

}  // namespace

// Follow-up gets six columns and BHV1 five, because only follow-up has "Anmeldung am". In both,
// the last column is EDVNR and is hidden.
RegisteredList::RegisteredList(foundation::Context& ctx, followup::Kind kind, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind) {
    const bool followUp = kind == followup::Kind::FollowUp;
    setObjectName(followUp ? "NachkontrolleListe" : "BhvListe");
    setWindowTitle(QString::fromUtf8(followUp ? "Übersicht aller zur Nachkontrolle angemeldeten Betriebe"
                                              : "Übersicht aller zur BHV1 Prüfung angemeldeten Betriebe"));
    auto* col = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, followUp ? 6 : 5, this);
    QStringList titles{"Betrieb-Nr", "AE", "Name", followUp ? "K" : "B"};
    if (followUp) titles << "Anmeldung am";
    titles << "EDVNR";
    grid_->setHorizontalHeaderLabels(titles);
    // Widths are set for every column but the hidden last one. Follow-up uses all five; BHV1 uses
    // the first four, so its mark column gets 30 and 90 is unused.
    const int widths[] = {100, 30, 270, 30, 90};
    for (int c = 0; c < grid_->columnCount() - 1; ++c) grid_->setColumnWidth(c, widths[c]);
    grid_->setColumnHidden(grid_->columnCount() - 1, true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSortingEnabled(true);
    col->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    delete_ = new QPushButton(QString::fromUtf8("Löschen"), this);
    auto* close = new QPushButton(QString::fromUtf8("S&chließen"), this);
    connect(delete_, &QPushButton::clicked, this, &RegisteredList::deleteClicked);
    // Closing only hides the panel; open() fills the grid again each time it is shown.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(delete_);
    buttons->addWidget(close);
    buttons->addStretch(1);
    col->addLayout(buttons);
    resize(620, 420);
}

void RegisteredList::open() {
    fill();
    // Without write access the list is still shown, but "Löschen" is disabled.
    delete_->setEnabled(ctx_.canWrite());
    show();
    raise();
}

void RegisteredList::fill() {
    // Sorting is off while filling. With it on, the table would re-sort after each setItem, rows
    // could move under the index r, and a farm's cells could end up on different rows. Switching
    // it back on re-sorts by the column chosen before.
    grid_->setSortingEnabled(false);
    const auto farms = followup::registeredFarms(ctx_.db, kind_);
    grid_->setRowCount(int(farms.size()));
    for (int r = 0; r < int(farms.size()); ++r) {
        const auto& f = farms[std::size_t(r)];
        int c = 0;
        // Every cell carries the farm's satzId in UserRole, so a row still names its record after
        // sorting. c counts up with each put, so the order of the put calls fixes the columns.
        const auto put = [&](QTableWidgetItem* item) {
            item->setData(Qt::UserRole, qlonglong(f.satzId));
            grid_->setItem(r, c++, item);
        };
        put(new NumberItem(QString::fromStdString(f.bs)));
        put(new NumberItem(QString::fromStdString(f.ae)));
        put(new QTableWidgetItem(QString::fromStdString(f.kurzbez)));
        put(new QTableWidgetItem(QString::fromStdString(f.mark)));
        if (kind_ == followup::Kind::FollowUp) put(new QTableWidgetItem(QString::fromStdString(f.anmeldung)));
        put(new NumberItem(QString::number(f.edvnr)));
    }
    grid_->setSortingEnabled(true);
}

void RegisteredList::deleteClicked() {
    // currentRow is the row as shown after sorting; the satzId comes from that row's first cell.
    // The grid is filled again only when the removal reports success.
    const int row = grid_->currentRow();
    if (row < 0) return;
    if (followup::removeRegistration(ctx_, kind_, grid_->item(row, 0)->data(Qt::UserRole).toLongLong())) fill();
}

}  // namespace palvorin::gui
