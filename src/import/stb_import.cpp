// The stable-book import: collection into "\work", reading of the pages into
// "STB.CSV" in groups (a group's lines are on disk before its files are marked
// read and leave "\work"; what a killed run wrote for a group is cut back),
// the close of the window, and the replacement of pages at the load.
#include "import/stb_import.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "db/connection.h"
#include "foundation/text.h"
#include "import/loadfile.h"
#include "import/masterdata_files.h"
#include "import/stamm_rows.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

std::string stbClosingMessage(int pages) { return std::to_string(pages) + " Betriebe eingelesen"; }

// Orders pages by the raw bytes of farm number, sub-unit and process, in that order. Unlike
// pageKey it does not fold case, accents or leading zeros, so two pages that pageKey treats as one
// can still sort as two.
bool StbPage::operator<(const StbPage& o) const {
    return std::tie(bnbs, ae, vorgang) < std::tie(o.bnbs, o.ae, o.vorgang);
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// hh:mm:ss of a 14-character date-time or a 6-character time, blank or not.
std::string stbTime(std::string_view raw, int length) {
    std::string_view t;
    // A 14-character value holds its time after the 8-character date part. For example,
    // "20230415073012" gives "07:30:12". Any length other than 14 or 6 gives an empty string.
    if (length == 14) t = raw.size() > 8 ? raw.substr(8, 6) : std::string_view{};
    else if (length == 6) t = raw;
    else return {};
    // Parts past the end come out empty but the colons stay: "0730" with length 6 gives "07:30:".
    // A blank value keeps its blanks, giving "  :  :  ".
    auto pair = [&](std::size_t from) { return from < t.size() ? t.substr(from, 2) : std::string_view{}; };
    return std::string(pair(0)) + ":" + std::string(pair(2)) + ":" + std::string(pair(4));
}

// The process number as the server compares it with an integer column.
std::string processKey(std::string_view v) {
    // Trims the value, reads an optional sign, then the digits up to the first non-digit, without
    // leading zeros. For example, " -007x" gives "-7", and "abc" or "-abc" gives "0".
    v = adis::trim(v);
    bool negative = !v.empty() && v.front() == '-';
    if (negative || (!v.empty() && v.front() == '+')) v.remove_prefix(1);
    std::size_t n = 0;
    while (n < v.size() && isDigit(v[n])) ++n;
    std::string digits = adis::stripLeadingZeros(v.substr(0, n));
    if (digits.empty()) return "0";
    return negative ? "-" + digits : digits;
}

std::string pageKey(std::string_view bnbs, std::string_view ae, std::string_view vorgang) {
    // The 0x1f separator keeps the parts apart, so "ab"+"c" and "a"+"bc" give different keys.
    // replacedStbPages matches load-file pages against loaded rows by this key.
    return collationKey(bnbs) + '\x1f' + collationKey(ae) + '\x1f' + processKey(vorgang);
}

int columnIndex(const std::vector<std::string>& columns, std::string_view name) {
    // The column name is compared without case. The first match wins, and -1 means the column is
    // absent.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (adis::equalsIgnoreCase(columns[i], name)) return int(i);
    return -1;
}

}  // namespace

