#pragma once
// The window "Einstellungen" (TEinstell): one page at a time, chosen by the
// caption the main menu sets. The pages only bind their controls to the
// core's settings pages; closing posts what is pending.
#include <QWidget>
#include <functional>
#include <memory>

#include "settings/settings.h"

class QStackedWidget;

namespace palvorin::gui {

class DirectoriesWidget;
class ProcessingWidget;
class CaptureWidget;
class UsersWidget;
class FilterRulesWidget;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(settings::Settings& core, QWidget* parent = nullptr);

    // Sets the caption of the page and shows it; false when its table
    // could not be opened (or the user lacks the right).
    bool showPage(settings::Page page);
    settings::Page page() const { return page_; }

    DirectoriesWidget* directories() const { return directories_; }
    ProcessingWidget* processing() const { return processing_; }
    CaptureWidget* capture() const { return capture_; }
    UsersWidget* users() const { return users_; }
    FilterRulesWidget* filterRules() const { return filters_; }

    // Told when the window closes (the main window reads the new values).
    std::function<void()> closed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    settings::Settings& core_;
    settings::Page page_ = settings::Page::Directories;
    QStackedWidget* stack_;
    DirectoriesWidget* directories_;
    ProcessingWidget* processing_;
    CaptureWidget* capture_;
    UsersWidget* users_;
    FilterRulesWidget* filters_;
};

}  // namespace palvorin::gui
