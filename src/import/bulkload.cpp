/*
 * Loads the CSV load files of the load folder into their working tables and then renames each to a
 * numbered kept name. A static table, indexed by LoadKind, gives each kind its file, table, kept
 * prefix, konst counter and rename error. load runs the bulk load and records the file's
 * size-and-hash identity in ladekontrolle in one transaction. keep then takes the next counter
 * value, renames the file and deletes that ladekontrolle row. settleLoadedFiles keeps files whose
 * stored identity still matches, so a file that was committed but not renamed is not loaded a
 * second time.
 */
#include "import/bulkload.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "db/connection.h"
#include "db/transaction.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// The order must match LoadKind (Mkg, Msc, MscExtra, Stb), because loadFileInfo indexes this array
// by the enum's value. MSCZU has an empty counter, so keep reuses ArchivNrMSC for it.
constexpr std::array<LoadFileInfo, 4> kFiles = {{
    {"MKG.CSV", "work_mkg", "MKG_", "ArchivNr", "Umbennen MKG.CSV geht nicht."},
    {"MSC.CSV", "work_msc", "MSC_", "ArchivNrMSC", "Umbennen MSC.CSV geht nicht."},
    {"MSCZU.CSV", "work_msc_zusatzfelder", "MSCZU_", "", "Umbennen MSCZU.CSV ins Archiv geht nicht."},
    {"STB.CSV", "work_stb", "STB_", "ArchivNr", "Umbennen STB.CSV geht nicht."},
}};

// The order in which settleLoadedFiles checks the files.
constexpr std::array<LoadKind, 4> kAllKinds = {LoadKind::Mkg, LoadKind::Msc, LoadKind::MscExtra, LoadKind::Stb};

// Reads one konst column from its first row; it gives 0 when konst has no row.
std::int64_t konstValue(db::Connection& conn, std::string_view column) {
    const auto rs = conn.query("select " + db::ident(column) + " from konst");
    return rs.empty() ? 0 : rs.at(0, 0).toInt();
}

}  // namespace

const LoadFileInfo& loadFileInfo(LoadKind kind) { return kFiles[static_cast<std::size_t>(kind)]; }

LoadColumns LoadColumns::read(db::Connection& conn) {
    return {conn.columnsOf("work_mkg"), conn.columnsOf("work_msc"), conn.columnsOf("work_msc_zusatzfelder"),
            conn.columnsOf("work_stb")};
}

// The static empty list covers an enum value outside the four cases, so the returned reference
// stays valid.
const std::vector<std::string>& LoadColumns::of(LoadKind kind) const {
    static const std::vector<std::string> none;
    switch (kind) {
    case LoadKind::Mkg: return mkg;
    case LoadKind::Msc: return msc;
    case LoadKind::MscExtra: return mscExtra;
    case LoadKind::Stb: return stb;
    }
    return none;
}

// Reads in 64 KiB blocks and returns the byte count in decimal, a colon, and the 64-bit hash as 16
// hex digits. An empty file gives "0:" followed by the FNV offset basis in hex. The result is ""
// when the file cannot be opened.
std::string loadFileIdentity(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // FNV-1a over the whole content; with the size it tells one load file from the next.
    std::uint64_t hash = 14695981039346656037ull;
    std::uint64_t size = 0;
    std::array<char, 1 << 16> buf;
    // The last read may stop short of a full buffer. gcount still gives the bytes it delivered, so
    // they are hashed and counted before the loop ends.
    while (in) {
        in.read(buf.data(), buf.size());
        const auto n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            hash ^= static_cast<unsigned char>(buf[std::size_t(i)]);
            hash *= 1099511628211ull;
        }
        size += std::uint64_t(n);
    }
    char out[48];
    std::snprintf(out, sizeof out, "%llu:%016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(hash));
    return out;
}

fs::path BulkLoader::path(LoadKind kind) const { return loadDir_ / std::string(loadFileInfo(kind).file); }

bool BulkLoader::exists(LoadKind kind) const {
    std::error_code ec;
    return fs::is_regular_file(path(kind), ec);
}

