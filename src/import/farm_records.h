#pragma once
// The record steps of the sample import: the farm record (entity 880001)
// becomes a work_betriebe row, matched against the master data; the samples
// of the test day (880033) and the dated samples (880022) become lines of
// "MKG.CSV" in the column order of work_mkg, with the crate number formed by
// the farm's crate rule; a farm without a bottle gets a placeholder sample.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "import/adis.h"
#include "import/loadfile.h"

namespace palvorin::import {

// The paramverarb values of the sample import, as text where the rules
// compare text.
struct SampleImportParams {
    std::string batchid = "0";
    std::string msifid = "1";
    std::string mbaid = "1";
    std::string adisend;
    std::string kdnr;
    int prdRobbiDiff = 0;

    // "select * from paramverarb "
    static SampleImportParams read(db::Connection& conn);
    int defaultBatchKind() const;
};

// The warning when exactly two master rows match a farm record.
std::string ambiguousFarmText(std::string_view farm, std::string_view ae);

// Zero-padded to 8 digits (longer ones cut to 8); a leading 0, 4 or 9
// becomes 30, 31 or 29.
std::string longFarmNumber(std::string_view farm);

// The stored crate number (before the bottle rule) by the farm's crate rule.
// crate: trimmed, without leading zeros, "0" when none; testDate DD.MM.YYYY
// or "" when unknown.
std::string crateNumber(int batchKind, std::string_view crate, std::string_view farm, std::string_view prkna,
                        std::string_view testDate, std::int64_t block);

// The crate of the placeholder sample: the block's digits, "0" up to nine
// characters, then "5" (block 1234 gives 1234000005).
std::string placeholderCrate(std::int64_t block);

// The order check of the dated samples over the raw lines of a whole file.
bool orderCheckPasses(const std::vector<std::string>& lines);

// The columns of work_mkg in server order and the positions of the values
// the import sets itself. Fixed values are placed by name, so a table whose
// column order drifted is refused before anything is written.
class MkgColumns {
public:
    explicit MkgColumns(std::vector<std::string> names);
    static MkgColumns read(db::Connection& conn);  // "select * from work_mkg", at most 50 names

    const std::vector<std::string>& names() const { return names_; }
    std::size_t size() const { return names_.size(); }
    // 0-based index, -1 when absent.
    int index(std::string_view name) const;

    int block, lfdNr, bnbs, ae, schart, flnr, kasten, entity, prkz, blockId, status, updKz, statusFla, barcode,
        stnr, prolion;

private:
    std::vector<std::string> names_;
};

// The buffer file of one input file: "\puffer\{stem}_{block}.PFR", lines
// copied unchanged, appended to. finish() closes it and writes log entry 170.
class BufferFile {
public:
    explicit BufferFile(foundation::EventLog& log) : log_(log) {}
    ~BufferFile();
    BufferFile(const BufferFile&) = delete;
    BufferFile& operator=(const BufferFile&) = delete;

    // The target of the next lines (closes the previous one first).
    void start(const std::filesystem::path& file, std::string pathForLog, std::int64_t block);
    void append(std::string_view rawLine);
    bool isOpen() const { return open_; }
    void finish();
    // Removes a file this run created (a file read is being rolled back).
    void discard();

    // The last 880022 definition written to this buffer file: dated lines
    // are always preceded by the definition they are read with.
    std::string datedDefinition;

private:
    foundation::EventLog& log_;
    std::filesystem::path file_;
    std::string logPath_;
    std::int64_t block_ = 0;
    std::string pending_;
    int lines_ = 0;
    bool open_ = false;
    bool created_ = false;
};

// What one file of the import needs to know while its records are read.
struct FileInfo {
    std::int64_t block = 0;
    std::string stem;          // first 14 characters of the work-file name
    std::string blockId;       // work-file name without extension
    bool orderCheckFailed = false;
};

class RecordSteps {
public:
    RecordSteps(foundation::Context& ctx, const adis::Dictionary& dict, const SampleImportParams& params,
                const MkgColumns& columns, LoadFileWriter& mkg, BufferFile& buffer, std::int64_t firstLfdNr);

    void startFile(const FileInfo& file);
    // Header items as read from the file (cp1252, blanks removed); sender "XXX" = none.
    void header(std::string sender, std::string device);

