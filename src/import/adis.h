#pragma once
// ADIS/ADED interchange files: line grammar, item layouts of definition
// lines, value extraction, decoding by dictionary type, the ADR year of a
// file and the export header. Everything here works on the raw Windows-1252
// bytes of a line (fixed positions are byte positions) and has no side
// effects; the dictionary is read from the database once and then only
// consulted. Used by the imports and by the export.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palvorin::db {
class Connection;
}

namespace palvorin::import::adis {

// Entities the station handles.
namespace entity {
constexpr std::string_view Header = "990001";
constexpr std::string_view Farm = "880001";
constexpr std::string_view Address = "880021";
constexpr std::string_view Dated = "880022";
constexpr std::string_view Samples = "880033";
constexpr std::string_view Results = "880081";
constexpr std::string_view StableBook = "080011";
constexpr std::string_view StableBookDefinition = "880012";
}  // namespace entity

// Items the station interprets by number.
namespace item {
constexpr std::string_view FarmNumber = "800004";
constexpr std::string_view SubUnit = "800043";
constexpr std::string_view FarmNumberKind = "800001";
constexpr std::string_view Origin = "022018";
constexpr std::string_view Crate = "900024";
constexpr std::string_view Bottle = "900025";
constexpr std::string_view SampleDate = "900054";
constexpr std::string_view Sequence = "900078";
constexpr std::string_view Sender = "900006";
constexpr std::string_view AdrVersion = "900009";
constexpr std::string_view Device = "901001";
}  // namespace item

constexpr std::size_t kMaxItems = 50;
constexpr std::size_t kGroupWidth = 11;
constexpr std::size_t kPrefixWidth = 8;  // kind, status letter, entity
// The dictionary year every file is read against, whatever its header says.
constexpr std::string_view kDictionaryYear = "2001";

// ---------------------------------------------------------------------------
// Lines

// True when the line begins with the literal ("DN880033", "VH990001", "ZN").
inline bool startsWith(std::string_view line, std::string_view literal) {
    return line.substr(0, literal.size()) == literal;
}
// Characters 3-8 (shorter when the line is).
inline std::string_view entityOf(std::string_view line) {
    return line.size() > 2 ? line.substr(2, 6) : std::string_view{};
}
// "D" or "V" line of one of 990001, 880001, 880022, 880033: its "?" and "*"
// are read as blanks.
bool masksUnknown(std::string_view entity);
// A copy of the line with every "?" and "*" replaced by a blank.
std::string unmasked(std::string_view line);

// ---------------------------------------------------------------------------
// Item layouts

struct LayoutItem {
    std::string item;    // six significant digits of the item number
    std::string alias;   // FeldAlias from the dictionary; "" = not stored
    int length = 0;      // field length from the definition
    int decimals = 0;    // decimals digit of the definition (not used for decoding)
    int start = 0;       // 1-based position in the value line
    int column = 0;      // 1-based work_mkg column, 0 = none
};

struct Layout {
    std::string entity;
    std::vector<LayoutItem> items;