std::optional<std::uint64_t> BulkLoader::load(LoadKind kind, const std::vector<std::string>& columns,
                                              const std::function<void()>& beforeLoad) {
    if (!exists(kind)) return std::nullopt;
    const LoadFileInfo& info = loadFileInfo(kind);
    // The identity is taken before the transaction starts. settleLoadedFiles later compares it
    // with the file on disk.
    const std::string identity = loadFileIdentity(path(kind));
    // The loaded rows and the ladekontrolle row are committed together by tx.commit below; the
    // rename in keep comes only afterwards.
    db::Transaction tx(conn_);
    // beforeLoad runs inside the same transaction, before the rows are loaded, so what it removes
    // is committed together with the load.
    if (beforeLoad) beforeLoad();
    const auto rows = conn_.loadDataLocalInfile(path(kind), loadDir_, info.table, columns);
    // Stores the file name and its identity with the load; sysdate() stamps the server time.
    conn_.execute("replace into ladekontrolle(Datei,Kennung,Geladen) values(" + db::q(info.file) + "," +
                  db::q(identity) + ",sysdate())");
    // Fires while the transaction is still open, so a stop here commits nothing.
    checkpoint(kind, "loaded");
    tx.commit();
    // Fires after the commit but before any rename: this is the gap that settleLoadedFiles covers.
    checkpoint(kind, "committed");
    return rows;
}

void BulkLoader::checkpoint(LoadKind kind, std::string_view stage) {
    if (checkpoint_) checkpoint_("load:" + std::string(loadFileInfo(kind).file) + ":" + std::string(stage));
}

// The number wraps after maxArchive. With maxArchive 999, stored 998 gives 999 and stored 999
// gives 0, so the kept names run from _000 to _999.
std::int64_t BulkLoader::nextKeepingNumber(std::int64_t stored, std::int64_t maxArchive) {
    const std::int64_t next = stored + 1;
    return next > maxArchive ? 0 : next;
}

int BulkLoader::keep(LoadKind kind) {
    const LoadFileInfo& info = loadFileInfo(kind);
    std::int64_t number = 0;
    // MSCZU reads ArchivNrMSC as stored, without adding one. That is the number keep just gave
    // MSC.CSV when MSC is kept first.
    if (info.counter.empty()) {
        number = konstValue(conn_, "ArchivNrMSC");
    } else {
        const auto maxRs = conn_.query("select MaxArchive from paramverarb");
        // With no paramverarb row or a NULL MaxArchive, the limit is 999.
        const std::int64_t maxArchive = maxRs.empty() || maxRs.at(0, 0).isNull() ? 999 : maxRs.at(0, 0).toInt();
        number = nextKeepingNumber(konstValue(conn_, info.counter), maxArchive);
        // The new number is stored before the rename, so a failed rename leaves the counter
        // already advanced.
        conn_.execute("update konst set " + db::ident(info.counter) + "=" + db::n(number));
    }
    char name[64];
    // %03lld pads to at least three digits: prefix "MKG_" and number 7 give "MKG_007.CSV".
    std::snprintf(name, sizeof name, "%s%03lld.CSV", std::string(info.keptPrefix).c_str(),
                  static_cast<long long>(number));
    const fs::path target = loadDir_ / name;
    // The rename replaces an older file of the same number in one step; removing
    // it first would lose it whenever the rename then fails.
    std::error_code ec;
    fs::rename(path(kind), target, ec);
    if (ec) throw LoadFileError(std::string(info.renameError));
    // Runs only after a successful rename. Without this delete, a later load file with identical
    // content would match the old row and be kept without being loaded.
    conn_.execute("delete from ladekontrolle where Datei=" + db::q(info.file));
    return int(number);
}

// A file is kept when the stored Kennung equals its current identity. A file with no row, or with
// changed content, is left to be loaded.
std::vector<LoadKind> BulkLoader::settleLoadedFiles() {
    std::vector<LoadKind> kept;
    for (const LoadKind kind : kAllKinds) {
        if (!exists(kind)) continue;
        const auto rs =
            conn_.query("select Kennung from ladekontrolle where Datei=" + db::q(loadFileInfo(kind).file));
        if (rs.empty() || rs.at(0, 0).str() != loadFileIdentity(path(kind))) continue;
        keep(kind);
        kept.push_back(kind);
    }
    return kept;
}

}  // namespace palvorin::import
