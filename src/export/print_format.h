#pragma once
// How values stand on printed lists: numbers with the locale's decimal
// separator, dates as on screen, the print stamp, ear tags with their
// country letters, and the yield-weighted averages of sample lists.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "export/report.h"

namespace palvorin::exporting {

// "12,5": fixed decimals with the given separator; -0 prints as 0.
std::string decimalText(double value, int decimals, char separator);
// A value of a row as a number with fixed decimals; "" for NULL and for a
// text that is not a number.
std::string numberCell(const db::Value& v, int decimals, char separator);
// "2024-03-05" -> "05.03.2024", "2024-03-05 10:11:12" -> "05.03.2024 10:11:12"; anything else as it is.
std::string screenDate(std::string_view sqlDate);
// "dd.mm.yyyy hh:mm:ss" of a moment in the workstation's local time.
std::string printStamp(std::chrono::system_clock::time_point t);

// Ear tags whose first three characters are a numeric country code print
// with the country's letters instead: "276..." -> "DE " + characters 4 to 15.
class EarTags {
public:
    explicit EarTags(db::Connection& db);
    EarTags() = default;
    std::string printed(std::string_view ohr) const;

private:
    std::map<std::string, std::string> letters_;  // code1 -> Code2
};

// One line of a sample list as the averages see it.
struct AverageLine {
    bool bothBottles = false;  // a sample and an analysis bottle number
    double yield = 0, fat = 0, protein = 0, lactose = 0, cells = 0, urea = 0;
};

// From a row of work_anzeige_neu / work_anzeige_print (flnr_mkg, flnr_msc,
// mka, fp, ep, lp, zz, hst).
AverageLine averageLineOf(const db::ResultSet& rows, std::size_t row);

struct Averages {
    std::int64_t count = 0;  // lines with both bottle numbers
    double yieldSum = 0;
    double yield = 0, fat = 0, protein = 0, lactose = 0, cells = 0, urea = 0;
    // Without any yield the means say nothing.
    bool complete() const { return yieldSum > 0; }
};

// Over the lines with both bottle numbers: the yield mean counts yields
// above 0.01 and divides by their number of lines; fat, protein, lactose,
// cells and urea are weighted by the yield, each over the lines whose yield
// and value are above 0.01 (0 where none is).
Averages averagesOf(const std::vector<AverageLine>& lines);

inline constexpr std::string_view kAveragesLabel = "Mittelwerte : ";
inline constexpr std::string_view kAveragesIncomplete = "Mittelwertberechnung wegen unvollständiger Daten nicht möglich !!";
inline constexpr std::string_view kNoMean = "-----";

// Where the averages go in a row of a sample list (column indexes).
struct AverageColumns {
    std::size_t label, count, yield, fat, protein, lactose, cells, urea;
};

// The averages line: the label, the count and the means under their
// columns; without a yield the count and yield cells stay empty, the means
// read "-----" and the label says why.
report::Row averagesRow(const Averages& a, const AverageColumns& at, std::size_t columnCount, char separator);

}  // namespace palvorin::exporting
