// Typed limits become stored values at their scale, and shown values read back the same.
#include <gtest/gtest.h>

#include "settings/scales.h"

namespace palvorin::settings {
namespace {

// Commas are dropped and the digits read as tenths. "2,5" becomes 25 tenths, 2.5, and "1,2,3"
// becomes 123 tenths, 12.3. Spaces around the value are allowed. An empty value, a period, a minus
// or a letter gives nullopt.
TEST(Scales, YieldIsTypedInTenths) {
    const struct {
        const char* typed;
        std::optional<double> kg;
    } cases[] = {{"2,5", 2.5}, {"25", 2.5}, {"3", 0.3}, {" 99,0 ", 99.0}, {"1,2,3", 12.3},
                 {"", std::nullopt}, {",", std::nullopt}, {"2.5", std::nullopt}, {"-3", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& c : cases) {
        const auto v = yieldFromTyped(c.typed);
        ASSERT_EQ(v.has_value(), c.kg.has_value()) << c.typed;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.kg) << c.typed;
        }
    }
}

// The digits without commas are read as hundredths, so "7,5" becomes 75.
TEST(Scales, PhIsTypedInHundredths) {
    EXPECT_EQ(phFromTyped("6,50"), 650);
    EXPECT_EQ(phFromTyped("650"), 650);
    EXPECT_EQ(phFromTyped("7,5"), 75);  // the digits as they stand, not 750
    EXPECT_EQ(phFromTyped("x"), std::nullopt);
}

// Each shown value, read back through the parser, gives the same value.
TEST(Scales, ShownValuesReadBackUnchanged) {
    for (double kg : {0.3, 2.5, 99.0, 12.3}) EXPECT_DOUBLE_EQ(*yieldFromTyped(showYield(kg)), kg) << kg;
    for (double h : {600.0, 650.0, 750.0}) EXPECT_DOUBLE_EQ(double(*phFromTyped(showPh(h))), h) << h;
    EXPECT_EQ(showYield(2.5), "2,5");
    EXPECT_EQ(showPh(650), "6,50");
}

// Only a single digit from 0 to 2 is accepted.
TEST(Scales, DecimalsOnlyZeroToTwo) {
    EXPECT_EQ(decimalsFromTyped("0"), 0);
    EXPECT_EQ(decimalsFromTyped("2"), 2);
    for (const char* bad : {"3", "-1", "", "1,5", "12"}) EXPECT_EQ(decimalsFromTyped(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace palvorin::settings
