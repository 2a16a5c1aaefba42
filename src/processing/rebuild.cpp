/*
 * Turns a rebuild request into one of several outcomes by the mode in the shared RunState. A
 * reader or a reopen mode only reopens the overview, and empty source tables empty it. The
 * pipeline modes run the pipeline under a busy scope and reopen the grid. The refresh,
 * quick-refresh and import commands set mode and level before they call request(). openOverview()
 * and request() can call each other; openOverviewFlag_ is cleared before the nested call, so the
 * recursion stops after one round.
 */
#include "processing/rebuild.h"

#include "foundation/stopwatch.h"

namespace palvorin::processing {

namespace {

bool tableEmpty(db::Connection& db, const char* table) {
    return db.query(std::string("select 1 from ") + table + " limit 1").empty();
}

}  // namespace

RebuildOutcome Rebuild::request(foundation::Context& ctx) {
    RebuildOutcome out;
    if (!ctx.canWrite()) {
        overview_.reopenForReader();
        return out;
    }
    if (state_.mode == mode::ReopenOnly || state_.mode == mode::ReopenForBatchTab) {
        overview_.reopenFixed();
        return out;
    }
    // With both source tables empty there is nothing to rebuild, so the overview is hidden under
    // the no-data label and its rows are deleted.
    if (tableEmpty(ctx.db, "work_mkg") && tableEmpty(ctx.db, "work_msc")) {
        overview_.setVisible(false);
        overview_.setLabel(kNoDataText);
        ctx.db.execute("delete from work_batch_neu where block >= 0\n or blockmsc >= 0 ");
        // The grid must not keep showing the lines just deleted.
        overview_.open("select * from work_batch_neu where block>=0");
        return out;
    }
    overview_.setLabel(kRebuildingText);
    overview_.setVisible(false);
    const int m = state_.mode;
    if (m == mode::FarmAssigned || m == mode::Export || m == mode::FarmAssignLeft)
        ctx.db.execute("truncate work_batch_neu");
    // Modes such as SampleChanged (99) and ImportAborted (1000) stop here, with the overview
    // hidden under the rebuilding label.
    if (!runsPipeline(m)) return out;

    {
        foundation::BusyScope busy(ctx.op);
        Pipeline(ctx.db, ctx.op).run(state_);
        const bool shown = overview_.reopenAfterRebuild();
        // gaugePercent(37) = (7400 + 37) / 74 = 100, so the gauge ends full.
        ctx.op.progress(gaugePercent(kGaugeSteps), 100, {});
        if (!shown) openOverview(ctx);
    }
    out.ran = true;

    // Checked only after a pipeline run; the flag is cleared whether or not errors are found.
    if (importFlag_) {
        const db::ResultSet errors = ctx.db.query(
            "select a.datum,b.text, text1,text2,text3,text4\n"
            " from logdaten a, schl_texte b\n"
            " where a.art_id=0 and a.aktions_id=b.code and b.art_id=100\n"
            " order by a.sort_id");
        out.importErrors = !errors.empty();
        if (out.importErrors && onImportErrors) onImportErrors();
        importFlag_ = false;
    }
    return out;
}

void Rebuild::openOverview(foundation::Context& ctx) {
    if (!openOverviewFlag_) return;
    openOverviewFlag_ = false;
    overview_.open("select * from work_batch_neu where block>=0");
    if (overview_.rows().empty()) {
        request(ctx);
        return;
    }
    overview_.setLabel("");
    overview_.setVisible(true);
    overview_.setDirection("ASC");
    overview_.titleClick("icon_betr");
}

void Rebuild::chooseRefreshMode(const foundation::Context& ctx) {
    state_.level = "0";
    state_.mode = mode::Full;
    // A partial run at level 1 needs write access and no pending full rebuild; otherwise it is a
    // full run at level 0.
    if (ctx.canWrite() && !fullRebuildDue_) {
        state_.level = "1";
        state_.mode = mode::Partial;
    }
}

void Rebuild::refreshCommand(foundation::Context& ctx, Tab tab) {
    if (tab == Tab::Batch) {
        // Both an empty size and "0" take the crate size from KastenGr.
        state_.crateSize = "0";
        chooseRefreshMode(ctx);
        request(ctx);
        // Cleared only after the request, so a rename or delete forces one full run.
        fullRebuildDue_ = false;
        return;
    }
    if (tab != Tab::Betriebe) {
        ctx.op.message(kNotAllowed, foundation::MessageKind::Warning);
        return;
    }
    if (!overview_.visible()) return;
    foundation::Stopwatch watch(ctx.op, ctx.timing && !ctx.unattended);
    watch.start();
    chooseRefreshMode(ctx);
    request(ctx);
    fullRebuildDue_ = false;
    if (onReapplyFilter) onReapplyFilter();
    showStatusCounts(ctx.db, ctx.op);
    watch.stop("Aktuakisierungsdauer ");
}

RebuildOutcome Rebuild::quickRefresh(foundation::Context& ctx) {
    state_.mode = mode::Partial;
    return request(ctx);
}

RebuildOutcome Rebuild::rebuildAfterImport(foundation::Context& ctx) {
    overview_.setVisible(false);
    state_.mode = mode::Full;
    if (overview_.direction() == "ASC") overview_.setDirection("DESC");
    const RebuildOutcome out = request(ctx);
    showStatusCounts(ctx.db, ctx.op);
    return out;
}

}  // namespace palvorin::processing
