// The value texts the write-back stores and the colours of the sample grid.
#include <gtest/gtest.h>

#include "review/values.h"

namespace palvorin::review {
namespace {

// v wraps a C string as a text db::Value. null() gives a default-constructed Value, which the
// cases use as "no value".
db::Value v(const char* s) { return db::Value(std::string(s)); }
db::Value null() { return db::Value(); }

// The shown percentage is stored times 100, with at least three digits. For example "0.05" becomes
// "005" and "0.5" becomes "050". Zero and null both become "". "4.119999999999999" becomes "412",
// so the result is rounded, not truncated.
TEST(WriteBackValues, PercentagesAreStoredAsHundredths) {
    struct Case {
        db::Value shown;
        std::string stored;
    } cases[] = {
        {v("4.1"), "410"}, {v("4"), "400"},   {v("0"), ""},       {null(), ""},        {v("4.12"), "412"},
        {v("0.05"), "005"}, {v("0.5"), "050"}, {v("10.5"), "1050"}, {v("12"), "1200"}, {v("6.6"), "660"},
        {v("4.119999999999999"), "412"},  // the display's double of 412/100
    };
    for (const auto& c : cases) EXPECT_EQ(hundredthsText(c.shown), c.stored) << c.shown.str();
}

// Urea and cell count keep their whole-number text. A value of 0 or null is stored as "".
TEST(WriteBackValues, UreaAndCellCountStayWholeNumbers) {
    EXPECT_EQ(ureaText(v("25")), "25");
    EXPECT_EQ(ureaText(v("0")), "");
    EXPECT_EQ(ureaText(null()), "");
    EXPECT_EQ(cellCountText(v("150")), "150");
    EXPECT_EQ(cellCountText(v("5")), "5");
    EXPECT_EQ(cellCountText(v("0")), "");
    EXPECT_EQ(cellCountText(null()), "");
}

// mka always keeps the shown "23.5". Its tenfold text "235" goes to mk for entity 880033 under
// schemes T, U, G and P. It goes to mkt under S or an empty scheme. Entity 880022 under S uses mk
// again.
TEST(WriteBackValues, YieldGoesToMkOrMktByEntityAndScheme) {
    struct Case {
        const char* entity;
        const char* prs;
        std::string mk, mkt;
    } cases[] = {
        {"880033", "T", "235", ""}, {"880033", "U", "235", ""}, {"880033", "G", "235", ""}, {"880033", "P", "235", ""},
        {"880033", "S", "", "235"}, {"880033", "", "", "235"},  {"880022", "S", "235", ""},
    };
    for (const auto& c : cases) {
        const YieldTexts y = yieldTexts(v("23.5"), c.entity, c.prs);
        EXPECT_EQ(y.mka, "23.5");
        EXPECT_EQ(y.mk, c.mk) << c.entity << c.prs;
        EXPECT_EQ(y.mkt, c.mkt) << c.entity << c.prs;
    }
    // No yield stays no yield: nothing is invented for mk or mka.
    const YieldTexts none = yieldTexts(null(), "880033", "S");
    // mka is tested as a boolean. A null yield therefore leaves it empty, not "0".
    EXPECT_FALSE(none.mka);
    EXPECT_EQ(none.mk + none.mkt, "");
    // A whole yield is tenfolded too: "25" gives "250".
    EXPECT_EQ(yieldTexts(v("25"), "880033", "S").mkt, "250");
}

// The status is compared as text. So "7" lands in the Grey range together with "30" and "99".
// Status "11" depends on flnr: Olive for 15, 20 and 195, Black for 5, 21 and 215.
TEST(SampleGrid, ColoursByStatusAsText) {
    struct Case {
        const char* status;
        int flnr;
        LineColour colour;
    } cases[] = {
        {"0", 1, LineColour::Black},    {"22", 1, LineColour::Black},   {"11", 5, LineColour::Black},
        {"11", 15, LineColour::Olive},  {"11", 20, LineColour::Olive},  {"11", 21, LineColour::Black},
        {"11", 195, LineColour::Olive}, {"11", 215, LineColour::Black}, {"5", 1, LineColour::Green},
        {"20", 1, LineColour::Blue},    {"18", 1, LineColour::Red},     {"16", 1, LineColour::Maroon},
        {"19", 1, LineColour::Navy},    {"12", 1, LineColour::Fuchsia}, {"25", 1, LineColour::Teal},
        {"17", 1, LineColour::Purple},  {"30", 1, LineColour::Grey},    {"99", 1, LineColour::Grey},
        {"7", 1, LineColour::Grey},  // "7" sorts after "30"
        {"1", 1, LineColour::Black},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineColour(v(c.status), db::Value(std::to_string(c.flnr))), c.colour) << c.status << "/" << c.flnr;
}

}  // namespace
}  // namespace palvorin::review
