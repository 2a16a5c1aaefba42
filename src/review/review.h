#pragma once
// The tab "Batch" of one window: its sample display, the tab-change rules
// that open and leave it, the pending-changes check with the write-back,
// and the flags the corrections share with the other commands.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/commands.h"
#include "foundation/context.h"
#include "processing/rebuild.h"
#include "review/display.h"
#include "review/overview_line.h"

namespace palvorin::review {

inline constexpr std::string_view kTakeOverQuestion = "Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?";
inline constexpr std::string_view kExportFirstQuestion =
    "Sie haben einen/mehrere Betrieb(e) auf \"Fertig\" gesetzt.\rAndere Funktion wie \"Aufrücken\" von Flaschen "
    "benötigen\reinen vollständigen Datenupdate, was zur Folge hat,\rdass das manuelle Eingreifen ausser Acht gelassen "
    "wird.\rSie sollten deshalb vorher exportieren.\rAnsonsten wird/werden das/die Kennzeichen wieder "
    "zurückgesetzt.\r\rErst exportieren ?";

enum class PendingOutcome {
    None,         // nothing pending
    Declined,     // the operator keeps the corrections pending
    WrittenBack,  // written, the overview follows
    Failed,       // the server refused; nothing written, still pending
};

class Review {
public:
    Review(db::Connection& db, processing::Rebuild& rebuild);

    processing::Rebuild& rebuild() { return rebuild_; }
    processing::Overview& overview() { return rebuild_.overview(); }
    SampleDisplay& display() { return display_; }

    // Set by "Grenzwerte bestätigen", cleared by import and export.
    bool farmsSetReady = false;
    // Set by the BHV output, which runs the pending-changes check itself.
    bool bhvOutputMode = false;
    // Block and crate of the last analysis entry or change (marked as
    // changed when "Batch" is left after a sample change).
    std::optional<std::pair<std::int64_t, std::string>> lastAnalysisEntry;

    // The data reorganisation after a write-back; until it exists, a full rebuild.
    std::function<void(foundation::Context&)> reorganise;
    // The export command (when the question before "Batch" says so).
    std::function<void(foundation::Context&)> runExport;
    // The window shows another tab (after the current change has finished).
    std::function<void(foundation::Page)> showPage;
    // The sample grid is hidden while the question is asked.
    std::function<void(bool)> showSampleGrid;
    // The BHV buttons for a farm with BHV mark "B", with the hint of the printer button.
    std::function<void(bool, const std::string&)> showBhvButtons;
    // The tab "Stamm" loads the selected farm's master data; false sends
    // the window back to "Betriebe".
    std::function<bool(foundation::Context&)> enterMasterData;

    // Before the page changes: false refuses the change.
    bool pageChanging(foundation::Context& ctx, foundation::Page from, foundation::Page to);
    // After the page changed.
    void pageChanged(foundation::Context& ctx, foundation::Page to);
    // The first page after the login ("Betriebe"): the overview is reopened;
    // the rebuild mode of the start-up stays, so that an empty overview is
    // rebuilt in full.
    void initialPage(foundation::Context&) { overview().reopenForReader(); }

    // The pending-changes check: asks, writes back, then reorganises or
    // refreshes the overview (or only leaves the BHV output mode).
    PendingOutcome pendingChangesCheck(foundation::Context& ctx);

    // The sample display of the selected farm line (rebuild mode 9).
    void openDisplay(foundation::Context& ctx, const OverviewLine& line);

private:
    void enterBatch(foundation::Context& ctx);
    void leavingBatch(foundation::Context& ctx);
    void backToFarms();
    void bhvButtons(foundation::Context& ctx, const OverviewLine& line);

    processing::Rebuild& rebuild_;
    SampleDisplay display_;
};

}  // namespace palvorin::review
