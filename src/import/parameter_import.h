#pragma once
// Parameter files: small text files with which a site administrator fills
// ("*.PRM", insert files: the first line's table is emptied, every line
// becomes a row) or corrects ("*.UPD", update files: the first value is the
// key of the row to change) the parameter, option and key tables. Only the
// tables of the allowlist can be changed; a file is applied as a whole or
// not at all.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"

namespace palvorin::import {

namespace parameter_text {
constexpr std::string_view Caption = "Parameter/Optionen einlesen";
constexpr std::string_view Filter =
    "Update Dateien (*.UPD)|*.UPD;|Insert Dateien (*.PRM)|*.PRM;|Beide Dateiarten(*.UPD;*.PRM)|*.UPD;*.PRM";
constexpr std::string_view TooManyValues = "mehr als 10 Werte";
constexpr std::string_view NoClosingSemicolon = "letzter Wert ohne \";\"";
}  // namespace parameter_text

// At most this many values follow the table name of a line.
constexpr std::size_t kMaxParameterValues = 10;

// The tables a parameter file may name (besides every key table "schl_*").
constexpr std::array<std::string_view, 21> kParameterTables = {
    "paramverarb", "paramerfass", "filter",    "base_felder", "base_mscin", "aded_ddeddi", "aded_ddeddi_exp",
    "aded_ddeddi_header_exp", "methode", "schema", "intervall", "frequenz",  "pruef_pmdat", "schlart",
    "gemelk",      "art_rueck",   "wahrtabelle", "ausgabe",   "anrede",      "herkunft",   "iso"};
// The table's name as the schema spells it when a parameter file may change
// it (case ignored); "" otherwise.
std::string parameterTable(std::string_view name);

// " --> diese Tablle existiert nicht !!,{table}\r     UPDATE nicht möglich,  Abbruch"
std::string tableRefusedMessage(std::string_view table);
// A name containing ".UPD" in any case is an update file; every other an insert file.
bool isUpdateFile(const std::filesystem::path& file);

struct ParameterLine {
    std::size_t number = 0;  // 1-based line of the file
    std::string table;
    std::vector<std::string> values;
};

struct ParameterFile {
    std::vector<ParameterLine> lines;
    std::size_t badLine = 0;  // the first line refused, 0 = none
    std::string_view problem;
};
// Splits the file's text (UTF-8) into its lines; blank lines are left out.
ParameterFile parseParameterFile(std::string_view text);

// Applies one file in one transaction; tells the operator the outcome.
// True when the file was applied.
bool importParameterFile(foundation::Context& ctx, const std::filesystem::path& file);

// "Parameter/Optionen einlesen": the file dialog, then the file. Only a writer.
void importParameterOptions(foundation::Context& ctx);

}  // namespace palvorin::import
