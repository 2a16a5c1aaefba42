#pragma once
// The address imports: the data centre's address files keep the farm master
// data stamm_adr current. Fixed-width files ("mladr_", address_import.cpp)
// insert new farms, update known ones by EDVNR and keep each farm's
// sub-unit structure consistent; ADIS files ("dalmor_adressen_",
// address_adis_import.cpp) insert or update by farm number and sub-unit.
// Each file's changes commit together with the journal's note that it was
// read; then it moves to "\archiv".
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "import/journal.h"
#include "import/masterdata_view.h"

namespace palvorin::import {

namespace address_text {
constexpr std::string_view Collecting = "archiviert ...";
constexpr std::string_view Reading = "Stammdaten ...";
constexpr std::string_view AdisReading = "ADIS-Stammdaten ...";
constexpr std::string_view NoDirectory = " Kein Verzeichnis vorhanden";
constexpr std::string_view RejectCopyFailed = "Copy to FEHLER-ARCHIV hat nicht geklappt !! ";
constexpr std::string_view ArchiveFailed = " Fehler beim kopieren ins Archiv";
constexpr std::string_view InvalidDefinition = "ungültige ADIS-Definition ";
constexpr std::string_view Failed = "Adress-Import fehlbeschlagen.";
constexpr std::string_view AdisFailed = "ADIS-Adress-Import fehlbeschlagen.";
}  // namespace address_text

// Status of a run: 0 fine, 500 a line below "0" ended a file, 999 a line
// too short for an address record; file error numbers otherwise.
constexpr int kStatusBelowZero = 500;
constexpr int kStatusInvalidLength = 999;

std::string invalidLengthMessage(int ioResult, std::size_t length);
// The closing message of the fixed-width import; "" when none is due.
std::string addressClosingMessage(int status, int inserted, int updated, bool unattended);
std::string adisAddressClosingMessage(int status, const std::vector<int>& counters, bool unattended);

struct AddressImportOptions {
    MasterDataView* view = nullptr;
    Checkpoint checkpoint;
};

struct AddressImportResult {
    bool collected = false;  // false: no file of this kind to read
    int status = 0;
    // Fixed-width: inserted, updated. ADIS: inserted and updated of 880001,
    // of 880021, and the records not processed.
    std::vector<int> counters;
    std::vector<RejectedFile> rejectedFiles;  // moved to "\fehler", or held with a copy there
};

// "Stammdaten einlesen": the fixed-width address files of the kind-7
// directories. Throws std::runtime_error (data path, working folders) and
// db::DbError (the file being read is then left in "\work" unchanged).
AddressImportResult runAddressImport(foundation::Context& ctx, const AddressImportOptions& options = {});

// "Stammdaten ADIS-Format einlesen": the ADIS address files of the kind-7
// directories. Throws like runAddressImport.
AddressImportResult runAdisAddressImport(foundation::Context& ctx, const AddressImportOptions& options = {});

}  // namespace palvorin::import
