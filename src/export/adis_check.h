#pragma once
// The check of an ADIS file as the station writes and reads them: line
// kinds, CR LF line ends, Windows-1252 bytes, value lines against their
// definitions, numbers in numeric items, and the closing "ZN". Used by the
// program "palvorin-adis check" and by the tests on every exported file.
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::exporting {

struct AdisProblem {
    int line = 0;    // 1-based
    int column = 0;  // 1-based byte position
    std::string text;
};

// Every fault of a file's bytes, in file order.
std::vector<AdisProblem> checkAdis(std::string_view bytes);

// Items whose values must be numbers (blanks and "?" stand for unknown).
bool isNumericItem(std::string_view item);

}  // namespace palvorin::exporting
