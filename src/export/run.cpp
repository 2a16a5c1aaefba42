// The export run: preparation and files in one transaction, then the files
// put in place and the farms removed.
#include "export/run.h"

#include "db/transaction.h"
#include "export/dictionary.h"
#include "export/file_pass.h"
#include "export/journal.h"
#include "export/preparation.h"
#include "export/run_settings.h"
#include "export/staging.h"
#include "foundation/text.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;

namespace {

void check(const RunOptions& o, std::string_view point) {
    // The hook is optional; each named point lets a caller stop or watch the run at that step.
    if (o.checkpoint) o.checkpoint(point);
}

// The final name of a temporary file, for messages.
fs::path targetOf(const fs::path& file) {
    // Strips the first character and the ".exporttmp" suffix: "Xname.csv.exporttmp" becomes
    // "name.csv".
    if (!Staging::isTemp(file)) return file;
    std::string n = file.filename().string();
    n = n.substr(1, n.size() - 1 - std::string_view(".exporttmp").size());
    return file.parent_path() / n;
}

// The part after the commit, the same for a run and for its recovery.
void finish(foundation::Context& ctx, FileOps& ops, RunRecord& rec, const RunOptions& o, Gauge& gauge) {
    // The files are published only from Ready. A record already at Published, as in recovery, goes
    // straight on to the buffers and the farm removal. The state is written after each stage so a
    // later recovery can resume from it.
    if (rec.state == run_state::Ready) {
        Staging::publish(ops, rec.files, [&] { check(o, "renamed"); });
        check(o, "published");
        setRunState(ctx.db, rec, run_state::Published);
        rec.state = run_state::Published;
    }
    gauge.step();
    check(o, "state-published");
    for (const auto& b : rec.buffers) ops.remove(b);
    gauge.step();
    check(o, "buffers");
    {
        // Removing the exported farms and setting Finished commit together, so a recovered run
        // never removes the farms twice under an unfinished state.
        db::Transaction t2(ctx.db);
        removeExportedFarms(ctx.db, rec.stamp);
        gauge.step();
        setRunState(ctx.db, rec, run_state::Finished);
        t2.commit();
        rec.state = run_state::Finished;
    }
    gauge.step();
    check(o, "cleaned");
    // The work tables are emptied only after Finished is committed.
    ctx.db.execute("truncate work_update");
    ctx.db.execute("truncate work_export");
    gauge.step();
}

}  // namespace

std::string fileFailureMessage(const FileError& e) {
    const std::string file = targetOf(e.file()).string();
    const std::string n = std::to_string(e.ioResult());
    std::string head;
    // A rename failure comes after the commit, so the run is kept and finished later. The other
    // operations fail before the commit, so nothing was output.
    if (e.operation() == "Rename")
        return "Exportdatei " + file + " kann nicht an ihren Platz gebracht werden, IORES=" + n +
               "\rDer Export ist gespeichert und wird beim nächsten Export oder Programmstart abgeschlossen.";
    if (e.operation() == "Rewrite") head = "Exportdatei " + file + " kann nicht angelegt werden, IORES Rewrite=" + n;
    else if (e.operation() == "Close") head = "Exportdatei " + file + ": Close File hat nicht geklappt, IORES=" + n;
    else head = "Exportdatei " + file + " kann nicht geschrieben werden, IORES=" + n;
    return head + "\rDer Export wurde abgebrochen: es wurde nichts ausgegeben, die Betriebe bleiben in der Verarbeitung.";
}

std::string closingMessage(const RunResult& r) {
    // The count for one kind of line, or "0" when the run had none. The keys 10, 20, 11, 21 and 30
    // fill the lines of the message.
    auto c = [&](int art) {
        const auto it = r.counts.find(art);
        return std::to_string(it == r.counts.end() ? 0 : it->second);
    };
    return "Daten-Export abgeschlossen :\r" + c(10) + " Betrieb(e) Sammeldatei QOB\r" + c(20) +
           " Betrieb(e) Ausgabe Betrieb\r" + c(11) + " Betrieb(e) Sammeldatei Intern\r" + c(21) +
           " Betrieb(e) Ausgabe Betrieb Intern\r" + c(30) + " Betrieb(e) Ausgabe Betrieb Nachkontrolle\r" +
           std::to_string(r.deliveredBuffers) + " Betrieb(e) Ausgabe Betrieb Pufferdateien";
}

