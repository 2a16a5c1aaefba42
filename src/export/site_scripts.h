#pragma once
// The site's scripts around the export: "sql/before_export.sh" and
// "sql/after_export.sh" in the program folder, each started directly (no
// shell reads a command line) with "sql" as working directory. A script
// says it has finished by creating "WaitBisFertig.txt" in the program
// folder; the station waits for that marker, with a time limit and a way
// for the operator to cancel, and then deletes it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/operator.h"

namespace palvorin::exporting {

inline constexpr std::string_view kBeforeScript = "before_export.sh";
inline constexpr std::string_view kAfterScript = "after_export.sh";
inline constexpr std::string_view kMarkerFile = "WaitBisFertig.txt";

// The script panel of the main window ("Script wird ausgeführt").
class ScriptView {
public:
    virtual ~ScriptView() = default;
    virtual void scriptStarted(std::string_view /*name*/) {}
    // Every poll while the script runs: the name (empty with "-a") and the
    // poll count; true when the operator has cancelled the wait.
    virtual bool scriptWaiting(std::string_view /*name*/, long /*passes*/) { return false; }
    virtual void scriptEnded() {}
};

enum class ScriptOutcome {
    NoScript,   // the site has none
    Finished,   // the marker came
    TimedOut,   // no marker within the time limit: the script was stopped
    Cancelled,  // the operator stopped waiting: the script was stopped
    Failed,     // could not be started, or ended with an error and no marker
};

struct ScriptRunner {
    std::filesystem::path programDir;
    std::chrono::milliseconds limit = std::chrono::minutes(10);
    std::chrono::milliseconds poll = std::chrono::milliseconds(100);
    bool visibleScripts = false;  // "-a": the panel shows the caption only
    ScriptView* view = nullptr;
    // Sleeps between two polls (the window keeps painting meanwhile).
    std::function<void(std::chrono::milliseconds)> sleep;

    std::filesystem::path scriptPath(std::string_view name) const;
    std::filesystem::path markerPath() const;

    // Runs the script when it exists and waits for its marker. The reason
    // of anything but NoScript and Finished is in message.
    ScriptOutcome run(std::string_view name, std::string* message = nullptr) const;
};

}  // namespace palvorin::exporting
