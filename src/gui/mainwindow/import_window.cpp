/*
 * Shows an import that runs on the GUI thread: four counters, a status line with a list of every
 * status text of the run, and two percentage gauges. Every update ends in repaintSoon, which lets
 * the window paint at most every 100 ms unless forced. opened resets the display and tells the
 * main window a child window is open, and closed clears that flag again. ImportHostWindow creates
 * one TDatenImp on first request and reuses it, but builds a new master-data window on each call.
 */
#include "gui/mainwindow/import_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/import/masterdata_window.h"
#include "gui/mainwindow/hauptform.h"

namespace palvorin::gui {

// Qt::Window makes this a top-level window while the main window stays its parent and owner.
TDatenImp::TDatenImp(THauptForm* mainWindow) : QWidget(mainWindow, Qt::Window), main_(mainWindow) {
    setObjectName("TDatenImp");
    setWindowTitle(QStringLiteral("Datenimport"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // One row per counter: the caption from kCounterCaptions in column 0 and the value label in
    // column 1. Both arrays have four entries.
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kCounterCaptions[i]), this), int(i), 0);
        counters_[i] = new QLabel(QStringLiteral("0"), this);
        counters_[i]->setObjectName(QStringLiteral("counter%1").arg(i));
        grid->addWidget(counters_[i], int(i), 1);
    }
    layout->addLayout(grid);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    layout->addWidget(status_);
    for (auto*& g : gauges_) {
        g = new QProgressBar(this);
        g->setRange(0, 100);
        g->setValue(0);
        layout->addWidget(g);
    }
    steps_ = new QListWidget(this);
    layout->addWidget(steps_, 1);
}

// Every import starts from zeros and an empty list, so values of an earlier run never show.
void TDatenImp::opened() {
    for (auto* c : counters_) c->setText(QStringLiteral("0"));
    for (auto* g : gauges_) g->setValue(0);
    status_->clear();
    steps_->clear();
    if (main_) main_->setChildWindowOpen(true);
    showMaximized();
    raise();
    // Forced, so the reset window paints at once whatever the time of the last paint.
    repaintSoon(true);
}

void TDatenImp::closed() {
    hide();
    if (main_) main_->setChildWindowOpen(false);
}

void TDatenImp::counters(const import::ImportCounters& c) {
    // The order must match kCounterCaptions: counter i shows values[i].
    const int values[] = {c.recordsRead, c.adisBatches, c.analyses, c.count};
    for (std::size_t i = 0; i < counters_.size(); ++i) counters_[i]->setNum(values[i]);
    repaintSoon();
}

void TDatenImp::status(std::string_view text) {
    const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
    status_->setText(t);
    // The label holds only the latest text, while the list keeps the whole history of the run.
    steps_->addItem(t);
    repaintSoon(true);
}

void TDatenImp::gauge(int which, int percent) {
    // An unknown gauge index is ignored, and percent is clamped, so 130 shows as 100 and -5 as 0.
    if (which < 0 || which >= int(gauges_.size())) return;
    gauges_[std::size_t(which)]->setValue(std::clamp(percent, 0, 100));
    repaintSoon();
}

// at() throws std::out_of_range on a bad index, unlike gauge(), which ignores one.
QString TDatenImp::counterText(int index) const { return counters_.at(std::size_t(index))->text(); }
QString TDatenImp::statusText() const { return status_->text(); }
int TDatenImp::gaugeValue(int which) const { return gauges_.at(std::size_t(which))->value(); }

void TDatenImp::repaintSoon(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // Throttle: updates 30 ms and 60 ms after the last paint pump no events, and one at 120 ms
    // does. Skipped updates still show at the next paint.
    if (!force && now - lastPaint_ < std::chrono::milliseconds(100)) return;
    lastPaint_ = now;
    // Paint and timer events run, but clicks and keys wait, so no command can start in the middle
    // of the import.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

import::ImportView* ImportHostWindow::importView() {
    // window_ is a QPointer, so a destroyed window is created anew on the next request.
    if (!window_) window_ = new TDatenImp(main_);
    return window_;
}

import::MasterDataView* ImportHostWindow::masterDataView(import::MasterDataWindow kind) {
    return MasterDataImportWindow::create(kind, main_);
}

void ImportHostWindow::showInfoPanel(bool visible) {
    // Inverted on purpose: while the info panel is visible, the main window is told no child
    // window is open.
    if (main_) main_->setChildWindowOpen(!visible);
}

// With the main window gone, the farms tab counts as active.
bool ImportHostWindow::onFarmsTab() { return !main_ || main_->activePage() == foundation::Page::Betriebe; }

}  // namespace palvorin::gui
