/*
 * Turns the single line of an analyser result file into a batch header and its records, and loads
 * the two database tables that parsing needs. parseMscLine first normalises the line with
 * prepareLine, reads the header values found after fixed codes, and derives the number of 14-byte
 * fields per record. It then slices the data area from offset 384 into records of that many
 * fields. For each record, the identity fields decide whether it is rejected; every other field is
 * matched against the base_mscin entries to fill work_msc columns or extra-field results.
 * MscMapping and readExtraKinds must be loaded before parsing; the record-length check and the
 * file helpers stand apart from it.
 */
#include "import/msc_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "db/connection.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/adis.h"
#include "import/files.h"
#include "import/loadfile.h"
#include "platform/codec.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace {

std::string trim(std::string_view s) { return std::string(adis::trim(s)); }

// Copy(s, pos, len) with 1-based pos, clamped like the string routines the files were made for.
std::string_view copy(std::string_view s, std::size_t pos1, std::size_t len) {
    // Position 0 or past the end gives ""; substr clamps the length, so copy("abc", 2, 10) gives
    // "bc".
    if (pos1 == 0 || pos1 > s.size()) return {};
    return s.substr(pos1 - 1, len);
}

// Trims, allows one leading '+', and requires the whole rest to be an integer: " +42 " gives 42,
// while "4a", "" and out-of-range values give none.
std::optional<std::int64_t> parseInt(std::string_view s) {
    s = adis::trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Shortest text that reads back as the same double, "." as separator.
std::string formatNumber(double v) {
    char buf[64];
    // to_chars without a format writes the shortest round-trip text; 64 bytes hold any double, and
    // a failure yields "0".
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

std::string utf8(std::string_view bytes) { return platform::cp1252ToUtf8(bytes); }

// Number of fields per record: the code list at position 21, or the record length there.
std::size_t fieldsPerRecord(std::string_view line) {
    // Code-list form: consecutive '#' at offsets 20, 24, 28 … each count one field, up to 32; with
    // '#' at 20, 24 and 28 but not at 32 the result is 3.
    if (line.size() > msc::kCodeListStart && line[msc::kCodeListStart] == '#') {
        std::size_t n = 0;
        while (n < msc::kCodeListMax) {
            const std::size_t at = msc::kCodeListStart + 4 * n;
            if (at >= line.size() || line[at] != '#') break;
            ++n;
        }
        return n;
    }
    // Otherwise the four characters at offset 20 are a record length in bytes: 42 gives (42+7)/14
    // = 3, and 49 gives 4. A non-number or a length ≤ 0 gives 0, which parseMscLine treats as an
    // invalid file.
    const auto length = parseInt(copy(line, msc::kCodeListStart + 1, 4));
    if (!length || *length <= 0) return 0;
    return std::size_t((*length + 7) / 14);  // rounded to the nearest field
}

// The 10 characters after the first occurrence of a code, "" when the code is absent.
std::string_view headerValue(std::string_view line, std::string_view code) {
    // An empty code, as codeOf returns for an unmapped alias, counts as absent instead of matching
    // at offset 0. The search covers the whole line, and the value is cut at the line end.
    if (code.empty()) return {};
    const auto at = line.find(code);
    if (at == std::string_view::npos) return {};
    return line.substr(at + code.size(), std::min<std::size_t>(10, line.size() - at - code.size()));
}

bool isMerkmal(std::string_view alias) {
    return adis::equalsIgnoreCase(alias, "MERKMAL1") || adis::equalsIgnoreCase(alias, "MERKMAL2") ||
           adis::equalsIgnoreCase(alias, "MERKMAL3");
}

bool isExtraField(std::string_view alias) {
    // Matches "zufeld" anywhere in the alias, ignoring case.
    return foundation::lowerCase(alias).find("zufeld") != std::string::npos;
}

// The value of an extra field: the integer in characters 6-14, scaled by its decimals.
std::optional<std::string> extraValue(std::string_view value, int nachkomma) {
    // The field still carries its 4-character code, so characters 6-14 are the last nine of its
    // value. For example, 12345 with nachkomma 2 gives "123.45"; nachkomma 0 or below leaves the
    // value unscaled, and 3 or more all divide by 1000.
    const auto digits = parseInt(copy(value, 6, 9));
    if (!digits) return std::nullopt;
    double v = double(*digits);
    if (nachkomma == 1) v /= 10;
    else if (nachkomma == 2) v /= 100;
    else if (nachkomma >= 3) v /= 1000;
    return formatNumber(v);
}

// Urea from a "#09/" value that kept its decimal comma: value times 10000.
std::string ureaFromDecimal(std::string_view shortV) {
    // For example, "0,0215" becomes 0.0215 × 10000 = "215". Text that is not a whole number gives
    // "".
    std::string t = trim(shortV);
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::round(v * 10000));
    return buf;
}

}  // namespace

