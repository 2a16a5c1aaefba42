/*
 * Reads the ADIS format and builds the header of an ADIS export. A definition line is parsed into
 * a layout whose items lie end to end in the value lines that follow it. A dictionary loaded from
 * aded_ddeddi maps each entity and item to a field alias, and resolveColumns can match items to
 * table columns only after resolve has filled those aliases. decodeValue takes the FieldType that
 * Dictionary::field finds for an alias and turns the raw bytes into text by that type.
 */
#include "import/adis.h"

#include <algorithm>
#include <cctype>

#include "db/connection.h"
#include "db/literal.h"
#include "foundation/text.h"

namespace palvorin::import::adis {

namespace {

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool blankBytes(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Assumes digits only; parseDefinition calls it on groups already checked by allDigits.
int toInt(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// The position of the comma in a text produced by insertComma at index.
std::size_t commaAt(std::size_t valueSize, int index) {
    // Index counts from 1: an index of 1 or below puts the comma first, index n puts it after n-1
    // characters, and an index past the end puts it last, e.g. size 3 and index 3 give position 2.
    if (index <= 1) return 0;
    return std::min<std::size_t>(std::size_t(index - 1), valueSize);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines

bool masksUnknown(std::string_view e) {
    return e == entity::Header || e == entity::Farm || e == entity::Dated || e == entity::Samples;
}

std::string unmasked(std::string_view line) {
    std::string out(line);
    // Each '?' and '*' becomes a blank, so the line keeps its length and its positions.
    for (char& c : out)
        if (c == '?' || c == '*') c = ' ';
    return out;
}

// ---------------------------------------------------------------------------
// Layouts

const LayoutItem* Layout::find(std::string_view itemNumber) const {
    for (const auto& it : items)
        if (it.item == itemNumber) return &it;
    return nullptr;
}

int Layout::width() const {
    if (items.empty()) return 0;
    // Items start at kPrefixWidth + 1 and follow each other without gaps, so this is the sum of
    // all item lengths.
    return items.back().start + items.back().length - int(kPrefixWidth) - 1;
}

Layout parseDefinition(std::string_view line) {
    Layout layout;
    layout.entity = std::string(entityOf(line));
    std::string_view rest = line.size() > kPrefixWidth ? line.substr(kPrefixWidth) : std::string_view{};
    int start = int(kPrefixWidth) + 1;
    while (!rest.empty()) {
        // Trailing bytes at or below a blank end the list; a short or non-digit group before that
        // throws.
        if (blankBytes(rest)) break;
        if (rest.size() < kGroupWidth)
            throw FormatError("Definition " + std::string(line.substr(0, kPrefixWidth)) + ": unvollständige Gruppe " +
                              std::to_string(layout.items.size() + 1));
        const std::string_view group = rest.substr(0, kGroupWidth);
        if (!allDigits(group))
            throw FormatError("Definition " + std::string(line.substr(0, kPrefixWidth)) + ": Gruppe " +
                              std::to_string(layout.items.size() + 1) + " nicht numerisch");
        if (layout.items.size() == kMaxItems)
            throw FormatError("Definition " + std::string(line.substr(0, kPrefixWidth)) + ": mehr als " +
                              std::to_string(kMaxItems) + " Items");
        LayoutItem it;
        // Within a group, bytes 2-7 are the item number, 8-9 its length and 10 its decimals; the
        // first two bytes are not read. Each item starts where the previous one ends.
        it.item = std::string(group.substr(2, 6));
        it.length = toInt(group.substr(8, 2));
        it.decimals = toInt(group.substr(10, 1));
        it.start = start;
        start += it.length;
        layout.items.push_back(std::move(it));
        rest.remove_prefix(kGroupWidth);
    }
    return layout;
}

std::string_view itemValue(std::string_view valueLine, const LayoutItem& item) {
    const std::size_t from = std::size_t(item.start - 1);
    // A value line shorter than the item's start gives empty text; one that ends inside the item
    // gives the part that is present.
    if (from >= valueLine.size()) return {};
    return valueLine.substr(from, std::size_t(item.length));
}

std::string_view itemValue(std::string_view valueLine, const Layout& layout, std::string_view itemNumber) {
    const LayoutItem* it = layout.find(itemNumber);
    return it ? itemValue(valueLine, *it) : std::string_view{};
}

// ---------------------------------------------------------------------------
// Dictionary

Dictionary::Dictionary(std::vector<DictionaryRow> rows, std::vector<FieldType> fields)
    : rows_(std::move(rows)), fields_(std::move(fields)) {
    for (std::size_t i = 0; i < fields_.size(); ++i) fieldIndex_.emplace(foundation::lowerCase(fields_[i].alias), i);
}

Dictionary Dictionary::read(db::Connection& conn) {
    std::vector<DictionaryRow> rows;
    const auto rs = conn.query("select * from aded_ddeddi");
    const int cYear = rs.columnIndex("ADRJAHR"), cDde = rs.columnIndex("DDE"), cDdi = rs.columnIndex("DDI"),
              cAlias = rs.columnIndex("FeldAlias"), cTable = rs.columnIndex("TableAlias");
    // A column missing from the result set reads as empty in every row.
    auto get = [&](std::size_t r, int c) { return c < 0 ? std::string() : rs.at(r, std::size_t(c)).str(); };
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        rows.push_back({get(r, cYear), get(r, cDde), get(r, cDdi), std::string(trim(get(r, cAlias))),
                        std::string(trim(get(r, cTable)))});

    std::vector<FieldType> fields;
    const auto fs = conn.query(kFieldTypesQuery);
    // At most 500 field types are read. The type is its first letter upper-cased, a blank for an
    // empty type, and the length is truncated from a floating value.
    for (std::size_t r = 0; r < fs.rowCount() && r < 500; ++r) {
        FieldType f;
        f.alias = std::string(trim(fs.at(r, "feldalias").str()));
        f.decimals = int(fs.at(r, "dezimal").toInt());
        f.length = int(fs.at(r, "laenge").toDouble());
        const std::string typ(trim(fs.at(r, "Typ").str()));
        f.type = typ.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(typ[0])));
        fields.push_back(std::move(f));
    }
    return Dictionary(std::move(rows), std::move(fields));
}

std::string Dictionary::aliasOf(std::string_view e, std::string_view i, LookupMode mode) const {
    for (const auto& row : rows_) {
        if (row.entity != e || row.item != i) continue;
        // The first matching row in table order wins; Farm mode takes only table "betrieb" and
        // Address mode only "adresse", in any case, and any other mode takes any table.
        if (mode == LookupMode::Farm && !equalsIgnoreCase(row.table, "betrieb")) continue;
        if (mode == LookupMode::Address && !equalsIgnoreCase(row.table, "adresse")) continue;
        return row.alias;
    }
    return {};
}

void Dictionary::resolve(Layout& layout, LookupMode mode) const {
    for (auto& it : layout.items) it.alias = aliasOf(layout.entity, it.item, mode);
}

const FieldType* Dictionary::field(std::string_view alias) const {
    if (alias.empty()) return nullptr;
    const auto f = fieldIndex_.find(foundation::lowerCase(alias));
    return f == fieldIndex_.end() ? nullptr : &fields_[f->second];
}

bool Dictionary::knowsEntity(std::string_view e, std::string_view year) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const DictionaryRow& r) { return r.entity == e && r.year == year; });
}

