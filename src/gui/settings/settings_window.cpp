// The settings window's frame.
#include "gui/settings/settings_window.h"

#include <QCloseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "gui/settings/capture_widget.h"
#include "gui/settings/directories_widget.h"
#include "gui/settings/filter_rules_widget.h"
#include "gui/settings/processing_widget.h"
#include "gui/settings/users_widget.h"

namespace palvorin::gui {

SettingsWindow::SettingsWindow(settings::Settings& core, QWidget* parent)
    : QWidget(parent, Qt::Window), core_(core) {
    // All five pages are built once and stacked here; showPage only switches the current one, so
    // each page keeps its widgets between openings.
    setObjectName("TEinstell");
    auto* col = new QVBoxLayout(this);
    stack_ = new QStackedWidget(this);
    col->addWidget(stack_);
    directories_ = new DirectoriesWidget(core.directories, this);
    processing_ = new ProcessingWidget(core.processing, core.examinationKinds, this);
    capture_ = new CaptureWidget(core, this);
    users_ = new UsersWidget(core.users, this);
    filters_ = new FilterRulesWidget(core.filterRules, this);
    for (QWidget* w : std::initializer_list<QWidget*>{directories_, processing_, capture_, users_, filters_})
        stack_->addWidget(w);
    // Only the filter-rules page can close the window this way, and that close still passes
    // through closeEvent.
    connect(filters_, &FilterRulesWidget::closeRequested, this, &QWidget::close);
    resize(1000, 700);
}

bool SettingsWindow::showPage(settings::Page page) {
    // The core decides whether the page may open; on refusal the title, current page and
    // visibility stay as they were.
    if (!core_.openPage(page)) return false;
    page_ = page;
    setWindowTitle(QString::fromStdString(settings::captionOf(page)));
    // Each page is refreshed before it becomes current, so it shows what the core holds after
    // openPage.
    switch (page) {
    case settings::Page::Directories: directories_->refresh(); stack_->setCurrentWidget(directories_); break;
    case settings::Page::Processing: processing_->refresh(); stack_->setCurrentWidget(processing_); break;
    case settings::Page::Capture: capture_->refresh(); stack_->setCurrentWidget(capture_); break;
    case settings::Page::Users: users_->refresh(); stack_->setCurrentWidget(users_); break;
    case settings::Page::FilterRules: filters_->refresh(); stack_->setCurrentWidget(filters_); break;
    }
    showMaximized();
    raise();
    activateWindow();
    return true;
}

void SettingsWindow::closeEvent(QCloseEvent* e) {
    // The window never refuses to close.
    core_.close();
    // closed is an empty std::function unless the owner sets it.
    if (closed) closed();
    e->accept();
}

}  // namespace palvorin::gui
