// Reading of the sample import: the files in "\work" become farm rows,
// "MKG.CSV" lines and buffer files, in groups. What a group adds to the
// database commits together with the journal's note that its files were read
// completely, after their load-file lines and buffer files are on disk; only
// then do the files move to "\archiv". A kill at any point leaves either all
// of a group or nothing of it (the journal tells the next run what to take back).
#include <algorithm>
#include <filesystem>

#include "db/connection.h"
#include "db/transaction.h"
#include "foundation/text.h"
#include "import/loadfile.h"
#include "import/mkg_run.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

bool readByStation(std::string_view entity) {
    return entity == adis::entity::Farm || entity == adis::entity::Samples || entity == adis::entity::Dated;
}

}  // namespace

std::int64_t MkgRun::firstLfdNr(const MkgColumns& columns) {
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

// Only the definitions the reader parses are checked: the header and the
// entities it reads. Definitions of entities it copies to the buffer file
// (also those between "DN880033" and its first value line) go there as they
// are, whatever they hold.
std::string MkgRun::definitionError(const std::vector<std::string>& lines, bool& hasHeader) {
    bool samplesPre = false;
    for (const auto& line : lines) {
        if (line.empty() || static_cast<unsigned char>(line[0]) < '0') break;
        if (samplesPre) {
            if (!adis::startsWith(line, "VN")) continue;
            samplesPre = false;
        }
        if (line[0] != 'D') continue;
        const bool header = adis::startsWith(line, "DH");
        const std::string_view entity = adis::entityOf(line);
        if (!header && !(readByStation(entity) && dict_.knowsEntity(entity))) continue;
        hasHeader = hasHeader || header;
        try {
            adis::parseDefinition(line);
        } catch (const adis::FormatError& e) {
            return e.what();
        }
        samplesPre = !header && entity == adis::entity::Samples;
    }
    return {};
}

// The files are read in groups: a group's database rows commit together with
// the journal's "read" marks, after its load-file lines are on disk (one
// sync per group, not per file); then its files move to "\archiv".
bool MkgRun::read() {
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
    struct Taken {
        Path file;
        std::int64_t block;
        std::vector<std::string> lines;
    };
    bool stop = false;
    for (std::size_t next = 0; next < files.size() && !stop;) {
        // Checks first: a file that is not read leaves at once, and each file
        // to read gets its block and its journal mark before anything is written.
        const std::uint64_t groupStart = mkg.position();  // the earlier groups' lines are on disk
        std::vector<Taken> group;
        for (; next < files.size() && group.size() < kReadGroup && !stop; ++next) {
            const Path& file = files[next];
            const ReadResult r = readAll(file);
            if (r.openError || r.readError) {
                ctx_.log.write(0, 130, 0, label(file), mkg_text::Kind,
                               readErrorText(r.openError ? r.openError : r.readError), "");
                stop = true;
                break;
            }
            auto lines = platform::splitLinesAnyEnd(r.bytes);
            if (lines.empty() || !(adis::startsWith(lines[0], "C") || adis::startsWith(lines[0], "DH"))) {
                ctx_.log.write(0, 130, 0, label(file), mkg_text::Kind, mkg_text::InvalidFormat, "");
                archive(file);
                continue;
            }
            bool hasHeader = false;
            const std::string formatError = definitionError(lines, hasHeader);
            if (!formatError.empty()) {
                reject(file, {mkg_text::InvalidDefinition}, label(file), formatError);
                continue;
            }
            if (hasHeader && !dictionaryYearOk()) {
                ctx_.log.write(0, 130, 0, label(file), mkg_text::Kind, mkg_text::NoDictionary, "");
                stop = true;
                break;
            }
            const std::int64_t block = reserveBlockNumber(ctx_.db);
            journal_.startReading(file.filename().string(), block, groupStart);
            group.push_back({file, block, std::move(lines)});
        }
        if (group.empty()) continue;

        db::Transaction tx(ctx_.db);
        try {
            for (const Taken& t : group) {
                const std::string stem = stemOf(t.file);
                const std::string bufferName = stem + "_" + foundation::zeroPad(6, std::to_string(t.block)) + ".PFR";
                buffer_.start(puffer_ / bufferName,
                              foundation::logPath(platform::withClosingSeparator(dataPath_) + "puffer\\" + bufferName),
                              t.block);
                steps.startFile({t.block, stem, t.file.stem().string(), !orderCheckPasses(t.lines)});
                readFile(steps, t.lines, done, total, label(t.file), t.block);
                if (steps.farmRead() && !steps.bottleSeen()) steps.placeholder(lastLine_);
                buffer_.finish();
                finishCounters();
                checkpoint("mkg:reading");
            }
            mkg.sync();
            for (const Taken& t : group) journal_.setStage(t.file.filename().string(), FileStage::Read);
            tx.commit();
        } catch (...) {
            // Nothing of the group is kept; its files stay in "\work" for the next run.
            tx.rollback();
            try {
                mkg.truncate(groupStart);
                mkg.close();
            } catch (...) {
            }
            buffer_.discard();
            for (const Taken& t : group) {
                std::error_code ec;
                fs::remove(puffer_ / (stemOf(t.file) + "_" + foundation::zeroPad(6, std::to_string(t.block)) + ".PFR"),
                           ec);
                try {
                    journal_.setStage(t.file.filename().string(), FileStage::InWork);
                } catch (...) {
                }
            }
            throw;
        }
        checkpoint("mkg:read");
        for (const Taken& t : group) {
            archive(t.file);
            checkpoint("mkg:archived");
        }
    }
    finishCounters();
    mkg.close();
    return !stop;
}

void MkgRun::readFile(RecordSteps& steps, const std::vector<std::string>& lines, std::uint64_t& done,
                      std::uint64_t total, const std::string& fileLabel, std::int64_t block) {
    adis::Layout farmLayout, sampleLayout, datedLayout;
    std::string datedDefinition;  // the last "DN880022" line of the file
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
            // The header items go on as read (cp1252): the farm row converts its values once.
            std::string sender = "XXX", device;
            if (i + 1 < lines.size() && adis::startsWith(lines[i + 1], "VH990001")) {
                ++i;
                done += lines[i].size() + 2;
                ++result_.counters.linesRead;
                lastLine_ = lines[i];
                const std::string v = adis::unmasked(lines[i]);
                if (header.find(adis::item::Sender))
                    sender = foundation::removeChar(std::string(adis::itemValue(v, header, adis::item::Sender)), " ");
                device = foundation::removeChar(std::string(adis::itemValue(v, header, adis::item::Device)), " ");
            }
            steps.header(sender, device);
            ++result_.counters.headers;
            continue;
        }
        const bool known = readByStation(entity) && dict_.knowsEntity(entity);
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
                datedDefinition = line;
                steps.beginDated(datedLayout, datedDefinition);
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
                // Dated samples may go on after another farm record without a new definition.
                if (section != Section::Dated) {
                    steps.beginDated(datedLayout, datedDefinition);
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

}  // namespace palvorin::import
