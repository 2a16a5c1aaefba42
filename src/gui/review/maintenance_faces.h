#pragma once
// Binds the overview's crate and batch maintenance to the window: "Batch
// umbenennen" with its panel, "Zusammenführen", "Batch löschen" with its
// panel.
#include <QObject>
#include <functional>

#include "foundation/context.h"
#include "processing/rebuild.h"

namespace palvorin::gui {

class THauptForm;
class RenamePanel;
class DeletePanel;

class MaintenanceFaces : public QObject {
    Q_OBJECT
public:
    MaintenanceFaces(THauptForm& window, processing::Rebuild& rebuild, std::function<foundation::Context*()> context);

    // How a panel is shown: modal by default; tests answer it themselves.
    std::function<void(RenamePanel&)> showRenamePanel;
    std::function<void(DeletePanel&)> showDeletePanel;

    void rename();
    void merge();
    void remove();

private:
    THauptForm& window_;
    processing::Rebuild& rebuild_;
    std::function<foundation::Context*()> context_;
};

}  // namespace palvorin::gui
