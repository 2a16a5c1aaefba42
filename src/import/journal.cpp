// The import journal and the reservation of block numbers.
#include "import/journal.h"

#include "db/connection.h"
#include "db/literal.h"
#include "import/files.h"

namespace palvorin::import {

namespace {

// Paths are bytes; stored as hex they come back exactly, whatever their encoding.
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        // Each byte becomes two upper-case hex digits, high nibble first, so byte 0xC3 gives "C3"
        // and the result is always twice as long as the input.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Turns digit pairs back into bytes and accepts either case of A to F, since the lambda folds
// letters to lower case with | 0x20. For example, "c3" gives 12 * 16 + 3 = 195. An odd final
// character is not read.
std::string unhex(std::string_view text) {
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += char(value(text[i]) * 16 + value(text[i + 1]));
    return out;
}

// The select list in the order toRow reads it by index. Quelle is fetched through hex() so that
// unhex gives back exactly the bytes add stored.
constexpr const char* kColumns = "Datei, Art, hex(Quelle), Stand, Block, ExportNr, Pos1, Pos2";

JournalRow toRow(const db::ResultSet& rs, std::size_t r) {
    JournalRow j;
    j.file = rs.at(r, 0).str();
    j.kind = rs.at(r, 1).str();
    j.source = std::filesystem::path(unhex(rs.at(r, 2).str()));
    j.stage = FileStage(int(rs.at(r, 3).toInt()));
    j.block = rs.at(r, 4).toInt();
    j.exportNr = rs.at(r, 5).toInt();
    // Pos1 and Pos2 are written as signed integers (startReading casts them to int64) and cast
    // back to unsigned here.
    j.pos1 = std::uint64_t(rs.at(r, 6).toInt());
    j.pos2 = std::uint64_t(rs.at(r, 7).toInt());
    return j;
}

std::string where(std::string_view file) { return " where Datei=" + db::q(file); }

}  // namespace

// LAST_INSERT_ID(expr) stores BlockNr+1 and also makes it the connection's last insert id, so the
// increment and the reading of the new value are one statement. BlockNr 41 becomes 42, and 42 is
// returned.
std::int64_t reserveBlockNumber(db::Connection& conn) {
    conn.execute("update konst set BlockNr=LAST_INSERT_ID(BlockNr+1)");
    // The server reports the number with the update; ask only if it did not.
    if (const auto id = conn.lastInsertId(); id > 0) return std::int64_t(id);
    // The fallback asks the same connection, because the server keeps LAST_INSERT_ID per
    // connection.
    return std::stoll(conn.scalar("select LAST_INSERT_ID()"));
}

// Every row starts at MovingIn and is written before the file moves, so a kill during the move
// still leaves a row for settleJournalRow to resolve. Replace into first drops an earlier row with
// the same key.
void ImportJournal::add(std::string_view file, std::string_view kind, const std::filesystem::path& source) {
    conn_.execute("replace into importdateien(Datei, Art, Quelle, Stand, Geaendert) values(" + db::q(file) + "," +
                  db::q(kind) + ",unhex(" + db::q(hex(source.string())) + ")," +
                  db::n(int(FileStage::MovingIn)) + ",sysdate())");
}

void ImportJournal::setStage(std::string_view file, FileStage stage) {
    conn_.execute("update importdateien set Stand=" + db::n(int(stage)) + ", Geaendert=sysdate()" + where(file));
}

// Stage, block and both load-file sizes are set in one statement, so a row at Reading always
// carries the positions its load lines start at.
void ImportJournal::startReading(std::string_view file, std::int64_t block, std::uint64_t pos1, std::uint64_t pos2) {
    conn_.execute("update importdateien set Stand=" + db::n(int(FileStage::Reading)) + ", Block=" + db::n(block) +
                  ", Pos1=" + db::n(std::int64_t(pos1)) + ", Pos2=" + db::n(std::int64_t(pos2)) +
                  ", Geaendert=sysdate()" + where(file));
}

void ImportJournal::startExport(std::string_view file, std::int64_t exportNr) {
    conn_.execute("update importdateien set Stand=" + db::n(int(FileStage::Exporting)) + ", ExportNr=" +
                  db::n(exportNr) + ", Geaendert=sysdate()" + where(file));
}

void ImportJournal::remove(std::string_view file) { conn_.execute("delete from importdateien" + where(file)); }

std::optional<JournalRow> ImportJournal::row(std::string_view file) {
    const auto rs = conn_.query(std::string("select ") + kColumns + " from importdateien" + where(file));
    if (rs.empty()) return std::nullopt;
    return toRow(rs, 0);
}

// Ordered by Datei, so callers such as recover and workFiles meet the files in the order of their
// work names.
std::vector<JournalRow> ImportJournal::rows(std::string_view kind) {
    const auto rs =
        conn_.query(std::string("select ") + kColumns + " from importdateien where Art=" + db::q(kind) + " order by Datei");
    std::vector<JournalRow> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) out.push_back(toRow(rs, r));
    return out;
}

std::vector<std::string> ImportJournal::files() {
    const auto rs = conn_.query("select Datei from importdateien");
    std::vector<std::string> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) out.push_back(rs.at(r, 0).str());
    return out;
}

bool settleJournalRow(ImportJournal& journal, const JournalRow& row, const std::filesystem::path& workFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A copy into "\work" that was cut off never became the file.
    fs::remove(workFile.parent_path() / partFileName(row.file), ec);
    // symlink_status does not follow links, so a link in "\work" counts as no file. If the status
    // call fails, that also counts as no file, and the row is dropped.
    if (!fs::is_regular_file(fs::symlink_status(workFile, ec))) {
        journal.remove(row.file);
        return false;
    }
    switch (row.stage) {
    case FileStage::MovingIn:
        // The source is removed only when it still holds the same bytes as the work file. A source
        // that is gone or differs is left as it is, and the work file is kept.
        if (fs::is_regular_file(fs::symlink_status(row.source, ec)) && sameContent(row.source, workFile))
            fs::remove(row.source, ec);
        journal.setStage(row.file, FileStage::InWork);
        return false;
    case FileStage::InWork:
    case FileStage::Held: return false;
    // Reading, Read, Exporting and any other stored value are handed back to the caller's own
    // recovery.
    default: return true;
    }
}

}  // namespace palvorin::import