std::string decodeStbValue(std::string_view raw, const adis::FieldType* field, const adis::LayoutItem& item,
                           const IsoCodes& iso) {
    // This check comes before the dictionary type. The comparison is by bytes, so "", "0", "00"
    // and " 5" (the blank sorts below '0') all become "01". "01" and above are returned untrimmed.
    if (adis::equalsIgnoreCase(item.alias, "AE")) return raw <= std::string_view("00") ? "01" : std::string(raw);
    std::string v;
    // Without a dictionary field the value is only trimmed.
    switch (field ? field->type : ' ') {
    case 'D': v = adis::decodeDate(raw); break;
    case 'T': v = stbTime(raw, item.length); break;
    case 'N':
    case 'C': v = adis::decodeNumber(raw, item.length, field->decimals, adis::RecordKind::StableBook, item.alias); break;
    default: v = std::string(adis::trim(raw)); break;
    }
    // The country code is the first 3 characters of the trimmed tag after foundation::zeroPad to
    // 15. The first iso pair with that code1 wins. The result is its Code2, a blank, then
    // characters 3 to 14 of the untrimmed raw value. With no match, the decoded value v is kept.
    if (adis::equalsIgnoreCase(item.alias, "OHR") && !raw.empty() && (raw[0] == ' ' || isDigit(raw[0]))) {
        const std::string code = foundation::zeroPad(15, adis::trim(raw)).substr(0, 3);
        for (const auto& [code1, code2] : iso)
            if (code1 == code) return code2 + " " + std::string(raw.size() > 3 ? raw.substr(3, 12) : std::string_view{});
    }
    return v;
}

// ---------------------------------------------------------------------------

namespace {

// One object per import. result_ gathers the counts, total_ and done_ drive the progress gauge,
// and files_ carries the journal through collection, reading and archiving.
class StbRun {
public:
    // All lines of up to 50 files are written and synced together before any of these files is
    // marked read. A run killed mid-group therefore leaves only that group's lines behind the
    // journal position, and recover() cuts them off.
    static constexpr std::size_t kReadGroup = 50;

    StbRun(foundation::Context& ctx, const StbImportOptions& opt)
        : ctx_(ctx), opt_(opt), files_(ctx, master_kind::StableBook, opt.checkpoint) {}

    StbImportResult run() {
        status(stb_text::Collecting);
        files_.open();
        stbFile_ = files_.load() / "STB.CSV";
        // Recovery must run before new lines are appended. Cutting back to pos1 stops a group's
        // lines from appearing twice when its files, still in "\work", are read again. If the file
        // is missing, file_size fails and nothing is cut.
        files_.recover([this](const JournalRow& row) {
            // Everything the file's group added lies behind the size the journal kept.
            std::error_code ec;
            const auto size = fs::file_size(stbFile_, ec);
            if (!ec && size > row.pos1) fs::resize_file(stbFile_, row.pos1);
        });
        const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::StableBook);
        // Collection runs only when directories of this kind are configured. Each collected file
        // is logged as message 540.
        if (!rows.empty()) {
            files_.collect(rows, [this](const std::string& stem, const std::string&, const std::string& name) {
                ctx_.log.write(0, 540, 0, "", stem + ".stb;", name, "");
            });
        }
        const auto work = files_.workFiles();
        // With nothing in "\work", the result keeps collected false, and no columns, dictionary or
        // message are touched.
        if (work.empty()) return result_;
        result_.collected = true;

        status(stb_text::Reading);
        // The field order of every "STB.CSV" line follows these columns, because valueLine puts
        // each value at its column's index.
        columns_ = opt_.stbColumns.empty() ? ctx_.db.columnsOf("work_stb") : opt_.stbColumns;
        dict_ = adis::Dictionary::read(ctx_.db);
        const auto isoRows = ctx_.db.query("select code1, Code2 from iso");
        // The iso codes are converted to cp1252 because decodeStbValue compares them with the raw
        // file bytes.
        for (std::size_t r = 0; r < isoRows.rowCount(); ++r)
            iso_.emplace_back(platform::utf8ToCp1252(isoRows.at(r, 0).str()),
                              platform::utf8ToCp1252(isoRows.at(r, 1).str()));
        // total_ is the denominator of the gauge. A file whose size cannot be read adds nothing,
        // and parse clamps the percent to 100.
        for (const auto& f : work) {
            std::error_code ec;
            const auto size = fs::file_size(f, ec);
            if (!ec) total_ += size;
        }
        read(work);
        gauge(100);
        counters();
        if (!ctx_.unattended) ctx_.op.message(stbClosingMessage(result_.pages), foundation::MessageKind::Info);
        return result_;
    }

private:
    struct Taken {
        fs::path file;
        std::string source;  // the delivered name
        std::vector<std::vector<std::string>> lines;
        int pages = 0;
    };

