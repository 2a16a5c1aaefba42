/*
 * Keeps the event log table logdaten in check. A monthly export appends old rows of kinds 1 to 10
 * to per-kind text files and deletes them only once the file is closed. An age-based clean-up
 * removes old rows of kinds without such a file, and two updates turn staged rows (art_id 70) into
 * 7. Dates come from localDate, so month and day boundaries follow local time.
 */
#include "foundation/logexport.h"

#include <ctime>
#include <cstdio>

#include "db/literal.h"
#include "foundation/operator.h"
#include "foundation/text.h"
#include "platform/codec.h"
#include "platform/ioerror.h"

namespace palvorin::foundation {

namespace {

// Zero-pads to two digits for the date texts, e.g. 3 gives "03".
std::string two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// A file name from the database must stay a plain name in the target folder.
bool usableFileName(const std::string& name) {
    // Rejecting separators and the dot names keeps the joined path inside the target folder.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

LocalDate localDate(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

LogExportPlan logExportPlan(int year, int month, int maxLogMonate) {
    LogExportPlan p;
    p.current = year * 100 + month;
    // Counting in months avoids borrowing across years. For 2024-03 and 14 months, cut = 24288 + 2
    // - 14 = 24276, giving cutoff 2023-01-01 and fileMonth 202212.
    const int cut = year * 12 + (month - 1) - maxLogMonate;  // months since year 0
    const int cy = cut / 12, cm = cut % 12 + 1;
    p.cutoff = std::to_string(cy) + "-" + two(cm) + "-01 00:00:00";
    const int before = cut - 1;
    p.fileMonth = (before / 12) * 100 + before % 12 + 1;
    return p;
}

LogExportResult exportOldLogEntries(db::Connection& conn, Operator& op, const std::filesystem::path& dir,
                                    std::chrono::system_clock::time_point now) {
    LogExportResult result;
    const auto params = conn.query("select * from paramverarb ");
    if (params.empty()) return result;
    const LocalDate today = localDate(now);
    const LogExportPlan plan =
        logExportPlan(today.year, today.month, int(params.at(0, "MaxLogMonate").toInt()));
    // ExportLogMonate is set before any kind is exported, so a run that fails partway is not
    // repeated this month.
    if (params.at(0, "ExportLogMonate").toInt() == plan.current) return result;
    result.ran = true;
    conn.execute(" update paramverarb set exportlogmonate=" + db::q(std::to_string(plan.current)));

    for (int kind = 1; kind <= 10; ++kind) {
        // The delete below reuses this condition, so it removes rows of the same kind and date
        // range.
        const std::string where =
            " where art_id=" + db::q(std::int64_t(kind)) + " and " + db::q(plan.cutoff) + ">datum ";
        // The columns of the log files; Usernr only marks corrections still pending.
        const auto rows = conn.query(
            "select sort_id,art_id,datum,aktions_id,Block,Text1,Text2,Text3,Text4 from logdaten" + where);
        if (rows.empty()) continue;
        const std::string name = trimRight(conn.scalar("select text from schl_texte where art_id=10 and code=" +
                                                       db::n(kind) + " limit 1"));
        if (name.empty()) continue;  // no file name: neither exported nor deleted
        const auto file = dir / (name + "_" + std::to_string(plan.fileMonth) + ".log");
        try {
            if (!usableFileName(name)) {
                // A bad name takes the same path as a write error: the rows are kept and the
                // operator is warned.
                throw std::filesystem::filesystem_error("bad log file name", file,
                                                        std::make_error_code(std::errc::invalid_argument));
            }
            platform::TextWriter out(file, platform::TextWriter::Mode::Append);
            std::string header;
            // Every append begins with its own header line. Every value, the last included, is
            // followed by ";".
            for (const auto& c : rows.columns()) header += c + ";";
            out.writeLine(header);
            for (const auto& row : rows.rows()) {
                std::string line;
                for (const auto& v : row) line += v.str() + ";";
                out.writeLine(line);
            }
            out.close();
        } catch (const std::filesystem::filesystem_error& e) {
            result.keptKinds.push_back(kind);
            op.message("Log-Export: Datei " + file.string() + " --> Fehler-Nr " +
                           std::to_string(platform::ioResult(e.code(), file)) +
                           "\rDie Einträge bleiben in der Datenbank.",
                       MessageKind::Warning);
            continue;
        }
        result.written.push_back(file);
        // Reached only after a successful close, so a failed write never loses rows.
        conn.execute("delete from logdaten" + where);
    }
    return result;
}

void deleteOldLogEntries(db::Connection& conn, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const LocalDate t = localDate(now);
    // Uses calendar arithmetic. From 2024-03-01, 365 days back is 2023-03-02, since the span
    // includes 29 February.
    const year_month_day d{sys_days{year{t.year} / t.month / t.day} - days{365}};
    // Kinds 1 to 10 that have a schl_texte row under art_id 10 are left to the monthly export.
    conn.execute("delete from logdaten where datum < " +
                 db::q(std::to_string(int(d.year())) + "-" + two(int(unsigned(d.month()))) + "-" +
                       two(int(unsigned(d.day()))) + " 00:00:00") +
                 " and art_id not in (select code from schl_texte where art_id=10 and code between 1 and 10"
                 " and code is not null)");
}

void acceptStagedCorrections(db::Connection& conn) { conn.execute("update logdaten set art_id=7 where art_id=70"); }

void acceptStagedCorrections(db::Connection& conn, int userNr) {
    conn.execute("update logdaten set art_id=7 where art_id=70 and Usernr=" + db::n(userNr));
}

}  // namespace palvorin::foundation
