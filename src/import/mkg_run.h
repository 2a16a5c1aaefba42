#pragma once
// One run of the sample (MKG) import, split by phase: recovery of an
// interrupted run and the shared helpers (mkg_import.cpp), collection
// (mkg_collect.cpp), direct export (mkg_direct_export.cpp), header check
// (mkg_header_check.cpp) and reading (mkg_read.cpp). Internal to the import.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "import/adis.h"
#include "import/farm_records.h"
#include "import/files.h"
#include "import/journal.h"
#include "import/mkg_import.h"

namespace palvorin::import {

class MkgRun {
public:
    // Files read in one transaction (and one sync of "MKG.CSV").
    static constexpr std::size_t kReadGroup = 50;

    MkgRun(foundation::Context& ctx, const MkgImportOptions& opt);
    MkgImportResult run(int sourceKind);

private:
    using Path = std::filesystem::path;

    // -- shared (mkg_import.cpp) ---------------------------------------------
    void status(std::string_view text);
    void gauge(int percent);
    void counters();
    void checkpoint(std::string_view stage);
    void message(const std::string& text);
    std::string logDataPath() const;
    static std::string stemOf(const Path& workFile);
    static std::string label(const Path& workFile);
    // This run's files in "\work": the journal's sample files there, by name.
    std::vector<Path> workFiles();
    bool dictionaryYearOk();
    // Moves a work file to "\archiv" (under a free name); false when it stays.
    bool archive(const Path& file);
    // Moves a file to "\fehler" with one log entry per finding; a file that
    // cannot be moved stays in "\work" but is not read by this run.
    void reject(const Path& file, const std::vector<std::string_view>& findings, const std::string& text1,
                std::string_view text4 = {});
    // Finishes or takes back what the journal says an interrupted run left.
    void recover();
    void takeBackReading(const JournalRow& row);

    // -- collect (mkg_collect.cpp) ------------------------------------------
    bool collect(int kind);

    // -- direct export (mkg_direct_export.cpp) ------------------------------
    void rejectEmptyFiles();
    void directExport();
    // Passes one file on when it is a direct export; true when it left "\work".
    // preferredNr: the number an interrupted run had given it (0: none).
    bool directExportFile(const Path& file, std::int64_t preferredNr);

    // -- header check (mkg_header_check.cpp) --------------------------------
    void headerCheck();

    // -- reading (mkg_read.cpp) ----------------------------------------------
    std::int64_t firstLfdNr(const MkgColumns& columns);
    bool read();
    void readFile(RecordSteps& steps, const std::vector<std::string>& lines, std::uint64_t& done, std::uint64_t total,
                  const std::string& fileLabel, std::int64_t block);
    // The definitions the reader will parse are sound; the reason otherwise.
    std::string definitionError(const std::vector<std::string>& lines, bool& hasHeader);

    foundation::Context& ctx_;
    const MkgImportOptions& opt_;
    ImportJournal journal_;
    BufferFile buffer_;
    MkgImportResult result_;
    std::string dataPath_;
    Path work_, archive_, rejected_, puffer_, load_;
    SampleImportParams params_;
    adis::Dictionary dict_;
    std::optional<bool> dictYearOk_;
    std::set<Path> skip_;
    const MkgColumns* columns_ = nullptr;
    std::string lastLine_;
    int lastGauge_ = -1;
};

}  // namespace palvorin::import
