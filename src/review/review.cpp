// The tab-change rules of "Batch" and the pending-changes check.
#include "review/review.h"

#include "db/error.h"
#include "db/literal.h"
#include "foundation/logexport.h"
#include "review/staging.h"
#include "review/writeback.h"

namespace palvorin::review {

using foundation::MessageKind;
using foundation::Page;

// The default reorganisation is a full rebuild from level "0" followed by the status counts; a
// caller may replace it.
Review::Review(db::Connection& db, processing::Rebuild& rebuild) : rebuild_(rebuild), display_(db) {
    reorganise = [this](foundation::Context& ctx) {
        rebuild_.setLevel("0");
        rebuild_.setMode(processing::mode::Full);
        rebuild_.request(ctx);
        rebuild_.statusCounts(ctx);
    };
}

// When leaving "Batch", the SchonUPD mark is set before the pending check runs. A declined or
// empty check lets any change through. After a write-back, the check has already shown "Betriebe",
// so a change to "Stamm" is refused.
bool Review::pageChanging(foundation::Context& ctx, Page from, Page to) {
    if (from == Page::Batch) {
        leavingBatch(ctx);
        const PendingOutcome out = pendingChangesCheck(ctx);
        // Refused by the server: the corrections stay in view.
        if (out == PendingOutcome::Failed) return false;
        // After a write-back the window goes to "Betriebe" whatever was chosen.
        return out != PendingOutcome::WrittenBack || to == Page::Betriebe;
    }
    // Readers skip these checks. A line counts as having a farm or crate only when the text is
    // neither empty nor "0".
    if (from == Page::Betriebe && ctx.canWrite()) {
        const auto line = selectedLine(overview());
        const bool farm = line && !line->edvnr.empty() && line->edvnr != "0";
        const bool crate = line && !line->kasten.empty() && line->kasten != "0";
        const bool batch = line && !line->batch.empty();
        if (!farm && !crate && batch) {
            ctx.op.message("Batch ist noch nicht zugeodnet, Betrieb unbekannt", MessageKind::Warning);
            return false;
        }
        if (!farm && !crate) {
            ctx.op.message("Keine Daten vorhanden.", MessageKind::Warning);
            overview().invertDirection();
            return false;
        }
    }
    return true;
}

// "Betriebe" sets the partial rebuild mode after the overview is reopened.
void Review::pageChanged(foundation::Context& ctx, Page to) {
    switch (to) {
    case Page::Betriebe:
        // The overview as it was left: remembered sort, filter and line.
        overview().reopenForReader();
        rebuild_.setMode(processing::mode::Partial);
        break;
    case Page::Batch:
        enterBatch(ctx);
        break;
    case Page::Stamm:
        // Without a loader, "Stamm" opens with nothing loaded; a loader that returns false sends
        // the window back.
        if (enterMasterData && !enterMasterData(ctx)) backToFarms();
        break;
    }
}

void Review::backToFarms() {
    if (showPage) showPage(Page::Betriebe);
}

// The export question comes first. Answering yes exports and stays on "Betriebe"; answering no
// clears farmsSetReady so the question is not asked again. The line checks then run in order: no
// line, already changed, no crate, no farm. A line with neither a crate nor a farm therefore gets
// "Daten nicht zugeordnet".
void Review::enterBatch(foundation::Context& ctx) {
    if (farmsSetReady) {
        if (ctx.op.askYesNo(kExportFirstQuestion)) {
            if (runExport) runExport(ctx);
            backToFarms();
            return;
        }
        farmsSetReady = false;
    }
    const auto line = selectedLine(overview());
    if (!line) {
        ctx.op.message("Keine Daten Vorhanden", MessageKind::Warning);
        backToFarms();
        return;
    }
    if (line->schonUpd == "1") {
        ctx.op.message("Daten wurden bereits geändert", MessageKind::Warning);
        backToFarms();
        return;
    }
    const bool farm = !line->edvnr.empty() && line->edvnr != "0";
    const bool crate = !line->kasten.empty() && line->kasten != "0";
    if (!crate) {
        ctx.op.message("Daten nicht zugeordnet", MessageKind::Warning);
        backToFarms();
        return;
    }
    if (!farm) {
        ctx.op.message("kein Betrieb gewählt", MessageKind::Warning);
        backToFarms();
        return;
    }
    openDisplay(ctx, *line);
    bhvButtons(ctx, *line);
}

void Review::bhvButtons(foundation::Context& ctx, const OverviewLine& line) {
    if (!showBhvButtons) return;
    // The buttons are shown as BHV buttons only when the block's first work_betriebe row has bhv1
    // equal to "B".
    const bool bhv = ctx.db.scalar("select bhv1 from work_betriebe where block=" + db::q(line.block) + " limit 1") == "B";
    // The printer of the BHV1 forms (purpose 2; 1 is the fax printer).
    const std::string printer = ctx.db.scalar("select Bezeichnung from druckertable where Nr=2");
    // An empty printer name selects the hint that says no printer is chosen yet.
    showBhvButtons(bhv, printer.empty() ? std::string("bestimmten Drucker für BHV-Formular auswählen, bisher keiner ausgewählt")
                                        : "bestimmten Drucker für BHV-Formular auswählen (Aktueller Drucker : " + printer + " )");
}

// A line without a block number opens nothing. The EDVNR is passed only when its text sorts above
// "0". The rebuild mode and the display block are set before the display is built.
void Review::openDisplay(foundation::Context& ctx, const OverviewLine& line) {
    const auto block = line.blockNumber();
    if (!block) return;
    rebuild_.setMode(processing::mode::ReopenForBatchTab);
    std::optional<std::int64_t> edvnr;
    if (line.farmAssigned()) edvnr = std::stoll(line.edvnr);
    display_.open(ctx.userNr, *block, line.kasten, edvnr);
    rebuild_.setDisplayBlock(block);
    display_.build();
}

// This runs only in the SampleChanged mode with a recorded entry. The mark on that block and crate
// makes enterBatch refuse the line afterwards.
void Review::leavingBatch(foundation::Context& ctx) {
    // A sample change left its farm line to be rebuilt.
    if (rebuild_.mode() == processing::mode::SampleChanged && lastAnalysisEntry)
        ctx.db.execute("update work_batch_neu set SchonUPD=\"1\" where block=" + db::q(lastAnalysisEntry->first) +
                       " and kasten=" + db::q(lastAnalysisEntry->second));
}

// The sample grid is hidden during the question unless the BHV output mode is on, and it is shown
// again on decline or failure. On a DbError the staged corrections are not accepted, so they stay
// pending. In the BHV output mode, a success only clears the flag, without going back to
// "Betriebe" and without a rebuild. Otherwise the check goes back to "Betriebe" and reorganises,
// or, when farms were set ready, only refreshes the "Betriebe" command.
PendingOutcome Review::pendingChangesCheck(foundation::Context& ctx) {
    if (!ctx.canWrite() || !hasPendingLines(ctx.db, ctx.userNr)) {
        display_.clearView();
        return PendingOutcome::None;
    }
    if (!bhvOutputMode && showSampleGrid) showSampleGrid(false);
    if (!ctx.op.askYesNo(kTakeOverQuestion)) {
        if (showSampleGrid) showSampleGrid(true);
        return PendingOutcome::Declined;
    }
    const auto line = selectedLine(overview());
    try {
        WriteBack(ctx.db, ctx.op, ctx.userNr).run(line ? line->prs : std::string());
    } catch (const db::DbError& e) {
        ctx.op.message(e.what(), MessageKind::Error);
        if (showSampleGrid) showSampleGrid(true);
        return PendingOutcome::Failed;
    }
    // Only now, and only this user's corrections count as done.
    foundation::acceptStagedCorrections(ctx.db, ctx.userNr);
    overview().setLabel("Komme von Umsetzung");
    if (bhvOutputMode) {
        bhvOutputMode = false;
        return PendingOutcome::WrittenBack;
    }
    backToFarms();
    if (!farmsSetReady) {
        if (reorganise) reorganise(ctx);
    } else {
        rebuild_.refreshCommand(ctx, processing::Tab::Betriebe);
    }
    return PendingOutcome::WrittenBack;
}

}  // namespace palvorin::review
