#pragma once
// The stable-book import: pages of the farms' stable books ("mlstb_" ADIS
// files, entity 080011, one value line per animal) become lines of the load
// file "STB.CSV" for work_stb. The import command loads it; pages already
// loaded are replaced by the new copy in the same transaction as the load.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "import/adis.h"
#include "import/journal.h"
#include "import/masterdata_view.h"

namespace palvorin::db {
class Connection;
}

namespace palvorin::import {

namespace stb_text {
constexpr std::string_view Collecting = "archiviert ...";
constexpr std::string_view Reading = "Stallbuchseiten ...";
constexpr std::string_view DeleteFailed = "1D/1";
constexpr std::string_view FirstLine = "Datei-Anfang ungültig !! ";
}  // namespace stb_text

// "{pages} Betriebe eingelesen"
std::string stbClosingMessage(int pages);

// One page's key: farm number, sub-unit, process.
struct StbPage {
    std::string bnbs, ae, vorgang;
    bool operator<(const StbPage& o) const;
};

// Decoding of one stable-book value: the dictionary type with the
// stable-book rules, the ear-tag country code, the sub-unit rule. `iso` maps
// numeric country codes (code1) to letter codes (Code2). Bytes in, bytes out.
using IsoCodes = std::vector<std::pair<std::string, std::string>>;
std::string decodeStbValue(std::string_view raw, const adis::FieldType* field, const adis::LayoutItem& item,
                           const IsoCodes& iso);

struct StbImportOptions {
    std::vector<std::string> stbColumns;  // work_stb in server order; read when empty
    MasterDataView* view = nullptr;
    Checkpoint checkpoint;
};

struct StbImportResult {
    bool collected = false;
    bool aborted = false;  // a read error ended the import; unread files wait in "\work"
    int linesRead = 0;     // "Anzahl Datensätze gelesen"
    int pages = 0;         // "Anzahl Stallbuchseiten übernommen"
    int animals = 0;       // "Anzahl Analysen übernommen": lines written to "STB.CSV"
    std::vector<RejectedFile> rejectedFiles;
};

// Collects and reads the stable-book files of the kind-4 directories.
// Throws std::runtime_error (data path, working folders), db::DbError, and
// std::filesystem::filesystem_error when "STB.CSV" cannot be written (the
// files of the group being read then stay in "\work").
StbImportResult runStbImport(foundation::Context& ctx, const StbImportOptions& options = {});

// The close of the stable-book window: the stable-book files of the
// directory of folge 7 (kinds 4 and 8) are deleted, unless that directory is
// a source the import collects from; then konst.ImportNr := konst.BlockNr.
void closeStbImport(foundation::Context& ctx);

// The pages of "STB.CSV" (by the columns of work_stb) that replace pages
// already loaded, and their removal: run inside the load's transaction.
std::vector<StbPage> replacedStbPages(db::Connection& conn, const std::filesystem::path& loadFile,
                                      const std::vector<std::string>& columns);
void removeReplacedStbPages(db::Connection& conn, const std::vector<StbPage>& pages);

}  // namespace palvorin::import
