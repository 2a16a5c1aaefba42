// The ADIS file check.
#include "export/adis_check.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "import/adis.h"
#include "platform/codec.h"

namespace palvorin::exporting {

namespace adis = import::adis;

namespace {

// Public ADED items of type N that the station's files carry, and the
// site's numeric items (milking ends, result records).
const std::set<std::string_view> kNumeric = {
    "900003", "900004",                                                   // header date, time
    "800001", "800004", "800043", "800044", "800046", "800047", "800051", "800066",
    "800704", "800705", "889901", "889902",                               // milking begins and ends
    "900024", "900025", "900026", "900032", "900042", "900047", "900054", "900070",
    "900077", "900078", "900079", "900080", "804382",
    "889981", "889982", "889983"};

// Formats a byte for messages as two uppercase hex digits after 0x.
std::string hex(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

// Text made only of blanks, "?" and "*", empty text included, counts as unknown and passes;
// otherwise one optional sign and at least one digit, padded by spaces, are required, so " -12 "
// passes while "1.5" and "-" fail.
bool isNumber(std::string_view v) {
    bool unknown = true;
    for (char c : v)
        if (c != ' ' && c != '?' && c != '*') unknown = false;
    if (unknown) return true;
    std::size_t b = 0, e = v.size();
    while (b < e && v[b] == ' ') ++b;
    while (e > b && v[e - 1] == ' ') --e;
    if (b < e && (v[b] == '+' || v[b] == '-')) ++b;
    if (b == e) return false;
    for (std::size_t i = b; i < e; ++i)
        if (v[i] < '0' || v[i] > '9') return false;
    return true;
}

// Walks a file once, line by line, keeping the definitions seen so far per entity and whether data
// lines and the closing ZN have appeared; run moves its problem list out, so each Checker serves
// one file.
class Checker {
public:
    std::vector<AdisProblem> run(std::string_view bytes) {
        // An empty file yields only this problem, since the loop below never runs.
        if (bytes.empty()) add(1, 1, "leere Datei");
        std::size_t start = 0;
        int nr = 0;
        while (start < bytes.size()) {
            ++nr;
            const std::size_t lf = bytes.find('\n', start);
            std::string_view line = bytes.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
            // A line is CR LF only when a CR directly precedes its LF, so a last line without LF
            // is always reported; the column points just past the line's end.
            const bool crlf = lf != std::string_view::npos && !line.empty() && line.back() == '\r';
            if (crlf) line.remove_suffix(1);
            if (!crlf) add(nr, int(line.size()) + 1, "Zeile nicht mit CR LF beendet");
            bytesOf(nr, line);
            lineOf(nr, line);
            if (lf == std::string_view::npos) break;
            start = lf + 1;
        }
        // The missing ZN is reported on the line after the last one; files without D or V lines
        // need none.
        if (hasData_ && !closed_) add(nr + 1, 1, "ZN fehlt am Ende der Datei");
        return std::move(problems_);
    }

private:
    void add(int line, int column, std::string text) { problems_.push_back({line, column, std::move(text)}); }

    void bytesOf(int nr, std::string_view line) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            // These five bytes have no character in Windows-1252.
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
                add(nr, int(i) + 1, "Byte " + hex(c) + " ist kein Windows-1252-Zeichen");
            else if (c < 0x20 || c == 0x7F)
                add(nr, int(i) + 1, "Steuerzeichen " + hex(c) + " in der Zeile");
        }
    }

