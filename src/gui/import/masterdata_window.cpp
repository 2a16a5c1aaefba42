// The windows of the address and stable-book imports.
#include "gui/import/masterdata_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/mainwindow/hauptform.h"

namespace palvorin::gui {

// The switch covers every listed window. The return after it only handles a value outside the
// listed enumerators.
MasterDataImportWindow* MasterDataImportWindow::create(import::MasterDataWindow kind, THauptForm* mainWindow) {
    switch (kind) {
    case import::MasterDataWindow::Addresses: return new TStammImp(mainWindow);
    case import::MasterDataWindow::AdisAddresses: return new TStammAdisImp(mainWindow);
    case import::MasterDataWindow::StableBook: return new TSTBImp(mainWindow);
    }
    return new TStammImp(mainWindow);
}

// Each caption gets a row with its label and a counter that starts at "0". Counters are named
// "counter0", "counter1", … by their index.
MasterDataImportWindow::MasterDataImportWindow(THauptForm* mainWindow, const char* objectName, const QString& caption,
                                               const QString& button, const std::vector<const char*>& counterCaptions)
    : QWidget(mainWindow, Qt::Window), main_(mainWindow) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    // The window is deleted when it is closed, and closed() relies on that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    // The command presses the button; the operator only watches.
    button_ = new QPushButton(button, this);
    button_->setObjectName("start");
    button_->setEnabled(false);
    layout->addWidget(button_, 0, Qt::AlignLeft);
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < counterCaptions.size(); ++i) {
        captions_.push_back(new QLabel(QString::fromUtf8(counterCaptions[i]), this));
        grid->addWidget(captions_.back(), int(i), 0);
        counters_.push_back(new QLabel(QStringLiteral("0"), this));
        counters_.back()->setObjectName(QStringLiteral("counter%1").arg(i));
        grid->addWidget(counters_.back(), int(i), 1);
    }
    layout->addLayout(grid);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    layout->addWidget(status_);
    gauge_ = new QProgressBar(this);
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    layout->addWidget(gauge_);
    layout->addStretch(1);
}

// The main window is told a child window is open. The forced repaint shows the window before the
// import's work goes on.
void MasterDataImportWindow::opened() {
    if (main_) main_->setChildWindowOpen(true);
    showMaximized();
    raise();
    repaintSoon(true);
}

void MasterDataImportWindow::closed() {
    if (main_) main_->setChildWindowOpen(false);
    // Nothing of the window may be used after this call.
    close();  // freed: WA_DeleteOnClose
}

void MasterDataImportWindow::counters(const std::vector<int>& values) {
    // Only pairs up to the shorter of the two lists are set; extra values or counters are left
    // alone.
    for (std::size_t i = 0; i < counters_.size() && i < values.size(); ++i) counters_[i]->setNum(values[i]);
    repaintSoon();
}

void MasterDataImportWindow::status(std::string_view text) {
    status_->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    repaintSoon(true);
}

void MasterDataImportWindow::gauge(int percent) {
    // Out-of-range values are clamped, so 130 shows as 100 and -5 as 0.
    gauge_->setValue(std::clamp(percent, 0, 100));
    repaintSoon();
}

QString MasterDataImportWindow::counterCaption(int index) const { return captions_.at(std::size_t(index))->text(); }
QString MasterDataImportWindow::counterText(int index) const { return counters_.at(std::size_t(index))->text(); }
QString MasterDataImportWindow::statusText() const { return status_->text(); }
int MasterDataImportWindow::gaugeValue() const { return gauge_->value(); }
QString MasterDataImportWindow::buttonText() const { return button_->text(); }

// Unforced calls repaint at most once per 100 ms; opening and status texts always repaint. User
// input is left queued, so the window is drawn during a long import but takes no clicks or keys.
void MasterDataImportWindow::repaintSoon(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastPaint_ < std::chrono::milliseconds(100)) return;
    lastPaint_ = now;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Two counters: records inserted and records changed.
TStammImp::TStammImp(THauptForm* mainWindow)
    : MasterDataImportWindow(mainWindow, "TStammImp", QStringLiteral("Stammdaten Import"),
                             QStringLiteral("Stamm-Daten"), {"Sätze eingefügt", "Sätze geändert"}) {}

// Five counters: inserted and changed for each of the two entities, then records not processed.
TStammAdisImp::TStammAdisImp(THauptForm* mainWindow)
    : MasterDataImportWindow(mainWindow, "TStammAdisImp", QStringLiteral("Adis-Stammdaten-Import"),
                             QStringLiteral("Adis-Stamm-Daten"),
                             {"Sätze Entity 880001 eingefügt", "Sätze Entity 880001 geändert",
                              "Sätze Entity 880021 eingefügt", "Sätze Entity 880021 geändert",
                              "Sätze nicht verarbeitet"}) {}

// Three counters: records read, stable-book pages taken over and analyses taken over.
TSTBImp::TSTBImp(THauptForm* mainWindow)
    : MasterDataImportWindow(mainWindow, "TSTBImp", QStringLiteral("STBImp"), QStringLiteral("STB-Daten"),
                             {"Anzahl Datensätze gelesen", "Anzahl Stallbuchseiten übernommen",
                              "Anzahl Analysen übernommen"}) {}

}  // namespace palvorin::gui
