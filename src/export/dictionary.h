#pragma once
// The export data dictionary: per entity its items with the SQL expressions
// of their texts (aded_ddeddi_exp) and the definition lines written ahead of
// each entity (aded_ddeddi_header_exp). Both are site data read from the
// database only; the expressions are SQL by design.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::exporting {

// Entity keys of work_export.sort_enti.
namespace enti {
constexpr int Farm = 1;       // 880001
constexpr int FarmAnimal = 6; // 880006, the animal lines of farm files
constexpr int Dated = 22;     // 880022
constexpr int Animal = 33;    // 880033
constexpr int Results = 81;   // 880081
}  // namespace enti

struct ExportItem {
    std::string item;   // DDI
    std::string alias;  // FeldAlias
    int width = 0;      // laenge
    std::string sql1, sql2;
};

// The byte that marks an item whose expression gave NULL until the writer
// turns it into blanks.
constexpr char kNullMark = '\x01';

class ExportDictionary {
public:
    static ExportDictionary read(db::Connection& conn);

    // The entity's items in sort_id order ("880001", "880022", "880033", "880081").
    const std::vector<ExportItem>& items(std::string_view entity) const;
    // The field list of a statement: the expressions (sql1 with the analysis
    // row, else sql2) joined with ", ". An expression that gives NULL gives
    // its width of kNullMark instead, so the line is kept.
    std::string fieldList(std::string_view entity, bool withAnalysis) const;
    // The item an entity key's value line holds at a 0-based byte position
    // (position 0 is the first character of the line); nullptr outside.
    const ExportItem* itemAt(int entityKey, std::size_t position) const;

    static std::string entityOfKey(int key);

private:
    std::map<std::string, std::vector<ExportItem>, std::less<>> items_;
};

}  // namespace palvorin::exporting
