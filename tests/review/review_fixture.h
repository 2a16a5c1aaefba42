#pragma once
// A farm delivery as the imports leave it for the review tests: the farm row
// and its master row (beside master rows that still wait with EDVNR 0), the
// samples in the farm's block, the analyses in blocks of their own (one per
// analyser file), then a full rebuild; and a station per workstation.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "fixtures.h"
#include "foundation/context.h"
#include "foundation/eventlog.h"
#include "processing/rebuild.h"
#include "review/overview_line.h"
#include "review/review.h"
#include "scripted_operator.h"

namespace palvorin::test {

// One workstation: its own connection, operator, log, login and tab.
struct Station {
    Station(const db::ConnectParams& params, int user, foundation::AccessRight right = foundation::AccessRight::Write) {
        db.open(params);
        overview = std::make_unique<processing::Overview>(db);
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        review = std::make_unique<review::Review>(db, *rebuild);
        review->showPage = [this](foundation::Page p) { shown.push_back(p); };
        ctx = std::make_unique<foundation::Context>(
            foundation::Context{.db = db, .op = op, .log = log, .right = right, .userNr = user, .userName = "U" + std::to_string(user)});
    }

    // The overview line of a block (and crate) becomes the selected line.
    review::OverviewLine select(std::int64_t block, const std::string& kasten = {}) {
        overview->open("select * from work_batch_neu order by block, kasten, id");
        const db::ResultSet& rows = overview->rows();
        for (std::size_t r = 0; r < rows.rowCount(); ++r)
            if (rows.at(r, "block").toInt() == block && (kasten.empty() || rows.at(r, "kasten").str() == kasten)) {
                overview->rememberLine(r, 0);
                return review::lineAt(rows, r);
            }
        ADD_FAILURE() << "no overview line for block " << block << " " << kasten;
        return {};
    }
    // "Betriebe" -> "Batch" on the selected line.
    void openBatch() {
        ASSERT_TRUE(review->pageChanging(*ctx, foundation::Page::Betriebe, foundation::Page::Batch));
        review->pageChanged(*ctx, foundation::Page::Batch);
    }
    // Zaehler of the user's display line of a crate text and bottle (sample or analysis side).
    std::int64_t line(const std::string& kasten, int flnr, bool analysisSide = false) {
        const std::string col = analysisSide ? "flnr_msc" : "flnr_mkg";
        const db::ResultSet rs = db.query("select Zaehler from work_anzeige_neu where user_id=" + db::n(ctx->userNr) +
                                          " and (kasten=" + db::q(kasten) + " or batch=" + db::q(kasten) + ") and " +
                                          col + "=" + db::n(flnr) + " order by Zaehler");
        if (rs.empty()) {
            ADD_FAILURE() << "no display line " << kasten << "/" << flnr;
            return 0;
        }
        return rs.at(0, 0).toInt();
    }

    db::Connection db;
    ScriptedOperator op;
    foundation::MemoryEventLog log;
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    std::unique_ptr<review::Review> review;
    std::unique_ptr<foundation::Context> ctx;
    std::vector<foundation::Page> shown;
};

class ReviewTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Crate numbers of the fixtures carry no check digit.
        conn().execute("update paramverarb set PruefIt='N'");
        // Farms of the address import that wait for their number.
        for (const char* bs : {"07000001", "07000002"})
            conn().execute("insert into stamm_adr (EDVNR, KURZBEZ, BS, AE) values (0, 'Wartet, Özdemir', " +
                           db::q(bs) + ", '01')");
        st = std::make_unique<Station>(scratch().params(), 7);
    }
    void TearDown() override {
        st.reset();
        DbTest::TearDown();
    }

    // work_betriebe and the farm's master row.
    RowBuilder farm(std::int64_t block, std::int64_t edvnr, const std::string& bs = "09123456") {
        RowBuilder m(conn(), "stamm_adr");
        m.number("EDVNR", double(edvnr));
        m.text("KURZBEZ", "Müller, Hof Ährenfeld");
        m.text("BS", bs);
        m.text("AE", "01");
        m.text("LPMDAT", "1900-01-01");
        m.write();
        RowBuilder f(conn(), "work_betriebe");
        f.text("BETRIEB", bs);
        f.text("AE", "01");
        f.text("SCHART", "1");
        f.text("PRD", "2024-03-01");
        f.text("PRD_orig", "20240301");
        f.text("PRM", "A");
        f.text("PRS", "S");
        f.text("PRI", "4");
        f.text("MFR", "2");
        f.number("block", double(block));
        f.number("EDVNR", double(edvnr));
        f.text("NameBS", "Müller, Hof Ährenfeld");
        f.number("batchart", 2);
        f.text("MBM", "06:00:00");
        f.text("MBA", "17:30:00");
        return f;
    }
    // A sample row as the import writes it.
    RowBuilder sample(std::int64_t block, const std::string& kasten, int flnr) {
        RowBuilder s(conn(), "work_mkg");
        s.number("Block", double(block));
        s.text("BNBS", "09123456");
        s.text("AE", "01");
        s.text("KASTEN", kasten);
        s.number("FLNR", flnr);
        s.text("ENTITY", "880033");
        s.text("PRKZ", "0");
        s.text("MK", "250");
        s.text("MKT", "");
        s.text("OHR", "DE0" + std::to_string(3480000000LL + block * 100000 + std::stoll(kasten) % 1000 * 100 + flnr));
        s.text("STNR", std::to_string(flnr));
        s.text("TNAME", "Lüse");
        s.text("PDatum", "20240301");
        s.text("MTIME", "061500");
        s.number("Status", 30);
        s.text("UpdKz", "1");
        return s;
    }
    // An analysis row of an analyser file's block.
    RowBuilder analysis(std::int64_t block, const std::string& batch, int flnr, const std::string& fp = "412",
                        const std::string& ep = "340") {
        RowBuilder a(conn(), "work_msc");
        a.number("Block", double(block));
        a.text("BATCH", batch);
        a.number("FLNR", flnr);
        a.text("FP", fp);
        a.text("EP", ep);
        a.text("LP", "480");
        a.text("ZZ", "150");
        a.text("HST", "22");
        a.text("PHID", "660");
        a.text("fourier", "T");
        a.text("Kommentar", "");
        a.number("Status", 30);
        a.text("updkz", "3");
        a.text("GName", "MSC1");
        a.text("UDAT", "2024-03-02");
        a.text("BlockID", "MSC" + std::to_string(block));
        return a;
    }
    // A crate of matched bottles 1..count.
    void crate(std::int64_t block, std::int64_t mscBlock, const std::string& kasten, int count) {
        for (int i = 1; i <= count; ++i) {
            sample(block, kasten, i);
            analysis(mscBlock, kasten, i);
        }
    }
    // The full rebuild the import ends with.
    void rebuildAll(Station& s) {
        s.rebuild->setMode(processing::mode::Full);
        s.rebuild->setLevel("0");
        s.rebuild->request(*s.ctx);
    }
    void rebuildAll() { rebuildAll(*st); }

    std::string scalar(const std::string& sql) { return conn().scalar(sql); }
    int count(const std::string& sql) { return std::stoi(conn().scalar(sql)); }

    std::unique_ptr<Station> st;
};

}  // namespace palvorin::test
