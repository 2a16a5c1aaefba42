#include "import/mkg_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "db/connection.h"
#include "db/literal.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/adis.h"
#include "import/farm_records.h"
#include "import/files.h"
#include "import/loadfile.h"
#include "platform/codec.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

std::string readErrorText(int ioResult) { return "Lesefehler  (" + std::to_string(ioResult) + ")"; }

std::string mkgClosingMessage(int farms, int directExports) {
    if (directExports > 0)
        return std::to_string(farms) + " Betriebe eingelesen und\r\r" + std::to_string(directExports) +
               " Betrieb(e) als Direkt-Export ausgegeben";
    return std::to_string(farms) + " Betriebe eingelesen";
}

namespace {

// The bytes of a file, with the IOResult numbers of a failed open or read.
struct ReadResult {
    std::string bytes;
    int openError = 0;  // IOResult numbers, 0 = fine
    int readError = 0;
};

ReadResult readAll(const fs::path& file) {
    ReadResult r;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.openError = platform::ioResult(std::error_code(errno, std::generic_category()), file);
        return r;
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.readError = platform::ioResultOfErrno(errno);
            break;
        }
        if (n == 0) break;
        r.bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    return r;
}

std::string safeFileNamePart(std::string_view s) {
    std::string out;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        out += ok ? c : '_';
    }
    return out;
}

bool beginsCOrD(std::string_view line) { return !line.empty() && (line[0] == 'C' || line[0] == 'D'); }

// ---------------------------------------------------------------------------

class MkgRun {
public:
    MkgRun(foundation::Context& ctx, const MkgImportOptions& opt) : ctx_(ctx), opt_(opt), buffer_(ctx.log) {}

    MkgImportResult run(int sourceKind) {
        status(mkg_text::Started);
        counter_ = blockNr();
        status(mkg_text::Collecting);
        const auto dataRows = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
        if (dataRows.empty() || dataRows.front().pfad.empty()) throw std::runtime_error("Fehler, Work-Pfad fehlt");
        dataPath_ = dataRows.front().pfad;
        if (const auto err = foundation::ensureWorkingFolders(dataPath_)) throw std::runtime_error(*err);
        work_ = platform::joinPath(dataPath_, foundation::folder::Work);
        archive_ = platform::joinPath(dataPath_, foundation::folder::Archive);
        rejected_ = platform::joinPath(dataPath_, foundation::folder::Rejected);
        puffer_ = platform::joinPath(dataPath_, foundation::folder::Buffer);
        load_ = platform::joinPath(dataPath_, foundation::folder::Load);
        params_ = SampleImportParams::read(ctx_.db);

        if (!collect(sourceKind)) return result_;
        result_.collected = true;

        dict_ = adis::Dictionary::read(ctx_.db);
        directExport();
        if (params_.adisend == "J") headerCheck();
        setBlockNr(false);
        if (!read()) {
            // The blocks of the files read so far are taken: never hand them out again.
            setBlockNr(false);
            result_.aborted = true;
            return result_;
        }
        setBlockNr(true);
        gauge(100);
        counters();
        if (!ctx_.unattended && result_.counters.farms > 0)
            ctx_.op.message(mkgClosingMessage(result_.counters.farms, result_.counters.directExports),
                            foundation::MessageKind::Info);
        return result_;
    }

private:
    // -- helpers -------------------------------------------------------------

    void status(std::string_view text) {
        if (opt_.progress) opt_.progress->status(text);
        else ctx_.op.progressText(text);
    }
    void gauge(int percent) {
        if (percent == lastGauge_) return;
        lastGauge_ = percent;
        if (opt_.progress) opt_.progress->gauge(percent);
        else ctx_.op.progress(percent, 100, "");
    }
    void counters() {
        if (opt_.progress) opt_.progress->counters(result_.counters);
    }

