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
    if (pos1 == 0 || pos1 > s.size()) return {};
    return s.substr(pos1 - 1, len);
}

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
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

std::string utf8(std::string_view bytes) { return platform::cp1252ToUtf8(bytes); }

// Number of fields per record: the code list at position 21, or the record length there.
std::size_t fieldsPerRecord(std::string_view line) {
    if (line.size() > msc::kCodeListStart && line[msc::kCodeListStart] == '#') {
        std::size_t n = 0;
        while (n < msc::kCodeListMax) {
            const std::size_t at = msc::kCodeListStart + 4 * n;
            if (at >= line.size() || line[at] != '#') break;
            ++n;
        }
        return n;
    }
    const auto length = parseInt(copy(line, msc::kCodeListStart + 1, 4));
    if (!length || *length <= 0) return 0;
    return std::size_t((*length + 7) / 14);  // rounded to the nearest field
}

// The 10 characters after the first occurrence of a code, "" when the code is absent.
std::string_view headerValue(std::string_view line, std::string_view code) {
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
    return foundation::lowerCase(alias).find("zufeld") != std::string::npos;
}

// The value of an extra field: the integer in characters 6-14, scaled by its decimals.
std::optional<std::string> extraValue(std::string_view value, int nachkomma) {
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

std::string prepareLine(std::string_view raw) {
    std::string line = trim(raw);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '*') line[i] = ' ';
        else if (i >= kDataStart && line[i] == '.') line[i] = ',';
    }
    return line;
}

std::string fieldValue(std::string_view field) {
    if (field.substr(0, 4) == kKeepSeparatorsCode) return std::string(field);
    std::string out;
    out.reserve(field.size());
    for (char c : field)
        if (c != ',' && c != '.') out += c;
    return out;
}

std::string shortValue(std::string_view value) { return std::string(copy(value, 10, 5)); }
std::string longValue(std::string_view value) { return std::string(copy(value, 5, 10)); }

bool isBlank(std::string_view value) {
    return adis::trim(value).empty() || value.find("n,a,") != std::string_view::npos ||
           value.find("n.a.") != std::string_view::npos || value.find("na") != std::string_view::npos;
}

std::string analysisDate(std::string_view raw) {
    std::string d = trim(raw);
    if (d.size() == 8 && d[2] == '.' && d[5] == '.') d = d.substr(0, 6) + "20" + d.substr(6);
    if (d.size() != 10 || d[2] != '.' || d[5] != '.') return {};
    const auto day = parseInt(d.substr(0, 2)), month = parseInt(d.substr(3, 2)), year = parseInt(d.substr(6, 4));
    if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12 || *year < 1) return {};
    return d.substr(6, 4) + d.substr(3, 2) + d.substr(0, 2);
}

}  // namespace msc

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
    const auto rs = conn.query("select feldalias, CS83_ID from base_mscin \nwhere feldalias >=  \" \" ");
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < rs.rowCount(); ++i) rows.emplace_back(rs.at(i, 0).str(), rs.at(i, 1).str());
    return MscMapping(rows, columns);
}

