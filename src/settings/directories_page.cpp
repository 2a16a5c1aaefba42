// The directories page.
#include "settings/directories_page.h"

#include <filesystem>

#include "platform/paths.h"
#include "settings/guard.h"

namespace palvorin::settings {

namespace fs = std::filesystem;
using foundation::MessageKind;

DirectoriesPage::DirectoriesPage(foundation::Context& ctx)
    : ctx_(ctx), test_([](std::string_view p, std::string_view k, std::string_view f) {
          return foundation::testDirectory(p, k, f);
      }) {}

void DirectoriesPage::open() {
    // Every change reloads the rows, so pointers returned by row() are invalid after any
    // successful change.
    rows_.clear();
    const auto rs = ctx_.db.query("select * from verzeichnisse order by folge");
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        foundation::DirectoryRow d;
        d.zaehler = int(rs.at(r, "zaehler").toInt());
        d.bezeichnung = rs.at(r, "bezeichnung").str();
        d.pfad = rs.at(r, "pfad").str();
        d.folge = int(rs.at(r, "folge").toInt());
        d.datenformat = rs.at(r, "Datenformat").str();
        d.dateiExt = rs.at(r, "DateiEXT").str();
        d.alias = rs.at(r, "Alias").str();
        d.datenId = int(rs.at(r, "DatenID").toInt());
        // Rows whose subfolders cannot be edited always show "N", whatever is stored.
        d.mitVerz = subfoldersEditable(d) ? rs.at(r, "MitVerz").str() : "N";
        rows_.push_back(d);
    }
    // The rows are ordered by folge, so the last one has the highest. For example, a last folge of
    // 17 gives 18; an empty table gives 1.
    nextFolge_ = rows_.empty() ? 1 : rows_.back().folge + 1;
}

// A linear search; nullptr when no row has that key.
const foundation::DirectoryRow* DirectoriesPage::row(int zaehler) const {
    for (const auto& r : rows_)
        if (r.zaehler == zaehler) return &r;
    return nullptr;
}

bool DirectoriesPage::pathUsable(std::string_view pfad, int datenId) {
    // An empty path gets the same message as a directory that cannot be created.
    if (pfad.empty()) {
        ctx_.op.message(kCannotCreate, MessageKind::Error);
        return false;
    }
    const fs::path local = platform::localPath(pfad);
    std::error_code ec;
    // The error_code overloads report failures through ec instead of throwing. is_directory is
    // checked again because create_directories can leave ec clear without making a directory.
    if (!fs::is_directory(local, ec)) {
        fs::create_directories(local, ec);
        if (ec || !fs::is_directory(local, ec)) {
            ctx_.op.message(kCannotCreate, MessageKind::Error);
            return false;
        }
    }
    // The directory test receives the data id as text, along with the fixed test file name.
    const auto r = test_(pfad, std::to_string(datenId), foundation::kTestFileName);
    if (!r.ok()) {
        ctx_.op.message(r.message, MessageKind::Error);
        return false;
    }
    return true;
}

bool DirectoriesPage::add(std::string_view bezeichnung, std::string_view pfad, std::string_view dateiExt,
                          SourceType type) {
    if (!mayChange(ctx_)) return false;
    // Animal sources get DatenID 1 and every other type gets 2. The same number is passed to the
    // path test.
    const int kind = type == SourceType::Animals ? 1 : 2;
    if (!pathUsable(pfad, kind)) return false;
    // zaehler is the table's own key: the server numbers it.
    ctx_.db.execute("insert into verzeichnisse (folge, bezeichnung, pfad, DateiEXT, DatenID, MitVerz, "
                    "Datenformat) values (" +
                    db::n(nextFolge_) + "," + db::q(bezeichnung) + "," + db::q(pfad) + "," +
                    db::q(dateiExt) + "," + db::n(kind) + ",\"N\",\"\")");
    // Reloading also moves nextFolge_ past the new row.
    open();
    return true;
}

bool DirectoriesPage::changePath(int zaehler, std::string_view pfad) {
    if (!mayChange(ctx_)) return false;
    const auto* r = row(zaehler);
    // The path is tested with the data id of the existing row.
    if (!r || !pathUsable(pfad, r->datenId)) return false;
    ctx_.db.execute("update verzeichnisse set pfad=" + db::q(pfad) + " where zaehler=" + db::n(zaehler));
    open();
    return true;
}

bool DirectoriesPage::setBezeichnung(int zaehler, std::string_view text) {
    // The name is written without any path check.
    if (!mayChange(ctx_) || !row(zaehler)) return false;
    ctx_.db.execute("update verzeichnisse set bezeichnung=" + db::q(text) + " where zaehler=" + db::n(zaehler));
    open();
    return true;
}

bool DirectoriesPage::setSubfolders(int zaehler, bool on) {
    if (!mayChange(ctx_)) return false;
    const auto* r = row(zaehler);
    if (!r) return false;
    // Subfolders and extensions can only change on rows that subfoldersEditable accepts; others
    // get a warning.
    if (!subfoldersEditable(*r)) {
        ctx_.op.message(kOnlySourceSubfolders, MessageKind::Warning);
        return false;
    }
    ctx_.db.execute(std::string("update verzeichnisse set MitVerz=") + (on ? "\"J\"" : "\"N\"") +
                    " where zaehler=" + db::n(zaehler));
    open();
    return true;
}

bool DirectoriesPage::setExtension(int zaehler, std::string_view ext) {
    if (!mayChange(ctx_)) return false;
    const auto* r = row(zaehler);
    if (!r) return false;
    if (!subfoldersEditable(*r)) {
        ctx_.op.message(kOnlySourceSubfolders, MessageKind::Warning);
        return false;
    }
    ctx_.db.execute("update verzeichnisse set DateiEXT=" + db::q(ext) + " where zaehler=" + db::n(zaehler));
    open();
    return true;
}

bool DirectoriesPage::remove(int zaehler) {
    if (!mayChange(ctx_)) return false;
    const auto* r = row(zaehler);
    if (!r) return false;
    // Rows with folge 15 or below are standard paths and cannot be removed.
    if (r->folge <= 15) {
        ctx_.op.message(kStandardPath, MessageKind::Warning);
        return false;
    }
    // By its own key: folge numbers are not unique on every site.
    ctx_.db.execute("delete from verzeichnisse where zaehler=" + db::n(zaehler));
    open();
    return true;
}

}  // namespace palvorin::settings
