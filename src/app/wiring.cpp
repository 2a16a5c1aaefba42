/*
 * Connects every subsystem to the start-up and, when one exists, to the main window. wireCommands
 * builds one Processing (overview, rebuild, review, quick filters) and keeps it in a static,
 * because the handlers capture it and the Startup by reference. It then sets the start-up hooks:
 * overview, counts, import, export, update check and reorganisation. With a window it also binds
 * menu and button names to lambdas through setHandler. Several helpers keep function-local statics
 * and replace them on every call, so wiring again drops the objects built before. The update flag
 * shared through updateOnExit is what runExitActions checks at process end.
 */
#include "app/wiring.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#ifdef PALVORIN_WITH_GUI
#include <QPointer>
#endif

#include "export/command.h"
#include "foundation/startup.h"
#include "import/commands.h"
#include "maintenance/group_deletion.h"
#include "maintenance/reorganisation.h"
#include "maintenance/update_check.h"
#include "processing/quick_filters.h"
#include "processing/rebuild.h"
#include "review/review.h"
#ifdef PALVORIN_WITH_GUI
#include "gui/export/export_window.h"
#include "gui/export/print_faces.h"
#include "gui/maintenance/group_deletion_panel.h"
#include "gui/maintenance/update_progress.h"
#include "gui/export/rearchive_action.h"
#include "gui/mainwindow/filter_faces.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/import_window.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/review/correction_faces.h"
#include "gui/review/maintenance_faces.h"
#include "gui/review/masterdata_faces.h"
#include "gui/review/review_faces.h"
#include "gui/review/sample_view.h"
#include "gui/followup/registered_list.h"
#include "gui/followup/registration_panel.h"
#include "gui/settings/settings_window.h"
#include "followup/bhv_data_file.h"
#include "export/printers.h"
#include "gui/export/print_dialogs.h"
#include "gui/export/report_painter.h"
#endif

