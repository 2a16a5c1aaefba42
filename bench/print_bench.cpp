// The error list of a day of 100,000 samples (about 10,000 lines): rebuilt,
// rendered to PDF (time and peak memory), and the print panel opening its
// grid with the overview ("Ansicht"), that error list ("Fehler") and the
// crates matching by five digits ("Passer").
// Runs offscreen.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/print_bench --socket /tmp/palvorin-bench/mysqld.sock [--samples 100000] [--lines 10000] [--pdf FILE]
#include <sys/resource.h>

#include <QApplication>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "bench_support.h"
#include "db/literal.h"
#include "export/list_reports.h"
#include "export/print_lists.h"
#include "export/print_panel.h"
#include "foundation/context.h"
#include "foundation/eventlog.h"
#include "gui/export/print_panel_view.h"
#include "gui/export/report_painter.h"
#include "processing/rebuild.h"
#include "row_generator.h"

using namespace palvorin;
using bench::Clock;

namespace {

// Returns the process's peak resident size so far. On Linux ru_maxrss is in kilobytes, so dividing
// by 1024 gives megabytes. It is a high-water mark, so a later call never reports less.
double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Answers every export or printer choice with no selection, so the panel can open lists without
// any choice being made.
class NoHost : public exporting::PrintHost {
public:
    std::optional<std::size_t> chooseExport(const std::vector<exporting::ExportKey>&) override { return std::nullopt; }
    std::optional<std::size_t> choosePrinter(const std::vector<std::string>&) override { return std::nullopt; }
};

// Reports no printers and an empty default name.
class NoPrinters : public exporting::PrinterList {
public:
    std::vector<std::string> names() override { return {}; }
    std::string defaultName() override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    // Must run before QApplication is constructed, because the platform plugin is chosen there. A
    // QT_QPA_PLATFORM already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    db::ConnectParams server;
    server.user = "root";
    std::size_t samples = 100000;
    std::int64_t target = 10000;
    std::string pdfFile;
    if (const char* s = std::getenv("PALVORIN_BENCH_SOCKET")) server.unixSocket = s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--socket") server.unixSocket = v;
        else if (a == "--samples") samples = std::stoul(v);
        else if (a == "--lines") target = std::stoll(v);
        else if (a == "--pdf") pdfFile = v;
        else {
            std::cerr << "unknown option " << a << '\n';
            return 2;
        }
    }
    if (server.unixSocket.empty()) {
        std::cerr << "usage: print_bench --socket DIR/mysqld.sock [--samples N] [--lines N] [--pdf FILE]\n";
        return 2;
    }

    // ---- a day of samples and its full rebuild ----
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "palvorin-print-bench";
    std::filesystem::create_directories(dir);
    // Same data as the pipeline benchmark: generated rows are bulk-loaded into a fresh
    // palvorin_print_bench, and the load files are removed once loaded.
    const bench::GeneratedRows rows = bench::generateRows(samples, dir);
    db::Connection admin;
    admin.open(server);
    admin.execute("drop database if exists palvorin_print_bench");
    admin.execute("create database palvorin_print_bench");
    db::ConnectParams p = server;
    p.database = "palvorin_print_bench";
    db::Connection conn;
    conn.open(p);
    bench::loadSchema(conn);
    for (const auto& s : rows.statements) conn.execute(s);
    conn.loadDataLocalInfile(rows.mkgFile, dir, "work_mkg", rows.mkgColumns);
    conn.loadDataLocalInfile(rows.mscFile, dir, "work_msc", rows.mscColumns);
    std::filesystem::remove_all(dir);

