#pragma once
// The farm master data (stamm_adr) as the tab "Stamm" and the detail of
// "Adress-Info" show it: the address list, the option fields with their
// key-table lookups, the current and the last test; a loaded row with the
// edits not posted yet; and "Speichern" on the tab, which also carries the
// farm's test settings into its row of work_betriebe.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "processing/rebuild.h"
#include "review/overview_line.h"

namespace palvorin::review {

enum class MasterView { Stamm, Info };

struct AddressLine {
    std::string name, value;
};

struct MasterField {
    std::string_view column, caption;
};

struct OptionField {
    std::string_view column, caption;
    bool editable;  // for writers
};

// The option fields of a view, in order.
const std::vector<OptionField>& optionFields(MasterView view);
// The current test ("Aktuelles PM") with captions, the last test beside it
// in the same order, and the export date.
const std::vector<MasterField>& currentTestFields();
const std::vector<std::string_view>& lastTestFields();
inline constexpr MasterField kExportDate = {"LVERDAT", "Export-Datum"};

struct KeyChoice {
    std::string code, text;
};
// The codes of an option field's key table, with their texts.
std::vector<KeyChoice> optionChoices(db::Connection& db, std::string_view column);
// What a lookup field keeps of a typed text: the key table's code when the
// text is one the field takes and a code of its table (any case), else "".
std::string acceptOption(db::Connection& db, std::string_view column, std::string_view text);

// A value as its field shows it: "##:##:##" for the milking times, a date
// for LPMDAT.
std::string displayValue(std::string_view column, std::string_view value);

// One master row, read by a statement, with edits of its editable fields.
class MasterRecord {
public:
    void load(db::Connection& db, const std::string& sql);
    void clear();
    bool loaded() const { return loaded_; }

    std::string get(std::string_view column) const;
    // An option as shown when the view is built: a yes/no code that is no
    // code of wahrtabelle shows empty.
    std::string shown(db::Connection& db, std::string_view column) const;
    // Sets an editable option to what its lookup accepts; returns the text kept.
    std::string setOption(db::Connection& db, std::string_view column, std::string_view text);
    bool changed() const { return !edits_.empty(); }
    // Writes the edits to the row (by SatzID).
    void post(db::Connection& db);

    // The 22 lines of the address list.
    std::vector<AddressLine> addressLines(db::Connection& db, MasterView view) const;

private:
    bool loaded_ = false;
    std::map<std::string, std::string> values_;  // lower-case column -> value
    std::map<std::string, std::string> names_;   // lower-case column -> server's name
    std::map<std::string, bool> nulls_;
    std::map<std::string, std::string> edits_;
};

// The tab "Stamm".
class MasterDataTab {
public:
    explicit MasterDataTab(processing::Rebuild& rebuild) : rebuild_(rebuild) {}

    // The change to the tab with the selected overview line; false sends
    // the window back to "Betriebe" (the operator was told why).
    bool enter(foundation::Context& ctx, const std::optional<OverviewLine>& line);
    MasterRecord& record() { return record_; }
    // Options a writer may change on this tab.
    std::string setOption(foundation::Context& ctx, std::string_view column, std::string_view text);
    // "Speichern". False for a reader or without a row.
    bool save(foundation::Context& ctx);

private:
    processing::Rebuild& rebuild_;
    MasterRecord record_;
};

// "Adress-Info": the list of master rows with its search and sort, and the
// detail of one farm.
class AddressInfo {
public:
    struct Line {
        std::string edvnr, bs, bn, eu, ae, name;
    };
    static constexpr int kColumns = 6;  // EDVNR, BS, BN, EU, AE, NAME

    explicit AddressInfo(foundation::Context& ctx) : ctx_(ctx) {}
    db::Connection& db() { return ctx_.db; }

    // The window opens with the rows that have no farm key yet.
    void open();
    // Enter in the search field.
    void search(std::string_view text);
    const std::vector<Line>& lines() const { return lines_; }
    // A click on a column title.
    void sort(int column);
    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }

    // A double click on a line; an empty number does nothing (false).
    bool showDetail(std::string_view edvnr);
    bool detailOpen() const { return detailOpen_; }
    // The double-clicked farm was found (the option and test views show).
    bool detailFound() const { return detail_.loaded(); }
    MasterRecord& detail() { return detail_; }
    bool detailEditable() const { return ctx_.canWrite(); }
    std::string setDetailOption(std::string_view column, std::string_view text);
    const std::string& detailEdvnr() const { return detailEdvnr_; }
    // "Speichern" of the detail. False for a reader or without a row.
    bool saveDetail();
    void closeDetail();

private:
    void fill(const std::string& sql);

    foundation::Context& ctx_;
    std::vector<Line> lines_;
    int sortColumn_ = -1;
    bool ascending_ = true;
    bool detailOpen_ = false;
    std::string detailEdvnr_;
    MasterRecord detail_;
};

}  // namespace palvorin::review
