#pragma once
// The progress list of the live update: a text list docked at the bottom of
// the main window, shown while downloads are pending.
#include <QDockWidget>
#include <QListWidget>
#include <QPointer>

#include "maintenance/progress.h"

class QMainWindow;

namespace palvorin::gui {

class UpdateProgressList : public maintenance::ProgressList {
public:
    // Docks the list at the bottom of window, hidden; the window owns it.
    explicit UpdateProgressList(QMainWindow* window);

    void clear() override;
    void add(std::string_view line) override;
    void setListVisible(bool visible) override;

    QDockWidget* dock() const { return dock_; }
    QListWidget* list() const { return list_; }

private:
    QPointer<QDockWidget> dock_;
    QPointer<QListWidget> list_;
};

}  // namespace palvorin::gui