namespace msc {

// Offsets count from the trimmed start. '*' becomes blank everywhere, but '.' becomes ',' only
// from the data area on, so dotted header dates stay readable for analysisDate.
std::string prepareLine(std::string_view raw) {
    std::string line = trim(raw);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '*') line[i] = ' ';
        else if (i >= kDataStart && line[i] == '.') line[i] = ',';
    }
    return line;
}

std::string fieldValue(std::string_view field) {
    // Only "#09/" fields keep their separators; all others lose every ',' and '.', so "12,5" turns
    // into "125".
    if (field.substr(0, 4) == kKeepSeparatorsCode) return std::string(field);
    std::string out;
    out.reserve(field.size());
    for (char c : field)
        if (c != ',' && c != '.') out += c;
    return out;
}

// In a 14-character field, characters 10-14 are the last five value characters, and characters
// 5-14 are the whole 10-character value after the code.
std::string shortValue(std::string_view value) { return std::string(copy(value, 10, 5)); }
std::string longValue(std::string_view value) { return std::string(copy(value, 5, 10)); }

// These are substring tests, so any value containing "na" anywhere counts as blank.
bool isBlank(std::string_view value) {
    return adis::trim(value).empty() || value.find("n,a,") != std::string_view::npos ||
           value.find("n.a.") != std::string_view::npos || value.find("na") != std::string_view::npos;
}

// A blank short value yields neither a value nor a problem, and the caller decides what that
// means.
IdentityNumber identityNumber(std::string_view field) {
    IdentityNumber id;
    const std::string sv = shortValue(field), lv = longValue(field);
    if (isBlank(sv)) return id;
    // The station reads the last five characters; digits in front of them, or a
    // sign, mean a number that would be cut or is no bottle at all.
    const std::string_view front = std::string_view(lv).substr(0, lv.size() > 5 ? lv.size() - 5 : 0);
    // Leading zeros before the last five characters are allowed: "   0012345" gives 12345, while "
    // 00112345" has a '1' in front and is reported as the problem "00112345".
    const bool longer = front.find_first_of("123456789") != std::string_view::npos;
    const auto n = parseInt(sv);
    if (longer || lv.find('-') != std::string::npos || !n || *n < 0) {
        id.problem = trim(lv);
        return id;
    }
    id.value = *n;
    return id;
}

// A two-digit year gets "20" in front: "07.03.24" becomes "07.03.2024" and then "20240307". Only
// the ranges are checked: day 1-31, month 1-12, year at least 1.
std::string analysisDate(std::string_view raw) {
    std::string d = trim(raw);
    if (d.size() == 8 && d[2] == '.' && d[5] == '.') d = d.substr(0, 6) + "20" + d.substr(6);
    if (d.size() != 10 || d[2] != '.' || d[5] != '.') return {};
    const auto day = parseInt(d.substr(0, 2)), month = parseInt(d.substr(3, 2)), year = parseInt(d.substr(6, 4));
    if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12 || *year < 1) return {};
    return d.substr(6, 4) + d.substr(3, 2) + d.substr(0, 2);
}

}  // namespace msc

// Each alias is resolved, ignoring case, to the first work_msc column of that name. Rows whose
// code trims to "" are dropped. Rows without a column stay with -1, because codeOf and the extra
// fields still use them.
MscMapping::MscMapping(const std::vector<std::pair<std::string, std::string>>& rows,
                       const std::vector<std::string>& columns)
    : columnCount_(columns.size()) {
    for (const auto& [alias, code] : rows) {
        MscMapEntry e{trim(code), trim(alias), -1};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (adis::equalsIgnoreCase(columns[i], e.alias)) {
                e.column = int(i);
                break;
            }
        }
        if (!e.code.empty()) entries_.push_back(std::move(e));
    }
}

MscMapping MscMapping::read(db::Connection& conn, const std::vector<std::string>& columns) {
    // The rows keep the order of the result set and go to the constructor as (alias, code) pairs.
    const auto rs = conn.query("select feldalias, CS83_ID from base_mscin \nwhere feldalias >=  \" \" ");
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < rs.rowCount(); ++i) rows.emplace_back(rs.at(i, 0).str(), rs.at(i, 1).str());
    return MscMapping(rows, columns);
}