    void read(const std::vector<fs::path>& files) {
        LoadFileWriter stb(stbFile_);
        bool stop = false;
        for (std::size_t next = 0; next < files.size() && !stop;) {
            // The file position before the group's first line. startReading stores it with each
            // file of the group, so recovery can cut back to it.
            const std::uint64_t groupStart = stb.position();
            std::vector<Taken> group;
            for (; next < files.size() && group.size() < kReadGroup; ++next) {
                const fs::path& file = files[next];
                const std::string stem = files_.stem(file);
                const std::string source = files_.source(file).filename().string();
                const ReadResult r = readAll(file);
                // A read error stops the whole import. Files taken earlier in this group are still
                // written below, and the files after it stay in "\work".
                if (r.openError || r.readError) {
                    ctx_.log.write(0, 560, 0, "", stem + ".stb;", source, "");
                    result_.aborted = stop = true;
                    break;
                }
                done_ += r.bytes.size();
                LineCursor first(r.bytes);
                std::string_view line;
                // A file whose first line does not start with "C" or "DH" is rejected and skipped.
                // Reading goes on with the next file.
                if (!first.next(line) || !(adis::startsWith(line, "C") || adis::startsWith(line, "DH"))) {
                    ctx_.log.write(0, 550, 0, "", stem + ".stb;", source, "");
                    reject(file, std::string(adis::trim(stb_text::FirstLine)));
                    continue;
                }
                Taken t{file, source, {}, 0};
                try {
                    // On a FormatError the lines parsed so far are dropped with t. They are still
                    // counted in result_.linesRead.
                    parse(r.bytes, t);
                } catch (const adis::FormatError& e) {
                    ctx_.log.write(0, 550, 0, "", stem + ".stb;", source, e.what());
                    reject(file, std::string("ungültige ADIS-Definition (") + e.what() + ")");
                    continue;
                }
                files_.startReading(file, groupStart);
                group.push_back(std::move(t));
            }
            // Every file of the round was rejected, or the first one failed to read. The loop ends
            // if stop is set.
            if (group.empty()) continue;
            try {
                // The order matters: first every line, then sync, then markRead. A file is marked
                // read only once its lines are on disk.
                for (const Taken& t : group) {
                    for (const auto& values : t.lines) stb.line(values);
                    files_.checkpoint("reading");
                }
                stb.sync();
                files_.checkpoint("synced");
                for (const Taken& t : group) files_.markRead(t.file);
            } catch (...) {
                // Nothing of the group is kept: its files stay in "\work" and are read again.
                try {
                    // Cleanup errors are swallowed so that the original exception is the one
                    // rethrown. The file is cut back to groupStart and the group's files return to
                    // "\work".
                    stb.truncate(groupStart);
                    stb.close();
                } catch (...) {
                }
                for (const Taken& t : group) {
                    try {
                        files_.backToWork(t.file);
                    } catch (...) {
                    }
                }
                throw;
            }
            // Counts and logs come only after the group is marked read. Message 520 is written
            // only for files that had value lines. A failed archive is logged as 570 and does not
            // stop the run.
            files_.checkpoint("read");
            for (const Taken& t : group) {
                result_.pages += t.pages;
                result_.animals += int(t.lines.size());
                const std::string name = t.file.filename().string();
                ctx_.log.write(5, 510, 0, "", name, std::to_string(t.pages), "");
                if (!t.lines.empty()) ctx_.log.write(5, 520, 0, "", name, std::to_string(t.lines.size()), "");
                if (!files_.archive(t.file)) ctx_.log.write(0, 570, 0, "", files_.stem(t.file) + ".stb;", t.source, "");
                files_.checkpoint("archived");
            }
            counters();
        }
        stb.close();
    }