    std::int64_t blockNr() {
        const auto rs = ctx_.db.query("select BlockNr from konst");
        return rs.empty() ? 0 : rs.at(0, 0).toInt();
    }
    void setBlockNr(bool alsoImportNr) {
        std::string sql = "update konst set BlockNr=" + db::n(counter_);
        if (alsoImportNr) sql += ", ImportNr=" + db::n(counter_);
        ctx_.db.execute(sql);
    }

    std::string logDataPath() const { return foundation::logPath(dataPath_); }
    static std::string stemOf(const fs::path& workFile) { return workFile.filename().string().substr(0, 14); }
    static std::string label(const fs::path& workFile) { return stemOf(workFile) + ".mkg "; }

    std::vector<fs::path> workFiles() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(work_, ec))
            if (e.is_regular_file(ec) && !skip_.count(e.path())) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // -- step 2: collect ------------------------------------------------------

    bool collect(int kind) {
        const auto rows = foundation::readDirectories(ctx_.db, kind);
        if (rows.empty()) {
            ctx_.log.write(0, 110, 0, "", std::to_string(kind), mkg_text::NoDirectory, "");
            return false;
        }
        const std::string date = foundation::localTimeText(ctx_.now(), "%Y%m%d");
        int collected = 0;
        for (const auto& row : rows) {
            std::vector<fs::path> files;
            try {
                files = foundation::sourceFiles(row);
            } catch (const fs::filesystem_error&) {
                continue;  // an unreachable source folder holds no input for us
            }
            for (const auto& file : files) {
                const std::string stem = date + foundation::zeroPad(6, std::to_string(counter_));
                ++counter_;
                const fs::path target = work_ / (stem + ".mkg");
                const std::string name = file.filename().string();
                if (moveFile(file, target) == MoveOutcome::Moved) {
                    ctx_.log.write(1, 110, 0, stem + ".mkg ", foundation::logPath(row.pfad), name, "");
                    ++collected;
                } else {
                    ctx_.log.write(0, 110, 0, stem + ".mkg ", foundation::logPath(row.pfad), name,
                                   mkg_text::MoveFailed);
                }
            }
        }
        --counter_;
        result_.counters.files = collected;
        counters();
        return collected > 0;
    }

    // -- step 3: direct export -----------------------------------------------

    void directExport() {
        const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::ExportRoot);
        if (rows.empty() || rows.front().pfad.empty()) return;  // nowhere to export: read them normally
        const std::string root = rows.front().pfad;
        for (const auto& file : workFiles()) {
            const std::string workName = file.filename().string();
            const ReadResult r = readAll(file);
            if (r.openError) {
                message("Fehler=" + std::to_string(r.openError) + " beim öffnen der Datei :" + workName +
                        " , Abbruch des Direktimportes");
                continue;
            }
            if (r.readError) {
                message("Fehler=" + std::to_string(r.readError) + " beim lesen der Datei :" + workName +
                        " , Abbruch des Direktimportes");
                continue;
            }
            const auto lines = platform::splitLines(r.bytes);
            int farms = 0, samples = 0;
            bool stop = false;
            adis::Layout farmLayout;
            for (std::size_t i = 0; i < lines.size() && !stop; ++i) {
                const std::string& line = lines[i];
                if (adis::startsWith(line, "ZN")) break;
                if (i == 0 && !beginsCOrD(line)) stop = true;
                else if (line.empty() || line[0] < 'A' || line[0] > 'Z') stop = true;
                else if (adis::startsWith(line, "DN880001")) {
                    try {
                        farmLayout = adis::parseDefinition(line);
                        dict_.resolve(farmLayout, adis::LookupMode::Farm);
                    } catch (const adis::FormatError&) {
                        stop = true;  // the normal import rejects it
                    }
                } else if (adis::startsWith(line, "VN880001")) {
                    if (++farms > 1) stop = true;
                    const std::string v = adis::unmasked(line);
                    for (const auto& it : farmLayout.items)
                        if (foundation::upperCase(it.alias) == "MFR" && adis::trim(adis::itemValue(v, it)) == "R")
                            stop = true;
                } else if (adis::startsWith(line, "VN880033") || adis::startsWith(line, "VN880022")) {
                    ++samples;
                }
            }
            if (stop || samples > 0) continue;

            // Direct-export number: 1 to 999, stored before the copies.
            const auto rs = ctx_.db.query("select ExportNr from konst");
            std::int64_t nr = (rs.empty() ? 0 : rs.at(0, 0).toInt()) + 1;
            if (nr > 999) nr = 1;
            ctx_.db.execute("update konst set ExportNr=" + db::n(nr));
            const std::string exportName = "BH_" + safeFileNamePart(params_.kdnr) + "_" + std::to_string(nr) + ".ads";
            const fs::path qob = platform::joinPath(root, "qob");
            const fs::path qobArchive = platform::joinPath(root, "archiv\\qob");
            std::error_code ec;
            fs::create_directories(qob, ec);
            fs::create_directories(qobArchive, ec);

            fs::path source = file;
            const bool temp = farms == 1;
            const fs::path tempFile = platform::joinPath(root, "TEMP.TXT");
            if (temp) {
                std::string out;
                for (const auto& line : lines) {
                    if (line.empty() || line == "#$1A") break;
                    if (adis::startsWith(line, "DN880001") || adis::startsWith(line, "VN880001")) continue;
                    out += line;
                    out += "\r\n";
                }
                if (const auto wec = writeFileSynced(tempFile, out)) {
                    std::error_code ignored;
                    fs::remove(tempFile, ignored);
                    message("Fehler=" + std::to_string(platform::ioResult(wec, tempFile)) +
                            " beim schreiben der Datei :" + tempFile.string() + " , Abbruch des Direktimportes");
                    continue;
                }
                source = tempFile;
            }
            auto dropTemp = [&] {
                if (temp) {
                    std::error_code ignored;
                    fs::remove(tempFile, ignored);
                }
            };
            if (copyFileSafely(source, qob / exportName)) {
                ctx_.log.write(0, 130, 0, label(file), logDataPath(), exportName,
                               temp ? mkg_text::TempExportCopyFailed : mkg_text::ExportCopyFailed);
                dropTemp();
                continue;  // nothing went out: the file is read as usual
            }
            const bool archived = !copyFileSafely(source, qobArchive / exportName);
            if (!archived)
                ctx_.log.write(0, 130, 0, label(file), logDataPath(), exportName,
                               temp ? mkg_text::TempExportArchiveFailed : mkg_text::ExportArchiveFailed);
            dropTemp();
            ++result_.counters.directExports;
            if (archived) {
                if (!fs::remove(file, ec) || ec) skip_.insert(file);
            } else if (moveFile(file, rejected_ / file.filename()) != MoveOutcome::Moved) {
                // The export folder has it; the work file is the only other copy: keep it out of the reading.
                skip_.insert(file);
            }
        }
        counters();
    }

    void message(const std::string& text) { ctx_.op.message(text, foundation::MessageKind::Error); }

    // -- step 4: header check -------------------------------------------------

    bool dictionaryYearOk() {
        if (!dictYearOk_) dictYearOk_ = adis::dictionaryYearExists(ctx_.db);
        return *dictYearOk_;
    }

    void headerCheck() {
        for (const auto& file : workFiles()) {
            const ReadResult r = readAll(file);
            if (r.openError || r.readError) continue;  // the reading step reports it
            const auto lines = platform::splitLines(r.bytes);
            std::vector<std::string_view> findings;
            auto add = [&](std::string_view f) {
                if (std::find(findings.begin(), findings.end(), f) == findings.end()) findings.push_back(f);
            };
            bool coded = false;
            int farms = 0, headers = 0, closings = 0;
            for (std::size_t i = 0; i < lines.size() && closings < 2; ++i) {
                const std::string& line = lines[i];
                if (i == 0 && !beginsCOrD(line)) add(mkg_text::BadStart), coded = true;
                if (line.empty()) break;
                if (static_cast<unsigned char>(line[0]) < '0') {
                    add(mkg_text::AfterClose);
                    coded = true;
                    break;
                }
                if (adis::startsWith(line, "VN880001")) ++farms;
                if (adis::startsWith(line, "VH990001")) {
                    ++headers;
                    if (const auto year = adis::adrYearOf(line)) {
                        if (year->agroTooOld()) add(mkg_text::AgroMismatch), coded = true;
                        if (!dictionaryYearOk()) add(mkg_text::YearUndefined), coded = true;
                    }
                }
                if (adis::startsWith(line, "ZN")) ++closings;
            }
            if (!coded) {
                if (headers != farms) findings.push_back(mkg_text::HeaderCount);
                if (headers == 0) findings.push_back(mkg_text::HeaderMissing);
                if (farms == 0) findings.push_back(mkg_text::FarmMissing);
            }
            if (closings == 0) findings.push_back(mkg_text::ClosingMissing);
            else if (closings > 1) findings.push_back(mkg_text::ClosingCount);
            if (findings.empty()) continue;
            reject(file, findings, file.filename().string());
        }
        counters();
    }

    // Moves a file to "\fehler" with one log entry per finding. A file that
    // cannot be moved stays in "\work" but is not read.
    void reject(const fs::path& file, const std::vector<std::string_view>& findings, const std::string& text1,
                std::string_view text4 = {}) {
        const MoveOutcome m = moveFile(file, rejected_ / file.filename());
        if (m == MoveOutcome::NotCopied)
            ctx_.log.write(0, 130, 0, label(file), logDataPath(), file.filename().string(),
                           mkg_text::RejectCopyFailed);
        for (const auto f : findings) ctx_.log.write(0, 130, 0, text1, mkg_text::Kind, f, text4);
        if (m == MoveOutcome::SourceKept)
            ctx_.log.write(0, 110, 0, label(file), file.filename().string(), mkg_text::RejectDeleteFailed, "");
        if (m == MoveOutcome::Moved) ++result_.counters.rejected;
        else skip_.insert(file);
    }

    // -- step 6: reading ------------------------------------------------------

    std::int64_t firstLfdNr(const MkgColumns& columns) {
        std::int64_t top = ctx_.db.query("select ifnull(max(LfdNr),0) from work_mkg").at(0, 0).toInt();
        // Lines of a load that failed earlier are still waiting in the file.
        const ReadResult r = readAll(load_ / "MKG.CSV");
        const auto at = std::size_t(columns.lfdNr);
        for (const auto& line : platform::splitLines(r.bytes)) {
            const auto values = parseLoadLine(line);
            if (at >= values.size()) continue;
            try {
                top = std::max<std::int64_t>(top, std::stoll(values[at]));
            } catch (const std::exception&) {
            }
        }
        return top + 1;
    }

    bool read() {
        const MkgColumns columns = opt_.mkgColumns.empty() ? MkgColumns::read(ctx_.db) : MkgColumns(opt_.mkgColumns);
        columns_ = &columns;
        LoadFileWriter mkg(load_ / "MKG.CSV");
        RecordSteps steps(ctx_, dict_, params_, columns, mkg, buffer_, firstLfdNr(columns));
        const auto files = workFiles();
        std::uint64_t total = 0, done = 0;
        for (const auto& f : files) {
            std::error_code ec;
            total += fs::file_size(f, ec);
        }
        auto finishCounters = [&] {
            result_.counters.farms = steps.farms();
            result_.counters.samples = steps.samples();
            counters();
        };
        for (const auto& file : files) {
            const ReadResult r = readAll(file);
            if (r.openError || r.readError) {
                ctx_.log.write(0, 130, 0, label(file), mkg_text::Kind, readErrorText(r.openError ? r.openError : r.readError),
                               "");
                finishCounters();
                mkg.close();
                return false;
            }
            const auto lines = platform::splitLines(r.bytes);
            if (lines.empty() || !(adis::startsWith(lines[0], "C") || adis::startsWith(lines[0], "DH"))) {
                ctx_.log.write(0, 130, 0, label(file), mkg_text::Kind, mkg_text::InvalidFormat, "");
                archive(file);
                continue;
            }
            // Definitions and the dictionary are checked before anything of the file is taken.
            bool hasHeader = false;
            std::string formatError;
            for (const auto& line : lines) {
                if (line.empty() || static_cast<unsigned char>(line[0]) < '0') break;
                if (line[0] != 'D') continue;
                hasHeader = hasHeader || adis::startsWith(line, "DH");
                try {
                    adis::parseDefinition(line);
                } catch (const adis::FormatError& e) {
                    formatError = e.what();
                    break;
                }
            }
            if (!formatError.empty()) {
                reject(file, {mkg_text::InvalidDefinition}, label(file), formatError);
                continue;
            }
            if (hasHeader && !dictionaryYearOk()) {
                ctx_.log.write(0, 130, 0, label(file), mkg_text::Kind, mkg_text::NoDictionary, "");
                finishCounters();
                mkg.close();
                return false;
            }

            const std::int64_t block = ++counter_;
            const std::string stem = stemOf(file);
            const std::string bufferName = stem + "_" + foundation::zeroPad(6, std::to_string(block)) + ".PFR";
            buffer_.start(puffer_ / bufferName,
                          foundation::logPath(platform::withClosingSeparator(dataPath_) + "puffer\\" + bufferName),
                          block);
            steps.startFile({block, stem, file.stem().string(), !orderCheckPasses(lines)});
            const std::uint64_t mkgStart = mkg.position();
            try {
                readFile(steps, lines, done, total, label(file), block);
                if (steps.farmRead() && !steps.bottleSeen()) steps.placeholder(lastLine_);
                buffer_.finish();
            } catch (...) {
                rollBack(mkg, mkgStart, block);
                throw;
            }
            archive(file);
            finishCounters();
        }
        finishCounters();
        mkg.close();
        return true;
    }

    // Nothing of a file whose reading failed is kept; the file stays in "\work".
    void rollBack(LoadFileWriter& mkg, std::uint64_t mkgStart, std::int64_t block) {
        try {
            mkg.truncate(mkgStart);
            mkg.close();
        } catch (...) {
        }
        buffer_.discard();
        try {
            ctx_.db.execute("delete from work_betriebe where block=" + db::n(block));
            ctx_.db.execute("delete from work_msc where block=" + db::n(block));
            setBlockNr(false);
        } catch (...) {
        }
    }

    void readFile(RecordSteps& steps, const std::vector<std::string>& lines, std::uint64_t& done, std::uint64_t total,
                  const std::string& fileLabel, std::int64_t block) {
        adis::Layout farmLayout, sampleLayout, datedLayout;
        bool haveFarm = false, haveSamples = false, haveDated = false;
        bool samplesPre = false;  // between "DN880033" and its first value line
        enum class Section { None, Samples, Dated } section = Section::None;
        auto endSection = [&] {
            steps.endSection();
            section = Section::None;
            samplesPre = false;
        };
        lastLine_.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            done += line.size() + 2;
            ++result_.counters.linesRead;
            if (total > 0) gauge(int(std::min<std::uint64_t>(100, done * 100 / total)));
            lastLine_ = line;
            if (line.empty() || static_cast<unsigned char>(line[0]) < '0') break;
            if (section == Section::Samples && samplesPre) {
                if (adis::startsWith(line, "VN")) {
                    buffer_.finish();
                    samplesPre = false;
                } else {
                    if (!(adis::startsWith(line, "ZN") || adis::startsWith(line, "TN") || adis::startsWith(line, "EN") ||
                          adis::startsWith(line, "C")))
                        buffer_.append(line);
                    continue;
                }
            }
            const char c = line[0];
            if (c == 'Z' || c == 'T' || c == 'C' || c == 'E') continue;
            const std::string_view entity = adis::entityOf(line);
            if (adis::startsWith(line, "DH")) {
                endSection();
                const adis::Layout header = adis::parseDefinition(line);
                std::string sender = "XXX", device;
                if (i + 1 < lines.size() && adis::startsWith(lines[i + 1], "VH990001")) {
                    ++i;
                    done += lines[i].size() + 2;
                    ++result_.counters.linesRead;
                    lastLine_ = lines[i];
                    const std::string v = adis::unmasked(lines[i]);
                    if (header.find(adis::item::Sender))
                        sender = toText(foundation::removeChar(std::string(adis::itemValue(v, header, adis::item::Sender)), " "));
                    device = toText(foundation::removeChar(std::string(adis::itemValue(v, header, adis::item::Device)), " "));
                }
                steps.header(sender, device);
                ++result_.counters.headers;
                continue;
            }
            const bool handled = entity == adis::entity::Farm || entity == adis::entity::Samples ||
                                 entity == adis::entity::Dated;
            const bool known = handled && dict_.knowsEntity(entity);
            if (c == 'D') {
                if (!known) {
                    buffer_.append(line);
                    continue;
                }
                endSection();
                if (entity == adis::entity::Farm) {
                    farmLayout = adis::parseDefinition(line);
                    dict_.resolve(farmLayout, adis::LookupMode::Farm);
                    haveFarm = true;
                } else if (entity == adis::entity::Samples) {
                    sampleLayout = adis::parseDefinition(line);
                    dict_.resolve(sampleLayout, adis::LookupMode::Other);
                    adis::resolveColumns(sampleLayout, columns_->names());
                    haveSamples = true;
                    steps.beginSamples(sampleLayout);
                    section = Section::Samples;
                    samplesPre = true;
                } else {
                    datedLayout = adis::parseDefinition(line);
                    dict_.resolve(datedLayout, adis::LookupMode::Other);
                    adis::resolveColumns(datedLayout, columns_->names());
                    haveDated = true;
                    steps.beginDated(datedLayout, line);
                    section = Section::Dated;
                }
                continue;
            }
            if (c == 'V' && known) {
                if (entity == adis::entity::Farm && haveFarm) {
                    endSection();
                    const auto farm = steps.farmRecord(farmLayout, line);
                    ctx_.log.write(1, 160, block, fileLabel, farm.farm + " " + farm.ae, "", "");
                    result_.counters.farms = steps.farms();
                    counters();
                    continue;
                }
                if (entity == adis::entity::Samples && haveSamples) {
                    if (section != Section::Samples) {
                        steps.beginSamples(sampleLayout);
                        section = Section::Samples;
                    }
                    steps.sampleLine(line);
                    continue;
                }
                if (entity == adis::entity::Dated && haveDated) {
                    if (section != Section::Dated) {
                        steps.beginDated(datedLayout, "");
                        section = Section::Dated;
                    }
                    steps.datedLine(line);
                    continue;
                }
            }
            buffer_.append(line);
        }
        endSection();
    }

    static std::string toText(const std::string& bytes) { return platform::cp1252ToUtf8(bytes); }

    // -- step 6e: archive -----------------------------------------------------

    void archive(const fs::path& file) {
        if (moveFile(file, archive_ / file.filename()) != MoveOutcome::Moved)
            ctx_.log.write(0, 110, 0, label(file), logDataPath(), file.filename().string(), mkg_text::ArchiveFailed);
    }

    foundation::Context& ctx_;
    const MkgImportOptions& opt_;
    BufferFile buffer_;
    MkgImportResult result_;
    std::int64_t counter_ = 0;
    std::string dataPath_;
    fs::path work_, archive_, rejected_, puffer_, load_;
    SampleImportParams params_;
    adis::Dictionary dict_;
    std::optional<bool> dictYearOk_;
    std::set<fs::path> skip_;
    const MkgColumns* columns_ = nullptr;
    std::string lastLine_;
    int lastGauge_ = -1;
};

}  // namespace

MkgImportResult runMkgImport(foundation::Context& ctx, int sourceKind, const MkgImportOptions& options) {
    MkgRun run(ctx, options);
    return run.run(sourceKind);
}

}  // namespace palvorin::import
