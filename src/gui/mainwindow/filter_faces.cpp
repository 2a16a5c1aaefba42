// The view tools of the tool strip inside the window.
#include "gui/mainwindow/filter_faces.h"

#include <QAbstractButton>
#include <QTableView>

#include "foundation/commands.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/mainwindow/value_panel.h"

namespace palvorin::gui {

namespace {
// Handlers of the F1 to F4 buttons; entry n-1 belongs to quick filter n.
const char* const kQuickFilters[4] = {"SpeedButton3Click", "SpeedButton5Click", "SpeedButton6Click", "SpeedButton7Click"};
}

FilterFaces::FilterFaces(THauptForm& window, OverviewView& view, processing::QuickFilters& filters,
                         std::function<foundation::Context*()> context)
    : QObject(&window), window_(window), view_(view), filters_(filters), context_(std::move(context)) {
    // By default the value panel is shown modally and its answer is returned; tests replace this
    // function.
    askValue = [this](const QString& prompt) {
        ValuePanel panel(prompt, &window_);
        panel.exec();
        return panel.answer();
    };
    for (int n = 1; n <= 4; ++n) {
        // Every button bound to a quick-filter handler becomes checkable, so showPressed can mark
        // the filter in force.
        for (QAbstractButton* b : window_.buttonsFor(kQuickFilters[n - 1])) b->setCheckable(true);
        window_.setHandler(kQuickFilters[n - 1], [this, n] { quickFilter(n); });
    }
    // Wraps a core call so that it does nothing before the login (null context); otherwise it runs
    // the call and refreshes the pressed buttons.
    auto withContext = [this](auto fn) {
        return [this, fn] {
            if (foundation::Context* ctx = context_()) {
                fn(*ctx);
                showPressed();
            }
        };
    };
    window_.setHandler("SpeedButton8Click", withContext([this](foundation::Context& ctx) { filters_.remove(ctx); }));
    window_.setHandler("SpeedButton26Click", withContext([this](foundation::Context& ctx) {
                           filters_.showStatus(ctx, processing::StatusButton::All);
                       }));
    window_.setHandler("SpeedButton28Click", withContext([this](foundation::Context& ctx) {
                           filters_.showStatus(ctx, processing::StatusButton::Red);
                       }));
    window_.setHandler("SpeedButton31Click", withContext([this](foundation::Context& ctx) {
                           filters_.showStatus(ctx, processing::StatusButton::Green);
                       }));
    window_.setHandler("SpeedButton32Click", withContext([this](foundation::Context& ctx) {
                           filters_.showStatus(ctx, processing::StatusButton::Yellow);
                       }));
    window_.setHandler("SpeedButton2Click", withContext([this](foundation::Context& ctx) { filters_.undo(ctx); }));
    // The column switch acts only while the overview grid is visible.
    window_.setHandler("SpeedButton1Click", [this] {
        if (view_.grid()->isVisible()) view_.switchColumns();
    });
}

// apply may return a prompt. While a prompt comes back, the user is asked and the answer goes to
// enterValue, which can ask again. Afterwards the hints and the pressed state are refreshed.
void FilterFaces::quickFilter(int n) {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    auto prompt = filters_.apply(*ctx, n);
    while (prompt) prompt = filters_.enterValue(*ctx, askValue(QString::fromStdString(*prompt)).toStdString());
    hints();
    showPressed();
}

// Only the buttons of the active filter number are checked; a value outside 1 to 4 leaves all four
// unchecked.
void FilterFaces::showPressed() {
    for (int n = 1; n <= 4; ++n)
        for (QAbstractButton* b : window_.buttonsFor(kQuickFilters[n - 1])) b->setChecked(filters_.activeButton() == n);
}

// The hints come from the context's database; before the login nothing changes.
void FilterFaces::hints() {
    if (foundation::Context* ctx = context_()) window_.setQuickFilterHints(foundation::quickFilterHints(ctx->db));
}

}  // namespace palvorin::gui