    // The pages of a file: each "DN080011" defines the layout of the value
    // lines that follow it.
    void parse(std::string_view bytes, Taken& t) {
        // If the dictionary lacks the entity, every line is skipped but still counted, and no page
        // is found.
        const bool known = dict_.knowsEntity(adis::entity::StableBook);
        adis::Layout layout;
        bool haveLayout = false;
        LineCursor lines(bytes);
        std::string_view line;
        while (lines.next(line)) {
            ++result_.linesRead;
            // done_ already includes this file's size, so done_ - bytes.size() is the bytes of
            // earlier files. For example, total 1000, earlier 400, this file 200 and cursor at 50
            // give (600-200+50)*100/1000 = 45.
            if (total_ > 0) gauge(int(std::min<std::uintmax_t>(100, (done_ - bytes.size() + lines.position()) * 100 / total_)));
            if (line.empty()) continue;
            const char c = line[0];
            // Record types Z, T, C and E carry no page data. Definition lines begin with "D", so
            // they pass this check.
            if (c == 'Z' || c == 'T' || c == 'C' || c == 'E') continue;
            if (!known) continue;
            // Each definition starts a new page and replaces the layout. Value lines before the
            // first definition are dropped, because haveLayout is still false.
            if (adis::startsWith(line, "DN080011")) {
                layout = adis::parseDefinition(line);
                dict_.resolve(layout, adis::LookupMode::Other);
                adis::resolveColumns(layout, columns_);
                haveLayout = true;
                ++t.pages;
                continue;
            }
            if (haveLayout && adis::startsWith(line, "VN080011")) t.lines.push_back(valueLine(layout, line));
        }
    }

    std::vector<std::string> valueLine(const adis::Layout& layout, std::string_view raw) {
        std::string line(raw);
        // Every '?' in the line becomes a blank before the fields are cut out.
        for (char& ch : line)
            if (ch == '?') ch = ' ';
        // Columns that the layout does not fill stay empty strings. item.column is 1-based, and 0
        // or out-of-range columns are skipped, as are aliases unknown to the dictionary.
        std::vector<std::string> values(columns_.size());
        for (const auto& item : layout.items) {
            if (item.column <= 0 || std::size_t(item.column) > columns_.size()) continue;
            const adis::FieldType* field = dict_.field(item.alias);
            if (!field) continue;
            values[std::size_t(item.column - 1)] =
                platform::cp1252ToUtf8(decodeStbValue(adis::itemValue(line, item), field, item, iso_));
        }
        return values;
    }

    void reject(const fs::path& file, const std::string& reason) {
        const std::string name = file.filename().string();
        const auto source = files_.source(file);
        // The file is listed as rejected only if files_.reject succeeds.
        if (files_.reject(file)) result_.rejectedFiles.push_back({name, source, reason});
    }

    void status(std::string_view text) {
        if (opt_.view) opt_.view->status(text);
        else ctx_.op.progressText(text);
    }
    void gauge(int percent) {
        // Repeated percents are not sent. lastGauge_ starts at -1, so the first value always goes
        // through.
        if (percent == lastGauge_) return;
        lastGauge_ = percent;
        if (opt_.view) opt_.view->gauge(percent);
    }
    void counters() {
        if (opt_.view) opt_.view->counters({result_.linesRead, result_.pages, result_.animals});
    }

    foundation::Context& ctx_;
    const StbImportOptions& opt_;
    MasterFiles files_;
    fs::path stbFile_;
    std::vector<std::string> columns_;
    adis::Dictionary dict_;
    IsoCodes iso_;
    StbImportResult result_;
    std::uintmax_t total_ = 0, done_ = 0;
    int lastGauge_ = -1;
};

}  // namespace

StbImportResult runStbImport(foundation::Context& ctx, const StbImportOptions& options) {
    // A fresh StbRun per call, so no counts carry over between imports.
    return StbRun(ctx, options).run();
}

