// The BHV1 form through the print layer: a PDF whose characters stand box
// by box where the pre-printed form has its boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <QWidget>

#include "followup/bhv_report.h"
#include "gui/export/report_painter.h"

namespace palvorin::followup {
namespace {

namespace fs = std::filesystem;

std::string pdfText(const std::string& pdf, const char* options) {
    const fs::path file = fs::temp_directory_path() / ("palvorin-bhv-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(file, std::ios::binary) << pdf;
    std::string out;
    if (FILE* p = ::popen(("pdftotext " + std::string(options) + " -enc UTF-8 '" + file.string() + "' -").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    fs::remove(file);
    return out;
}

// Each line of the layout text with its runs of blanks made one blank.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text + "\n") {
        if (c == '\n' || c == '\f') {
            cur = std::regex_replace(cur, std::regex(" +"), " ");
            if (!cur.empty() && cur.front() == ' ') cur.erase(0, 1);
            if (!cur.empty() && cur.back() == ' ') cur.pop_back();
            if (!cur.empty()) out.push_back(cur);
            if (c == '\f') out.push_back("<page>");
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

TEST(BhvFormPdf, SampleLinesStandBoxByBox) {
    std::vector<BhvSample> samples{{7, "276000912345678"}, {8, "AT1234567890123456"}};
    for (int i = 9; i <= 22; ++i) samples.push_back({i, "2760009123456" + std::to_string(i)});
    const auto doc = bhvFormDocument(layoutBhvForm("276091234567890", samples));
    ASSERT_EQ(doc.parts.size(), 2u);  // 16 samples: the 16th on page 2
    const std::string pdf = gui::QtReportOutput().pdf(doc);
    const auto text = lines(pdfText(pdf, "-layout"));
    const auto has = [&](const std::string& l) { return std::find(text.begin(), text.end(), l) != text.end(); };
    EXPECT_TRUE(has("0 9 1 2 3 4 5 6 7 8 9 0")) << pdfText(pdf, "-layout");
    EXPECT_TRUE(has("0 0 7 0 9 1 2 3 4 5 6 7 8"));
    EXPECT_TRUE(has("0 0 8 X X AT1234567890123"));
    EXPECT_TRUE(has("0 2 2 0 9 1 2 3 4 5 6 2 2"));
    // Page 2 begins with the header again and holds bottle 22 alone.
    const auto page = std::find(text.begin(), text.end(), "<page>");
    ASSERT_NE(page, text.end());
    EXPECT_EQ(std::vector<std::string>(page + 1, std::min(page + 3, text.end())),
              (std::vector<std::string>{"0 9 1 2 3 4 5 6 7 8 9 0", "0 2 2 0 9 1 2 3 4 5 6 2 2"}));

    // Every box of a row is one character, 7 mm apart.
    std::string bbox = pdfText(pdf, "-bbox");
    bbox = bbox.substr(0, bbox.find("</page>"));  // page 1
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<double> xs;
    for (std::sregex_iterator it(bbox.begin(), bbox.end(), word), end; it != end; ++it) {
        const double y = std::stod((*it)[2]) * 25.4 / 72;
        if (y > 58 && y < 70) xs.push_back(std::stod((*it)[1]) * 25.4 / 72);  // the first sample row
    }
    ASSERT_EQ(xs.size(), 13u);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (i != 3) {  // 3: from the bottle to the ear tag
            EXPECT_NEAR(xs[i] - xs[i - 1], 7.0, 0.8) << i;
        }
}

}  // namespace
}  // namespace palvorin::followup