std::string MscMapping::codeOf(std::string_view alias) const {
    for (const auto& e : entries_)
        if (adis::equalsIgnoreCase(e.alias, alias)) return e.code;
    return {};
}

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
    if (line.size() <= msc::kDataStart || line[msc::kDataStart] != '#') return out;
    const std::string batchRaw = foundation::removeChar(headerValue(lv, msc::kBatchCode), " ");
    if (foundation::notANumber(batchRaw) || batchRaw.empty()) return out;
    out.fieldsPerRecord = fieldsPerRecord(lv);
    if (out.fieldsPerRecord == 0) return out;

    std::string batch = foundation::stripLeading(batchRaw, "0");
    out.batch = batch.empty() ? "0" : batch;
    out.analysisDate = msc::analysisDate(headerValue(lv, msc::kDateCode));
    out.analyserName = utf8(trim(headerValue(lv, mapping.codeOf("GNAME"))));
    for (int i = 0; i < 3; ++i)
        out.mscId[i] = utf8(trim(headerValue(lv, mapping.codeOf("MSCID" + std::to_string(i + 1)))));
    const std::string phCode = mapping.codeOf("PHID");
    out.hasPh = !phCode.empty() && lv.find(phCode) != std::string_view::npos;
    out.valid = true;

    const std::string_view data = lv.substr(msc::kDataStart);
    const std::size_t recordLength = out.fieldsPerRecord * msc::kFieldWidth;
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
            const std::string sv = msc::shortValue(v);
            if (code == msc::kLimsCode) {
                const auto lims = msc::isBlank(sv) ? std::nullopt : parseInt(sv);
                if (!lims || *lims == 0) r.rejected = true;
                else r.limsNumber = *lims;
            } else if (code == msc::kBottleCode && !r.rejected) {
                const auto bottle = msc::isBlank(sv) ? std::nullopt : parseInt(sv);
                if (!bottle) r.rejected = true;
                else r.bottle = *bottle;
                break;
            }
        }
        if (r.rejected) {
            r.limsNumber = 0;
            out.records.push_back(std::move(r));
            continue;
        }
        r.fixedOnly = r.bottle && *r.bottle == 0;
        if (r.fixedOnly) {
            out.records.push_back(std::move(r));
            continue;
        }
        for (const auto& v : values) {
            const std::string_view code = std::string_view(v).substr(0, 4);
            const std::string sv = msc::shortValue(v), lvl = msc::longValue(v);
            const bool shortBlank = msc::isBlank(sv);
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
                if (col && !shortBlank) *col = trim(sv);
            }
        }
        for (auto& value : r.values) value = utf8(value);
        out.records.push_back(std::move(r));
    }
    return out;
}

namespace fs = std::filesystem;

std::string firstLine(std::string_view bytes) {
    const auto lf = bytes.find('\n');
    std::string_view l = bytes.substr(0, lf);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return std::string(l);
}

std::vector<fs::path> mscSourceFiles(const foundation::DirectoryRow& row) {
    // "*.*" takes every file, dotless names included.
    const bool all = foundation::upperCase(foundation::replaceAll(row.dateiExt, " ", "")) == "*.*";
    return foundation::sourceFiles(platform::localPath(row.pfad), all ? std::string_view() : row.dateiExt,
                                   row.withSubfolders());
}