bool Dictionary::hasYear(std::string_view year) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const DictionaryRow& r) { return r.year == year; });
}

std::string dictionaryYearQuery(std::string_view year) {
    return "select * from aded_ddeddi where adrjahr = " + db::q(year);
}

bool dictionaryYearExists(db::Connection& conn, std::string_view year) {
    return !conn.query(dictionaryYearQuery(year)).empty();
}

void resolveColumns(Layout& layout, const std::vector<std::string>& columns) {
    for (auto& it : layout.items) {
        // The column number is 1-based and stays 0 for an empty alias or no case-insensitive
        // match; the first matching column wins.
        it.column = 0;
        if (it.alias.empty()) continue;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (equalsIgnoreCase(columns[c], it.alias)) {
                it.column = int(c + 1);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// ADR year

std::optional<AdrYear> adrYearOf(std::string_view line) {
    // "AGRO" is searched first, so a line holding both markers takes its year after "AGRO"; the
    // four bytes after the marker are taken, fewer at the line end.
    if (const auto p = line.find("AGRO"); p != std::string_view::npos)
        return AdrYear{std::string(line.substr(p + 4, 4)), true};
    if (const auto p = line.find("ADR"); p != std::string_view::npos)
        return AdrYear{std::string(line.substr(p + 3, 4)), false};
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Decoding

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

std::string stripLeadingZeros(std::string_view s) {
    while (!s.empty() && s.front() == '0') s.remove_prefix(1);
    return std::string(s);
}

std::string insertComma(std::string_view s, int index) {
    const std::size_t at = commaAt(s.size(), index);
    std::string out;
    out.reserve(s.size() + 1);
    out.append(s.substr(0, at));
    out += ',';
    out.append(s.substr(at));
    return out;
}

bool isBlank(std::string_view value, int width) {
    const std::string blanks(std::size_t(std::max(width, 0)), ' ');
    // Lexicographic comparison with width blanks: empty text, up to width blanks, and text whose
    // first non-blank byte within that width sorts below a blank all count as blank.
    return value <= std::string_view(blanks);
}

std::string decodeDate(std::string_view raw) {
    // Joins positions 6-7, 4-5 and 0-3 with dots; a shorter raw leaves those parts empty.
    if (isBlank(raw, int(raw.size()))) return {};
    auto part = [&](std::size_t from, std::size_t n) { return from < raw.size() ? raw.substr(from, n) : std::string_view{}; };
    std::string out;
    out.append(part(6, 2));
    out += '.';
    out.append(part(4, 2));
    out += '.';
    out.append(part(0, 4));
    return out;
}

std::string decodeTime(std::string_view raw, int itemLength) {
    std::string_view t;
    // A 14-byte item uses bytes 8-13 and a 6-byte item the whole value; other lengths and blank
    // values give empty text. "123456" becomes "12:34:56".
    if (itemLength == 14) {
        const std::string_view after = raw.size() > 8 ? raw.substr(8, 6) : std::string_view{};
        if (isBlank(after, 6)) return {};
        t = after;
    } else if (itemLength == 6) {
        if (isBlank(raw, 6)) return {};
        t = raw;
    } else {
        return {};
    }
    auto pair = [&](std::size_t from) { return from < t.size() ? t.substr(from, 2) : std::string_view{}; };
    std::string out;
    out.append(pair(0));
    out += ':';
    out.append(pair(2));
    out += ':';
    out.append(pair(4));
    return out;
}

std::string decodeNumber(std::string_view raw, int itemLength, int decimals, RecordKind kind, std::string_view alias) {
    // Without decimals the value is trimmed and loses its leading zeros, except the sample item
    // AE: "007" stays as it is for AE and becomes "7" otherwise.
    if (decimals < 1) {
        const std::string_view v = trim(raw);
        if (kind == RecordKind::Sample && equalsIgnoreCase(alias, "AE")) return std::string(v);
        return std::string(trim(stripLeadingZeros(v)));
    }
    switch (kind) {
    case RecordKind::Sample: {
        const std::string_view v = trim(raw);
        // Empty sample values and those over 3 bytes come back as they are. "123" with length 4
        // and 2 decimals gives index 3 and "12,3". "05" with length 3 and 2 decimals gives index 1
        // and ",05", which is cleared.
        if (v.empty() || v.size() > 3) return std::string(v);
        const int index = itemLength - decimals - 2 + int(v.size());
        std::string out = insertComma(v, index);
        if (commaAt(v.size(), index) > 0) out = stripLeadingZeros(out);
        if (out.rfind(",0", 0) == 0) out.clear();
        return out;
    }
    case RecordKind::Farm: {
        const std::string_view v = trim(raw);
        // "01234" with length 5 and 2 decimals gives index 4 and "012,34", then "12,34".
        const int index = itemLength - decimals + 1;
        std::string out = insertComma(v, index);
        if (commaAt(v.size(), index) > 0) out = stripLeadingZeros(out);
        return std::string(trim(out));
    }
    case RecordKind::StableBook: {
        // Works on the untrimmed raw and gives empty text when the comma would come first, that is
        // when decimals reach the item length; "00150" with length 5 and 2 decimals gives "1,50".
        const int index = itemLength - decimals + 1;
        std::string out = insertComma(raw, index);
        if (commaAt(raw.size(), index) == 0) return {};
        out = stripLeadingZeros(out);
        return std::string(trim(out));
    }
    }
    return std::string(trim(raw));
}

std::string decodeValue(std::string_view raw, const FieldType* field, int itemLength, RecordKind kind,
                        std::string_view alias) {
    // Without a field type, or for a type other than D, T, N and C, the value is only trimmed.
    if (!field) return std::string(trim(raw));
    switch (field->type) {
    case 'D': return decodeDate(raw);
    case 'T': return decodeTime(raw, itemLength);
    case 'N':
    case 'C': return decodeNumber(raw, itemLength, field->decimals, kind, alias);
    default: return std::string(trim(raw));
    }
}

// ---------------------------------------------------------------------------
// Export header

std::string headerDefinitionLine() {
    return "DH990001"
           "00000000080"
           "00900002080"
           "00900003080"
           "00900004060"
           "00900006240"
           "00900008080"
           "00800622990";
}

std::string headerValueLine(std::string_view date, std::string_view time, std::string_view version) {
    // Fixed text, then date and time appended as given, then three parts passed through padRight
    // with 24, 8 and 99.
    std::string line = "VH990001";
    line += "DD:     ";
    line += "ADED-ISO";
    line += date;
    line += time;
    line += foundation::padRight(24, "LABOR-Verarbeitung QOB");
    line += foundation::padRight(8, version);
    line += foundation::padRight(99, "DIES IST DIE ABSENDERADRESSE, MAX. 99 ZEICHEN LANG");
    return line;
}

}  // namespace palvorin::import::adis
