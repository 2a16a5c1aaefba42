// The BHV1 form box by box: German and foreign ear tags, fifteen rows a page.
#include <gtest/gtest.h>

#include "followup/bhv_form.h"

namespace palvorin::followup {
namespace {

// Joins the box contents and shows each empty box as "_", so blank boxes appear in the expected
// strings.
std::string joined(const std::vector<std::string>& boxes) {
    std::string s;
    for (const auto& b : boxes) s += b.empty() ? "_" : b;
    return s;
}

TEST(BhvForm, EarTagsFillTheirBoxes) {
    // Each sample is a bottle number paired with an ear tag: a German tag, an Austrian tag of 18
    // characters and a 4-character tag.
    const auto pages = layoutBhvForm("276091234567890", {{7, "276000912345678"}, {123, "AT1234567890123456"}, {4, "2761"}});
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    // The header boxes show the farm's EU number from the fourth character on, with the first
    // three boxes blank.
    EXPECT_EQ(joined({p.header.begin(), p.header.end()}), "___091234567890");
    ASSERT_EQ(p.rows.size(), 3u);
    // The bottle is padded to three boxes, so 7 becomes "007".
    EXPECT_EQ(joined({p.rows[0].bottle.begin(), p.rows[0].bottle.end()}), "007");
    EXPECT_FALSE(p.rows[0].foreign);
    EXPECT_EQ(joined(p.rows[0].tagBoxes), "0912345678");  // characters 6 to 15
    EXPECT_TRUE(p.rows[1].foreign);
    // The AT tag counts as foreign: it is cut to 15 characters in one field and gets no boxes.
    EXPECT_EQ(p.rows[1].foreignTag, "AT1234567890123");
    EXPECT_TRUE(p.rows[1].tagBoxes.empty());
    EXPECT_EQ(joined({p.rows[1].bottle.begin(), p.rows[1].bottle.end()}), "123");
    EXPECT_EQ(joined(p.rows[2].tagBoxes), "__________");  // a short tag leaves its boxes blank
}

TEST(BhvForm, SixteenthSampleStartsPageTwo) {
    std::vector<BhvSample> samples;
    // 31 samples at fifteen per page give 15, 15 and 1 rows. Bottle 16 opens page two, and every
    // page repeats the same header.
    for (int i = 1; i <= 31; ++i) samples.push_back({i, "276000000000" + std::to_string(100 + i)});
    const auto pages = layoutBhvForm("276091234567890", samples);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].rows.size(), 15u);
    EXPECT_EQ(pages[1].rows.size(), 15u);
    EXPECT_EQ(pages[2].rows.size(), 1u);
    EXPECT_EQ(joined({pages[1].rows[0].bottle.begin(), pages[1].rows[0].bottle.end()}), "016");
    EXPECT_EQ(pages[2].header, pages[0].header);
    // An empty display still prints its page.
    EXPECT_EQ(layoutBhvForm("", {}).size(), 1u);
}

TEST(BhvForm, OnlyLinesWithASampleBottleCount) {
    // Only rows with a numeric flnr_mkg are kept; null and empty values are dropped. A null ear
    // tag becomes "", and the input order is kept.
    const db::ResultSet lines({"flnr_mkg", "ohr"}, {{db::Value("3"), db::Value("276000000000003")},
                                                  {db::Value(std::nullopt), db::Value("276000000000009")},
                                                  {db::Value(""), db::Value("x")},
                                                  {db::Value("1"), db::Value(std::nullopt)}});
    const auto s = samplesOfDisplay(lines);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].flnr, 3);
    EXPECT_EQ(s[1].flnr, 1);
    EXPECT_EQ(s[1].ohr, "");
}

}  // namespace
}  // namespace palvorin::followup