namespace palvorin::app {

namespace {

// The overview and the rebuild request live as long as the program.
struct Processing {
    // Members are built in declaration order and each takes the ones above it by reference:
    // rebuild needs overview, and review and filters need rebuild. Reordering the fields would
    // hand over members not yet constructed.
    explicit Processing(db::Connection& db) : overview(db), rebuild(overview), review(db, rebuild), filters(rebuild) {}
    processing::Overview overview;
    processing::Rebuild rebuild;
    review::Review review;  // the tab "Batch"
    processing::QuickFilters filters;
};

#ifdef PALVORIN_WITH_GUI
// The tab "Batch", the farm assignment and the tab-change rules.
gui::ReviewFaces* wireReview(foundation::Startup& startup, gui::THauptForm& window, Processing& p) {
    // The context provider gives null until someone is logged in, so the faces can be built before
    // login.
    return new gui::ReviewFaces(window, p.review,
                                [&startup] { return startup.loggedIn() ? &startup.context() : nullptr; });
}

// The window "Einstellungen": one window for every page of the menu.
void wireSettings(foundation::Startup& startup, gui::THauptForm& window) {
    // Statics outlive wireSettings, so the handlers below can reach them. A new wiring deletes the
    // old window before the Settings it refers to.
    static std::unique_ptr<settings::Settings> core;
    static QPointer<gui::SettingsWindow> face;
    delete face.data();
    core.reset();
    for (auto page : {settings::Page::Directories, settings::Page::Processing, settings::Page::Capture,
                      settings::Page::Users, settings::Page::FilterRules}) {
        // handlers is indexed by int(page), so the Page values of these five pages must be 0 to 4
        // in this order.
        const char* handlers[] = {"VerzeichnisClickMain", "OptionenClickMain", "ParameterErfassung1Click",
                                  "UserClickMain", "FilterRegeln1Click"};
        window.setHandler(handlers[int(page)], [&startup, &window, page] {
            // The Settings core and its window are built on first use, since they need the
            // logged-in context. QPointer turns null once the window is destroyed, and the next
            // menu click then builds both again. On close, the child-window flag is cleared and
            // the quick filter hints are read again from the database.
            if (!face) {
                core = std::make_unique<settings::Settings>(startup.context());
                face = new gui::SettingsWindow(*core, &window);
                face->closed = [&window, &startup] {
                    window.setChildWindowOpen(false);
                    window.setQuickFilterHints(foundation::quickFilterHints(startup.db()));
                };
            }
            window.setChildWindowOpen(face->showPage(page));
        });
    }
}

// The menus "&Nachkontrolle" and "BHV", and the BHV1 data file of "Batch".
void wireFollowUp(foundation::Startup& startup, gui::THauptForm& window, Processing& p) {
    // Panels are indexed by int(Kind), so FollowUp and Bhv must be 0 and 1. The shared_ptr keeps
    // the QPointers alive in every handler after wireFollowUp returns. A destroyed panel reads as
    // null and is rebuilt on the next click.
    struct Panels {
        QPointer<gui::RegistrationPanel> registration[2];
        QPointer<gui::RegisteredList> list[2];
    };
    auto panels = std::make_shared<Panels>();
    const std::pair<const char*, followup::Kind> registers[] = {{"Anmelden1Click", followup::Kind::FollowUp},
                                                                {"Anmelden2Click", followup::Kind::Bhv}};
    for (const auto& [handler, kind] : registers)
        window.setHandler(handler, [&startup, &window, panels, kind = kind] {
            auto& panel = panels->registration[int(kind)];
            if (!panel) panel = new gui::RegistrationPanel(startup.context(), kind, &window);
            panel->open();
        });
    const std::pair<const char*, followup::Kind> lists[] = {{"bersicht1Click", followup::Kind::FollowUp},
                                                            {"bersicht2Click", followup::Kind::Bhv}};
    for (const auto& [handler, kind] : lists)
        window.setHandler(handler, [&startup, &window, panels, kind = kind] {
            auto& list = panels->list[int(kind)];
            if (!list) list = new gui::RegisteredList(startup.context(), kind, &window);
            list->open();
        });
    // The BHV1 forms on the form printer (druckertable Nr 2), with its choice.
    auto output = std::make_shared<gui::QtReportOutput>(&window);
    auto printers = std::make_shared<gui::QtPrinterList>();
    // Asks for the form printer through a dialog and shows the printer hint on the BHV buttons. It
    // is also handed to the print hooks, so printing can ask again.
    auto chooseFormPrinter = [&startup, &window, printers] {
        const auto chosen = exporting::choosePrinter(
            startup.context(), *printers,
            [&window](const std::vector<std::string>& names) {
                gui::PrinterChoiceDialog dialog(names, &window);
                dialog.exec();
                return dialog.chosen();
            },
            exporting::PrinterPurpose::Form);
        window.setBhvButtons(true, QString::fromStdString(exporting::printerHint(exporting::PrinterPurpose::Form, chosen)));
    };
    window.setHandler("bestimmten Drucker für den Formulardruck auswählen", chooseFormPrinter);
    window.setHandler("Drucken der BHV1 - Formulare", [&startup, &window, &p, output, printers, chooseFormPrinter] {
        auto& ctx = startup.context();
        // Nothing is printed when the overview has no selected line.
        const auto line = review::selectedLine(p.overview);
        if (!line) return;
        const followup::BhvPrintHooks hooks{followup::formPrinterPrint(ctx, *output, *printers), chooseFormPrinter,
                                            [&window] { window.setBhvButtons(false, {}); }};
        followup::printBhvForms(ctx, p.review, *line, hooks);
    });
    window.setHandler("Ausgabe der BHV1-Daten in eine Datei", [&startup, &p] {
        followup::BhvHeader header;
        header.version = foundation::kVersion;
        auto& ctx = startup.context();
        // The status panel changes only when writeBhvDataFile returned a file.
        if (const auto file = followup::writeBhvDataFile(ctx, p.review, header))
            ctx.op.statusPanel(3, "BHV-Ausgabedatei " + file->string());
    });
}

// The tool strip's view tools, and renaming, merging and deleting crates and batches.
void wireOverviewTools(foundation::Startup& startup, gui::THauptForm& window, gui::OverviewView& view, Processing& p) {
    // Gives null before login; the faces and the filter callback receive this instead of the
    // context itself.
    auto context = [&startup] { return startup.loggedIn() ? &startup.context() : nullptr; };
    new gui::FilterFaces(window, view, p.filters, context);
    // A refresh shows the quick filter in force again.
    p.rebuild.onReapplyFilter = [&p, context] {
        // When nobody is logged in, the refresh skips reapplying the filter.
        if (foundation::Context* ctx = context()) p.filters.reapply(*ctx);
    };
    new gui::MaintenanceFaces(window, p.rebuild, context);
}

// The tab "Stamm", "Adress-Info" and the re-archiving in its detail.
void wireMasterData(foundation::Startup& startup, gui::THauptForm& window, Processing& p) {
    auto context = [&startup] { return startup.loggedIn() ? &startup.context() : nullptr; };
    auto* faces = new gui::MasterDataFaces(window, p.review, context);
    // Each address-info window gets its re-archiving bound as it is prepared.
    faces->prepareInfoWindow = [&window, context](gui::AddressInfoWindow& info) { gui::bindRearchive(info, window, context); };
}

// The print panel of "Betriebe", the print of "Batch", the import-error list.
void wirePrints(foundation::Startup& startup, gui::THauptForm& window, Processing& p) {
    new gui::PrintFaces(window, p.rebuild, p.review,
                        [&startup] { return startup.loggedIn() ? &startup.context() : nullptr; });
}

// The corrections of "Batch": the panels and the commands of the sample list.
void wireCorrections(foundation::Startup& startup, gui::THauptForm& window, Processing& p, gui::ReviewFaces& faces) {
    new gui::CorrectionFaces(window, p.review, *faces.sampleView(),
                             [&startup] { return startup.loggedIn() ? &startup.context() : nullptr; });
    // "Erst exportieren ?" before "Batch": the export runs once "Betriebe" is shown again.
    p.review.runExport = [&window](foundation::Context&) {
        // The queued call runs ExpBtnClick from the event loop after the current review step
        // returns, not inside it.
        QMetaObject::invokeMethod(&window, [&window] { window.runCommand("ExpBtnClick"); }, Qt::QueuedConnection);
    };
}

// The import command asks about farms set ready by "Grenzwerte bestätigen".
class ImportHostOfReview : public gui::ImportHostWindow {
public:
    // Lets the import command read and clear the review's farmsSetReady flag. Unlike the review
    // hook, its runExport calls ExpBtnClick directly rather than queued.
    ImportHostOfReview(gui::THauptForm* window, review::Review& review) : ImportHostWindow(window), window_(window), review_(review) {}
    bool farmsSetReady() override { return review_.farmsSetReady; }
    void clearFarmsSetReady() override { review_.farmsSetReady = false; }
    void runExport() override { window_->runCommand("ExpBtnClick"); }

private:
    gui::THauptForm* window_;
    review::Review& review_;
};

// Betriebe, and any value not listed, maps to processing::Tab::Betriebe.
processing::Tab tabOf(foundation::Page p) {
    switch (p) {
    case foundation::Page::Batch: return processing::Tab::Batch;
    case foundation::Page::Stamm: return processing::Tab::Stamm;
    case foundation::Page::Betriebe: break;
    }
    return processing::Tab::Betriebe;
}
#endif

// A function-local static, so UpdateCheck sets the same flag that runExitActions reads at exit,
// across every re-wiring.
maintenance::UpdateOnExit& updateOnExit() {
    static maintenance::UpdateOnExit flag;
    return flag;
}

// The arguments this process was started with, for the restart after an update.
std::vector<std::string> ownArguments() {
    // /proc/self/cmdline holds the arguments, each ended by a NUL. For "prog\0-e\0" the loop
    // yields "prog" (pos 0 to 4) and "-e" (pos 5 to 7), then pos becomes 8, the size. Without a
    // final NUL, find gives npos and the rest is taken whole.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    for (std::size_t pos = 0; pos < all.size();) {
        const std::size_t end = all.find('\0', pos);
        args.push_back(all.substr(pos, end - pos));
        pos = end == std::string::npos ? all.size() : end + 1;
    }
    // The program name is dropped, leaving only the arguments for the restart; an unreadable file
    // gives an empty list.
    if (!args.empty()) args.erase(args.begin());
    return args;
}

// The live update: the check of a writer's login and the button "&D".
void wireMaintenance(foundation::Startup& startup, gui::THauptForm* window) {
    // The list shows progress in the window when one exists, and is a NoProgressList otherwise.
    // check is reset so that the next run builds a new UpdateCheck against the current list.
    static std::unique_ptr<maintenance::ProgressList> list;
    static std::unique_ptr<maintenance::UpdateCheck> check;
    list = std::make_unique<maintenance::NoProgressList>();
#ifdef PALVORIN_WITH_GUI
    if (window) list = std::make_unique<gui::UpdateProgressList>(window);
#endif
    check.reset();
    // Built at the first check: the server's connection is known by then.
    auto run = [&startup](foundation::Context& ctx, maintenance::UpdateCheck::Trigger trigger) {
        // Built once, on the first run from login or the button, and reused after that; the
        // environment takes the database parameters of the open connection.
        if (!check) {
            std::error_code ec;
            maintenance::UpdateEnv env;
            env.programFile = std::filesystem::read_symlink("/proc/self/exe", ec);
            env.controlDir = foundation::programDirectory(env.programFile);
            env.database = startup.db().params();
            env.restartArgs = ownArguments();
            check = std::make_unique<maintenance::UpdateCheck>(
                env, maintenance::readUpdateSettings(env.controlDir), *list, updateOnExit());
        }
        check->run(ctx, trigger);
    };
    // A login starts the check through the start-up hook, and SpeedButton38Click starts it with
    // the Button trigger.
    startup.hooks.updateCheck = [run](foundation::Context& ctx) { run(ctx, maintenance::UpdateCheck::Trigger::Login); };
#ifdef PALVORIN_WITH_GUI
    if (window)
        window->setHandler("SpeedButton38Click", [run, &startup] {
            run(startup.context(), maintenance::UpdateCheck::Trigger::Button);
        });
#else
    (void)window;
#endif
}

// The data reorganisation (also after every write-back of corrections) and
// the group deletion of the menu "&Datei".
void wireDataMaintenance(foundation::Startup& startup, gui::THauptForm* window, Processing& p) {
    // Set in both modes, so corrections written back unattended are also followed by a
    // reorganisation.
    p.review.reorganise = [&p](foundation::Context& ctx) { maintenance::Reorganisation(ctx, p.rebuild).run(); };
#ifdef PALVORIN_WITH_GUI
    if (!window) return;
    window->setHandler("DatenreorgClick", [&p, &startup] { maintenance::Reorganisation(startup.context(), p.rebuild).run(); });
    window->setHandler("LschenvonGrupppen1Click", [&p, &startup, window] {
        maintenance::GroupDeletion deletion(startup.context(), p.rebuild);
        // When open refuses the groups from the overview's visible rows, no panel appears;
        // otherwise the panel runs modally.
        if (!deletion.open(p.overview.visible())) return;
        gui::GroupDeletionPanel panel(deletion, window->op(), window);
        panel.exec();
    });
#else
    (void)startup;
    (void)window;
#endif
}

// The export: "-e", "-v", the finish of a stopped run at start-up, "&X".
void wireExport(foundation::Startup& startup, gui::THauptForm* window, Processing& p) {
    // Options are rebuilt on each call, so they follow the start-up's current program directory
    // and command line.
    auto options = [&startup] {
        exporting::ExportOptions o;
        o.programDir = startup.programDirectory();
        o.visibleScripts = startup.commandLine().visibleScripts;
        // A scheduled run waits for an operator's export; the operator is told at once.
        o.lockWaitSeconds = startup.commandLine().unattended() ? 600 : 0;
        return o;
    };
    startup.hooks.runExport = [&p, options](foundation::Context& ctx) {
        return exporting::runAutomaticExport(ctx, p.rebuild, options());
    };
    startup.hooks.finishExport = [options](foundation::Context& ctx) { exporting::finishExportAtStartup(ctx, options()); };
#ifdef PALVORIN_WITH_GUI
    if (window) {
        // One host is shared by every click. It reads whether the overview is shown and clears the
        // review's farms-ready mark.
        auto host = std::make_shared<gui::ExportHostWindow>(window);
        host->overviewShown = [&p] { return p.overview.visible(); };
        host->clearMark = [&p] { p.review.farmsSetReady = false; };
        window->setHandler("ExpBtnClick", [&p, &startup, host, options] {
            // A new ExportCommand is built for each click, with the context current at that time.
            exporting::ExportCommand(startup.context(), p.rebuild, *host, options()).expBtnClick();
        });
    }
#else
    (void)window;
#endif
}

}  // namespace

