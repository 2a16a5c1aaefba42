// The wiring of rename, merge and delete inside the window.
#include "gui/review/maintenance_faces.h"

#include "gui/mainwindow/hauptform.h"
#include "gui/review/delete_panel.h"
#include "gui/review/rename_panel.h"
#include "review/batch_delete.h"
#include "review/batch_merge.h"
#include "review/batch_rename.h"

namespace palvorin::gui {

// Parented to the window, so Qt deletes this object with it. The three handlers registered by name
// capture `this`, which stays valid for as long as the window can fire them.
MaintenanceFaces::MaintenanceFaces(THauptForm& window, processing::Rebuild& rebuild,
                                   std::function<foundation::Context*()> context)
    : QObject(&window), window_(window), rebuild_(rebuild), context_(std::move(context)) {
    window_.setHandler("UmbennenBtnClick", [this] { rename(); });
    window_.setHandler("ZusammenBtnClick", [this] { merge(); });
    window_.setHandler("LoeschBtnClick", [this] { remove(); });
}

// The context is fetched anew on each click, and without one nothing happens. If `open` refuses
// the overview's selected line and visible rows, no panel is shown.
void MaintenanceFaces::rename() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::BatchRename r(*ctx, rebuild_);
    if (!r.open(review::selectedLine(rebuild_.overview()), rebuild_.overview().visible())) return;
    RenamePanel panel(r, &window_);
    // Tests can install the hook to drive the panel themselves; otherwise the panel runs modally.
    if (showRenamePanel)
        showRenamePanel(panel);
    else
        panel.exec();
    // A rename the panel left open when it closed is cancelled here, so no half-finished change
    // outlives the panel.
    if (r.isOpen()) r.cancel();
    window_.focusOverview();
}

// Merge has no panel: it runs at once on the selected line and visible rows.
void MaintenanceFaces::merge() {
    if (foundation::Context* ctx = context_())
        review::mergeBlocks(*ctx, rebuild_, review::selectedLine(rebuild_.overview()), rebuild_.overview().visible());
}

// Follows the same steps as rename, including the cancel of a delete that is still open after the
// panel closes.
void MaintenanceFaces::remove() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::BatchDelete d(*ctx, rebuild_);
    if (!d.open(review::selectedLine(rebuild_.overview()), rebuild_.overview().visible())) return;
    DeletePanel panel(d, &window_);
    if (showDeletePanel)
        showDeletePanel(panel);
    else
        panel.exec();
    if (d.isOpen()) d.cancel();
    window_.focusOverview();
}

}  // namespace palvorin::gui
