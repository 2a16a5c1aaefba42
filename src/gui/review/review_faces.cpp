// The wiring of the tab "Batch" and its panels inside the window.
#include "gui/review/review_faces.h"

#include <QComboBox>
#include <QLabel>
#include <QMetaObject>
#include <QTableView>

#include "db/error.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/review/batch_page.h"
#include "gui/review/date_shift_panel.h"
#include "gui/review/farm_panel.h"
#include "gui/review/sample_view.h"
#include "review/date_shift.h"
#include "review/farm_assignment.h"
#include "review/selection_boxes.h"
#include "review/staging.h"

namespace palvorin::gui {

using foundation::Page;

// Catches `DbError` first, then any `std::exception`, and tells the operator. The result is then
// value-initialised: nothing for void, `nullopt` for an optional.
template <class Fn>
auto ReviewFaces::guarded(Fn fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const db::DbError& e) {
        window_.op().message(e.what(), foundation::MessageKind::Error);
    } catch (const std::exception& e) {
        window_.op().message(e.what(), foundation::MessageKind::Error);
    }
    return decltype(fn())();
}

ReviewFaces::ReviewFaces(THauptForm& window, review::Review& review, std::function<foundation::Context*()> context)
    : QObject(&window), window_(window), review_(review), context_(std::move(context)) {
    view_ = new SampleView(review_.display(), &window_.op());
    window_.setSampleWidget(view_);
    // After each change in the grid, the view selector and the counters are brought up to date.
    view_->changed = [this] {
        refreshViews();
        refreshCounters();
    };
    view_->originalOrder = [this] {
        // Rebuilding would discard staged corrections: with some pending,
        // only the original order comes back.
        review::SampleDisplay& d = review_.display();
        foundation::Context* ctx = context_();
        if (!ctx) return;
        // With corrections pending for this user, the current view is selected again instead of
        // rebuilding the display.
        if (review::hasPendingLines(ctx->db, ctx->userNr))
            d.selectView(d.viewIndex());
        else
            d.build();
    };

    BatchPage* page = window_.batchPage();
    for (QComboBox* box : {page->crateBox(), page->farmBox(), page->viewSelector()}) box->setEnabled(true);
    // Only operator choices trigger this, and a failure is reported rather than thrown into Qt's
    // event loop.
    connect(page->viewSelector(), &QComboBox::activated, this,
            [this](int index) { guarded([&] { review_.display().selectView(index); }); });
    connect(page->crateBox(), &QComboBox::activated, this, [this, page](int index) {
        foundation::Context* ctx = context_();
        if (!ctx) return;
        guarded([&] {
            // The choices are queried again on each choice; their order must match the list
            // `refreshSelectors` filled. An index outside it is ignored.
            const auto choices = review::crateChoices(ctx->db);
            if (index < 0 || std::size_t(index) >= choices.size()) return;
            const review::ChosenCrate chosen = review::chooseCrate(ctx->db, choices[std::size_t(index)]);
            page->farmLabel()->setText(QString::fromStdString(chosen.farmText));
        });
    });

    review_.showPage = [this](Page p) {
        // Queued, so the page switch runs after the current event is handled rather than inside
        // the core's call.
        QMetaObject::invokeMethod(&window_, [this, p] { window_.setActivePage(p); }, Qt::QueuedConnection);
    };
    review_.showSampleGrid = [this](bool visible) { view_->setVisible(visible); };
    review_.showBhvButtons = [this](bool visible, const std::string& hint) {
        window_.setBhvButtons(visible, QString::fromStdString(hint));
    };
    window_.pageChanging = [this](Page from, Page to) {
        foundation::Context* ctx = context_();
        if (!ctx) return true;
        // An exception yields an empty optional, and `value_or(false)` then blocks the page
        // change. Without a context, any change is allowed.
        const auto allowed = guarded([&] { return std::optional<bool>(review_.pageChanging(*ctx, from, to)); });
        return allowed.value_or(false);
    };
    window_.pageChanged = [this](Page to) {
        foundation::Context* ctx = context_();
        if (!ctx) return;
        guarded([&] {
            review_.pageChanged(*ctx, to);
            // Entering the Batch page shows the grid and refills the crate and farm lists.
            if (to == Page::Batch) {
                view_->setVisible(true);
                refreshSelectors();
            }
        });
    };
    window_.initialPageShown = [this] {
        if (foundation::Context* ctx = context_()) guarded([&] { review_.initialPage(*ctx); });
    };
    // A double click on a farm line opens its bottles.
    if (auto* overview = qobject_cast<OverviewView*>(window_.overviewWidget()))
        connect(overview->grid(), &QTableView::doubleClicked, this, [this] { window_.setActivePage(Page::Batch); });
    window_.setHandler("AenderBtnClick", [this] { changeFarm(); });
    window_.setHandler(BatchPage::dateShiftHandler(), [this] { shiftDate(); });
}

