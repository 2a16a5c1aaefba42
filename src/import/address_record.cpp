// Reading the fields of a fixed-width address record.
#include "import/address_record.h"

#include <algorithm>

#include "import/adis.h"
#include "platform/codec.h"

namespace palvorin::import {

namespace {

// Bytes from..to (1-based, inclusive); shorter or empty where the line is.
std::string_view field(std::string_view line, std::size_t from, std::size_t to) {
    if (from > line.size()) return {};
    return line.substr(from - 1, to - from + 1);
}

std::string_view rightTrimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string asIs(std::string_view raw) { return platform::cp1252ToUtf8(rightTrimmed(raw)); }

std::string withoutLeadingZeros(std::string_view raw) {
    while (!raw.empty() && raw.front() == '0') raw.remove_prefix(1);
    return asIs(raw);
}

std::string withoutLeadingBlanks(std::string_view raw) {
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    return asIs(raw);
}

bool blank(std::string_view raw) { return adis::trim(raw).empty(); }

std::optional<std::int64_t> positiveNumber(std::string_view text) {
    const std::string_view t = adis::trim(text);
    if (t.empty() || t.size() > 18 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : t) v = v * 10 + (c - '0');
    if (v <= 0) return std::nullopt;
    return v;
}

}  // namespace

AddressRecord parseAddressLine(std::string_view line, bool kkvAsKa) {
    AddressRecord r;
    auto& v = r.values;
    v[0] = withoutLeadingZeros(field(line, 1, 8));     // BN
    v[1] = withoutLeadingZeros(field(line, 9, 17));    // BS
    v[2] = withoutLeadingZeros(field(line, 18, 32));   // EU
    v[3] = withoutLeadingZeros(field(line, 33, 39));   // EDVNR
    r.edvnr = positiveNumber(v[3]);
    v[4] = asIs(field(line, 40, 41));                  // AE
    v[5] = kkvAsKa ? asIs(field(line, 66, 68)) : asIs(field(line, 776, 778));  // KA
    v[6] = withoutLeadingBlanks(field(line, 78, 107));  // KURZBEZ
    for (std::size_t i = 0; i < 6; ++i) v[7 + i] = asIs(field(line, 108 + 38 * i, 145 + 38 * i));  // Anschrift1-6
    v[13] = asIs(field(line, 337, 339));  // Probenehmer
    v[14] = asIs(field(line, 340, 359));  // TELEFON
    v[15] = asIs(field(line, 380, 399));  // FAX
    v[16] = asIs(field(line, 400, 463));  // EMAIL
    v[17] = asIs(field(line, 464, 464));  // TKENN
    v[18] = asIs(field(line, 495, 496));  // ANREDE
    v[19] = asIs(field(line, 497, 526));  // VORNAME
    v[20] = asIs(field(line, 527, 556));  // NAME
    v[21] = asIs(field(line, 647, 676));  // ORTSTEIL
    // A street or postcode missing in its own field may stand in the second address block.
    const std::string_view street = field(line, 677, 706), otherStreet = field(line, 757, 771);
    v[22] = asIs(blank(street) && !blank(field(line, 757, 761)) ? otherStreet : street);  // STRASSE
    const std::string_view plz = field(line, 707, 711), otherPlz = field(line, 747, 751);
    v[23] = asIs(blank(plz) && !blank(otherPlz) ? otherPlz : plz);  // PLZ
    v[24] = asIs(field(line, 717, 746));  // ORT
    v[25] = asIs(field(line, 772, 772));  // PRM
    v[26] = asIs(field(line, 773, 773));  // PRS
    v[27] = asIs(field(line, 774, 774));  // PRI
    v[28] = asIs(field(line, 775, 775));  // MFR
    return r;
}

}  // namespace palvorin::import