RunResult runExport(foundation::Context& ctx, const RunOptions& o) {
    // Tests pass their own file operations; otherwise the real file system is used.
    FileOps& ops = o.files ? *o.files : realFiles();
    foundation::BusyScope busy(ctx.op);
    Gauge gauge(ctx.op, o.view);

    const RunSettings settings = RunSettings::read(ctx.db);
    const ExportFolders folders = ExportFolders::read(ctx.db);
    const ExportDictionary dict = ExportDictionary::read(ctx.db);
    // Temporary files left behind by an earlier run are removed before new ones are staged.
    Staging::removeLeftovers(ops, folders.all());
    gauge.step();

    // `now` is read once and gives the day tag of the print lines and the date and time passed to
    // the file pass. The stamp at the record step reads the clock again.
    const auto now = ctx.now();
    RunRecord rec;
    rec.userNr = ctx.userNr;
    PassResult pass;
    try {
        // Everything from marking the farms to recording the run commits together in t1.
        db::Transaction t1(ctx.db);
        Staging staging(ops);
        markFarms(ctx.db, gauge);
        check(o, "marked");
        assembleLines(ctx.db, dict, settings.internalOutput, settings.separateFollowUp, gauge);
        rec.stamp = foundation::localTimeText(ctx.now(), "%Y.%m.%d %H:%M:%S");
        recordForRearchiving(ctx.db, rec.stamp, gauge);
        writePrintLines(ctx, foundation::localTimeText(now, "%Y%m%d"));
        gauge.step();
        rec.counts = farmLineCounts(ctx.db);
        rec.exportNr = advanceExportNumber(ctx.db);
        gauge.step();
        check(o, "assembled");
        pass = writeExportFiles(ctx.db, ops, staging,
                                {settings, folders, dict, rec.exportNr, foundation::localTimeText(now, "%Y%m%d"),
                                 foundation::localTimeText(now, "%H%M%S")});
        gauge.step();
        check(o, "written");
        rec.files = staging.files();
        rec.buffers = pass.buffers;
        rec.deliveredBuffers = pass.deliveredBuffers;
        recordRun(ctx.db, rec);
        gauge.step();
        check(o, "recorded");
        // From here the files belong to the record: should the commit fail
        // after all, the next run removes them as leftovers.
        staging.release();
        t1.commit();
        gauge.step();
    } catch (const FileError& e) {
        throw ExportFailed(fileFailureMessage(e));
    }
    check(o, "committed");
    // What the pass has to say is true now that the run is committed.
    for (const auto& entry : pass.log) ctx.log.write(entry);
    finish(ctx, ops, rec, o, gauge);
    gauge.done();

    // Warnings from the pass are shown only after the run is finished.
    for (const auto& m : pass.messages) ctx.op.message(m, foundation::MessageKind::Warning);
    RunResult result{rec.exportNr, rec.counts, rec.deliveredBuffers};
    // The closing summary is left out in unattended runs; the result is returned either way.
    if (!ctx.unattended) ctx.op.message(closingMessage(result), foundation::MessageKind::Info);
    return result;
}

std::optional<std::int64_t> finishUnfinishedRun(foundation::Context& ctx, const RunOptions& o) {
    // Without an unfinished record there is nothing to do and nullopt comes back.
    auto rec = unfinishedRun(ctx.db);
    if (!rec) return std::nullopt;
    FileOps& ops = o.files ? *o.files : realFiles();
    Gauge gauge(ctx.op, o.view);
    // Resumes from the state stored in the record, then logs the export number and stamp.
    finish(ctx, ops, *rec, o, gauge);
    ctx.log.write(2, 270, 0, std::to_string(rec->exportNr), rec->stamp, "", "");
    return rec->exportNr;
}

}  // namespace palvorin::exporting
