#pragma once
// Number fields of the processing parameters that are typed without a
// decimal point: the yield limits in tenths of a kilogram, the pH limits in
// hundredths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palvorin::settings {

// Every "," removed, the rest read as whole tenths: "2,5" and "25" give
// 2.5, "3" gives 0.3. nullopt for anything but digits (blanks around are
// ignored), or an empty field.
std::optional<double> yieldFromTyped(std::string_view typed);
// Every "," removed, the rest as hundredths: "6,50" gives 650.
std::optional<std::int64_t> phFromTyped(std::string_view typed);

// Shown values: one decimal for the yield ("2,5"), the stored hundredths
// divided by 100 with two decimals for pH ("6,50"). Typing a shown value
// again stores the same value.
std::string showYield(double kilograms);
std::string showPh(double hundredths);

// Decimals of an additional value: 0 to 2.
std::optional<int> decimalsFromTyped(std::string_view typed);

}  // namespace palvorin::settings
