#pragma once
// "Löschen von Gruppen": after a confirmation, the farms tested before a
// day, the analysis batches analysed before a day, or the export prints of
// exports before a day are deleted from the working tables.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "processing/rebuild.h"

namespace palvorin::maintenance {

enum class GroupChoice { None, Farms, Batches, ExportPrints };

inline constexpr std::string_view kContinueQuestion =
    "\rDiese Aktion kann nicht mehr rückgängig gemacht werden. Weiter (J/N) ?";
inline constexpr std::string_view kFollowUpQuestion =
    "Bei diesem Betrieb wurde angemeldete Nachkontrolle gesetzt\rSoll das Kennzeichen Nachkontrolle zurückgesetzt werden ?";

// A date typed as DD.MM.YYYY as YYYY-MM-DD; nullopt when empty ("  .  .    ") or no date.
std::optional<std::string> typedDate(std::string_view text);

// An analysis batch of one analyser file.
struct AnalysedBatch {
    std::string block, batch;
};
// The batches whose analysis day lies before the day (YYYY-MM-DD).
std::vector<AnalysedBatch> batchesAnalysedBefore(db::Connection& db, const std::string& day);

class GroupDeletion {
public:
    GroupDeletion(foundation::Context& ctx, processing::Rebuild& rebuild) : ctx_(ctx), rebuild_(rebuild) {}

    // LschenvonGrupppen1Click: only while the overview is shown; never for readers.
    bool open(bool overviewShown);
    bool isOpen() const { return open_; }

    // "OK" (BitBtn32Click) with the choice and its date field. True when the
    // panel is reset and hidden; false when it stays open (a date missing,
    // a question answered "Nein").
    bool ok(GroupChoice choice, std::string_view dateText);
    // "Abbrechen".
    void cancel() { open_ = false; }

    // The farm blocks deleted by the last "OK" (for the window's overview line).
    const std::vector<std::int64_t>& deletedBlocks() const { return deleted_; }

private:
    bool deleteFarms(const std::string& day);
    bool deleteBatches(const std::string& day);
    void deleteOneFarm(std::int64_t block);
    void finish(bool deleted);

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;
    bool open_ = false;
    std::vector<std::int64_t> deleted_;
};

}  // namespace palvorin::maintenance
