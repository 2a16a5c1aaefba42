// The export window and the export command's view of the main window.
#include "gui/export/export_window.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/export/script_panel.h"
#include "gui/mainwindow/hauptform.h"

namespace palvorin::gui {

// main_ is a QPointer, so the later checks of it also cover a main window that has since been
// destroyed.
TDatenExp::TDatenExp(THauptForm* mainWindow) : QWidget(mainWindow, Qt::Window), main_(mainWindow) {
    setObjectName("TDatenExp");
    setWindowTitle(QStringLiteral("Datenexport"));
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(panel);
    label_ = new QLabel(QStringLiteral("Anzahl Datensätze exportiert"), panel);
    label_->setObjectName("Label1");
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    inner->addWidget(label_);
    bar_ = new QProgressBar(panel);
    bar_->setObjectName("ProgressBar1");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setStyleSheet("QProgressBar::chunk { background-color: #2e9e3c; }");
    inner->addWidget(bar_);
    layout->addWidget(panel);
    layout->addStretch(1);
}

// Resets the bar, marks a child window open on the main window, shows the window maximized and
// processes pending non-input events, so the window appears before the run continues on this
// thread.
void TDatenExp::opened() {
    bar_->setValue(0);
    if (main_) main_->setChildWindowOpen(true);
    showMaximized();
    label_->raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDatenExp::closed() {
    hide();
    if (main_) main_->setChildWindowOpen(false);
}

void TDatenExp::progress(int percent) {
    // Out-of-range values are held within 0..100, so 130 shows as 100.
    bar_->setValue(std::clamp(percent, 0, 100));
    // The run works on this thread: let the bar paint.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TDatenExp::progressValue() const { return bar_->value(); }
QString TDatenExp::labelText() const { return label_->text(); }

ExportHostWindow::~ExportHostWindow() = default;

// Without a main window the check passes as if the farms page were active.
bool ExportHostWindow::onFarmsTab() { return !main_ || main_->activePage() == foundation::Page::Betriebe; }

// Without an overviewShown callback the overview counts as visible.
bool ExportHostWindow::overviewVisible() { return overviewShown ? overviewShown() : true; }

exporting::ExportView* ExportHostWindow::exportView() {
    // One window at a time; a window left over from an error is reused.
    if (!window_) window_ = new TDatenExp(main_);
    // The QPointer reads null once the window has been deleted, and a new window is made then.
    return window_;
}

exporting::ScriptView* ExportHostWindow::scriptView() {
    if (!panel_) panel_ = new ScriptPanel(main_);
    return panel_;
}

void ExportHostWindow::showWorkingPanel(bool visible) {
    // The working panel and the child-window mark are opposites, so showing the panel clears the
    // mark.
    if (main_) main_->setChildWindowOpen(!visible);
}

void ExportHostWindow::clearManualFinishMark() {
    if (clearMark) clearMark();
}

}  // namespace palvorin::gui
