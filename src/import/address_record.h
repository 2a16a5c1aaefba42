#pragma once
// The fixed-width address record of the data centre ("mladr_" files): one
// line per farm, fields at byte positions of the Windows-1252 line, read into
// the stamm_adr columns they fill. Pure; no database.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palvorin::import {

// A line of this many bytes or fewer is no address record.
constexpr std::size_t kAddressMaxInvalidLength = 770;

// The stamm_adr columns of an address record, in the order of the record.
constexpr std::array<std::string_view, 29> kAddressColumns = {
    "BN",         "BS",         "EU",         "EDVNR",      "AE",         "KA",          "KURZBEZ", "Anschrift1",
    "Anschrift2", "Anschrift3", "Anschrift4", "Anschrift5", "Anschrift6", "Probenehmer", "TELEFON", "FAX",
    "EMAIL",      "TKENN",      "ANREDE",     "VORNAME",    "NAME",       "ORTSTEIL",    "STRASSE", "PLZ",
    "ORT",        "PRM",        "PRS",        "PRI",        "MFR"};

// Columns and values of a new farm beside the record's own.
struct NewFarmDefault {
    std::string_view column;
    std::string_view value;
};
constexpr std::array<NewFarmDefault, 8> kNewFarmDefaults = {{{"HOST", "J"},
                                                            {"GMLP", "N"},
                                                            {"BATCHART", "0"},
                                                            {"SCHART", "1"},
                                                            {"Art", "4"},
                                                            {"AusBetr", ""},
                                                            {"Ziege", "N"},
                                                            {"NachK", ""}}};

struct AddressRecord {
    // UTF-8 values, by kAddressColumns.
    std::array<std::string, kAddressColumns.size()> values;
    // EDVNR when positions 33-39 hold an integer above 0; the record is used only then.
    std::optional<std::int64_t> edvnr;

    const std::string& bs() const { return values[1]; }
    const std::string& ae() const { return values[4]; }
};

// Reads one line (raw bytes, without its line end). kkvAsKa: paramverarb.KKVzuKA = 1
// ("KKV als KA übernehmen") takes KA from positions 66-68, else from 776-778.
// Values lose the blanks that pad them to their field width.
AddressRecord parseAddressLine(std::string_view line, bool kkvAsKa);

}  // namespace palvorin::import