    const LayoutItem* find(std::string_view itemNumber) const;
    // Total width of the value part (characters from position 9).
    int width() const;
};

// A definition line the station refuses to read (the whole file is rejected).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a definition line into a layout without aliases. Trailing blanks
// after the last group are ignored. Throws FormatError for a group that is
// not 11 digits, and for more than 50 items.
Layout parseDefinition(std::string_view line);

// The raw bytes of an item in a value line; shorter or empty when the line is.
std::string_view itemValue(std::string_view valueLine, const LayoutItem& item);
// The item by number; empty when the layout does not have it.
std::string_view itemValue(std::string_view valueLine, const Layout& layout, std::string_view itemNumber);

// ---------------------------------------------------------------------------
// Dictionary (aded_ddeddi, base_felder)

struct DictionaryRow {
    std::string year;    // ADRJAHR
    std::string entity;  // DDE
    std::string item;    // DDI
    std::string alias;   // FeldAlias
    std::string table;   // TableAlias: "betrieb", "adresse"
};

struct FieldType {
    std::string alias;
    char type = ' ';  // 'D' date, 'T' time, 'N' numeric, 'C' character, other
    int length = 0;
    int decimals = 0;
};

enum class LookupMode {
    Farm,     // TableAlias "betrieb"
    Address,  // TableAlias "adresse"
    Other,    // entity and item only
};

class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::vector<DictionaryRow> rows, std::vector<FieldType> fields);

    // "select * from aded_ddeddi" (server order) and the base_felder statement
    // (at most 500 rows).
    static Dictionary read(db::Connection& conn);

    // First matching row's alias over all years; "" when none matches.
    std::string aliasOf(std::string_view entity, std::string_view item, LookupMode mode) const;
    // Fills the aliases of a layout.
    void resolve(Layout& layout, LookupMode mode) const;
    // base_felder row of an alias (compared ignoring case); nullptr when unknown.
    const FieldType* field(std::string_view alias) const;
    // An entity with a row of that year.
    bool knowsEntity(std::string_view entity, std::string_view year = kDictionaryYear) const;
    bool hasYear(std::string_view year) const;

    const std::vector<DictionaryRow>& rows() const { return rows_; }

private:
    std::vector<DictionaryRow> rows_;
    std::vector<FieldType> fields_;
    std::unordered_map<std::string, std::size_t> fieldIndex_;  // lower-cased alias
};

// The base_felder statement.
constexpr std::string_view kFieldTypesQuery =
    "select feldalias, dezimal, laenge, Typ  from base_felder \nwhere feldalias >=  \" \" ";
std::string dictionaryYearQuery(std::string_view year);
// Whether aded_ddeddi has rows of that year.
bool dictionaryYearExists(db::Connection& conn, std::string_view year = kDictionaryYear);

// For every item with an alias: the 1-based index of the first column whose
// name equals the alias ignoring case, 0 when none.
void resolveColumns(Layout& layout, const std::vector<std::string>& columns);

// ---------------------------------------------------------------------------
// ADR year of a header value line

struct AdrYear {
    std::string year;  // the four characters after "ADR" or "AGRO"
    bool agro = false;
    // An AGRO year below "2004" makes the file invalid.
    bool agroTooOld() const { return agro && year < "2004"; }
};
// nullopt when the line contains neither "ADR" nor "AGRO".
std::optional<AdrYear> adrYearOf(std::string_view headerValueLine);

// ---------------------------------------------------------------------------
// Decoding (bytes in, bytes out)

enum class RecordKind { Sample, Farm, StableBook };

// ASCII letters compared without case (column names, aliases, codes).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// Leading and trailing characters up to and including the blank removed.
std::string_view trim(std::string_view s);
std::string stripLeadingZeros(std::string_view s);
// Inserts "," before the 1-based position index: 1 or less inserts in front,
// past the end appends.
std::string insertComma(std::string_view s, int index);
// Compares less than or equal to a run of `width` blanks (byte-wise).
bool isBlank(std::string_view value, int width);

// YYYYMMDD -> DD.MM.YYYY from characters 7-8, 5-6, 1-4 (of what is there).
std::string decodeDate(std::string_view raw);
// hh:mm:ss from a 14-character date-time or a 6-character time; "" otherwise.
std::string decodeTime(std::string_view raw, int itemLength);
// Numeric/character rules by record kind and decimals.
std::string decodeNumber(std::string_view raw, int itemLength, int decimals, RecordKind kind, std::string_view alias);
// The generic decoding by dictionary type; an unknown field is trimmed.
std::string decodeValue(std::string_view raw, const FieldType* field, int itemLength, RecordKind kind,
                        std::string_view alias);

// ---------------------------------------------------------------------------
// Export header (entity 990001)

std::string headerDefinitionLine();
// date YYYYMMDD, time hhmmss; the version text is padded to 8 and never cut.
std::string headerValueLine(std::string_view date, std::string_view time, std::string_view version);

}  // namespace palvorin::import::adis
