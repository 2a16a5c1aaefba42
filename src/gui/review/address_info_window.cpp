// The window "Adress-Info" bound to the core's list, search and detail.
#include "gui/review/address_info_window.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/review/master_record_view.h"

namespace palvorin::gui {

// The list's lines as the core holds them; one empty line when there are none.
class AddressListModel : public QAbstractTableModel {
public:
    // Holds only a reference to the core's list, so every call reads info_.lines() at that moment.
    AddressListModel(review::AddressInfo& info, QObject* parent) : QAbstractTableModel(parent), info_(info) {}
    // An empty reset is enough because the data is read from the core on demand; call it after
    // every change to the core's lines so the view asks again.
    void reload() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // With 0 lines this gives 1 row, and data() returns an empty value for it through its
        // bounds check.
        return parent.isValid() ? 0 : std::max(1, int(info_.lines().size()));
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : review::AddressInfo::kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= info_.lines().size()) return {};
        const auto& l = info_.lines()[std::size_t(index.row())];
        // The column index picks from these six in title order, so columnCount must not exceed
        // six.
        const std::string* values[] = {&l.edvnr, &l.bs, &l.bn, &l.eu, &l.ae, &l.name};
        return QString::fromStdString(*values[index.column()]);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* titles[] = {"EDVNR", "BS", "BN", "EU", "AE", "NAME"};
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 6) return {};
        return QString::fromLatin1(titles[section]);
    }

private:
    review::AddressInfo& info_;
};