    bench::QuietOperator op;
    foundation::MemoryEventLog log;
    // The context binds the connection, the quiet operator and an in-memory event log to user 7.
    // The same userNr later selects the error list rows that are built and read.
    foundation::Context ctx{.db = conn, .op = op, .log = log, .userNr = 7, .userName = "BENCH"};
    processing::Overview overview(conn);
    processing::Rebuild rebuild(overview);
    rebuild.setMode(processing::mode::Full);
    // Full rebuild through Rebuild; the overview it wraps is opened again later for the print
    // panel.
    rebuild.request(ctx);
    // Findings up to the lines asked for: a yield out of range on every n-th matched sample.
    const std::int64_t found = std::stoll(conn.scalar(
        "select count(*) from work_mkg where status between 1 and 29 and flnr between 1 and 899"));
    // Tops findings up to the --lines target by giving every n-th matched sample status 20, inside
    // the 1 to 29 finding range. With target 10000, 4000 found and 90000 matched, every = 90000 /
    // 6000 = 15, so about 6000 rows are marked. If matched is below the shortfall, every becomes 1
    // and all matched samples are marked.
    if (found < target) {
        const std::int64_t matched = std::stoll(conn.scalar("select count(*) from work_mkg where status=0 and flnr between 1 and 899"));
        const std::int64_t every = std::max<std::int64_t>(1, matched / (target - found));
        std::printf("findings %lld, matched %lld: every %lld-th matched sample gets one\n", (long long)found,
                    (long long)matched, (long long)every);
        conn.execute("update work_mkg set status=20, status_fla=0 where status=0 and flnr between 1 and 899 and lfdnr % " +
                     db::n(every) + " = 0");
    }
    std::printf("working tables: %s samples, %s analyses, %s with a finding on a real bottle\n",
                conn.scalar("select count(*) from work_mkg").c_str(), conn.scalar("select count(*) from work_msc").c_str(),
                conn.scalar("select count(*) from work_mkg where status between 1 and 29 and flnr between 1 and 899").c_str());

    // ---- the error list: rebuild, report, PDF ----
    const double before = peakMb();
    // Five timestamps split the error list into four stages: rebuilding drkfehler, reading its
    // lines, building the report and rendering the PDF. Reading peakMb before and after shows
    // whether the list raises the high-water mark.
    const auto a = Clock::now();
    exporting::rebuildErrorList(conn, ctx.userNr);
    const auto b = Clock::now();
    const db::ResultSet lines = exporting::errorLines(conn, ctx.userNr);
    const auto c = Clock::now();
    const exporting::report::Document doc =
        exporting::errorReport(lines, {"11.03.2024 09:05:03", ',', "Kommentar der Bank"});
    const auto d = Clock::now();
    gui::QtReportOutput output;
    const std::string pdf = output.pdf(doc);
    const auto e = Clock::now();
    // The PDF is written to disk only when --pdf was given, and the write falls outside the timed
    // span.
    if (!pdfFile.empty()) std::ofstream(pdfFile, std::ios::binary) << pdf;
    std::printf("error list: %zu lines, %zu rows in drkfehler\n", lines.rowCount(),
                std::size_t(std::stoll(conn.scalar("select count(*) from drkfehler"))));
    std::printf("  rebuild drkfehler %.2f s, read lines %.2f s, report %.2f s, PDF %.2f s (%.1f MB); total %.2f s\n",
                bench::seconds(a, b), bench::seconds(b, c), bench::seconds(c, d), bench::seconds(d, e),
                double(pdf.size()) / 1e6, bench::seconds(a, e));
    std::printf("  peak memory %.1f MB (%.1f MB before the list)\n", peakMb(), before);

    // ---- the print panel opening its grid ----
    QWidget area;
    // The view is placed in a shown 1400 by 800 widget and sized to it before any list opens.
    area.resize(1400, 800);
    area.show();
    NoPrinters printers;
    NoHost host;
    exporting::PrintPanel panel(output, printers, host);
    gui::PrintPanelView view(&area);
    view.setGeometry(area.rect());
    overview.open("select * from work_batch_neu order by block, kasten");
    overview.setVisible(true);
    exporting::OverviewSelection sel;
    sel.gridVisible = true;
    // For each list, the open time is split into data (openList) and grid (showing the state,
    // repainting and processing pending events). cancel then closes the list, and the view shows
    // the panel's state again before the next kind.
    for (const auto kind : {exporting::ListKind::View, exporting::ListKind::Errors, exporting::ListKind::Crates}) {
        const auto s = Clock::now();
        panel.openList(ctx, kind, sel);
        const auto m = Clock::now();
        view.showState(panel.state());
        view.repaint();
        QApplication::processEvents();
        const auto t = Clock::now();
        std::printf("print panel \"%s\": %d lines, open %.3f s (data %.3f s, grid shown %.3f s)\n",
                    exporting::listTitle(kind).c_str(), view.grid()->model()->rowCount(),
                    bench::seconds(s, t), bench::seconds(s, m), bench::seconds(m, t));
        panel.cancel(ctx);
        view.showState(panel.state());
    }
    // The database is always dropped at the end; this tool has no --keep.
    admin.execute("drop database palvorin_print_bench");
    return 0;
}
