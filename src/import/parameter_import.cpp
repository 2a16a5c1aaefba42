// Parameter files: the allowlist, the line format, and the file applied in one transaction.
#include "import/parameter_import.h"

#include <optional>
#include <set>

#include "db/connection.h"
#include "db/transaction.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/files.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "processing/rebuild.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// Identifiers of this command are quoted: `schema` is a reserved word.
std::string quotedName(std::string_view name) { return "`" + db::ident(name) + "`"; }

// The single message text for a refused file: its name, the line and the problem, then, after
// '\r', the note that nothing was changed. A line of 0 is used when no line can be named.
std::string fileError(const fs::path& file, std::size_t line, std::string_view problem) {
    return "Parameterdatei " + file.filename().string() + ", Zeile " + std::to_string(line) + ": " +
           std::string(problem) + "\rDie Datei wurde nicht eingelesen, nichts wurde geändert.";
}

// Strips spaces and tabs at both ends. Only the table name is trimmed; values keep their blanks.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool blankLine(std::string_view line) {
    for (const char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

// Either an exact, case-ignored match with kParameterTables, or a key table: "schl_" followed by
// at least one and at most 59 more characters from [a-z0-9_]. So "Schl_Art" gives "schl_art",
// while "schl_" and "schl_a-b" give "".
std::string parameterTable(std::string_view name) {
    const std::string lower = foundation::lowerCase(name);
    for (const auto t : kParameterTables)
        if (t == lower) return lower;
    // The key tables: names of letters, digits and "_" only.
    if (lower.rfind("schl_", 0) == 0 && lower.size() > 5 && lower.size() <= 64 &&
        lower.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos)
        return lower;
    return {};
}

std::string tableRefusedMessage(std::string_view table) {
    return " --> diese Tablle existiert nicht !!," + std::string(table) + "\r     UPDATE nicht möglich,  Abbruch";
}

// The text may appear anywhere in the name, so "werte.upd.bak" also counts as an update file.
bool isUpdateFile(const fs::path& file) {
    return foundation::upperCase(file.filename().string()).find(".UPD") != std::string::npos;
}

// Each non-blank line, after trailing blanks are removed, must end in ';'. That ';' is dropped,
// and the rest is split at every ';'. The first field, trimmed, is the table; the others are
// values exactly as written. For example, "filter; a;b ;" gives table "filter" with values " a"
// and "b ". Parsing stops at the first bad line.
ParameterFile parseParameterFile(std::string_view text) {
    ParameterFile out;
    LineCursor lines(text);
    std::string_view line;
    std::size_t number = 0;
    while (lines.next(line)) {
        ++number;
        if (blankLine(line)) continue;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        // line can't be empty here: blank lines were skipped before the trailing blanks were
        // removed.
        if (line.back() != ';') {
            out.badLine = number;
            out.problem = parameter_text::NoClosingSemicolon;
            return out;
        }
        line.remove_suffix(1);
        ParameterLine p;
        p.number = number;
        std::size_t from = 0;
        bool first = true;
        for (;;) {
            const std::size_t end = line.find(';', from);
            const std::string_view field = line.substr(from, end == std::string_view::npos ? end : end - from);
            if (first) p.table = std::string(trimmed(field));
            else p.values.emplace_back(field);
            first = false;
            if (end == std::string_view::npos) break;
            from = end + 1;
        }
        if (p.values.size() > kMaxParameterValues) {
            out.badLine = number;
            out.problem = parameter_text::TooManyValues;
            return out;
        }
        out.lines.push_back(std::move(p));
    }
    return out;
}

bool importParameterFile(foundation::Context& ctx, const fs::path& file) {
    const ReadResult r = readAll(file);
    if (r.openError || r.readError) {
        ctx.op.message("Parameterdatei " + file.filename().string() + " kann nicht gelesen werden (Fehler " +
                           std::to_string(r.openError ? r.openError : r.readError) + ")",
                       foundation::MessageKind::Error);
        return false;
    }
    const ParameterFile parsed = parseParameterFile(platform::cp1252ToUtf8(r.bytes));
    if (parsed.badLine) {
        ctx.op.message(fileError(file, parsed.badLine, parsed.problem), foundation::MessageKind::Error);
        return false;
    }
    // A file with only blank lines applies nothing, reports nothing, and counts as applied.
    if (parsed.lines.empty()) return true;

    // Every table is checked before anything changes.
    struct Table {
        std::string name;
        std::vector<std::string> columns;
    };
    // Same order as parsed.lines: tables[i] belongs to line i.
    std::vector<Table> tables;  // per line
    for (const auto& line : parsed.lines) {
        const std::string name = parameterTable(line.table);
        std::vector<std::string> columns;
        if (!name.empty()) {
            try {
                columns = ctx.db.columnsOf(name);
            } catch (const db::DbError&) {
                columns.clear();
            }
        }
        if (columns.empty()) {
            ctx.op.message(tableRefusedMessage(line.table), foundation::MessageKind::Error);
            return false;
        }
        // Values are matched to the table's columns by position, so a line may not have more
        // values than the table has columns.
        if (line.values.size() > columns.size()) {
            ctx.op.message(fileError(file, line.number, "mehr Werte als Spalten in " + name),
                           foundation::MessageKind::Error);
            return false;
        }
        tables.push_back({name, std::move(columns)});
    }

    const bool update = isUpdateFile(file);
    std::size_t at = 0;
    // The transaction is held in an optional so that reset() can destroy it, still uncommitted,
    // before the operator is told.
    std::optional<db::Transaction> tx(std::in_place, ctx.db);
    try {
        // An insert file empties only the first line's table. Lines naming other tables add rows
        // without emptying them.
        if (!update) ctx.db.execute("delete from " + quotedName(tables.front().name));
        for (; at < parsed.lines.size(); ++at) {
            const auto& line = parsed.lines[at];
            const auto& t = tables[at];
            // A line with a table name and no values changes nothing.
            if (line.values.empty()) continue;
            std::string sql;
            if (update) {
                // The first value is the key for the table's first column and is also set again.
                // For example, "methode;7;x;" becomes: update `methode` set first column = '7',
                // second column = 'x', where first column = '7'.
                const std::string key = quotedName(t.columns[0]) + "=" + db::q(line.values[0]);
                sql = "update " + quotedName(t.name) + " set " + key + "\n";
                for (std::size_t i = 1; i < line.values.size(); ++i)
                    sql += " ," + quotedName(t.columns[i]) + "=" + db::q(line.values[i]) + "\n";
                sql += " where " + key;
            } else {
                std::string names, values;
                for (std::size_t i = 0; i < line.values.size(); ++i) {
                    names += (i ? "," : "") + quotedName(t.columns[i]);
                    values += (i ? "," : "") + db::q(line.values[i]);
                }
                sql = "insert into " + quotedName(t.name) + " (" + names + ") values (" + values + ")";
            }
            ctx.db.execute(sql);
        }
        tx->commit();
    } catch (const std::exception& e) {
        tx.reset();
        const std::size_t line = at < parsed.lines.size() ? parsed.lines[at].number : 0;
        ctx.op.message(fileError(file, line, e.what()), foundation::MessageKind::Error);
        return false;
    }
    ctx.op.message("Parameterdatei " + file.filename().string() + " eingelesen: " +
                       std::to_string(parsed.lines.size()) + (parsed.lines.size() == 1 ? " Zeile" : " Zeilen"),
                   foundation::MessageKind::Info);
    return true;
}

void importParameterOptions(foundation::Context& ctx) {
    // Without write permission, only a warning is shown.
    if (!ctx.canWrite()) {
        ctx.op.message(processing::kNotAllowed, foundation::MessageKind::Warning);
        return;
    }
    fs::path start;
    const auto program = foundation::readDirectories(ctx.db, foundation::kind::Program);
    // The dialog starts in the first program directory when there is one.
    if (!program.empty()) start = platform::localPath(program.front().pfad);
    const auto file = ctx.op.chooseFile(parameter_text::Caption, start, parameter_text::Filter);
    if (!file) return;
    importParameterFile(ctx, *file);
}

}  // namespace palvorin::import