    struct FarmResult {
        std::string farm;  // farm number as stored in BETRIEB
        std::string ae;
    };
    // Farm record: writes the work_betriebe row. Log entry 160 is the caller's.
    FarmResult farmRecord(const adis::Layout& layout, std::string_view line);

    // Samples of the test day; log entries 150 per crate.
    void beginSamples(const adis::Layout& layout);
    void sampleLine(std::string_view line);
    void endSamples();

    // Dated samples; lines that are no sample go to the buffer file, after
    // the 880022 definition they belong to; log entry 150 at the end. An
    // empty definition line keeps the one of the file read before.
    void beginDated(const adis::Layout& layout, std::string_view definitionLine);
    void datedLine(std::string_view line);
    void endDated();

    // Ends whatever section is open.
    void endSection();

    // One placeholder line in "MKG.CSV" and its work_msc row.
    void placeholder(std::string_view lastLine);

    // Cleared by a farm record, set by a sample with a bottle above "0".
    bool bottleSeen() const { return bottleSeen_; }
    void resetBottleSeen() { bottleSeen_ = true; }
    bool farmRead() const { return farmRead_; }

    std::int64_t lastLfdNr() const { return lfdNr_; }
    int farms() const { return farms_; }
    int samples() const { return samples_; }

private:
    enum class Section { None, Samples, Dated };
    struct FarmRow {
        std::string betrieb, ae, prd, prkna;  // prd DD.MM.YYYY or ""
    };
    struct SectionFarm {
        std::string farm, ae, testDate, prkna;
        bool known = false;
    };

    // How one item of a sample line becomes its column value (decided once per definition).
    enum class Action { Crate, Bottle, FarmNumber, Yield, Barcode, Trim, Date, Time, Number };
    struct ItemPlan {
        const adis::LayoutItem* item;
        std::size_t column;
        Action action;
        int decimals;
    };

    std::string today() const;  // YYYYMMDD
    bool knownOrigin(std::string_view code);
    SectionFarm sectionFarm(std::string_view farm, std::string_view ae) const;
    std::string crateFor(std::string_view rawCrate, std::string_view bottle) const;
    void buildPlan(const adis::Layout& layout, bool dated);
    void startSection(const adis::Layout& layout, bool dated);
    void takeLine(std::string_view rawLine);
    std::string_view item(const adis::LayoutItem* it) const;
    void setValue(std::size_t column, std::string_view bytes);
    void fillValues(std::string_view rawCrate, const std::string& bottle);
    void fixedValues(std::string_view rawLine, int status);
    void writeLine();
    void log150(std::string_view crate, int count);

    foundation::Context& ctx_;
    const adis::Dictionary& dict_;
    const SampleImportParams& params_;
    const MkgColumns& cols_;
    LoadFileWriter& mkg_;
    BufferFile& buffer_;
    std::int64_t lfdNr_;

    std::vector<std::string> betriebeColumns_;  // work_betriebe, server order
    std::vector<std::string> betriebeTypes_;
    std::set<std::string> origins_;
    bool originsRead_ = false;

    FileInfo file_;
    std::string sender_ = "XXX";
    std::string device_;
    // Working values of the last farm record of the file.
    std::string farm_ = "99999999";
    std::string ae_ = "01";
    std::string kind_;
    int batchKind_ = 0;
    std::vector<FarmRow> farmRows_;
    bool farmRead_ = false;
    bool bottleSeen_ = true;

    Section section_ = Section::None;
    const adis::Layout* layout_ = nullptr;
    bool firstValue_ = true;
    SectionFarm sf_;
    std::string prevCrate_;
    int crateCount_ = 0;
    std::string datedDefinition_;
    int datedWritten_ = 0;
    std::vector<std::string> values_;
    std::vector<ItemPlan> plan_;
    const adis::LayoutItem* bottleItem_ = nullptr;
    const adis::LayoutItem* crateItem_ = nullptr;
    const adis::LayoutItem* farmItem_ = nullptr;
    const adis::LayoutItem* aeItem_ = nullptr;
    const adis::LayoutItem* dateItem_ = nullptr;
    std::string line_;  // the value line with "?" and "*" read as blanks
    std::string blockText_;
    std::string sectionFarmText_, sectionAeText_;
    std::string oldest_;  // YYYYMMDD: dated samples before it are too old

    int farms_ = 0;
    int samples_ = 0;
};

}  // namespace palvorin::import
