#include "app/wiring.h"

#include "foundation/startup.h"
#ifdef PALVORIN_WITH_GUI
#include "mainwindow/hauptform.h"
#endif

namespace palvorin::app {

// Each subsystem adds its lines here, e.g.
//   startup.hooks.runImport = [](foundation::Context& ctx) { return import::runCombinedImport(ctx); };
//   if (window) window->setHandler("ImportBtnClick", [...] { ... });
void wireCommands(foundation::Startup& startup, gui::THauptForm* window) {
    (void)startup;
    (void)window;
}

}  // namespace palvorin::app