std::vector<fs::path> filesInFolder(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

std::string logPathOf(const fs::path& p) { return foundation::logPath(p.generic_string()); }

class MscRun {
public:
    MscRun(foundation::Context& ctx, const MscImportOptions& opt) : ctx_(ctx), opt_(opt) {}

    MscImportResult run(int sourceKind) {
        status("archiviert ...");
        const auto dataRows = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
        if (dataRows.empty()) throw std::runtime_error("Fehler, Work-Pfad fehlt");
        dataPath_ = dataRows.front().pfad;
        if (const auto err = foundation::ensureWorkingFolders(dataPath_)) throw std::runtime_error(*err);
        work_ = platform::joinPath(dataPath_, foundation::folder::Work);
        archive_ = platform::joinPath(dataPath_, foundation::folder::Archive);
        rejected_ = platform::joinPath(dataPath_, foundation::folder::Rejected);
        load_ = platform::joinPath(dataPath_, foundation::folder::Load);

        const auto konst = ctx_.db.query("select BlockNr from konst");
        counter_ = (konst.empty() ? 0 : konst.at(0, 0).toInt()) + 1;
        if (!collect(sourceKind)) return result_;
        result_.collected = true;
        status("prüft MSC ...");
        read();
        return result_;
    }

private:
    bool collect(int sourceKind) {
        const auto rows = foundation::readDirectories(ctx_.db, sourceKind);
        if (rows.empty()) {
            ctx_.log.write(0, 110, 0, "", std::to_string(sourceKind), "Kein Verzeichnis vorhanden (MSC)", "");
            return false;
        }
        const std::string today = foundation::localTimeText(ctx_.now(), "%Y%m%d");
        int moved = 0;
        for (const auto& row : rows) {
            std::vector<fs::path> files;
            try {
                files = mscSourceFiles(row);
            } catch (const fs::filesystem_error&) {
                continue;  // an unreachable source folder holds nothing for us
            }
            for (const auto& file : files) {
                const std::string stem = today + foundation::zeroPad(6, std::to_string(counter_));
                ++counter_;
                if (row.withSubfolders()) {
                    std::string line;
                    try {
                        line = firstLine(platform::readFileBytes(file));
                    } catch (const fs::filesystem_error&) {
                    }
                    if (!mscRecordLengthsConsistent(line)) {
                        ctx_.log.write(0, 110, 0, "", logPathOf(file), "Datei hat verschiene Datensatzlängen (MSC)",
                                       "");
                        continue;
                    }
                }
                const std::string name = stem + ".msc";
                const std::string from = logPathOf(file.parent_path());
                const std::string fileName = file.filename().string();
                if (moveFile(file, work_ / name) != MoveOutcome::Moved) {
                    ctx_.log.write(0, 110, 0, name + " ", from, fileName, " rename MSC");
                } else {
                    ctx_.log.write(1, 110, 0, name + " ", from, fileName, "");
                    ++moved;
                }
            }
        }
        --counter_;
        return moved > 0;
    }

    void read() {
        status("MSC-Daten ...");
        const MscMapping mapping = MscMapping::read(ctx_.db, opt_.mscColumns);
        const MscExtraKinds kinds = readExtraKinds(ctx_.db);
        const auto files = filesInFolder(work_);
        std::uintmax_t total = 0, done = 0;
        for (const auto& f : files) {
            std::error_code ec;
            const auto size = fs::file_size(f, ec);
            if (!ec) total += size;
        }
        result_.counters.files = int(files.size());
        progressCounters();
        LoadFileWriter msc(load_ / "MSC.CSV");
        LoadFileWriter extra(load_ / "MSCZU.CSV");
        const bool merkmale = ctx_.db.scalar("select MerkmaleAnzeigen from paramverarb") == "J";
        const std::string importTime = foundation::localTimeText(ctx_.now(), "%Y%m%d%H%M%S");
        status("bereite Daten zum Import vor ...");

        std::int64_t lfdNr = 0;
        for (const auto& file : files) {
            const std::int64_t block = ++counter_;
            const std::string fileName = file.filename().string();
            const std::string stem = fileName.substr(0, 14);
            const std::string label = stem + ".msc ";
            std::string bytes;
            if (!readWorkFile(file, bytes)) {
                ctx_.log.write(0, 110, 0, label, logPathOf(work_), fileName, " Reset MSC ");
                continue;
            }
            const MscFileContent content = parseMscLine(firstLine(bytes), mapping, kinds, merkmale);
            if (!content.valid) {
                reject(file, label);
                continue;
            }
            int records = 0;
            const std::uint64_t mscStart = msc.position(), extraStart = extra.position();
            try {
                for (const MscRecord& r : content.records) {
                    ++records;
                    ++result_.counters.records;
                    if (r.rejected) {
                        ++result_.counters.rejected;
                        continue;
                    }
                    ++lfdNr;
                    writeRecord(msc, r, content, block, lfdNr, fs::path(fileName).stem().string(), importTime);
                    ++result_.counters.written;
                    if (r.fixedOnly) continue;
                    for (const MscExtra& x : r.extras) {
                        writeExtra(extra, x, content.batch, r);
                        ++result_.counters.extras;
                    }
                }
                // The lines of a file reach the disk before the file leaves "\work".
                msc.flush();
                extra.flush();
                done += content.fieldsRead * msc::kFieldWidth;
                gauge(total ? int(std::min<std::uintmax_t>(100, done * 100 / total)) : 100);
                progressCounters();
                ctx_.log.write(1, 140, 0, label, content.batch, std::to_string(records), "");
            } catch (...) {
                rollBack(msc, mscStart, extra, extraStart, block);
                throw;
            }
            const fs::path target = archive_ / fileName;
            if (moveFile(file, target) != MoveOutcome::Moved)
                ctx_.log.write(0, 110, 0, label, logPathOf(target), logPathOf(file),
                               " Kopieren ins Archiv fehlgeschlagen ");
        }
        msc.close();
        extra.close();
        ctx_.db.execute("update konst set BlockNr=" + db::n(counter_));
        gauge(100);
        progressCounters();
        if (!ctx_.unattended && !files.empty())
            ctx_.op.message(std::to_string(files.size()) + " Batches eingelesen");
    }

    // Nothing of a file whose reading failed is kept: it stays in "\work" and is
    // read again; the blocks of the files already written are not handed out again.
    void rollBack(LoadFileWriter& msc, std::uint64_t mscStart, LoadFileWriter& extra, std::uint64_t extraStart,
                  std::int64_t block) {
        for (auto [writer, start] : {std::pair{&msc, mscStart}, std::pair{&extra, extraStart}}) {
            try {
                writer->truncate(start);
                writer->close();
            } catch (...) {
            }
        }
        try {
            ctx_.db.execute("update konst set BlockNr=" + db::n(block - 1));
        } catch (...) {
        }
    }

    bool readWorkFile(const fs::path& file, std::string& bytes) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                bytes = platform::readFileBytes(file);
                return true;
            } catch (const fs::filesystem_error& e) {
                const int n = platform::ioResult(e.code(), file);
                if (n != platform::ioresult::FileNotFound && n != platform::ioresult::PathNotFound &&
                    n != platform::ioresult::FileNotOpen)
                    return false;
            }
        }
        return false;
    }

    void reject(const fs::path& file, const std::string& label) {
        const bool moved = moveFile(file, rejected_ / file.filename()) == MoveOutcome::Moved;
        ctx_.log.write(0, 120, 0, label, "MSC ", "ungültiges MSC-Format ", moved ? "" : " Kopie ins Fehlerarchiv");
    }

    void writeRecord(LoadFileWriter& out, const MscRecord& r, const MscFileContent& f, std::int64_t block,
                     std::int64_t lfdNr, const std::string& blockId, const std::string& importTime) {
        const bool lims = r.limsNumber > 0;
        const std::string bottle = r.bottle ? std::to_string(*r.bottle) : "0";
        const auto& cols = opt_.mscColumns;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const std::string c = foundation::lowerCase(cols[i]);
            if (c == "block") out.value(block);
            else if (c == "lfdnr") out.value(lfdNr);
            else if (c == "batch") out.value(f.batch);
            else if (c == "blockid") out.value(blockId);
            else if (c == "status") out.value(std::int64_t(30));
            else if (c == "udat") out.value(f.analysisDate);
            else if (c == "gname") out.value(f.analyserName);
            else if (c == "idat") out.value(importTime);
            else if (c == "updkz") out.value(std::int64_t(3));
            else if (c == "mscid1") out.value(f.mscId[0]);
            else if (c == "mscid2") out.value(f.mscId[1]);
            else if (c == "mscid3") out.value(f.mscId[2]);
            else if (c == "fourier") out.value(f.hasPh ? "T" : "F");
            else if (c == "limskasten") out.value(lims ? f.batch : "0");
            else if (c == "limsflasche") out.value(lims ? bottle : "0");
            else if (c == "limsnummer") out.value(lims ? std::to_string(r.limsNumber) : "0");
            else out.value(i < r.values.size() ? r.values[i] : std::string());
        }
        out.endLine();
    }

    void writeExtra(LoadFileWriter& out, const MscExtra& x, const std::string& batch, const MscRecord& r) {
        // The bottle the extra results are matched by; without "#F3/" the mapped bottle column.
        std::string bottle = r.bottle ? std::to_string(*r.bottle) : std::string();
        if (bottle.empty()) {
            for (std::size_t i = 0; i < opt_.mscColumns.size(); ++i)
                if (foundation::lowerCase(opt_.mscColumns[i]) == "flnr" && i < r.values.size()) bottle = r.values[i];
        }
        if (bottle.empty()) bottle = "0";
        for (const auto& col : opt_.extraColumns) {
            const std::string c = foundation::lowerCase(col);
            if (c == "lfdnr_msc" || c == "ohrmarke") out.value(std::int64_t(0));
            else if (c == "batch_msc") out.value(batch);
            else if (c == "flasche") out.value(bottle);
            else if (c == "folge") out.value(std::int64_t(x.folge));
            else if (c == "wert") out.value(x.wert);
            else if (c == "nachkomma") out.value(std::int64_t(x.nachkomma));
            else if (c == "uartcode") out.value(std::int64_t(x.uartCode));
            else out.value(std::string_view());
        }
        out.endLine();
    }

    void status(std::string_view text) {
        if (opt_.progress) opt_.progress->status(text);
        ctx_.op.progressText(text);
    }
    void gauge(int percent) {
        if (opt_.progress) opt_.progress->gauge(percent);
    }
    void progressCounters() {
        if (opt_.progress) opt_.progress->counters(result_.counters);
    }

    foundation::Context& ctx_;
    const MscImportOptions& opt_;
    std::string dataPath_;
    fs::path work_, archive_, rejected_, load_;
    std::int64_t counter_ = 0;
    MscImportResult result_;
};

}  // namespace

MscImportResult runMscImport(foundation::Context& ctx, int sourceKind, const MscImportOptions& options) {
    return MscRun(ctx, options).run(sourceKind);
}

}  // namespace palvorin::import
