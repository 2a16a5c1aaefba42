// The wiring of the tab "Stamm" and of "Adress-Info" inside the window.
#include "gui/review/masterdata_faces.h"

#include <QAbstractButton>

#include "gui/mainwindow/hauptform.h"
#include "gui/review/address_info_window.h"
#include "gui/review/master_record_view.h"

namespace palvorin::gui {

// `tab_` is built on the core's rebuild. The record view goes to the window, and the core is given
// `enter` as its hook for entering master data.
MasterDataFaces::MasterDataFaces(THauptForm& window, review::Review& review, std::function<foundation::Context*()> context)
    : QObject(&window), window_(window), review_(review), context_(std::move(context)), tab_(review.rebuild()) {
    stamm_ = new MasterRecordView(review::MasterView::Stamm);
    window_.setMasterDataWidget(stamm_);
    review_.enterMasterData = [this](foundation::Context& ctx) { return enter(ctx); };
    window_.setHandler("Stamm:Speichern", [this] { save(); });
    window_.setHandler("SuchBtnClick", [this] { openAddressInfo(); });
    // The farm tab's re-archiving button is not shown: it lives in "Adress-Info".
    for (QAbstractButton* b : window_.buttonsFor("ReBtnClick")) b->setHidden(true);
}

// Removes the hook so the core, which may outlive this object, cannot call into it after deletion.
MasterDataFaces::~MasterDataFaces() { review_.enterMasterData = nullptr; }

// If the tab cannot enter for the selected overview line, the view is emptied and the core learns
// of the failure.
bool MasterDataFaces::enter(foundation::Context& ctx) {
    if (!tab_.enter(ctx, review::selectedLine(review_.overview()))) {
        stamm_->clear();
        return false;
    }
    // The setter fetches the context when the choice is made. Without one it returns an empty
    // string, which the view shows as the blank entry.
    stamm_->showRecord(ctx.db, tab_.record(), ctx.canWrite(), [this](std::string_view column, std::string_view text) {
        foundation::Context* c = context_();
        return c ? tab_.setOption(*c, column, text) : std::string();
    });
    // Focus moves to the record only when the user may write.
    if (ctx.canWrite()) stamm_->setFocus();
    return true;
}

void MasterDataFaces::save() {
    if (foundation::Context* ctx = context_()) tab_.save(*ctx);
}

void MasterDataFaces::openAddressInfo() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::AddressInfo info(*ctx);
    AddressInfoWindow w(info, &window_);
    if (prepareInfoWindow) prepareInfoWindow(w);
    // The tabs stay locked while the window is open.
    window_.setChildWindowOpen(true);
    if (showInfoWindow)
        showInfoWindow(w);
    else
        w.exec();
    window_.setChildWindowOpen(false);
}

}  // namespace palvorin::gui