AddressInfoWindow::AddressInfoWindow(review::AddressInfo& info, QWidget* parent) : QDialog(parent), info_(info) {
    setObjectName("AdressInfo");
    setWindowTitle(QStringLiteral("Betriebs-Stamm-Daten     -     Übersicht"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Betriebs-Stamm-Daten"), this));
    count_ = new QLabel(this);
    count_->setObjectName("Anzahl");
    top->addWidget(count_);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Suchen (Betriebsnummer oder Name):"), this));
    search_ = new QLineEdit(this);
    search_->setObjectName("Suche");
    top->addWidget(search_);
    col->addLayout(top);

    model_ = new AddressListModel(info_, this);
    list_ = new QTableView(this);
    list_->setObjectName("AdressListe");
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setVisible(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    const int widths[] = {120, 120, 120, 120, 30, 200};
    for (int i = 0; i < 6; ++i) list_->setColumnWidth(i, widths[i]);
    list_->horizontalHeader()->setSectionsClickable(true);
    col->addWidget(list_, 1);

    detailArea_ = new QGroupBox(QStringLiteral("Adress - Info"), this);
    detailArea_->setObjectName("DetailAdressInfo");
    auto* detailCol = new QVBoxLayout(detailArea_);
    // On a small screen the detail scrolls; its buttons and the window's stay in sight.
    auto* scroll = new QScrollArea(detailArea_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget moves it into the scroll area, which then owns it.
    detail_ = new MasterRecordView(review::MasterView::Info);
    scroll->setWidget(detail_);
    detailCol->addWidget(scroll);
    auto* detailButtons = new QHBoxLayout;
    rearchive_ = new QPushButton(QStringLiteral("&Rearchivierung"), detailArea_);
    rearchive_->setObjectName("Rearchivierung");
    save_ = new QPushButton(QStringLiteral("Speichern"), detailArea_);
    save_->setObjectName("DetailSpeichern");
    closeDetail_ = new QPushButton(QStringLiteral("S&chließen"), detailArea_);
    closeDetail_->setObjectName("DetailSchliessen");
    for (QPushButton* b : {rearchive_, save_, closeDetail_}) {
        // With no auto-default button, Enter in the search field only runs the search and does not
        // click a button.
        b->setAutoDefault(false);
        detailButtons->addWidget(b);
    }
    detailButtons->addStretch(1);
    detailCol->addLayout(detailButtons);
    detailArea_->setVisible(false);
    col->addWidget(detailArea_, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    close_ = new QPushButton(QStringLiteral("S&chließen"), this);
    close_->setObjectName("Schliessen");
    close_->setAutoDefault(false);
    bottom->addWidget(close_);
    col->addLayout(bottom);

    connect(search_, &QLineEdit::returnPressed, this, &AddressInfoWindow::runSearch);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &AddressInfoWindow::titleClicked);
    // On an empty list the blank row has no line, so openDetail gets row 0 and passes an empty
    // edvnr to the core.
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openDetail(i.row()); });
    connect(rearchive_, &QPushButton::clicked, this, [this] {
        // The hook is optional; without one the button does nothing. It gets the edvnr that the
        // core holds for the shown detail.
        if (rearchive) rearchive(info_.detailEdvnr());
    });
    connect(save_, &QPushButton::clicked, this, &AddressInfoWindow::saveDetail);
    connect(closeDetail_, &QPushButton::clicked, this, &AddressInfoWindow::closeDetail);
    connect(close_, &QPushButton::clicked, this, &AddressInfoWindow::closeWindow);
    // Clicking an address value in the detail copies it to the clipboard.
    detail_->addressClicked = [](const QString& value) { QGuiApplication::clipboard()->setText(value); };

    // The list is filled from whatever open() leaves in the core's lines, with an empty search
    // field.
    info_.open();
    search_->clear();
    refreshList();
    search_->setFocus();
    // Over the main window, but never beyond the screen, so the bottom buttons stay reachable.
    if (parent) {
        // If the main window reaches below the screen's available area, the intersection cuts the
        // dialog off at that edge.
        QRect area = parent->window()->geometry();
        if (const QScreen* screen = parent->screen()) area = area.intersected(screen->availableGeometry());
        setGeometry(area);
    }
}

// The count shows the real lines, so an empty list reads 0 although one blank row is shown; the
// first row is then selected.
void AddressInfoWindow::refreshList() {
    model_->reload();
    count_->setText(QString::number(info_.lines().size()));
    list_->selectRow(0);
}

// Hands the search text to the core, then reloads the list, count and selection from the lines the
// core holds now.
void AddressInfoWindow::runSearch() {
    info_.search(search_->text().toStdString());
    refreshList();
}

// Sorting keeps the number of lines, so the count is not touched; only the view reloads and the
// selection goes back to row 0.
void AddressInfoWindow::titleClicked(int column) {
    info_.sort(column);
    model_->reload();
    list_->selectRow(0);
}

// If the core refuses the detail, nothing in the window changes; otherwise the area appears with
// the record or an empty view, and whether the record is writable enables the buttons and the
// option box.
void AddressInfoWindow::openDetail(int row) {
    const std::string edvnr = row >= 0 && std::size_t(row) < info_.lines().size() ? info_.lines()[std::size_t(row)].edvnr
                                                                                  : std::string();
    if (!info_.showDetail(edvnr)) return;
    detailArea_->setVisible(true);
    if (info_.detailFound()) {
        detail_->showRecord(info_.db(), info_.detail(), info_.detailEditable(),
                            [this](std::string_view column, std::string_view text) {
                                // Option edits in the view go straight to the core, and its answer
                                // is returned to the view.
                                return info_.setDetailOption(column, text);
                            });
    } else {
        detail_->clear();
        detail_->setDetailsVisible(false);
    }
    // Only a writable detail allows Rearchivierung, Speichern and option changes; focus goes to
    // the record, or to S&chließen when it is read-only.
    const bool writer = info_.detailEditable();
    rearchive_->setEnabled(writer);
    save_->setEnabled(writer);
    detail_->optionsBox()->setEnabled(writer);
    if (writer)
        detail_->setFocus();
    else
        closeDetail_->setFocus();
}

void AddressInfoWindow::saveDetail() {
    info_.saveDetail();
}

void AddressInfoWindow::closeDetail() {
    // The core closes its detail first, then the view is cleared and hidden and focus returns to
    // the search field.
    info_.closeDetail();
    detail_->clear();
    detailArea_->setVisible(false);
    search_->setFocus();
    list_->viewport()->update();
}

// Used by S&chließen and by reject, which Escape and the title bar's close button call, so every
// way out closes the detail in the core and clears the search before the dialog closes.
void AddressInfoWindow::closeWindow() {
    closeDetail();
    search_->clear();
    QDialog::reject();
}

}  // namespace palvorin::gui
