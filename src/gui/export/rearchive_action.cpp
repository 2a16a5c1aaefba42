// Re-archiving from the "Adress-Info" window.
#include "gui/export/rearchive_action.h"

#include <QMetaObject>

#include "export/rearchive.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/review/address_info_window.h"

namespace palvorin::gui {

void bindRearchive(AddressInfoWindow& info, THauptForm& window, std::function<foundation::Context*()> context) {
    info.rearchive = [&info, &window, context](const std::string& edvnr) {
        foundation::Context* ctx = context();
        if (!ctx || !exporting::rearchive(*ctx, edvnr)) return;
        info.closeWindow();
        // Once the window is gone, as if "&Import" was pressed.
        QMetaObject::invokeMethod(&window, [&window] { window.runCommand("ImportBtnClick"); }, Qt::QueuedConnection);
    };
}

}  // namespace palvorin::gui
