#pragma once
// Action codes of the display lines. The editing functions of "Batch" set
// them on work_anzeige_neu; the write-back distinguishes only an empty code,
// "F" on the sample side and any other code.
#include <string_view>

namespace palvorin::review {

enum class Side { Sample, Analysis };  // AktionMKG, AktionMSC

namespace msc_action {
inline constexpr std::string_view Inserted = "I";  // analysis values entered for the line
inline constexpr std::string_view Changed = "A";   // analysis values changed
inline constexpr std::string_view Moved = "M";     // moved to another bottle number
inline constexpr std::string_view Detached = "D";  // analysis side split off
inline constexpr std::string_view Emptied = "L";   // analysis values emptied
}  // namespace msc_action

namespace mkg_action {
inline constexpr std::string_view Changed = "A";          // sample data changed
inline constexpr std::string_view CrateChanged = "K";     // sample moved to another crate
inline constexpr std::string_view BottleRemoved = "D";    // bottle and crate removed, animal kept
inline constexpr std::string_view LineRemoved = "Z";      // line removed (hidden from "Alle Tiere ")
inline constexpr std::string_view LimitsConfirmed = "F";  // information findings accepted
inline constexpr std::string_view Moved = "M";            // bottle shift
inline constexpr std::string_view MovedAnalysisOnlyX = "X";
inline constexpr std::string_view MovedAnalysisOnlyY = "Y";
inline constexpr std::string_view MovedSampleOnly = "H";
}  // namespace mkg_action

}  // namespace palvorin::review