// Does nothing unless an update marked the flag. A failing launch is reported on stderr with the
// helper's path and is not rethrown, so the process still ends normally.
void runExitActions() {
    if (!updateOnExit().isSet()) return;
    try {
        updateOnExit().launch();
    } catch (const std::exception& e) {
        std::cerr << updateOnExit().helper().string() << ": " << e.what() << "\n";
    }
}

// Each subsystem adds its lines here, e.g.
//   startup.hooks.runImport = [](foundation::Context& ctx) { return import::runCombinedImport(ctx); };
//   if (window) window->setHandler("ImportBtnClick", [...] { ... });
void wireCommands(foundation::Startup& startup, gui::THauptForm* window) {
    // The static keeps Processing alive after wireCommands returns; a second call replaces it with
    // a new one for the new connection.
    static std::unique_ptr<Processing> processing;
    processing = std::make_unique<Processing>(startup.db());
    Processing& p = *processing;
    startup.hooks.openOverview = [&p](foundation::Context& ctx) {
        // The flag is set before openOverview runs.
        p.rebuild.setOpenOverviewFlag(true);
        p.rebuild.openOverview(ctx);
        // Opening may have rebuilt the overview: count what it shows now.
        p.rebuild.statusCounts(ctx);
    };
    startup.hooks.countOverview = [&p](foundation::Context& ctx) { p.rebuild.statusCounts(ctx); };
    startup.hooks.runImport = [&p](foundation::Context& ctx) { return import::runAutomaticImport(ctx, p.rebuild); };
    // Export, update and reorganisation are wired before the window test, so the unattended run
    // gets their hooks too.
    wireExport(startup, window, p);
    wireMaintenance(startup, window);
    wireDataMaintenance(startup, window, p);

#ifdef PALVORIN_WITH_GUI
    if (window) {
        // The overview widget shows p.overview and reports through the window's operator.
        auto* overviewView = new gui::OverviewView(p.overview, &window->op());
        window->setOverviewWidget(overviewView);
        window->setHandler("Label41Click", [&p, &startup, window] {
            // The refresh uses the tab matching the page that is active at the time of the click.
            p.rebuild.refreshCommand(startup.context(), tabOf(window->activePage()));
        });
        // Three separate controls all trigger the same quick refresh.
        for (const char* quick : {"Label42Click", "Panel5Click", "BitBtn28Click"})
            window->setHandler(quick, [&p, &startup] { p.rebuild.quickRefresh(startup.context()); });
        auto importHost = std::make_shared<ImportHostOfReview>(window, p.review);
        // Builds a fresh ImportCommands for each click, on the context current at that moment.
        auto importCommands = [&p, &startup, importHost] {
            return import::ImportCommands(startup.context(), p.rebuild, *importHost);
        };
        window->setHandler("ImportBtnClick", [importCommands] { importCommands().importButton(); });
        window->setHandler("TiereClick", [importCommands] { importCommands().tiereClick(); });
        window->setHandler("MSCeinlesenClick", [importCommands] { importCommands().mscEinlesenClick(); });
        window->setHandler("StallbucheinlesenClick", [importCommands] { importCommands().stallbuchEinlesenClick(); });
        window->setHandler("StammdateneinlesenClick", [importCommands] { importCommands().stammdatenEinlesenClick(); });
        window->setHandler("StammdatenADISFormateinlesenClick",
                           [importCommands] { importCommands().stammdatenAdisEinlesenClick(); });
        window->setHandler("ImportParameterOptionen1Click",
                           [importCommands] { importCommands().parameterOptionenEinlesenClick(); });
        // wireReview must run first: the corrections use the sample view of the ReviewFaces it
        // returns.
        wireCorrections(startup, *window, p, *wireReview(startup, *window, p));
        wireOverviewTools(startup, *window, *overviewView, p);
        wireMasterData(startup, *window, p);
        wirePrints(startup, *window, p);
        wireSettings(startup, *window);
        wireFollowUp(startup, *window, p);
    }
#else
    (void)window;
#endif
}

}  // namespace palvorin::app