// A linear search that returns the code of the first entry whose alias matches, ignoring case.
std::string MscMapping::codeOf(std::string_view alias) const {
    for (const auto& e : entries_)
        if (adis::equalsIgnoreCase(e.alias, alias)) return e.code;
    return {};
}

// Keyed by trimmed scanCode, which parseMscLine compares with a field's 4-character code; emplace
// keeps the first row when a scanCode repeats.
MscExtraKinds readExtraKinds(db::Connection& conn) {
    MscExtraKinds kinds;
    const auto rs = conn.query("select * from schl_untersuchungsart");
    for (std::size_t i = 0; i < rs.rowCount(); ++i) {
        const auto r = rs[i];
        kinds.emplace(trim(r["scanCode"].str()),
                      MscExtraKind{int(r["Code"].toInt()), int(r["nachkomma"].toInt())});
    }
    return kinds;
}

bool mscRecordLengthsConsistent(std::string_view rawLine) {
    const std::string line = msc::prepareLine(rawLine);
    if (line.size() <= msc::kDataStart) return true;
    const std::string_view data = std::string_view(line).substr(msc::kDataStart);
    const std::string_view first = data.substr(0, 4);
    // The record length is taken as the distance to the next occurrence of the first code,
    // searched from offset 14: if "#F0/" appears again at 42, the records must start at 0, 42, 84
    // ….
    const auto next = data.find(first, msc::kFieldWidth);
    if (first.size() < 4 || next == std::string_view::npos) return true;
    for (std::size_t at = 0; at < data.size(); at += next)
        if (data.substr(at, 4) != first) return false;
    return true;
}

