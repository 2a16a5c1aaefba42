/*
 * Turns the farm and sample records of ADIS import files into database rows and load-file lines.
 * Each farm record is matched against stamm_adr, has its values normalised and checked, and is
 * inserted as one work_betriebe row. Its farm, sub-unit, kind and batch kind then apply to the
 * sample sections that follow. RecordSteps carries this per-file state: startFile resets it,
 * farmRecord sets it, and each section runs begin, line by line, then end, writing one row per
 * sample to the mkg load file in work_mkg column order. Dated lines outside the date window go to
 * a BufferFile instead. endSection closes any open section before a new farm record or section
 * starts, which logs the crate counts (code 150).
 */
#include "import/farm_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "db/connection.h"
#include "db/literal.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "platform/codec.h"

namespace palvorin::import {

namespace {

using adis::trim;

// File bytes (cp1252) to program text.
std::string utf8(std::string_view bytes) { return platform::cp1252ToUtf8(bytes); }

// Keeps every byte of s that is not in chars, in order; removeChars("12 34", " ") gives "1234".
std::string removeChars(std::string_view s, std::string_view chars) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

std::string stripZeros(std::string_view s) { return adis::stripLeadingZeros(s); }

// Cut to n bytes, then "0" in front up to n.
std::string zeroPadBytes(std::size_t n, std::string_view s) {
    // substr keeps the first n bytes, so zeroPadBytes(2, "123") gives "12" and zeroPadBytes(5,
    // "42") gives "00042"; the result is always exactly n bytes.
    std::string out(s.substr(0, n));
    if (out.size() < n) out.insert(0, n - out.size(), '0');
    return out;
}

// Reads an optional minus sign after trimming, then digits up to the first non-digit; "  12ab"
// gives 12, "-7" gives -7, and "x" or "" give 0.
std::int64_t leadingInt(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '-') return -leadingInt(s.substr(1));
    std::int64_t v = 0;
    bool any = false;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        any = true;
        // Reading stops once the value exceeds 10^14, so v * 10 stays far inside int64 and a very
        // long digit run yields only its leading digits.
        if (v > 100000000000000LL) break;
    }
    return any ? v : 0;
}

// Sub-unit rule: trimmed, zero-padded to 2, "01" when empty or not above "00".
std::string subUnit(std::string_view raw) {
    // Examples: " 3 " gives "03", "0" pads to "00" and gives "01", and "7x9" is cut to "7x". Any
    // text that sorts at or below "00" also becomes "01".
    const std::string_view t = trim(raw);
    if (t.empty()) return "01";
    std::string ae = zeroPadBytes(2, t);
    if (ae <= "00") return "01";
    return ae;
}

std::string farmNumberOf(std::string_view raw) {
    // Spaces and leading zeros are removed; an empty result becomes "99999999", the same value
    // startFile uses as the farm before any farm record has been read.
    std::string f = stripZeros(removeChars(raw, " "));
    return f.empty() ? "99999999" : f;
}

struct Ymd {
    int y = 0, m = 0, d = 0;
};

// DD.MM.YYYY that is a real calendar date.
bool parseDisplayDate(std::string_view s, Ymd& out) {
    // Needs exactly ten bytes with dots at positions 2 and 5 and digits everywhere else;
    // year_month_day::ok() then rejects a day that its month does not have, such as day 31 in a
    // 30-day month.
    if (s.size() != 10 || s[2] != '.' || s[5] != '.') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') return false;
    out.d = (s[0] - '0') * 10 + (s[1] - '0');
    out.m = (s[3] - '0') * 10 + (s[4] - '0');
    out.y = (s[6] - '0') * 1000 + (s[7] - '0') * 100 + (s[8] - '0') * 10 + (s[9] - '0');
    using namespace std::chrono;
    return year_month_day{year(out.y), month(unsigned(out.m)), day(unsigned(out.d))}.ok();
}

std::string ymdText(const Ymd& d) {
    // Fixed-width YYYYMMDD, so comparing two of these texts orders them like the dates; farmRecord
    // compares the test date with today() this way.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.y, d.m, d.d);
    return buf;
}

// YYYY-MM-DD, as dates travel in SQL.
std::string sqlDateText(const Ymd& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.y, d.m, d.d);
    return buf;
}

// YYYYMMDD of a valid DD.MM.YYYY minus days; "" when invalid.
std::string minusDays(std::string_view display, int days) {
    // sys_days arithmetic carries the subtraction across month and year boundaries; datedLine uses
    // the result as the oldest sample date it accepts.
    Ymd d;
    if (!parseDisplayDate(display, d)) return {};
    using namespace std::chrono;
    const year_month_day r{sys_days(year_month_day{year(d.y), month(unsigned(d.m)), day(unsigned(d.d))}) -
                           std::chrono::days(days)};
    return ymdText({int(r.year()), int(unsigned(r.month())), int(unsigned(r.day()))});
}

bool validTime(std::string_view t) {
    // Accepts only HH:MM:SS with hours below 24 and minutes and seconds below 60; a failed time is
    // replaced by "00:00" in farmRecord.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (t[i] < '0' || t[i] > '9') return false;
    const int h = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0'),
              s = (t[6] - '0') * 10 + (t[7] - '0');
    return h < 24 && m < 60 && s < 60;
}

