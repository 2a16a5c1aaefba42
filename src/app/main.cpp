// The station: the window, or with "-i", "-e", "-v" the unattended run.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "foundation/cmdline.h"
#include "foundation/startup.h"
#include "foundation/unattended_operator.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"

#ifdef PALVORIN_WITH_GUI
#include <QApplication>

#include "foundation/sitesettings.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/qt_operator.h"
#endif

namespace {

using namespace palvorin;

// Finds the running program's file by following the link /proc/self/exe. If that fails, it makes
// argv0 absolute against the current directory instead, and the result is an empty path when both
// steps fail.
std::filesystem::path executablePath(const char* argv0) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) p = std::filesystem::absolute(argv0, ec);
    return p;
}

// The unattended run has nobody to ask.
class NoView : public foundation::StartupView {
public:
    // No credentials are ever offered, so the start-up cannot log anyone in interactively.
    std::optional<foundation::Credentials> askLogin() override { return std::nullopt; }
};

// Runs with no window: messages go to stderr and to palvorin-auto.log in the program directory. A
// null window means that wireCommands registers only the start-up hooks. shutdown follows activate
// whatever its result, and the exit code comes from the activation.
int runUnattended(foundation::StartupEnv env) {
    const auto log = env.programDir / "palvorin-auto.log";
    foundation::UnattendedOperator op(std::cerr, foundation::runLogSink(log));
    foundation::Startup startup(std::move(env), op);
    app::wireCommands(startup, nullptr);
    if (!startup.create()) return foundation::exit_code::StartFailed;
    NoView view;
    const auto r = startup.activate(view);
    startup.shutdown();
    return r.exitCode;
}

#ifdef PALVORIN_WITH_GUI
// The QApplication must exist before any widget. The operator is attached to the window before
// Startup is built around it. The finished signal stores its code and ends the event loop. A
// non-zero code from finished wins; otherwise the loop's own result is returned, for example 0
// when the last window simply closed.
int runWindow(int argc, char** argv, foundation::StartupEnv env) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Palvorin");
    gui::THauptForm window;
    gui::QtOperator op(&window);
    window.setOperator(&op);
    const auto programDir = env.programDir;
    foundation::Startup startup(std::move(env), op);
    window.setStartup(&startup);
    window.setSiteSettings(foundation::readSiteSettings(programDir));
    app::wireCommands(startup, &window);
    if (!startup.create()) return foundation::exit_code::StartFailed;
    int code = 0;
    QObject::connect(&window, &gui::THauptForm::finished, &window, [&](int c) {
        code = c;
        window.hide();
        QCoreApplication::exit(c);
    });
    window.show();
    const int rc = QApplication::exec();
    startup.shutdown();
    return code != 0 ? code : rc;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // The program name argv[0] is left out, so args holds only the switches.
    std::vector<std::string> args(argv + 1, argv + argc);
    foundation::StartupEnv env;
    env.programDir = foundation::programDirectory(executablePath(argv[0]));
    env.args = args;
    const bool unattended = foundation::commandLineSwitches(args).unattended();

    // One station per user directory (the home of its lock file), however
    // the environment of the start differs: a second start ends at once,
    // silently. A directory where no lock can be taken is left to the
    // start-up, which tests it; the one-writer rule is the server's anyway.
    const auto parsed = foundation::parseCommandLine(args);
    // The lock is named after the user directory from the command line, so two starts with the
    // same directory compete for one lock file.
    platform::InstanceLock lock("palvorin", platform::localPath(parsed.line.userDir));
    // A second start ends only if the line parsed, the lock was not taken, and another process
    // holds it. It returns SecondInstance unattended and 0 with a window; every other lock failure
    // carries on.
    if (parsed.ok() && !lock.tryAcquire() && lock.heldElsewhere())
        return unattended ? foundation::exit_code::SecondInstance : 0;

    if (unattended) return runUnattended(std::move(env));
#ifdef PALVORIN_WITH_GUI
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    // A window needs DISPLAY, WAYLAND_DISPLAY or a non-empty QT_QPA_PLATFORM; with none of them
    // set, the start fails before Qt is touched.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platformName && *platformName)) {
        std::cerr << "Keine Anzeige vorhanden: ohne Fenster nur mit -i, -e oder -v\n";
        return foundation::exit_code::StartFailed;
    }
    const int rc = runWindow(argc, argv, std::move(env));
    // The lock is given up before the exit actions run, as runExitActions expects.
    lock.release();
    app::runExitActions();
    return rc;
#else
    std::cerr << "Dieses Programm ist ohne Fenster gebaut: nur mit -i, -e oder -v\n";
    return foundation::exit_code::StartFailed;
#endif
}
