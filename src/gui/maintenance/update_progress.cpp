/*
 * Shows the live update's progress lines in a bottom dock of the main window that starts hidden.
 * add appends a line, scrolls to it and lets the list paint at once; setListVisible shows or hides
 * the dock. Dock and list are held through QPointer, so once the window has destroyed them every
 * call does nothing.
 */
#include "gui/maintenance/update_progress.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QMainWindow>

namespace palvorin::gui {

namespace {

// The transfer runs on this thread: let the list paint, but take no input.
void paintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

UpdateProgressList::UpdateProgressList(QMainWindow* window)
    : dock_(new QDockWidget(QStringLiteral("Live-Update"), window)), list_(new QListWidget(dock_)) {
    dock_->setObjectName("UpdateListe");
    // The dock can't be closed, moved or floated, so only setListVisible decides whether it is
    // visible.
    dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock_->setWidget(list_);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock_);
    dock_->hide();
}

void UpdateProgressList::clear() {
    if (list_) list_->clear();
}

void UpdateProgressList::add(std::string_view line) {
    if (!list_) return;
    list_->addItem(QString::fromUtf8(line.data(), qsizetype(line.size())));
    list_->scrollToBottom();
    paintNow();
}

void UpdateProgressList::setListVisible(bool visible) {
    if (!dock_) return;
    dock_->setVisible(visible);
    paintNow();
}

}  // namespace palvorin::gui