    void lineOf(int nr, std::string_view line) {
        if (line.empty()) {
            add(nr, 1, "leere Zeile");
            return;
        }
        // A line after ZN is reported but still checked like any other.
        if (closed_) add(nr, 1, "Zeile nach ZN");
        const char kind = line[0];
        const char status = line.size() > 1 ? line[1] : '\0';
        switch (kind) {
        // C lines are accepted whatever follows their first character.
        case 'C': return;
        case 'Z':
        case 'T':
        case 'E':
            if (status != 'N') {
                add(nr, 2, "unbekannte Zeilenart \"" + platform::cp1252ToUtf8(line.substr(0, 2)) + "\"");
                return;
            }
            if (kind == 'Z') closed_ = true;
            return;
        case 'D':
        case 'V':
        case 'Q':
            // D and V lines may carry status N or H, Q lines only N.
            if (!(status == 'N' || (status == 'H' && kind != 'Q'))) {
                add(nr, 2, "unbekannte Zeilenart \"" + platform::cp1252ToUtf8(line.substr(0, 2)) + "\"");
                return;
            }
            // The length check comes first so that substr(2, 6) takes six real characters, the
            // entity number at columns 3 to 8.
            if (line.size() < adis::kPrefixWidth || !digits(line.substr(2, 6))) {
                add(nr, 3, "Entität ist keine sechsstellige Nummer");
                return;
            }
            // A query file is its "Q" lines alone; data lines need the closing "ZN".
            if (kind != 'Q') hasData_ = true;
            if (kind == 'D') definition(nr, line);
            else if (kind == 'V') value(nr, line);
            else query(nr, line);
            return;
        default: add(nr, 1, "unbekannte Zeilenart \"" + platform::cp1252ToUtf8(line.substr(0, 1)) + "\"");
        }
    }

    static bool digits(std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return !s.empty();
    }

    // A definition replaces any earlier one of the same entity; a faulty one removes it, so later
    // value lines of that entity are reported as lacking a definition.
    void definition(int nr, std::string_view line) {
        const std::string entity(adis::entityOf(line));
        try {
            layouts_[entity] = adis::parseDefinition(line);
        } catch (const adis::FormatError& e) {
            layouts_.erase(entity);
            add(nr, 9, std::string("ungültige Definition: ") + e.what());
        }
    }

    void value(int nr, std::string_view line) {
        const std::string entity(adis::entityOf(line));
        const auto it = layouts_.find(entity);
        if (it == layouts_.end()) {
            add(nr, 1, "Wertzeile ohne Definition der Entität " + entity);
            return;
        }
        const adis::Layout& layout = it->second;
        const std::size_t expected = adis::kPrefixWidth + std::size_t(layout.width());
        // The column points at the first byte past the shorter of the two lengths: with 30
        // expected, a 34-byte line is marked at 31 and a 25-byte line at 26; the items are checked
        // after this anyway.
        if (line.size() != expected)
            add(nr, int(std::min(line.size(), expected)) + 1,
                "Länge " + std::to_string(line.size()) + " statt " + std::to_string(expected) + " laut Definition");
        for (const auto& item : layout.items) {
            if (!isNumericItem(item.item)) continue;
            const std::string_view v = adis::itemValue(line, item);
            if (!isNumber(v)) add(nr, item.start, "Item " + item.item + ": \"" + platform::cp1252ToUtf8(v) + "\" ist keine Zahl");
        }
    }

    // "Q" lines carry their item groups, each followed by its value.
    void query(int nr, std::string_view line) {
        // Each group after the prefix must be all digits; its characters 3 to 8 name the item and
        // 9 and 10 give the value's length, so a length of 05 takes the next five bytes. The walk
        // stops at the first bad group or short value.
        std::size_t at = adis::kPrefixWidth;
        while (at < line.size()) {
            const std::string_view group = line.substr(at, adis::kGroupWidth);
            if (group.size() < adis::kGroupWidth || !digits(group)) {
                add(nr, int(at) + 1, "ungültige Item-Gruppe in der Abfragezeile");
                return;
            }
            const std::string item(group.substr(2, 6));
            const std::size_t len = std::size_t(std::stoi(std::string(group.substr(8, 2))));
            at += adis::kGroupWidth;
            const std::string_view v = line.substr(at, len);
            if (v.size() < len) {
                add(nr, int(at) + 1, "Wert des Items " + item + " zu kurz");
                return;
            }
            if (isNumericItem(item) && !isNumber(v))
                add(nr, int(at) + 1, "Item " + item + ": \"" + platform::cp1252ToUtf8(v) + "\" ist keine Zahl");
            at += len;
        }
    }

    std::map<std::string, adis::Layout> layouts_;
    std::vector<AdisProblem> problems_;
    bool hasData_ = false;
    bool closed_ = false;
};

}  // namespace

// An item counts as numeric only when it matches an entry of the list exactly.
bool isNumericItem(std::string_view item) { return kNumeric.count(item) > 0; }

// A fresh Checker per call keeps definitions and state from carrying over between files.
std::vector<AdisProblem> checkAdis(std::string_view bytes) { return Checker().run(bytes); }

}  // namespace palvorin::exporting
