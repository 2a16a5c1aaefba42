#pragma once
// A site for the address and stable-book import tests: the import site with
// an address source directory (kind 7), a stable-book source directory
// (kind 4) and helpers to read stamm_adr back.
#include <map>
#include <string>
#include <vector>

#include "import/address_record.h"
#include "msc_site.h"

namespace palvorin::test {

class MasterDataSiteTest : public ImportSiteTest {
protected:
    void SetUp() override {
        ImportSiteTest::SetUp();
        addresses_ = source(7, "adressen", "");
        stableBook_ = source(4, "stallbuch", "");
    }

    const std::filesystem::path& addressDir() const { return addresses_; }
    const std::filesystem::path& stableBookDir() const { return stableBook_; }
    std::filesystem::path archive() const { return data() / "archiv"; }
    std::filesystem::path rejected() const { return data() / "fehler"; }

    // A file of Windows-1252 lines (given in UTF-8), CR LF.
    static void writeLines(const std::filesystem::path& p, const std::vector<std::string>& utf8Lines) {
        std::string bytes;
        for (const auto& l : utf8Lines) bytes += platform::utf8ToCp1252(l) + "\r\n";
        writeFile(p, bytes);
    }

    // One stamm_adr row per map, in SatzID order.
    std::vector<std::map<std::string, std::string>> stammRows(const std::string& where = "") {
        const auto rs = conn().query("select * from stamm_adr" + (where.empty() ? "" : " where " + where) +
                                     " order by SatzID");
        std::vector<std::map<std::string, std::string>> out;
        for (std::size_t r = 0; r < rs.rowCount(); ++r) {
            std::map<std::string, std::string> m;
            for (std::size_t c = 0; c < rs.columns().size(); ++c)
                m[rs.columns()[c]] = rs.at(r, c).isNull() ? "<null>" : rs.at(r, c).str();
            out.push_back(std::move(m));
        }
        return out;
    }

    // (BS, AE) of every row, in SatzID order.
    std::vector<std::pair<std::string, std::string>> farmsAndSubUnits() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : stammRows()) out.emplace_back(r.at("BS"), r.at("AE"));
        return out;
    }

    std::vector<std::string> logTexts(int action) {
        std::vector<std::string> out;
        for (const auto& e : log.entries)
            if (e.action == action) out.push_back(e.text3);
        return out;
    }

    static std::vector<std::string> names(const std::filesystem::path& dir) {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path addresses_, stableBook_;
};

}  // namespace palvorin::test