// The hooks capture `this`, so they are cleared before this object goes.
ReviewFaces::~ReviewFaces() {
    // The core outlives the window.
    review_.showPage = nullptr;
    review_.showSampleGrid = nullptr;
    review_.showBhvButtons = nullptr;
}

// Follows the same steps as the maintenance panels: open on the selected line, show the panel,
// then cancel an assignment still left open.
void ReviewFaces::changeFarm() {
    if (!context_()) return;
    foundation::Context& ctx = *context_();
    review::FarmAssignment assignment(ctx, review_.rebuild());
    if (!assignment.open(review::selectedLine(review_.overview()), review_.overview().visible())) return;
    FarmPanel panel(assignment, &window_);
    if (showFarmPanel)
        showFarmPanel(panel);
    else
        panel.exec();
    if (assignment.isOpen()) assignment.cancel();
}

void ReviewFaces::shiftDate() {
    if (!context_()) return;
    foundation::Context& ctx = *context_();
    review::DateShift shift(ctx, review_.display());
    // With no current row the index is -1, and an empty test date is passed to `open`.
    const int row = view_->currentRow();
    const std::string prd =
        row >= 0 ? review_.display().lines().at(std::size_t(row), "prd").str() : std::string();
    if (!shift.open(prd)) return;
    DateShiftPanel panel(shift, &window_);
    if (showDateShiftPanel)
        showDateShiftPanel(panel);
    else
        panel.exec();
}

void ReviewFaces::refreshSelectors() {
    BatchPage* page = window_.batchPage();
    if (!context_()) return;
    foundation::Context& ctx = *context_();
    {
        // The blockers keep clear and refill from firing the change handlers. If the selected
        // crate is not listed, `findText` gives -1 and no entry is current.
        const QSignalBlocker block(page->crateBox());
        page->crateBox()->clear();
        for (const auto& c : review::crateChoices(ctx.db)) page->crateBox()->addItem(QString::fromStdString(c.kasten));
        const int at = page->crateBox()->findText(QString::fromStdString(
            review::selectedLine(review_.overview()) ? review::selectedLine(review_.overview())->kasten : std::string()));
        page->crateBox()->setCurrentIndex(at);
    }
    {
        const QSignalBlocker block(page->farmBox());
        page->farmBox()->clear();
        const auto line = review::selectedLine(review_.overview());
        for (const auto& f : review::farmChoices(ctx.db)) {
            page->farmBox()->addItem(QString::fromStdString(f.text));
            // The farm of the display is the current entry.
            if (line && f.text.rfind(line->betrieb + " " + line->ae + " / ", 0) == 0)
                page->farmBox()->setCurrentIndex(page->farmBox()->count() - 1);
        }
    }
    page->farmLabel()->clear();
}

void ReviewFaces::refreshViews() {
    QComboBox* box = window_.batchPage()->viewSelector();
    const QSignalBlocker block(box);
    const auto& entries = review_.display().viewEntries();
    // The list is rebuilt only when a text or the count differs. Example: three entries in both
    // with equal texts leave the box untouched; only the index is set.
    bool same = box->count() == int(entries.size());
    for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i).toStdString() == entries[std::size_t(i)];
    if (!same) {
        box->clear();
        for (const auto& e : entries) box->addItem(QString::fromStdString(e));
    }
    box->setCurrentIndex(review_.display().viewIndex());
}

void ReviewFaces::refreshCounters() {
    BatchPage* page = window_.batchPage();
    const review::SampleDisplay& d = review_.display();
    // The counters show the display's sample and analysis counts and its crate size.
    page->sampleCounter()->setText(QString::number(d.sampleCount()));
    page->analysisCounter()->setText(QString::number(d.analysisCount()));
    page->crateSizeLabel()->setText(QString::fromStdString(d.crateSize()));
}

}  // namespace palvorin::gui
