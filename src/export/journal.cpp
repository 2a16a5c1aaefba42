// Reading and writing the export run journal.
#include "export/journal.h"

#include "db/literal.h"

namespace palvorin::exporting {

using db::n;
using db::q;

namespace {

// Serialises the farm-line counts as "kind=count;" pairs in ascending kind order, then "P=" with
// the delivered buffers, with no trailing semicolon. For example, counts {10:3, 20:1} and 2
// buffers give "10=3;20=1;P=2".
std::string countsText(const RunRecord& rec) {
    std::string s;
    for (const auto& [art, count] : rec.counts) s += std::to_string(art) + "=" + std::to_string(count) + ";";
    return s + "P=" + std::to_string(rec.deliveredBuffers);
}

// Reverses countsText. It splits on ';' and skips items without '='. The key "P" fills
// deliveredBuffers, and any other key is read with atoi as a kind, so a non-numeric key lands on
// kind 0.
void parseCounts(const std::string& text, RunRecord& rec) {
    std::size_t at = 0;
    while (at < text.size()) {
        // find gives npos once no ';' is left, and min clamps that to the length, so the last item
        // ("P=2") is taken whole.
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::string item = text.substr(at, end - at);
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) {
            const int value = std::atoi(item.c_str() + eq + 1);
            if (item.substr(0, eq) == "P") rec.deliveredBuffers = value;
            else rec.counts[std::atoi(item.c_str())] = value;
        }
        at = end + 1;
    }
}

}  // namespace

// The state is set to Ready before the insert so that rec and its row agree. The export_datei rows
// are numbered from 1, files first and then buffers, and unfinishedRun reads them back in that Nr
// order.
void recordRun(db::Connection& db, RunRecord& rec) {
    rec.state = run_state::Ready;
    db.execute("insert into export_lauf (ExportNr, Stempel, Zustand, user_id, Beginn, Anzahl) values (" +
               n(rec.exportNr) + ", " + q(rec.stamp) + ", " + q(rec.state) + ", " + n(rec.userNr) + ", now(), " +
               q(countsText(rec)) + ")");
    // The id must be known before any export_datei row is built, because each row carries it in
    // Lauf.
    rec.id = std::int64_t(db.lastInsertId());
    int nr = 0;
    std::string values;
    auto flush = [&] {
        if (values.empty()) return;
        db.execute("insert into export_datei (Lauf, Nr, Art, Temp, Ziel) values " + values);
        values.clear();
    };
    auto add = [&](const char* art, const std::string& temp, const std::string& target) {
        if (!values.empty()) values += ",\n";
        values += "(" + n(rec.id) + ", " + n(++nr) + ", " + q(art) + ", " + q(temp) + ", " + q(target) + ")";
        // Rows are sent 200 to a statement. For 450 entries, inserts run at 200 and 400, and the
        // final flush sends the last 50.
        if (nr % 200 == 0) flush();
    };
    for (const auto& f : rec.files) add("datei", f.temp.string(), f.target.string());
    // Buffers have an empty temporary name, and their kind "puffer" is what sends them back into
    // rec.buffers when read.
    for (const auto& b : rec.buffers) add("puffer", "", b.string());
    flush();
}

// Ende is stamped only for the Finished state, compared by text through string_view rather than by
// pointer.
void setRunState(db::Connection& db, const RunRecord& rec, const char* state) {
    db.execute("update export_lauf set Zustand=" + q(state) +
               (std::string_view(state) == run_state::Finished ? ", Ende=now()" : "") + " where ID=" + n(rec.id));
}

// Takes only the lowest ID among runs whose state is not Finished.
std::optional<RunRecord> unfinishedRun(db::Connection& db) {
    const auto rs = db.query("select * from export_lauf where Zustand<>" + q(run_state::Finished) + " order by ID limit 1");
    if (rs.empty()) return std::nullopt;
    RunRecord rec;
    rec.id = rs.at(0, "ID").toInt();
    rec.exportNr = rs.at(0, "ExportNr").toInt();
    rec.stamp = rs.at(0, "Stempel").str();
    rec.state = rs.at(0, "Zustand").str();
    rec.userNr = int(rs.at(0, "user_id").toInt());
    parseCounts(rs.at(0, "Anzahl").str(), rec);
    const auto files = db.query("select Art, Temp, Ziel from export_datei where Lauf=" + n(rec.id) + " order by Nr");
    for (const auto& r : files.rows()) {
        // A "puffer" row keeps only its target. Every other row becomes a StagedFile of temporary
        // and target name.
        if (r[0].str() == "puffer") rec.buffers.emplace_back(r[2].str());
        else rec.files.push_back({r[1].str(), r[2].str()});
    }
    return rec;
}

}  // namespace palvorin::exporting
