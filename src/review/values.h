#pragma once
// The texts the write-back stores for the values the display shows, and the
// colour of a display line.
#include <optional>
#include <string>
#include <string_view>

#include "db/result.h"

namespace palvorin::review {

// Fat, protein, lactose and pH: the percentage times 100 as text, at least
// three digits ("4,1" -> "410", "0,05" -> "005", "10,5" -> "1050"); a value
// that is not above zero (or absent) is stored empty.
std::string hundredthsText(const db::Value& displayValue);
// Urea: the whole number without separators; not above "000" -> empty.
std::string ureaText(const db::Value& displayValue);
// Cell count: taken as it is; not above "000" -> empty.
std::string cellCountText(const db::Value& displayValue);

// The yield of a sample line: mka with one decimal ("23.5") and the same
// text without "." in mk or mkt, by the entity of the sample row and the
// test scheme of the farm. Without a yield nothing is invented: mka stays
// NULL and mk/mkt empty.
struct YieldTexts {
    std::optional<std::string> mka;
    std::string mk, mkt;
};
YieldTexts yieldTexts(const db::Value& displayYield, std::string_view entity, std::string_view prs);

// Colours of the sample grid by sample status (compared as text, as the
// grid always did) and the sample bottle number.
enum class LineColour { Black, Green, Olive, Blue, Red, Maroon, Navy, Fuchsia, Teal, Purple, Grey };
LineColour lineColour(const db::Value& statusMkg, const db::Value& flnrMkg);

}  // namespace palvorin::review