// The columns of a farm row in the order they are first set.
class FarmRowValues {
public:
    void set(std::string_view column, std::string value) {
        const std::string k = foundation::lowerCase(column);
        for (auto& [name, v] : values_)
            if (name == k) {
                v = std::move(value);
                return;
            }
        values_.emplace_back(k, std::move(value));
    }
    std::string get(std::string_view column) const {
        const std::string k = foundation::lowerCase(column);
        for (const auto& [name, v] : values_)
            if (name == k) return v;
        return {};
    }
    const std::vector<std::pair<std::string, std::string>>& all() const { return values_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

bool isOneOf(std::string_view v, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

}  // namespace

// ---------------------------------------------------------------------------

SampleImportParams SampleImportParams::read(db::Connection& conn) {
    // Only the first row of paramverarb is read. An empty table or a missing column leaves the
    // defaults, and text values are trimmed.
    SampleImportParams p;
    const auto rs = conn.query("select * from paramverarb ");
    if (rs.empty()) return p;
    auto text = [&](std::string_view col) {
        const int c = rs.columnIndex(col);
        return c < 0 ? std::string() : std::string(trim(rs.at(0, std::size_t(c)).str()));
    };
    p.batchid = text("batchid");
    p.msifid = text("msifid");
    p.mbaid = text("mbaid");
    p.adisend = text("ADISEND");
    p.kdnr = text("KdNr");
    p.prdRobbiDiff = int(leadingInt(text("PRDRobbiDiff")));
    return p;
}

// For example batchid "2" gives batch kind 3; an empty or non-numeric batchid gives 1.
int SampleImportParams::defaultBatchKind() const { return int(leadingInt(batchid)) + 1; }

std::string ambiguousFarmText(std::string_view farm, std::string_view ae) {
    return "Betrieb " + std::string(farm) + " AE " + std::string(ae) + ": 2 Stammdatensätze gefunden";
}

std::string longFarmNumber(std::string_view farm) {
    // After padding the number is always 8 bytes. A leading "0", "4" or "9" is replaced by a
    // two-digit prefix, so "1234567" becomes "01234567" and then "301234567" (9 bytes). Numbers
    // starting with any other digit stay at 8 bytes.
    std::string s = zeroPadBytes(8, farm);
    switch (s.empty() ? ' ' : s[0]) {
    case '0': return "30" + s.substr(1);
    case '4': return "31" + s.substr(1);
    case '9': return "29" + s.substr(1);
    default: return s;
    }
}

std::string crateNumber(int batchKind, std::string_view crate, std::string_view farm, std::string_view prkna,
                        std::string_view testDate, std::int64_t block) {
    // This is a text comparison, so "42" and even "05" count as above "0", while "" and "0" do
    // not; callers pass crates with leading zeros stripped, or "0".
    const bool above = std::string_view(crate) > "0";
    const std::string blockText = std::to_string(block);
    switch (batchKind) {
    // Kind 1: the farm number followed by "01" for follow-up mark O, "02" for N or T, and nothing
    // otherwise.
    case 1:
        if (!above) return blockText;
        return std::string(farm) + (prkna == "O" ? "01" : (prkna == "N" || prkna == "T") ? "02" : "");
    // Kind 2: the first two bytes of the DD.MM.YYYY test date (the day) in front of the crate
    // padded to 5; day 15 with crate "42" gives "1500042". Without a test date the prefix is "99".
    case 2: {
        const bool known = !testDate.empty();
        if (!above) return known ? blockText : "99" + blockText;
        return (known ? std::string(testDate.substr(0, 2)) : std::string("99")) + zeroPadBytes(5, crate);
    }
    case 3: return above ? std::string(crate) : blockText;
    // Kind 4: the farm number plus the last two bytes of the crate, padded; crate "1234" adds "34"
    // and crate "7" adds "07".
    case 4: {
        if (!above) return blockText;
        const std::string_view last2 = crate.size() > 2 ? crate.substr(crate.size() - 2) : crate;
        return std::string(farm) + zeroPadBytes(2, last2);
    }
    default: return std::string(crate);
    }
}

std::string placeholderCrate(std::int64_t block) {
    // The block digits are padded on the right with zeros to 9 bytes, then "5" is added; block
    // 1234 gives "1234000005".
    std::string s = std::to_string(block);
    if (s.size() < 9) s.append(9 - s.size(), '0');
    return s + "5";
}

// Looks only at the crate of the first value line that has both a crate and a bottle. For each
// bottle 1 to 600 of that crate it keeps the sequence number and sample date. The check fails when
// a later bottle has a positive sequence number smaller than the one before and its date is not
// later. For example, bottle 1 with sequence 5 and bottle 2 with sequence 3 on the same date
// fails; if bottle 2 is dated later, the pair passes.
bool orderCheckPasses(const std::vector<std::string>& lines) {
    constexpr int kMax = 600;
    std::vector<std::int64_t> seq(kMax + 2, 0), date(kMax + 2, 0);
    std::vector<bool> present(kMax + 2, false);
    adis::Layout layout;
    bool haveLayout = false, crateFound = false;
    std::string firstCrate;
    for (const auto& raw : lines) {
        if (adis::startsWith(raw, "DN880022")) {
            try {
                // A definition that cannot be parsed clears haveLayout, so value lines are skipped
                // until the next definition parses.
                layout = adis::parseDefinition(raw);
                haveLayout = true;
            } catch (const adis::FormatError&) {
                haveLayout = false;
            }
            continue;
        }
        if (!haveLayout || !adis::startsWith(raw, "VN880022")) continue;
        const std::string line = adis::unmasked(raw);
        const std::string_view crateRaw = trim(adis::itemValue(line, layout, adis::item::Crate));
        const std::string_view bottleRaw = trim(adis::itemValue(line, layout, adis::item::Bottle));
        const std::string crate = stripZeros(crateRaw);
        if (!crateFound) {
            if (crateRaw.empty() || bottleRaw.empty()) continue;
            firstCrate = crate;
            crateFound = true;
        }
        if (crate != firstCrate) continue;
        const std::int64_t n = leadingInt(bottleRaw);
        // Bottle numbers outside 1..600 are ignored; a repeated bottle number overwrites the
        // earlier one.
        if (n < 1 || n > kMax) continue;
        seq[std::size_t(n)] = leadingInt(adis::itemValue(line, layout, adis::item::Sequence));
        date[std::size_t(n)] = leadingInt(adis::itemValue(line, layout, adis::item::SampleDate));
        present[std::size_t(n)] = true;
    }
    // Pairs are checked only while the next bottle is present, so the first gap in the bottle
    // numbers ends the check.
    for (int n = 1; n <= kMax - 1 && present[std::size_t(n + 1)]; ++n) {
        const auto a = std::size_t(n), b = std::size_t(n + 1);
        if (seq[b] > 0 && seq[b] < seq[a] && !(date[a] < date[b])) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

MkgColumns::MkgColumns(std::vector<std::string> names) : names_(std::move(names)) {
    // Each required column is located case-insensitively by name; a missing one throws a message
    // that names the column, and the whole import stops.
    auto need = [&](std::string_view n) {
        const int i = index(n);
        if (i < 0) throw std::runtime_error("Spalte " + std::string(n) + " fehlt in work_mkg");
        return i;
    };
    block = need("Block");
    lfdNr = need("LfdNr");
    bnbs = need("BNBS");
    ae = need("AE");
    schart = need("SCHART");
    flnr = need("FLNR");
    kasten = need("KASTEN");
    entity = need("ENTITY");
    prkz = need("PRKZ");
    blockId = need("BlockID");
    status = need("Status");
    updKz = need("UpdKz");
    statusFla = need("Status_fla");
    barcode = need("Barcode");
    stnr = need("STNR");
    prolion = need("Prolion");
}

MkgColumns MkgColumns::read(db::Connection& conn) {
    auto names = conn.columnsOf("work_mkg");
    // Only the first 50 columns of work_mkg are kept, so a required column after the 50th is
    // reported as missing.
    if (names.size() > 50) names.resize(50);
    return MkgColumns(std::move(names));
}

int MkgColumns::index(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (adis::equalsIgnoreCase(names_[i], name)) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------

BufferFile::~BufferFile() {
    try {
        finish();
    } catch (...) {
        // The import reports write failures through finish(); nothing to add here.
    }
}

void BufferFile::start(const std::filesystem::path& file, std::string pathForLog, std::int64_t block) {
    // Pending lines of the previous file are written to that file before the target changes.
    // created_ is reset, so discard only removes a file created after this start.
    finish();
    file_ = file;
    logPath_ = std::move(pathForLog);
    block_ = block;
    datedDefinition.clear();
    created_ = false;
}

void BufferFile::append(std::string_view rawLine) {
    // Lines are collected in memory with CRLF endings. The first append after a finish starts a
    // new line count for the log entry.
    if (!open_) {
        open_ = true;
        lines_ = 0;
        pending_.clear();
    }
    pending_.append(rawLine);
    pending_ += "\r\n";
    ++lines_;
}

void BufferFile::finish() {
    if (!open_) return;
    open_ = false;
    std::error_code exists;
    // The existence check comes before the open with O_CREAT, so created_ records whether this
    // write created the file; discard relies on that to decide whether to remove it.
    const bool existed = std::filesystem::exists(file_, exists);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (!existed) created_ = true;
        std::size_t done = 0;
        // Short writes continue from the offset already written, and EINTR retries the write; any
        // other error stops the loop.
        while (done < pending_.size() && !err) {
            const ssize_t n = ::write(fd, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno != EINTR) err = errno;
            else if (n > 0) done += std::size_t(n);
        }
        // On disk before the file that gave the lines is marked as read.
        if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
        if (::close(fd) != 0 && !err) err = errno;
    }
    // Pending lines are cleared before any throw, so a later finish or the destructor does not
    // write them a second time.
    pending_.clear();
    if (err)
        throw std::filesystem::filesystem_error("cannot write buffer file", file_,
                                                std::error_code(err, std::generic_category()));
    // The log entry (1/170) with the line count is written only after a successful write.
    log_.write(1, 170, block_, "", logPath_, std::to_string(lines_), "");
}

void BufferFile::discard() {
    // Drops lines that were not yet written. The file is removed only if a finish since start
    // created it, so a file that existed before is left alone.
    open_ = false;
    pending_.clear();
    if (created_) {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
        created_ = false;
    }
}

// ---------------------------------------------------------------------------

RecordSteps::RecordSteps(foundation::Context& ctx, const adis::Dictionary& dict, const SampleImportParams& params,
                         const MkgColumns& columns, LoadFileWriter& mkg, BufferFile& buffer, std::int64_t firstLfdNr)
    : ctx_(ctx), dict_(dict), params_(params), cols_(columns), mkg_(mkg), buffer_(buffer), lfdNr_(firstLfdNr - 1) {
    // The column names and lowercased types of work_betriebe are read once here; farmRecord picks
    // the SQL literal form of each value from these types.
    const auto rs = ctx_.db.query("show columns from work_betriebe");
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        betriebeColumns_.push_back(rs.at(r, 0).str());
        betriebeTypes_.push_back(foundation::lowerCase(rs.at(r, 1).str()));
    }
    // One slot per work_mkg column. lfdNr_ starts one below firstLfdNr because every row
    // increments it before use, so the first row gets firstLfdNr.
    values_.resize(cols_.size());
}

// Today as YYYYMMDD, comparable as text with ymdText.
std::string RecordSteps::today() const { return foundation::localTimeText(ctx_.now(), "%Y%m%d"); }

bool RecordSteps::knownOrigin(std::string_view code) {
    // herkunft is read once per RecordSteps, with lowercased codes; the lookup ignores case.
    if (!originsRead_) {
        const auto rs = ctx_.db.query("select kurz from herkunft");
        for (std::size_t r = 0; r < rs.rowCount(); ++r)
            origins_.insert(foundation::lowerCase(trim(rs.at(r, 0).str())));
        originsRead_ = true;
    }
    return origins_.count(foundation::lowerCase(code)) > 0;
}

void RecordSteps::startFile(const FileInfo& file) {
    // The open section is closed before file_ changes, so its crate counts are logged under the
    // file they came from.
    endSection();
    datedDefinition_.clear();
    file_ = file;
    blockText_ = std::to_string(file.block);
    // "XXX" means no header has given a sender; farmRecord then leaves the SN column unset.
    sender_ = "XXX";
    device_.clear();
    farm_ = "99999999";
    ae_ = "01";
    kind_.clear();
    batchKind_ = 0;
    farmRows_.clear();
    farmRead_ = false;
    // Stays true until a farm record sets it to false; a line with a bottle number above "0" sets
    // it back to true.
    bottleSeen_ = true;
}

void RecordSteps::header(std::string sender, std::string device) {
    sender_ = std::move(sender);
    device_ = std::move(device);
}

// ---------------------------------------------------------------------------
// Farm record

RecordSteps::FarmResult RecordSteps::farmRecord(const adis::Layout& layout, std::string_view rawLine) {
    // A farm record ends any open sample section. Values are taken from the unmasked line; farm
    // and sub-unit are normalised, and the number kind has its zeros removed.
    endSection();
    const std::string line = adis::unmasked(rawLine);
    const std::string stamp = today();

    std::string farm = farmNumberOf(adis::itemValue(line, layout, adis::item::FarmNumber));
    const std::string ae = subUnit(adis::itemValue(line, layout, adis::item::SubUnit));
    std::string kind = removeChars(trim(adis::itemValue(line, layout, adis::item::FarmNumberKind)), "0");
    const std::string originRaw(trim(adis::itemValue(line, layout, adis::item::Origin)));
    const bool origin = !originRaw.empty() && knownOrigin(originRaw);
    const std::string longFarm = longFarmNumber(farm);

    // The farm is looked up as BS, BN or EU, and also as the long BS form, always with the same
    // AE. Values are converted from cp1252 first because the database holds UTF-8.
    const auto found = ctx_.db.query("select * from stamm_adr\n where (bs=" + db::q(utf8(farm)) + " or bn=" +
                                     db::q(utf8(farm)) + " or bs=" + db::q(utf8(longFarm)) + " or eu=" +
                                     db::q(utf8(farm)) + ")\n and ae=" + db::q(utf8(ae)) + " ");

    // The master row the farm is taken from (none when it is missing or does not match).
    std::optional<std::size_t> master;
    int status = foundation::farm::Valid;
    int fcode = foundation::fcode::None;
    int batchKind = params_.defaultBatchKind();
    // With two or more matches the error message is always shown, the extra warning only for
    // exactly two. master stays empty, so every stamm() value below is "".
    if (found.rowCount() >= 2) {
        if (found.rowCount() == 2) ctx_.op.message(ambiguousFarmText(utf8(farm), utf8(ae)), foundation::MessageKind::Warning);
        ctx_.op.message("Mehrere Betriebe gefunden ! Fehler Abbruch des Import\rBetrieb/AE : " + utf8(farm) + "/" +
                            utf8(ae),
                        foundation::MessageKind::Error);
        // The farm is kept, as one not found, so that its samples stay visible.
        status = foundation::farm::NotInMasterData;
    } else if (found.rowCount() == 1) {
        // BATCHART "0" keeps the parameter default; a text at or above "1" is parsed, so "3" gives
        // 3; an empty value keeps the default.
        const std::string batchart(trim(found.at(0, "BATCHART").str()));
        if (batchart == "0") batchKind = params_.defaultBatchKind();
        else if (!(batchart < "1")) batchKind = int(leadingInt(batchart));
        const std::string bs = found.at(0, "BS").str(), bn = found.at(0, "BN").str(), eu = found.at(0, "EU").str();
        const std::string f8 = utf8(farm), l8 = utf8(longFarm);
        bool matches = false;
        // Without a kind in the file, the kind comes from the matching master column. Later tests
        // override earlier ones, so an EU match (5) wins over a BN match (2), which wins over a BS
        // match (1).
        if (kind.empty()) {
            matches = true;
            if (bs == f8 || bs == l8) kind = "1";
            if (bn == f8) kind = "2";
            if (eu == f8) kind = "5";
        } else if (bs == f8 && kind == "1") {
            matches = true;
        } else if (bs == l8) {
            matches = true;
            kind = "1";
            farm = platform::utf8ToCp1252(bs);
        } else if (bn == f8 && kind == "2") {
            matches = true;
        } else if (eu == f8 && kind == "5") {
            matches = true;
        }
        // A kind-2 match whose master BS also equals the long farm number is switched to kind 1,
        // with BS as the farm number.
        if (matches && kind == "2" && bs == l8) {
            kind = "1";
            farm = platform::utf8ToCp1252(bs);
        }
        if (matches) master = 0;
        else status = foundation::farm::NotInMasterData;
    } else {
        status = foundation::farm::NotInMasterData;
    }
    // Returns "" when there is no master row or no such column, so master-derived values below
    // fall back to empty.
    auto stamm = [&](std::string_view col) -> std::string {
        if (!master) return {};
        const int c = found.columnIndex(col);
        return c < 0 ? std::string() : found.at(*master, std::size_t(c)).str();
    };

    FarmRowValues row;
    auto column = [&](std::string_view alias) -> std::string {
        for (const auto& c : betriebeColumns_)
            if (adis::equalsIgnoreCase(c, alias)) return c;
        return {};
    };
    // Sampling times and parameters come from the file when their parameter is "1" or the record
    // carries a known origin code.
    const bool mbaFromFile = params_.mbaid == "1" || origin;
    const bool msifFromFile = params_.msifid == "1" || origin;
    bool prdSeen = false;

    // Items with a known type go to the column of their alias.
    for (const auto& it : layout.items) {
        const adis::FieldType* ft = dict_.field(it.alias);
        if (!ft) continue;
        const std::string col = column(it.alias);
        if (col.empty()) continue;
        const std::string_view raw = adis::itemValue(line, it);
        const std::string up = foundation::upperCase(it.alias);
        switch (ft->type) {
        case 'D': {
            std::string d = adis::decodeDate(raw);
            Ymd ymd;
            if (!parseDisplayDate(d, ymd)) d = "01.01.1900";
            if (up == "PRD") {
                prdSeen = true;
                row.set("PRD_orig", d);
                if (d == "01.01.1900") {
                    status = foundation::farm::DateError;
                    fcode = foundation::fcode::TestDateMissing;
                } else if (ymdText(ymd) > stamp) {
                    status = foundation::farm::DateError;
                    fcode = foundation::fcode::TestDateInFuture;
                }
            } else {
                row.set(col, d);
            }
            break;
        }
        case 'T': {
            std::string t = adis::decodeTime(raw, it.length);
            if (!validTime(t)) t = "00:00";
            if (isOneOf(up, {"MBA", "MBM", "MEA", "MEM"})) {
                // These four times go only to their _orig key, and only when taken from the file
                // or mbaid is "0"; otherwise they are not set here at all.
                if (mbaFromFile || params_.mbaid == "0") row.set(col + "_orig", t);
            } else {
                row.set(col, t);
            }
            break;
        }
        case 'N':
        case 'C':
            if (up == "BETRIEB") row.set(col, longFarmNumber(farmNumberOf(raw)));
            else if (up == "SCHART") row.set(col, kind);
            else row.set(col, adis::decodeNumber(raw, it.length, ft->decimals, adis::RecordKind::Farm, it.alias));
            break;
        default: {
            std::string v(trim(stripZeros(trim(raw))));
            // With msifid "1" or "0", or a known origin, these parameters are held under their
            // _orig key so the block below can choose between file and master values.
            if (isOneOf(up, {"MFR", "PRM", "PRS", "PRI"}) &&
                (params_.msifid == "1" || params_.msifid == "0" || origin))
                row.set(col + "_orig", v);
            else
                row.set(col, v);
        }
        }
    }
    if (!prdSeen) {
        // A farm record without a test date is as wrong as one with an invalid date.
        status = foundation::farm::DateError;
        fcode = foundation::fcode::TestDateMissing;
    }

    // Sampling parameters.
    for (const char* c : {"PRM", "PRS", "PRI", "MFR"}) {
        // From the file, with the master value when the file left it empty; with msifid "0" always
        // from the master; for any other msifid the value set directly in the item loop stays.
        if (msifFromFile) {
            const std::string v = row.get(std::string(c) + "_orig");
            row.set(c, v.empty() ? platform::utf8ToCp1252(stamm(c)) : v);
        } else if (params_.msifid == "0") {
            row.set(c, platform::utf8ToCp1252(stamm(c)));
        }
    }
    if (mbaFromFile)
        for (const char* c : {"MEM", "MEA", "MBM", "MBA"})
            if (const std::string v = row.get(std::string(c) + "_orig"); !v.empty()) row.set(c, v);

    // Sampling check of the alternating schemes.
    if (isOneOf(row.get("PRS"), {"T", "M", "U", "G"})) {
        const std::string mba = row.get("MBA"), mbm = row.get("MBM");
        const bool set = mba.substr(0, 5) != "00:00" && mbm.substr(0, 5) != "00:00";
        if (!(set && mba >= "11:00" && mbm <= "13:00" && mba >= mbm)) {
            status = foundation::farm::SamplingError;
            fcode = foundation::fcode::MilkingBegins;
        } else {
            const std::string gemelk = row.get("GEMELK");
            const std::string last = platform::utf8ToCp1252(stamm("Lgemelk"));
            // The milking code must be A or M and must differ from the master's Lgemelk, when that
            // is set.
            if (gemelk != "A" && gemelk != "M") {
                status = foundation::farm::SamplingError;
                fcode = foundation::fcode::BadMilkingCode;
            } else if (!last.empty() && gemelk == last) {
                status = foundation::farm::SamplingError;
                fcode = foundation::fcode::SameMilkingCode;
            }
        }
    }

    // Follow-up mark.
    std::string prkna = row.get("PRKNA");
    const std::string nachk = stamm("NachK");
    // The follow-up mark from the file is used, or else the master's NachK when it is O or H; HNK
    // is "1" for O, N or T.
    if (prkna.empty() && (nachk == "O" || nachk == "H")) prkna = nachk;
    row.set("PRKNA", prkna);
    row.set("HNK", isOneOf(prkna, {"O", "N", "T"}) ? "1" : "0");
    // After use, the master's NachK moves on: O becomes N and H becomes empty, in the matched
    // stamm_adr row.
    if (master && (nachk == "O" || nachk == "H"))
        ctx_.db.execute("update stamm_adr set NachK=" + db::q(nachk == "O" ? "N" : "") +
                        " where SatzID=" + db::n(found.at(*master, "SatzID").toInt()));

    // Final columns.
    if (sender_ != "XXX") row.set("SN", sender_);
    row.set("device_id", device_);
    row.set("PRD", row.get("PRD_orig"));
    row.set("SCHART", kind);
    row.set("NameBS", platform::utf8ToCp1252(stamm("KURZBEZ")));
    row.set("EDVNR", master ? std::to_string(found.at(*master, "EDVNR").toInt()) : "0");
    if (stamm("GMLP") == "J") row.set("ausg_gmlp", "T");
    if (isOneOf(stamm("AusBetr"), {"M", "D"})) row.set("ausg_rueck", "T");
    row.set("BETRIEB", farm);
    row.set("AE", ae);
    // Code R: DHERK 1 or 2 gives PRKNA "RE". Otherwise DHERK becomes 7 and PRKNA becomes "RB",
    // unless the master's rbloeschen is J.
    if (row.get("MFR") == "R") {
        if (isOneOf(row.get("DHERK"), {"1", "2"})) {
            row.set("PRKNA", "RE");
        } else {
            row.set("DHERK", "7");
            if (stamm("rbloeschen") != "J") row.set("PRKNA", "RB");
        }
    }
    row.set("batchart", std::to_string(batchKind));
    if (trim(row.get("bhv1")).empty()) row.set("bhv1", platform::utf8ToCp1252(stamm("bhv1")));
    row.set("block", std::to_string(file_.block));
    row.set("Status", std::to_string(status));
    row.set("fcode", std::to_string(fcode));

    // One insert; column names are those of the table, values quoted.
    std::string names, values;
    // Keys without a matching table column (ignoring case) are dropped, so helper keys such as the
    // _orig ones reach the row only if work_betriebe has such columns.
    for (const auto& [key, value] : row.all()) {
        std::size_t c = 0;
        while (c < betriebeColumns_.size() && foundation::lowerCase(betriebeColumns_[c]) != key) ++c;
        if (c == betriebeColumns_.size()) continue;
        const std::string& type = betriebeTypes_[c];
        std::string literal;
        const std::string text = utf8(value);
        // Dates go in as quoted YYYY-MM-DD or NULL; empty times as NULL; types starting with "int"
        // or "bigint" as the leading integer; everything else quoted.
        if (type == "date") {
            Ymd d;
            literal = parseDisplayDate(text, d) ? db::q(sqlDateText(d)) : std::string("NULL");
        } else if (type == "time") {
            literal = text.empty() ? std::string("NULL") : db::q(text);
        } else if (type.rfind("int", 0) == 0 || type.rfind("bigint", 0) == 0) {
            literal = db::n(leadingInt(text));
        } else {
            literal = db::q(text);
        }
        if (!names.empty()) {
            names += ",";
            values += ",";
        }
        names += db::ident(betriebeColumns_[c]);
        values += literal;
    }
    ctx_.db.execute("insert into work_betriebe (" + names + ") values (" + values + ")");

    // Working values for the following sample records.
    farm_ = farm;
    ae_ = ae;
    kind_ = kind;
    batchKind_ = batchKind;
    // Each farm of the file is kept with its test date and follow-up mark, so sample sections can
    // find their farm by number and AE.
    farmRows_.push_back({farm, ae, row.get("PRD_orig"), row.get("PRKNA")});
    farmRead_ = true;
    bottleSeen_ = false;
    ++farms_;
    // The cp1252 farm and AE stay in the working state; the caller gets them as UTF-8.
    return {utf8(farm), utf8(ae)};
}

// ---------------------------------------------------------------------------
// Samples

RecordSteps::SectionFarm RecordSteps::sectionFarm(std::string_view farm, std::string_view ae) const {
    SectionFarm sf;
    sf.farm = std::string(farm);
    sf.ae = std::string(ae);
    const FarmRow* hit = nullptr;
    for (const auto& r : farmRows_)
        if (r.betrieb == farm && r.ae == ae) {
            hit = &r;
            break;
        }
    if (!hit && !farmRows_.empty()) hit = &farmRows_.front();
    if (hit) {
        sf.known = !hit->prd.empty();
        sf.testDate = hit->prd;
        sf.prkna = hit->prkna;
    }
    return sf;
}

std::string RecordSteps::crateFor(std::string_view rawCrate, std::string_view bottle) const {
    std::string crate = stripZeros(trim(rawCrate));
    // An empty crate becomes the current farm number for batch kind 1 when the bottle is above
    // "0", otherwise "0". For batch kind 3 and crate "00042" the result is "42".
    if (crate.empty()) crate = (batchKind_ == 1 && std::string_view(bottle) > "0") ? farm_ : "0";
    std::string k = stripZeros(crateNumber(batchKind_, crate, farm_, sf_.prkna, sf_.known ? sf_.testDate : "",
                                           file_.block));
    // The bottle is already stripped of zeros, so an empty bottle (no bottle or all zeros) leaves
    // the crate column empty.
    if (std::string_view(bottle) <= "0") k.clear();
    return k;
}

void RecordSteps::buildPlan(const adis::Layout& layout, bool dated) {
    // One plan entry per item whose 1-based column fits in values_. Entries and the item pointers
    // below point into layout, which must outlive the section. KASTEN and FLNR are tested first,
    // and BARCODE and STNR are treated specially only in dated sections.
    plan_.clear();
    for (const auto& it : layout.items) {
        if (it.column <= 0 || std::size_t(it.column) > values_.size()) continue;
        const std::string up = foundation::upperCase(it.alias);
        ItemPlan p{&it, std::size_t(it.column - 1), Action::Trim, 0};
        if (up == "KASTEN") p.action = Action::Crate;
        else if (up == "FLNR") p.action = Action::Bottle;
        else if (dated && up == "BARCODE") p.action = Action::Barcode;
        else if (dated && up == "STNR") p.action = Action::Trim;
        else if (up == "BNBS") p.action = Action::FarmNumber;
        else if (isOneOf(up, {"MK", "MKT", "MKAB", "MKMO", "MKMI"})) p.action = Action::Yield;
        else if (const adis::FieldType* ft = dict_.field(it.alias)) {
            switch (ft->type) {
            case 'D': p.action = Action::Date; break;
            case 'T': p.action = Action::Time; break;
            case 'N':
            case 'C':
                p.action = Action::Number;
                p.decimals = ft->decimals;
                break;
            default: p.action = Action::Trim;
            }
        }
        plan_.push_back(p);
    }
    bottleItem_ = layout.find(adis::item::Bottle);
    crateItem_ = layout.find(adis::item::Crate);
    farmItem_ = layout.find(adis::item::FarmNumber);
    aeItem_ = layout.find(adis::item::SubUnit);
    dateItem_ = layout.find(adis::item::SampleDate);
}

void RecordSteps::setValue(std::size_t column, std::string_view bytes) {
    // Every load-file value is converted from the file's cp1252 to UTF-8.
    values_[column] = utf8(bytes);
}

std::string_view RecordSteps::item(const adis::LayoutItem* it) const {
    return it ? adis::itemValue(line_, *it) : std::string_view{};
}

void RecordSteps::takeLine(std::string_view rawLine) {
    // Items are read from line_, so '?' and '*' never reach a value; they become blanks, which
    // trimming then removes.
    line_.assign(rawLine);
    for (char& c : line_)
        if (c == '?' || c == '*') c = ' ';
}

// Values of one sample line by the plan; the crate from the given raw crate.
void RecordSteps::fillValues(std::string_view rawCrate, const std::string& bottle) {
    // Slots are cleared for every line, so columns without a plan entry stay empty unless
    // fixedValues fills them.
    for (auto& v : values_) v.clear();
    for (const auto& p : plan_) {
        const std::string_view raw = adis::itemValue(line_, *p.item);
        switch (p.action) {
        // The crate comes from the item itself when it is the layout's crate item, otherwise from
        // rawCrate; sampleLine passes an empty one.
        case Action::Crate: setValue(p.column, crateFor(p.item == crateItem_ ? raw : rawCrate, bottle)); break;
        case Action::Bottle: setValue(p.column, stripZeros(trim(raw))); break;
        case Action::FarmNumber: setValue(p.column, longFarmNumber(removeChars(trim(raw), ","))); break;
        case Action::Yield: {
            const std::string v = removeChars(trim(raw), ",.");
            // Commas and dots are removed, so "12,5" becomes "125", and "000" becomes an empty
            // value.
            setValue(p.column, v == "000" ? std::string_view{} : std::string_view(v));
            break;
        }
        // A non-blank barcode is written as "777777", a blank one as empty.
        case Action::Barcode: setValue(p.column, adis::isBlank(raw, p.item->length) ? "" : "777777"); break;
        case Action::Date: setValue(p.column, adis::decodeDate(raw)); break;
        case Action::Time: setValue(p.column, adis::decodeTime(raw, p.item->length)); break;
        case Action::Number:
            setValue(p.column, adis::decodeNumber(raw, p.item->length, p.decimals, adis::RecordKind::Sample,
                                                  p.item->alias));
            break;
        case Action::Trim: setValue(p.column, trim(raw)); break;
        }
    }
}

void RecordSteps::fixedValues(std::string_view rawLine, int status) {
    // BNBS and AE come from the section's farm, not from the line. PRKZ defaults to "0" when the
    // plan left it empty.
    ++lfdNr_;
    values_[std::size_t(cols_.block)] = blockText_;
    values_[std::size_t(cols_.lfdNr)] = std::to_string(lfdNr_);
    values_[std::size_t(cols_.bnbs)] = sectionFarmText_;
    values_[std::size_t(cols_.ae)] = sectionAeText_;
    setValue(std::size_t(cols_.entity), adis::entityOf(rawLine));
    if (values_[std::size_t(cols_.prkz)].empty()) values_[std::size_t(cols_.prkz)] = "0";
    values_[std::size_t(cols_.blockId)] = file_.blockId;
    values_[std::size_t(cols_.status)] = std::to_string(status);
    values_[std::size_t(cols_.updKz)] = "1";
    values_[std::size_t(cols_.statusFla)] = "0";
}

void RecordSteps::startSection(const adis::Layout& layout, bool dated) {
    // Runs at the first value line of a section. Farm and AE come from that line when the layout
    // has those items, else from the last farm record. Undated sections look the farm up by its
    // long number, dated ones by the plain number.
    buildPlan(layout, dated);
    const std::string farm = farmItem_ ? farmNumberOf(item(farmItem_)) : farm_;
    const std::string ae = aeItem_ ? subUnit(item(aeItem_)) : ae_;
    sf_ = sectionFarm(dated ? farm : longFarmNumber(farm), ae);
    sectionFarmText_ = utf8(sf_.farm);
    sectionAeText_ = utf8(sf_.ae);
    firstValue_ = false;
}

void RecordSteps::beginSamples(const adis::Layout& layout) {
    // endSection first, so a still-open section is logged before this one starts; layout must
    // outlive the section.
    endSection();
    section_ = Section::Samples;
    layout_ = &layout;
    firstValue_ = true;
    prevCrate_.clear();
    crateCount_ = 0;
}

void RecordSteps::sampleLine(std::string_view rawLine) {
    if (section_ != Section::Samples || !layout_) return;
    takeLine(rawLine);
    if (firstValue_) startSection(*layout_, false);
    const std::string bottle = stripZeros(trim(item(bottleItem_)));
    fillValues({}, bottle);
    fixedValues(rawLine, foundation::sample::NotMatched);
    const std::string& crate = values_[std::size_t(cols_.kasten)];
    // Crate counts are logged per run of equal crates: crates A, A, B log A with 2 when B arrives,
    // and endSamples logs B with 1.
    if (crateCount_ > 0 && crate != prevCrate_) {
        log150(prevCrate_, crateCount_);
        crateCount_ = 0;
    }
    prevCrate_ = crate;
    ++crateCount_;
    writeLine();
    if (std::string_view(bottle) > "0") bottleSeen_ = true;
}

void RecordSteps::endSamples() {
    if (section_ != Section::Samples) return;
    if (crateCount_ > 0) log150(prevCrate_, crateCount_);
    crateCount_ = 0;
    section_ = Section::None;
    layout_ = nullptr;
}

// ---------------------------------------------------------------------------
// Dated samples

void RecordSteps::beginDated(const adis::Layout& layout, std::string_view definitionLine) {
    endSection();
    section_ = Section::Dated;
    layout_ = &layout;
    firstValue_ = true;
    if (!definitionLine.empty()) datedDefinition_ = std::string(definitionLine);
    datedWritten_ = 0;
    prevCrate_.clear();
}

void RecordSteps::datedLine(std::string_view rawLine) {
    if (section_ != Section::Dated || !layout_) return;
    takeLine(rawLine);
    if (firstValue_) {
        startSection(*layout_, true);
        // Computed once per section: the test date minus prdRobbiDiff days, or empty when the test
        // date is unknown or invalid, in which case no line is rejected by date.
        oldest_ = sf_.known ? minusDays(sf_.testDate, params_.prdRobbiDiff) : std::string();
    }
    const std::string bottle = stripZeros(trim(item(bottleItem_)));
    bool sample = !bottle.empty();
    if (sample && !oldest_.empty()) {
        const std::string_view sampleDate = trim(item(dateItem_));
        // An 8-byte sample date older than oldest_ (YYYYMMDD text comparison) makes the line a
        // non-sample, like a line without a bottle.
        if (sampleDate.size() == 8 && sampleDate < std::string_view(oldest_)) sample = false;
    }
    if (!sample) {
        if (!adis::startsWith(rawLine, "TN") && !adis::startsWith(rawLine, "EN")) {
            // Lines other than TN and EN lines go to the buffer file. The section's definition
            // line is written first only when it differs from the last one written there, so a run
            // of lines under one definition shares one definition line.
            if (!datedDefinition_.empty() && buffer_.datedDefinition != datedDefinition_) {
                buffer_.append(datedDefinition_);
                buffer_.datedDefinition = datedDefinition_;
            }
            buffer_.append(rawLine);
        }
        return;
    }
    fillValues(item(crateItem_), bottle);
    const bool failed = file_.orderCheckFailed;
    // When the file failed the order check, every dated row gets the Prolion status and "P" in the
    // Prolion column.
    fixedValues(rawLine, failed ? foundation::sample::Prolion : foundation::sample::NotMatched);
    setValue(std::size_t(cols_.schart), kind_);
    if (failed) values_[std::size_t(cols_.prolion)] = "P";
    prevCrate_ = values_[std::size_t(cols_.kasten)];
    writeLine();
    ++datedWritten_;
    if (std::string_view(bottle) > "0") bottleSeen_ = true;
}

void RecordSteps::endDated() {
    if (section_ != Section::Dated) return;
    // Logs the last crate with the number of rows written for the whole section, even when that
    // number is 0.
    log150(prevCrate_, datedWritten_);
    section_ = Section::None;
    layout_ = nullptr;
}

void RecordSteps::endSection() {
    // Closes whichever section is open, logging its counts; does nothing when none is open.
    if (section_ == Section::Samples) endSamples();
    else if (section_ == Section::Dated) endDated();
}

// ---------------------------------------------------------------------------

void RecordSteps::placeholder(std::string_view lastLine) {
    // Writes one mkg row for the last farm read, with the placeholder bottle number and a crate
    // built from the block, and a work_msc row with the same crate and bottle 995.
    const std::string kasten = placeholderCrate(file_.block);
    for (auto& v : values_) v.clear();
    ++lfdNr_;
    values_[std::size_t(cols_.block)] = std::to_string(file_.block);
    values_[std::size_t(cols_.lfdNr)] = std::to_string(lfdNr_);
    values_[std::size_t(cols_.bnbs)] = utf8(farm_);
    values_[std::size_t(cols_.ae)] = utf8(ae_);
    values_[std::size_t(cols_.flnr)] = std::to_string(foundation::bottle::AnalysisPlaceholder);
    values_[std::size_t(cols_.kasten)] = kasten;
    values_[std::size_t(cols_.entity)] = utf8(adis::entityOf(lastLine));
    values_[std::size_t(cols_.prkz)] = "0";
    values_[std::size_t(cols_.blockId)] = file_.blockId;
    values_[std::size_t(cols_.status)] = "0";
    values_[std::size_t(cols_.updKz)] = "1";
    values_[std::size_t(cols_.statusFla)] = "0";
    writeLine();
    ctx_.db.execute("insert into work_msc (block, batch, flnr, status, updkz)\n values(" + db::n(file_.block) + ", " +
                    db::q(kasten) + ", 995, 0, 1)");
}

void RecordSteps::writeLine() {
    // One value per work_mkg column, in table order, then the line end; samples_ counts every row,
    // placeholder rows included.
    for (const auto& v : values_) mkg_.value(v);
    mkg_.endLine();
    ++samples_;
}

void RecordSteps::log150(std::string_view crate, int count) {
    // Log entry 1/150: the file stem with ".mkg ", the crate and its row count.
    ctx_.log.write(1, 150, file_.block, file_.stem + ".mkg ", crate, std::to_string(count), "");
}

}  // namespace palvorin::import