MscFileContent parseMscLine(std::string_view raw, const MscMapping& mapping, const MscExtraKinds& kinds,
                            bool merkmaleAnzeigen) {
    MscFileContent out;
    const std::string line = msc::prepareLine(raw);
    const std::string_view lv(line);
    // Without '#' at the data start, or for a batch that is empty or not a number, valid stays
    // false and no records are returned.
    if (line.size() <= msc::kDataStart || line[msc::kDataStart] != '#') return out;
    const std::string batchRaw = foundation::removeChar(headerValue(lv, msc::kBatchCode), " ");
    if (foundation::notANumber(batchRaw) || batchRaw.empty()) return out;
    out.fieldsPerRecord = fieldsPerRecord(lv);
    if (out.fieldsPerRecord == 0) return out;

    // Leading zeros are stripped, so "000" becomes "0".
    std::string batch = foundation::stripLeading(batchRaw, "0");
    out.batch = batch.empty() ? "0" : batch;
    out.analysisDate = msc::analysisDate(headerValue(lv, msc::kDateCode));
    out.analyserName = utf8(trim(headerValue(lv, mapping.codeOf("GNAME"))));
    for (int i = 0; i < 3; ++i)
        out.mscId[i] = utf8(trim(headerValue(lv, mapping.codeOf("MSCID" + std::to_string(i + 1)))));
    const std::string phCode = mapping.codeOf("PHID");
    // hasPh only records whether the PHID code occurs anywhere in the line.
    out.hasPh = !phCode.empty() && lv.find(phCode) != std::string_view::npos;
    out.valid = true;

    const std::string_view data = lv.substr(msc::kDataStart);
    const std::size_t recordLength = out.fieldsPerRecord * msc::kFieldWidth;
    // Records have a fixed length; the last record, and its last field, may be shorter.
    for (std::size_t at = 0; at < data.size(); at += recordLength) {
        const std::string_view rec = data.substr(at, recordLength);
        std::vector<std::string> values;  // field values of the record
        for (std::size_t f = 0; f * msc::kFieldWidth < rec.size(); ++f)
            values.push_back(msc::fieldValue(rec.substr(f * msc::kFieldWidth, msc::kFieldWidth)));
        out.fieldsRead += values.size();

        MscRecord r;
        r.values.assign(mapping.columnCount(), std::string());
        // Identity: "#F0/" gives the LIMS number, the first "#F3/" the bottle and ends the scan.
        for (const auto& v : values) {
            const std::string_view code = std::string_view(v).substr(0, 4);
            // Every "#F0/" field is examined, but "#F3/" fields are skipped once the record is
            // rejected. A blank or zero LIMS number rejects without stopping the scan. A record
            // with no "#F0/" field keeps limsNumber 0 and is not rejected for that.
            if (code != msc::kLimsCode && (code != msc::kBottleCode || r.rejected)) continue;
            const msc::IdentityNumber id = msc::identityNumber(v);
            if (!id.problem.empty()) {
                r.rejected = true;
                r.problem = std::string(code == msc::kLimsCode ? msc::kBadLimsNumber : msc::kBadBottleNumber) +
                            id.problem + " ";
                break;
            }
            if (code == msc::kLimsCode) {
                if (!id.value || *id.value == 0) r.rejected = true;
                else r.limsNumber = *id.value;
                continue;
            }
            if (!id.value) r.rejected = true;
            else r.bottle = *id.value;
            break;
        }
        if (r.rejected) {
            // Rejected records keep empty values and are still pushed so they can be counted.
            r.limsNumber = 0;
            out.records.push_back(std::move(r));
            continue;
        }
        // Bottle 0 skips all mapped values, so the record keeps only what the fixed columns get
        // elsewhere.
        r.fixedOnly = r.bottle && *r.bottle == 0;
        if (r.fixedOnly) {
            out.records.push_back(std::move(r));
            continue;
        }
        for (const auto& v : values) {
            const std::string_view code = std::string_view(v).substr(0, 4);
            const std::string sv = msc::shortValue(v), lvl = msc::longValue(v);
            const bool shortBlank = msc::isBlank(sv);
            // Every entry sharing a field's code is filled, and a later field with the same code
            // overwrites an earlier one.
            for (const auto& e : mapping.entries()) {
                if (e.code != code) continue;
                std::string* col = e.column >= 0 ? &r.values[std::size_t(e.column)] : nullptr;
                const std::string a = foundation::lowerCase(e.alias);
                if (a == "hst") {
                    if (!col) continue;
                    if (shortBlank) *col = "";
                    else if (sv.find(',') != std::string::npos) *col = ureaFromDecimal(sv);
                    else *col = trim(sv);
                    continue;
                }
                if (isMerkmal(a)) {
                    // Filled only when merkmaleAnzeigen is set; otherwise the column stays "".
                    if (col && merkmaleAnzeigen) *col = msc::isBlank(lvl) ? "" : trim(lvl);
                    continue;
                }
                if (a == "kommentar") {
                    // The whole comment: its last five characters alone would say little.
                    if (col) *col = trim(lvl);
                    continue;
                }
                if (a == "phid" || a == "zz") {
                    if (col) *col = shortBlank ? "" : trim(sv);
                    continue;
                }
                if (isExtraField(a)) {
                    if (msc::isBlank(lvl) || shortBlank) continue;
                    // The seventh alias character gives the sequence number, as in "ZUFELD3" →
                    // folge 3. A code without an examination kind keeps nachkomma 0 and uartCode
                    // 0. Extras are recorded even when the alias has no column.
                    const char n = e.alias.size() >= 7 ? e.alias[6] : '\0';
                    if (n < '0' || n > '9') continue;  // no extra-field number: nothing to file it under
                    MscExtra x;
                    x.folge = n - '0';
                    if (const auto k = kinds.find(code); k != kinds.end()) {
                        x.nachkomma = k->second.nachkomma;
                        x.uartCode = k->second.code;
                    }
                    const auto w = extraValue(v, x.nachkomma);
                    if (!w) continue;
                    x.wert = *w;
                    r.extras.push_back(std::move(x));
                    continue;
                }
                // A blank short value leaves the column as it was.
                if (col && !shortBlank) *col = trim(sv);
            }
        }
        // Values stay raw cp1252 bytes until every field is placed and are converted here; the
        // header texts were converted as they were read.
        for (auto& value : r.values) value = utf8(value);
        out.records.push_back(std::move(r));
    }
    return out;
}

namespace fs = std::filesystem;

// Without any line end the whole text is returned.
std::string firstLine(std::string_view bytes) {
    // CR LF, LF or a lone CR end the line alike.
    return std::string(bytes.substr(0, bytes.find_first_of("\r\n")));
}

std::vector<fs::path> mscSourceFiles(const foundation::DirectoryRow& row,
                                    std::vector<foundation::SkippedEntry>* skipped) {
    // "*.*" takes every file, dotless names included.
    const bool all = foundation::upperCase(foundation::replaceAll(row.dateiExt, " ", "")) == "*.*";
    // Spaces and case are ignored only for the "*.*" test, which passes an empty extension;
    // otherwise row.dateiExt goes on as stored.
    return foundation::sourceFiles(platform::localPath(row.pfad), all ? std::string_view() : row.dateiExt,
                                   row.withSubfolders(), skipped);
}

}  // namespace palvorin::import
