#pragma once
// The status codes every step shares: the checks set them, the overview and
// the display show them, the corrections change them, the export selects by them.
#include <optional>
#include <string_view>

namespace palvorin::foundation {

// Status of work_mkg / work_msc rows (also status_batch, status_mkg, status_msc).
namespace sample {
constexpr int Matched = 0;
constexpr int Placeholder = 5;            // Status_fla 1 row for a bottle without fat and protein
constexpr int CrateUnmatched = 7;         // no bottle of the crate matched
constexpr int Prolion = 11;               // entity-880022 sample marked "P"
constexpr int DuplicateEarTagShown = 12;  // display only
constexpr int NoYieldNoValues = 16;
constexpr int YieldNoValues = 17;
constexpr int NoYieldWithValues = 18;
constexpr int BottleAboveCrateSize = 19;
constexpr int OutOfRange = 20;            // yield or cell count
constexpr int UnmatchedInMixedCrate = 22;
constexpr int DuplicateBottle = 25;
constexpr int NotMatched = 30;
constexpr int CheckDigit = 40;
constexpr int InSeveralBlocks = 50;
constexpr int OutOfProcessing = 99;
}  // namespace sample

// 1..29 are findings (error lists select "status between 1 and 29").
constexpr bool isFinding(int status) { return status >= 1 && status <= 29; }
// Up to 6 a crate's highest status does not mark the farm faulty.
constexpr bool marksFarmFaulty(int status) { return status > 6; }
// Rows at 25 or above stay out of the matched part of the display.
constexpr bool isMatchedForDisplay(int status) { return status < 25; }

// Status_fla
namespace placeholder {
constexpr int Imported = 0;
constexpr int Inserted = 1;
}  // namespace placeholder

// Reserved bottle numbers (flnr).
namespace bottle {
constexpr int AnalysisPlaceholder = 995;
constexpr int DuplicateMarker = 998;
constexpr int Entity880022 = 900;
constexpr int SyntheticOffset = 900;  // bottle + 900 for samples given a synthetic crate
}  // namespace bottle

// Processing mark UpdKz / updkz (text).
namespace updkz {
constexpr std::string_view Checked = "0";
constexpr std::string_view SampleToCheck = "1";
constexpr std::string_view AnalysisToCheck = "3";
}  // namespace updkz

// Status of work_betriebe.
namespace farm {
constexpr int Valid = 0;
constexpr int DateError = 30;
constexpr int SamplingError = 40;
constexpr int NotInMasterData = 50;
}  // namespace farm

// fcode of work_betriebe.
namespace fcode {
constexpr int None = 0;
constexpr int TestDateMissing = 110;
constexpr int TestDateInFuture = 120;
constexpr int TestDateWindow = 130;
constexpr int MilkingBegins = 210;
constexpr int SameMilkingCode = 220;
constexpr int BadMilkingCode = 230;
constexpr int KeyNotFound = 240;
}  // namespace fcode

// work_batch_neu.status_betr (NULL: analysis batch without crate).
namespace overview {
constexpr int Ready = 0;
constexpr int PartialSetIncomplete = 10;
constexpr int DuplicateEarTag = 12;
constexpr int CrateFaulty = 20;
constexpr int PartialDatesDiffer = 28;
constexpr int DateOutsideSamples = 29;
constexpr int DateError = 30;
constexpr int SamplingError = 40;
constexpr int NotInMasterData = 50;
}  // namespace overview

enum class OverviewGroup { None, Fertig, Warten, Fehler, MscOhne };

// Status-bar group of an overview row: NULL "MSC Ohne", 0 "Fertig",
// 10..20 "Warten", 30..50 "Fehler", anything else none.
constexpr OverviewGroup overviewGroup(std::optional<int> statusBetr) {
    if (!statusBetr) return OverviewGroup::MscOhne;
    const int s = *statusBetr;
    if (s == 0) return OverviewGroup::Fertig;
    if (s >= 10 && s <= 20) return OverviewGroup::Warten;
    if (s >= 30 && s <= 50) return OverviewGroup::Fehler;
    return OverviewGroup::None;
}

constexpr std::string_view groupName(OverviewGroup g) {
    switch (g) {
    case OverviewGroup::Fertig: return "Fertig";
    case OverviewGroup::Warten: return "Warten";
    case OverviewGroup::Fehler: return "Fehler";
    case OverviewGroup::MscOhne: return "MSC Ohne";
    case OverviewGroup::None: break;
    }
    return "";
}

// work_update.pruef_id
namespace check {
constexpr int TestDateWindow = 20;
constexpr int CrateInSeveralBlocks = 100;
constexpr int BatchInSeveralBlocks = 110;
constexpr int CrateCheckDigit = 130;
constexpr int BatchCheckDigit = 140;
constexpr int DuplicateBottleCrate = 170;
constexpr int DuplicateBottleBatch = 180;
constexpr int PhOutOfLimits = 200;
constexpr int BatchMixedStatus = 310;
constexpr int CrateMixedStatus = 320;
constexpr int UnmatchedInMixedCrate = 330;
constexpr int YieldOutOfRange = 340;
constexpr int NoYieldWithValues = 350;  // status 18
constexpr int YieldNoValues = 360;      // status 17
constexpr int NoYieldNoValues = 365;    // status 16
constexpr int CellCountAnalysis = 370;
constexpr int CellCountSample = 371;
constexpr int CrateSummary = 400;
constexpr int SampleDateRange = 405;
constexpr int FarmDateOutsideSamples = 495;
constexpr int FarmCrateFaulty = 500;
constexpr int DuplicateEarTags = 510;
constexpr int PartialPairing1 = 520;
constexpr int PartialPairing2 = 530;
constexpr int PartialPairing3 = 540;
constexpr int FarmIconRefresh = 550;
constexpr int DuplicateEarTagsErrorList = 555;
constexpr int DuplicateEarTagsDisplay = 557;
constexpr int CountFirst = 701;  // 701..704 status-bar counts
constexpr int CountLast = 704;
constexpr int SchemeNFrequency3 = 850;
constexpr int Rearchive = 880;
}  // namespace check

}  // namespace palvorin::foundation
