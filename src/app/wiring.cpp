#include "app/wiring.h"

#include <memory>

#include "foundation/startup.h"
#include "import/commands.h"
#include "processing/rebuild.h"
#include "review/review.h"
#ifdef PALVORIN_WITH_GUI
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/import_window.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/review/review_faces.h"
#endif

namespace palvorin::app {

namespace {

// The overview and the rebuild request live as long as the program.
struct Processing {
    explicit Processing(db::Connection& db) : overview(db), rebuild(overview), review(db, rebuild) {}
    processing::Overview overview;
    processing::Rebuild rebuild;
    review::Review review;  // the tab "Batch"
};

#ifdef PALVORIN_WITH_GUI
// The tab "Batch", the farm assignment and the tab-change rules.
void wireReview(foundation::Startup& startup, gui::THauptForm& window, Processing& p) {
    new gui::ReviewFaces(window, p.review,
                         [&startup] { return startup.loggedIn() ? &startup.context() : nullptr; });
}

processing::Tab tabOf(foundation::Page p) {
    switch (p) {
    case foundation::Page::Batch: return processing::Tab::Batch;
    case foundation::Page::Stamm: return processing::Tab::Stamm;
    case foundation::Page::Betriebe: break;
    }
    return processing::Tab::Betriebe;
}
#endif

}  // namespace

// Each subsystem adds its lines here, e.g.
//   startup.hooks.runImport = [](foundation::Context& ctx) { return import::runCombinedImport(ctx); };
//   if (window) window->setHandler("ImportBtnClick", [...] { ... });
void wireCommands(foundation::Startup& startup, gui::THauptForm* window) {
    static std::unique_ptr<Processing> processing;
    processing = std::make_unique<Processing>(startup.db());
    Processing& p = *processing;
    startup.hooks.openOverview = [&p](foundation::Context& ctx) {
        p.rebuild.setOpenOverviewFlag(true);
        p.rebuild.openOverview(ctx);
        // Opening may have rebuilt the overview: count what it shows now.
        p.rebuild.statusCounts(ctx);
    };
    startup.hooks.countOverview = [&p](foundation::Context& ctx) { p.rebuild.statusCounts(ctx); };
    startup.hooks.runImport = [&p](foundation::Context& ctx) { return import::runAutomaticImport(ctx, p.rebuild); };

#ifdef PALVORIN_WITH_GUI
    if (window) {
        window->setOverviewWidget(new gui::OverviewView(p.overview, &window->op()));
        window->setHandler("Label41Click", [&p, &startup, window] {
            p.rebuild.refreshCommand(startup.context(), tabOf(window->activePage()));
        });
        for (const char* quick : {"Label42Click", "Panel5Click", "BitBtn28Click"})
            window->setHandler(quick, [&p, &startup] { p.rebuild.quickRefresh(startup.context()); });
        auto importHost = std::make_shared<gui::ImportHostWindow>(window);
        auto importCommands = [&p, &startup, importHost] {
            return import::ImportCommands(startup.context(), p.rebuild, *importHost);
        };
        window->setHandler("ImportBtnClick", [importCommands] { importCommands().importButton(); });
        window->setHandler("TiereClick", [importCommands] { importCommands().tiereClick(); });
        window->setHandler("MSCeinlesenClick", [importCommands] { importCommands().mscEinlesenClick(); });
        wireReview(startup, *window, p);
    }
#else
    (void)window;
#endif
}

}  // namespace palvorin::app
