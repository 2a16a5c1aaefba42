// Address files and stable-book pages of a generated delivery.
#include "gendata/masterdata_writer.h"

#include <fstream>
#include <stdexcept>

#include "foundation/text.h"
#include "platform/codec.h"

namespace palvorin::gendata {

namespace fs = std::filesystem;

namespace {

// The street, place and name tables contain umlauts and ß, so the UTF-8 to Windows-1252 conversion
// in put and crlf has to handle them.
constexpr const char* kStreets[] = {"Hauptstraße", "Dorfstraße", "Am Mühlbach", "Lindenweg", "Kirchgasse",
                                    "Bergstraße", "Wiesenweg", "Schloßallee"};
constexpr const char* kPlaces[] = {"Musterdorf", "Großweiler", "Bärental", "Au am Inn", "Kleinmünster",
                                   "Überlingen-Nord", "Sankt Jörgen", "Hohenöd"};
constexpr const char* kFirstNames[] = {"Josef", "Maria", "Günther", "Hannelore", "Jürgen", "Brigitte"};
constexpr const char* kNames[] = {"Müller", "Maier", "Schäfer", "Weiß", "Huber", "Großkopf", "Brändle"};

// Right-aligned digits, zero-filled to the width.
std::string zeros(const std::string& digits, std::size_t width) {
    // A number that is too long keeps its last width digits and a short one is zero-filled on the
    // left. For example, "123456" at width 5 gives "23456", and "987" gives "00987".
    if (digits.size() >= width) return digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

// Left-aligned, blank-filled, cut to the width (counted in characters).
std::string blanks(const std::string& text, std::size_t width) {
    // An empty text becomes width blanks here, while item below fills an empty value with '?'. The
    // two helpers differ only in that case.
    return text.empty() ? std::string(width, ' ') : foundation::padRight(width, foundation::firstChars(text, width));
}

// ADIS value: blank-filled text; "?" for an empty value.
std::string item(const std::string& text, std::size_t width) {
    if (text.empty()) return std::string(width, '?');
    return foundation::padRight(width, foundation::firstChars(text, width));
}

// Puts cp1252 bytes at positions from..to (1-based) of a fixed-width line.
void put(std::string& line, std::size_t from, std::size_t to, const std::string& utf8) {
    // Converts before copying because Windows-1252 uses one byte per character, which keeps
    // columns fixed even for umlauts. Bytes past position to are dropped, so an overlong value is
    // cut at its field end. Positions that are not written keep the line's blanks. The caller must
    // keep to within the line's length.
    const std::string bytes = platform::utf8ToCp1252(utf8);
    for (std::size_t i = 0; i < bytes.size() && from + i <= to; ++i) line[from - 1 + i] = bytes[i];
}

// Converts each UTF-8 line to Windows-1252 and ends every line, the last one included, with CR LF.
std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += platform::utf8ToCp1252(l) + "\r\n";
    return out;
}

AddressFarm describe(int index, std::uint64_t seed) {
    // The seed depends only on the delivery seed and the index, so a farm's address does not
    // depend on how many other farms were described before it. The order of the rng draws below
    // fixes every value, so reordering them changes all generated addresses.
    Rng rng(seed * 7919 + std::uint64_t(index));
    AddressFarm a;
    // n falls in 0..6, one index for each of the seven entries of kNames.
    const int n = int(rng.uniform(0, 6));
    a.anrede = std::to_string(rng.uniform(1, 3));
    a.vorname = kFirstNames[std::size_t(rng.uniform(0, 5))];
    a.name = kNames[std::size_t(n)];
    a.street = std::string(kStreets[std::size_t(rng.uniform(0, 7))]) + " " + std::to_string(rng.uniform(1, 99));
    // A draw below 10000 is zero-filled to five digits, for example 1234 becomes "01234".
    a.plz = zeros(std::to_string(rng.uniform(1000, 99999)), 5);  // some begin with 0
    a.ort = kPlaces[std::size_t(rng.uniform(0, 7))];
    a.ortsteil = rng.chance(300) ? "Oberdorf" : "";
    a.phone = "0" + std::to_string(rng.uniform(7000, 9999)) + " " + std::to_string(rng.uniform(10000, 99999));
    a.fax = rng.chance(500) ? a.phone + "9" : "";
    a.email = rng.chance(400) ? "hof" + std::to_string(index) + "@example.org" : "";
    a.sampler = std::to_string(rng.uniform(100, 999));
    a.tkenn = rng.chance(100) ? "2" : "";
    a.prm = "A";
    a.prs = "S";
    a.pri = "4";
    a.mfr = "2";
    a.ka = std::to_string(rng.uniform(100, 999));
    return a;
}

}  // namespace

// Only farms without a fault and with exactly one master row are copied. This excludes an unknown
// farm (no row) and an ambiguous farm (two rows). Each copied farm is described with its edvnr as
// the index, then its numbers and codes are taken from the master row.
std::vector<AddressFarm> addressFarms(const Delivery& d, int newFarms) {
    std::vector<AddressFarm> out;
    int maxEdvnr = d.options.firstEdvnr;
    for (const auto& f : d.farms) {
        // The highest edvnr is tracked before the skip, so rows of skipped farms count too,
        // including an ambiguous farm's second row. The new farms' numbers therefore never collide
        // with any master row.
        for (const auto& m : f.master) maxEdvnr = std::max(maxEdvnr, m.edvnr);
        if (f.master.size() != 1 || f.fault != FarmFault::None) continue;
        const MasterRow& m = f.master.front();
        AddressFarm a = describe(m.edvnr, d.options.seed);
        a.edvnr = m.edvnr;
        a.bs = m.bs;
        a.bn = m.bn;
        a.eu = m.eu;
        a.ae = m.ae;
        a.kurzbez = m.kurzbez;
        a.prm = m.prm;
        a.prs = m.prs;
        a.pri = m.pri;
        a.mfr = m.mfr;
        out.push_back(std::move(a));
    }
    // New farms continue after the highest edvnr: with a maximum of 1042 they get 1043 and 1044.
    // Their bs and bn come from separate ranges, eu stays empty and ae keeps its default "01".
    for (int k = 0; k < newFarms; ++k) {
        AddressFarm a = describe(maxEdvnr + 1 + k, d.options.seed);
        a.edvnr = maxEdvnr + 1 + k;
        a.bs = std::to_string(390000001 + k);
        a.bn = std::to_string(19000001 + k);
        a.kurzbez = "Neuhof " + a.name + " " + std::to_string(k + 1);
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<AddressFarm> syntheticAddressFarms(int count, int firstEdvnr, std::uint64_t seed) {
    std::vector<AddressFarm> out;
    out.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        AddressFarm a = describe(k, seed);
        a.edvnr = firstEdvnr + k;
        a.bs = std::to_string(310000001 + k);
        a.bn = std::to_string(10000001 + k);
        // k = 0 gives "276" + "000900000000", which is 15 digits.
        a.eu = "276" + zeros(std::to_string(900000000 + k), 12);
        // Every tenth farm (k = 9, 19, …) gets sub-unit "02".
        a.ae = k % 10 == 9 ? "02" : "01";
        a.kurzbez = "Hof " + a.name + " " + std::to_string(k + 1);
        out.push_back(std::move(a));
    }
    return out;
}

std::string addressLine(const AddressFarm& a) {
    // The record starts as 778 blanks and put fills 1-based inclusive ranges. Columns no field
    // covers, such as 42 to 77, stay blank.
    std::string line(778, ' ');
    put(line, 1, 8, zeros(a.bn, 8));
    put(line, 9, 17, zeros(a.bs, 9));
    put(line, 18, 32, zeros(a.eu, 15));
    put(line, 33, 39, zeros(std::to_string(a.edvnr), 7));
    put(line, 40, 41, a.ae);
    put(line, 78, 107, blanks(a.kurzbez, 30));
    // Code "1" is written as Herrn and "2" as Frau. Any other code, "3" or empty included, is
    // written as Familie.
    put(line, 108, 145, blanks(a.anrede == "1" ? "Herrn" : a.anrede == "2" ? "Frau" : "Familie", 38));
    put(line, 146, 183, blanks(a.vorname + " " + a.name, 38));
    put(line, 184, 221, blanks(a.street, 38));
    put(line, 222, 259, blanks(a.plz + " " + a.ort, 38));
    // Fields passed without blanks or zeros are not padded. The blanks already in the line fill
    // their remainder, and put cuts anything longer than the field.
    put(line, 337, 339, a.sampler);
    put(line, 340, 359, a.phone);
    put(line, 380, 399, a.fax);
    put(line, 400, 463, a.email);
    put(line, 464, 464, a.tkenn);
    // The salutation code, first name, name, street, postcode and place appear a second time as
    // separate fields after the combined text columns above.
    put(line, 495, 496, a.anrede);
    put(line, 497, 526, a.vorname);
    put(line, 527, 556, a.name);
    put(line, 647, 676, a.ortsteil);
    put(line, 677, 706, a.street);
    put(line, 707, 711, a.plz);
    put(line, 717, 746, a.ort);
    put(line, 772, 772, a.prm);
    put(line, 773, 773, a.prs);
    put(line, 774, 774, a.pri);
    put(line, 775, 775, a.mfr);
    put(line, 776, 778, a.ka);
    return line;
}

std::string addressFileBytes(const std::vector<AddressFarm>& farms) {
    std::string out;
    // Each record is 778 bytes plus CR LF. The records are already Windows-1252, so they are
    // appended as they are instead of going through crlf, which would convert them a second time.
    out.reserve(farms.size() * 780);
    for (const auto& f : farms) out += addressLine(f) + "\r\n";
    return out;
}

// The value lines VN880001 built in adisAddressFileBytes put their fields in the same order as the
// items listed here.
std::string adisAddressFarmDefinition() {
    return "DN880001"
           "00800004150"   // farm number
           "00800043020"   // sub-unit
           "00800136010"   // test method
           "00800138010"   // scheme
           "00800139010"   // interval
           "00800140010";  // milking frequency
}

std::string adisAddressDefinition() {
    return "DN880021"
           "00800004150"   // farm number
           "00800043020"   // sub-unit
           "00889941300"   // short name (site item)
           "00889942020"   // salutation (site item)
           "00889943300"   // first name (site item)
           "00889944300"   // name (site item)
           "00889945300"   // street (site item)
           "00889946050"   // postcode (site item)
           "00889947300"   // place (site item)
           "00889949200"   // telephone (site item)
           "00889951500";  // e-mail (site item)
}

// The file is laid out as a comment line, a header definition with its value line, then the farm
// definition followed by one farm record per farm, then the address definition followed by one
// address record per farm, and finally EN and ZN. Empty texts become '?'-filled through item, so
// for example an empty kurzbez becomes 30 question marks.
std::string adisAddressFileBytes(const std::vector<AddressFarm>& farms, const std::string& date) {
    std::vector<std::string> lines;
    lines.push_back("C Adressdaten der Rechenstelle " + date);
    lines.push_back("DH990001"
                    "00000000080"
                    "00900002080"
                    "00900003080"
                    "00900006240");
    // The date is inserted unchecked. The caller passes the delivery's today, which is YYYYMMDD.
    lines.push_back("VH990001DD:     ADED-ISO" + date + item("Rechenstelle", 24));
    lines.push_back(adisAddressFarmDefinition());
    for (const auto& a : farms)
        lines.push_back("VN880001" + zeros(a.bs, 15) + zeros(a.ae, 2) + item(a.prm, 1) + item(a.prs, 1) +
                        item(a.pri, 1) + item(a.mfr, 1));
    lines.push_back(adisAddressDefinition());
    for (const auto& a : farms)
        lines.push_back("VN880021" + zeros(a.bs, 15) + zeros(a.ae, 2) + item(a.kurzbez, 30) + item(a.anrede, 2) +
                        item(a.vorname, 30) + item(a.name, 30) + item(a.street, 30) + item(a.plz, 5) +
                        item(a.ort, 30) + item(a.phone, 20) + item(a.email, 50));
    lines.push_back("EN");
    lines.push_back("ZN");
    return crlf(lines);
}

// The value lines in stableBookBytes follow the order of these items.
std::string stableBookDefinition() {
    return "DN080011"
           "00800004150"   // farm number
           "00800043020"   // sub-unit
           "00889931060"   // process (site item)
           "00889932040"   // line of the page (site item)
           "00900080150"   // ear tag
           "00900070150"   // stall number
           "00900045240";  // name
}

// The farm is identified by its number as delivered, not by its bs. vorgang 1 is written "000001"
// and the third animal's line number as "0003". Cow names go through item unescaped, so names
// containing ';', '"' or '\' appear in the file as they are.
std::string stableBookBytes(const Farm& f, int vorgang, const std::string& date) {
    std::vector<std::string> lines;
    lines.push_back("C Stallbuchseite " + f.delivered + " vom " + date);
    lines.push_back(stableBookDefinition());
    int n = 0;
    for (const auto& s : f.samples) {
        ++n;
        lines.push_back("VN080011" + zeros(f.delivered, 15) + zeros(f.ae, 2) + zeros(std::to_string(vorgang), 6) +
                        zeros(std::to_string(n), 4) + zeros(s.earTag, 15) + item(s.stallNr, 15) + item(s.name, 24));
    }
    lines.push_back("ZN");
    return crlf(lines);
}

void writeMasterDataFiles(const Delivery& d, const fs::path& addressDir, const fs::path& stableBookDir, int newFarms,
                          int pages) {
    // Writes in binary mode so the CR LF bytes reach the file unchanged. A failed write throws,
    // and main reports the error and returns 1.
    auto write = [](const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + p.string());
    };
    const std::string date = d.options.today;
    if (!addressDir.empty()) {
        // create_directories also creates missing parents and does nothing for a directory that
        // already exists.
        fs::create_directories(addressDir);
        const auto farms = addressFarms(d, newFarms);
        write(addressDir / ("mladr_" + date + ".txt"), addressFileBytes(farms));
        // The ADIS file brings the addresses of a few known farms and farms of its own.
        std::vector<AddressFarm> adis;
        // The ADIS file holds up to three known farms, fewer if addressFarms returned fewer.
        for (std::size_t i = 0; i < farms.size() && i < 3; ++i) adis.push_back(farms[i]);
        for (int k = 0; k < newFarms; ++k) {
            // Indices from 900 give these farms addresses of their own. Their edvnr stays 0, and
            // their bs range differs from the new farms of the fixed-width file.
            AddressFarm a = describe(900 + k, d.options.seed);
            a.bs = std::to_string(391000001 + k);
            a.kurzbez.clear();  // the station makes it from name and place
            adis.push_back(std::move(a));
        }
        write(addressDir / ("dalmor_adressen_" + date + ".ads"), adisAddressFileBytes(adis, date));
    }
    if (!stableBookDir.empty()) {
        fs::create_directories(stableBookDir);
        int written = 0;
        for (const auto& f : d.farms) {
            // Stops once pages pages are written, so with 3 only the first three eligible farms in
            // farm order get a page.
            if (written >= pages) break;
            // A page needs samples and exactly one master row. A farm with a fault can still get
            // one as long as it passes both tests, for example a kind mismatch.
            if (f.samples.empty() || f.master.size() != 1) continue;
            write(stableBookDir / ("mlstb_" + f.delivered + ".ads"), stableBookBytes(f, 1, date));
            ++written;
        }
    }
}

}  // namespace palvorin::gendata
