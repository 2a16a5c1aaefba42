// Starting a site script and waiting for its completion marker.
#include "export/site_scripts.h"

#include <system_error>
#include <thread>

#include "platform/shell.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;

fs::path ScriptRunner::scriptPath(std::string_view name) const { return programDir / "sql" / std::string(name); }
fs::path ScriptRunner::markerPath() const { return programDir / std::string(kMarkerFile); }

// The script must be an existing regular file. On a path error or when it is absent nothing is
// started, and message is left untouched.
ScriptOutcome ScriptRunner::run(std::string_view name, std::string* message) const {
    auto say = [&](std::string text) {
        if (message) *message = std::move(text);
    };
    std::error_code ec;
    const fs::path script = fs::absolute(scriptPath(name), ec);
    if (ec || !fs::is_regular_file(script, ec)) return ScriptOutcome::NoScript;
    pid_t pid = 0;
    try {
        pid = platform::startProgramIn(script, script.parent_path());
    } catch (const std::exception& e) {
        say("Das Script " + script.string() + " kann nicht gestartet werden: " + e.what());
        return ScriptOutcome::Failed;
    }
    if (view) view->scriptStarted(name);
    const auto start = std::chrono::steady_clock::now();
    const fs::path marker = markerPath();
    ScriptOutcome outcome = ScriptOutcome::Finished;
    bool ended = false;
    // Each pass checks in this order: the marker, the process's exit, the operator's cancel, the
    // time limit, and only then sleeps. A marker that is already present therefore wins over an
    // error exit seen in the same pass.
    for (long passes = 1;; ++passes) {
        if (fs::exists(marker, ec)) break;
        if (!ended) {
            // A zero exit without a marker keeps polling until the marker or the time limit comes.
            // ended stops the same process from being waited on twice.
            if (const auto status = platform::tryWaitExit(pid)) {
                ended = true;
                if (*status != 0) {
                    // It will never say it is done.
                    say("Das Script " + std::string(name) + " wurde mit Status " + std::to_string(*status) +
                        " beendet, ohne fertig zu melden.");
                    outcome = ScriptOutcome::Failed;
                    break;
                }
            }
        }
        if (view && view->scriptWaiting(visibleScripts ? std::string_view{} : name, passes)) {
            say("Das Warten auf das Script " + std::string(name) + " wurde abgebrochen.");
            outcome = ScriptOutcome::Cancelled;
            break;
        }
        // The limit is measured from the start, so slow polls do not stretch it. Example: 600 s is
        // reported as "10 Minuten", 90 s as "90 Sekunden".
        if (std::chrono::steady_clock::now() - start >= limit) {
            const auto secs = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
            const std::string span = secs >= 60 && secs % 60 == 0 ? std::to_string(secs / 60) + " Minuten"
                                                                  : std::to_string(secs) + " Sekunden";
            say("Das Script " + std::string(name) + " ist nach " + span + " nicht fertig geworden.");
            outcome = ScriptOutcome::TimedOut;
            break;
        }
        if (sleep) sleep(poll);
        else std::this_thread::sleep_for(poll);
    }
    // A script that gave its marker but still runs is waited on by a detached thread, so run()
    // returns at once. A timed-out or cancelled one has its whole process group stopped.
    if (!ended) {
        if (outcome == ScriptOutcome::Finished) {
            // Done as far as we wait; whatever it still does ends on its own.
            if (!platform::tryWaitExit(pid)) std::thread([pid] { platform::waitExit(pid); }).detach();
        } else {
            platform::stopProgramGroup(pid);
        }
    }
    // A marker of a script we stopped must not end the next wait at once.
    fs::remove(marker, ec);
    if (view) view->scriptEnded();
    return outcome;
}

}  // namespace palvorin::exporting
