#pragma once
// The rebuild request and the commands of the overview that use it: every
// command that changes the working tables sets the mode (and maybe the
// level) and then calls request().
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/context.h"
#include "processing/overview.h"
#include "processing/pipeline.h"
#include "processing/status_counts.h"

namespace palvorin::processing {

enum class Tab { Betriebe, Batch, Stamm };

inline constexpr std::string_view kNotAllowed = "Funktion nicht erlaubt";

struct RebuildOutcome {
    bool ran = false;              // the pipeline ran
    bool importErrors = false;     // kind-0 log entries exist after an import
};

class Rebuild {
public:
    explicit Rebuild(Overview& overview) : overview_(overview) {}

    int mode() const { return state_.mode; }
    void setMode(int m) { state_.mode = m; }
    const std::string& level() const { return state_.level; }
    void setLevel(std::string level) { state_.level = std::move(level); }
    const std::string& crateSize() const { return state_.crateSize; }
    void setCrateSize(std::string size) { state_.crateSize = std::move(size); }
    // Block of the open sample display; none ("XXX") when no display is open.
    void setDisplayBlock(std::optional<std::int64_t> block) { state_.displayBlock = block; }
    std::optional<std::int64_t> displayBlock() const { return state_.displayBlock; }

    // Set by the import commands; step 38 clears it.
    void setImportFlag(bool on) { importFlag_ = on; }
    bool importFlag() const { return importFlag_; }
    // Set by batch rename and delete; makes the next refresh a full run.
    void setFullRebuildDue(bool on) { fullRebuildDue_ = on; }
    bool fullRebuildDue() const { return fullRebuildDue_; }
    // Set at start-up and after a rename; openOverview() clears it.
    void setOpenOverviewFlag(bool on) { openOverviewFlag_ = on; }

    // Called with the import errors found after an import, until the
    // import-error list takes over.
    std::function<void()> onImportErrors;
    // Called by the refresh command to apply an active quick filter again.
    std::function<void()> onReapplyFilter;

    Overview& overview() { return overview_; }

    // The rebuild request.
    RebuildOutcome request(foundation::Context& ctx);

    // Open overview (first activation, after a rename).
    void openOverview(foundation::Context& ctx);

    // Refresh command (Label41Click) on the given tab.
    void refreshCommand(foundation::Context& ctx, Tab tab);

    // Quick refresh (Label42Click, Panel5Click, BitBtn28Click): mode 1.
    RebuildOutcome quickRefresh(foundation::Context& ctx);

    // What the import command does after a completed import: full rebuild
    // and the counts.
    RebuildOutcome rebuildAfterImport(foundation::Context& ctx);

    // Status panel 3.
    StatusCounts statusCounts(foundation::Context& ctx) { return showStatusCounts(ctx.db, ctx.op); }

private:
    void chooseRefreshMode(const foundation::Context& ctx);

    Overview& overview_;
    RunState state_;
    bool importFlag_ = false;
    bool fullRebuildDue_ = false;
    bool openOverviewFlag_ = false;
};

}  // namespace palvorin::processing