void closeStbImport(foundation::Context& ctx) {
    // The first row with folge 7 among kinds 4 and 8 names the directory. Without such a row, only
    // konst is updated.
    const auto rs = ctx.db.query("select * from verzeichnisse where (DatenId = 4 or DatenId = 8) order by folge");
    std::optional<std::string> copies;
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        if (rs.at(r, "folge").toInt() == 7) {
            copies = rs.at(r, "pfad").str();
            break;
        }
    if (copies) {
        // A source directory keeps its files: they may have arrived after the collection.
        std::error_code ec;
        const fs::path dir = platform::localPath(*copies);
        bool source = false;
        for (const auto& row : foundation::readDirectories(ctx.db, foundation::kind::StableBook))
            if (fs::equivalent(platform::localPath(row.pfad), dir, ec)) source = true;
        if (!source) {
            // A missing directory just ends the loop. Only regular files are considered, judged
            // without following symlinks, whose lower-cased name contains "mlstb_" anywhere. Each
            // failed removal shows its own error message, and the loop continues.
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code sec;
                if (!fs::is_regular_file(it->symlink_status(sec))) continue;
                if (foundation::lowerCase(it->path().filename().string()).find("mlstb_") == std::string::npos) continue;
                std::error_code rec;
                if (!fs::remove(it->path(), rec) || rec) ctx.op.message(stb_text::DeleteFailed, foundation::MessageKind::Error);
            }
        }
    }
    // This runs whether or not files were deleted.
    ctx.db.execute("update konst set ImportNr=BlockNr");
}

std::vector<StbPage> replacedStbPages(db::Connection& conn, const fs::path& loadFile,
                                      const std::vector<std::string>& columns) {
    const int cb = columnIndex(columns, "BNBS"), ca = columnIndex(columns, "AE"), cv = columnIndex(columns, "Vorgang");
    std::vector<StbPage> out;
    // An empty result means nothing is removed. This happens when any of the three columns is
    // missing or the load file cannot be read.
    if (cb < 0 || ca < 0 || cv < 0) return out;
    const ReadResult r = readAll(loadFile);
    if (r.openError || r.readError) return out;
    std::set<std::string> loaded;
    // The keys of the pages already loaded are taken from their rows with vlfdnr 1, folded by
    // pageKey so they match as the server would compare them.
    const auto heads = conn.query("select BNBS, AE, Vorgang from work_stb where vlfdnr=1");
    for (std::size_t i = 0; i < heads.rowCount(); ++i)
        loaded.insert(pageKey(heads.at(i, 0).str(), heads.at(i, 1).str(), heads.at(i, 2).str()));
    std::set<std::string> seen;
    LineCursor lines(r.bytes);
    std::string_view line;
    // A line needs a field at the highest of the three indexes, or it is skipped.
    const std::size_t need = std::size_t(std::max({cb, ca, cv}));
    while (lines.next(line)) {
        const auto values = parseLoadLine(line);
        if (values.size() <= need) continue;
        StbPage p{values[std::size_t(cb)], values[std::size_t(ca)], values[std::size_t(cv)]};
        const std::string key = pageKey(p.bnbs, p.ae, p.vorgang);
        // Each page is listed once, in the order of its first line, with that line's raw values.
        // Lines that differ only in case or in leading zeros of the process count as one page.
        if (loaded.count(key) && seen.insert(key).second) out.push_back(std::move(p));
    }
    return out;
}

void removeReplacedStbPages(db::Connection& conn, const std::vector<StbPage>& pages) {
    // One delete per page, using raw values. The server then applies its own collation and numeric
    // comparison, which pageKey mirrors.
    for (const auto& p : pages)
        conn.execute("delete from work_stb where bnbs=" + db::q(p.bnbs) + " and ae=" + db::q(p.ae) +
                     " and vorgang=" + db::q(p.vorgang));
}

}  // namespace palvorin::import
