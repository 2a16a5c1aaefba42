// The data reorganisation, step by step.
#include "maintenance/reorganisation.h"

#include "db/error.h"
#include "db/transaction.h"

namespace palvorin::maintenance {

using foundation::MessageKind;

bool Reorganisation::reconnect() {
    const db::ConnectParams params = ctx_.db.params();
    ctx_.db.close();
    try {
        ctx_.db.open(params);
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

bool Reorganisation::run() {
    if (!ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    foundation::BusyScope busy(ctx_.op);
    // 1. A fresh connection for the repair.
    if (!reconnect()) {
        ctx_.op.message(kNoRepairText, MessageKind::Error);
        return false;
    }
    // 2. Orphans and batch numbers no analyser gives.
    {
        db::Transaction tx(ctx_.db);
        ctx_.db.execute("delete work_mkg.* from work_mkg\n"
                        " LEFT JOIN work_betriebe ON work_mkg.block=work_betriebe.block\n"
                        " where work_betriebe.block is NULL");
        ctx_.db.execute("delete work_erf.* from work_erf\n"
                        " LEFT JOIN work_betriebe_erf ON work_erf.block=work_betriebe_erf.block\n"
                        " where work_betriebe_erf.block is NULL");
        ctx_.db.execute("delete work_betriebe_erf.* from work_betriebe_erf\n"
                        " LEFT JOIN work_erf ON work_betriebe_erf.block=work_erf.block\n"
                        " where work_erf.block is NULL");
        ctx_.db.execute("delete from work_msc where batch < \"0000000\" or batch > \"9999999999\"");
        ctx_.db.execute("delete from work_msc_zusatzfelder where  batch_msc < \"0000000\" or batch_msc > \"9999999999\"");
        tx.commit();
    }
    // 3. The repair; a table the server cannot repair reports an error row.
    try {
        const db::ResultSet r = ctx_.db.query("repair table work_betriebe, work_mkg, work_msc, work_erf, work_daten, "
                                              "work_betriebe_erf, work_batch_neu, work_anzeige_neu");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            if (r.at(i, "Msg_type").str() == "error") throw db::DbError(0, r.at(i, "Msg_text").str());
    } catch (const db::DbError&) {
        ctx_.op.message(kRepairFailedText, MessageKind::Error);
        return false;
    }
    // 4.
    if (!reconnect()) {
        ctx_.op.message(kServerGoneText, MessageKind::Error);
        return false;
    }
    // 5. and 6. Farm and record statuses start afresh, except the farm
    // findings of the import that no check finds again (the sampling
    // checks and the test date missing, invalid or in the future).
    {
        db::Transaction tx(ctx_.db);
        ctx_.db.execute("update work_betriebe set status=0 where edvnr>\"0\" and (fcode < 210 or fcode > 230)"
                        " and fcode<>110 and fcode<>120");
        ctx_.db.execute("delete from work_mkg where flnr=998 or status_fla=1");
        ctx_.db.execute("update work_mkg set status=30, updkz=1 where block>=0");
        ctx_.db.execute("update work_msc set status=30, updkz=3 where block>=0");
        tx.commit();
    }
    // 7. The full rebuild.
    rebuild_.setLevel("0");
    rebuild_.setMode(processing::mode::Full);
    rebuild_.request(ctx_);
    rebuild_.statusCounts(ctx_);
    return true;
}

}  // namespace palvorin::maintenance
