/*
 * Generates ADIS test delivery files and matching master-data SQL from a Delivery description.
 * Small formatters turn values into fixed-width fields, and each value builder joins the fields of
 * one line type in the order of its definition string. adisLines assembles a whole file: a comment
 * line, then per farm the header, farm definition and value, and then sample or dated lines,
 * ending with the closing lines. FileFault settings change the layout in specific ways. adisBytes
 * and writeSampleFiles output those lines, and masterDataStatements gives the stamm_adr inserts.
 */
#include "gendata/adis_writer.h"

#include "db/literal.h"
#include "foundation/text.h"
#include "platform/codec.h"

namespace palvorin::gendata {

namespace {

// Right-aligned, zero-filled digits; "?" for an empty value (unknown in ADIS).
std::string num(const std::string& digits, std::size_t width) {
    if (digits.empty()) return std::string(width, '?');
    // Digits that are too long keep their rightmost part, e.g. num("12345", 3) gives "345", and
    // num("42", 4) gives "0042".
    if (digits.size() >= width) return digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

// Left-aligned text padded with blanks; "?" for an empty value.
std::string text(const std::string& value, std::size_t width) {
    if (value.empty()) return std::string(width, '?');
    // The value is cut to width characters and padded with blanks on the right, e.g. text("ab", 4)
    // gives "ab  ".
    const std::string cut = foundation::firstChars(value, width);
    return foundation::padRight(width, cut);
}

// Three digits, e.g. 250 gives "250". A value of 1000 tenths or more keeps only its last three
// digits, so 1234 gives "234".
std::string yield(int tenths) { return num(std::to_string(tenths), 3); }

std::string farmValue(const Farm& f) {
    std::string v = "VN880001";
    v += num(f.delivered, 15);
    v += num(f.ae, 2);
    v += text(f.kind, 1);
    v += text(f.origin, 1);
    v += num(f.testDate, 8);
    v += text(f.prm, 1);
    v += text(f.prs, 1);
    v += text(f.pri, 1);
    v += text(f.mfr, 1);
    v += num(f.mbm, 6);
    v += num(f.mba, 6);
    v += num(f.mem, 6);
    v += num(f.mea, 6);
    v += text(f.gemelk, 1);
    // This field is always written as unknown ("?").
    v += text("", 1);  // 800709: follow-up marks come from the master data
    v += text(f.sampler, 15);
    return v;
}

std::string sampleValue(const Farm& f, const Sample& s) {
    std::string v = "VN880033";
    v += num(f.delivered, 15);
    v += num(f.ae, 2);
    v += num(s.earTag, 15);
    v += text(s.stallNr, 6);
    v += text(s.name, 24);
    v += num(s.crate, 6);
    // A bottle number of zero or less gives four blanks instead of digits.
    v += s.bottle > 0 ? num(std::to_string(s.bottle), 4) : std::string("    ");
    v += yield(s.yield);
    v += "0";
    return v;
}

std::string datedValue(const Farm& f, const Sample& s) {
    std::string v = "VN880022";
    v += num(f.delivered, 15);
    v += num(f.ae, 2);
    v += num(s.earTag, 15);
    v += text(s.stallNr, 6);
    v += num(s.crate, 6);
    v += s.bottle > 0 ? num(std::to_string(s.bottle), 4) : std::string("    ");
    v += num(s.date, 8);
    v += num(s.time, 6);
    v += yield(s.yield);
    // The barcode is "R" plus the last eight characters of the ear tag, so an ear tag shorter than
    // eight characters makes substr throw std::out_of_range.
    v += text("R" + s.earTag.substr(s.earTag.size() - 8), 15);
    return v;
}

}  // namespace

std::string headerDefinition() {
    return "DH990001"
           "00000000080"
           "00900002080"
           "00900003080"
           "00900004060"
           "00900006240"
           "00900008080"
           "00900009080"
           "00901001170";
}

std::string farmDefinition() {
    // Each field entry after the eight-character prefix is eleven characters long; adisLines
    // relies on this when it computes offsets into a definition.
    return "DN880001"
           "00800004150"   // farm number
           "00800043020"   // sub-unit
           "00800001010"   // farm-number kind
           "00022018010"   // origin
           "00900032080"   // test date
           "00800136010"   // test method
           "00800138010"   // scheme
           "00800139010"   // interval
           "00800140010"   // milking frequency
           "00800704060"   // milking begin morning
           "00800705060"   // milking begin evening
           "00889901060"   // milking end morning (site item)
           "00889902060"   // milking end evening (site item)
           "00800706010"   // milking sampled
           "00800709010"   // follow-up mark
           "00889903150";  // sampler (site item)
}

std::string sampleDefinition() {
    return "DN880033"
           "00800004150"   // farm number
           "00800043020"   // sub-unit
           "00900080150"   // ear tag
           "00900070060"   // stall number
           "00900045240"   // name
           "00900024060"   // crate
           "00900025040"   // bottle
           "00800044031"   // yield, kg with one decimal
           "00800051010";  // sample mark
}

std::string datedDefinition() {
    return "DN880022"
           "00800004150"   // farm number
           "00800043020"   // sub-unit
           "00900080150"   // ear tag
           "00900070060"   // stall number
           "00900024060"   // crate
           "00900025040"   // bottle
           "00900054080"   // milking date
           "00900078060"   // milking time = sequence
           "00900042031"   // yield of the milking
           "00889921150";  // bottle barcode (site item)
}

std::vector<std::string> adisLines(const Delivery& d, const DeliveryFile& file) {
    std::vector<std::string> lines;
    std::vector<std::string> header;
    header.push_back(headerDefinition());
    std::string vh = "VH990001";
    vh += "DD:     ";
    vh += "ADED-ISO";
    // The header value line is built once and copied in front of each farm.
    vh += num(file.createdDate, 8);
    vh += num(file.createdTime, 6);
    vh += text(file.sender, 24);
    vh += text("1.0", 8);
    vh += text(file.fault == FileFault::AgroTooOld ? "AGRO2003" : "ADR2004", 8);
    vh += text(file.device, 17);
    header.push_back(vh);

    // With ValueLineFirst this comment line is discarded again by the clear() for the first farm.
    lines.push_back("C Milchleistungspruefung Probenahme " + file.createdDate);
    for (std::size_t k = 0; k < file.farms.size(); ++k) {
        // file.farms holds indices into d.farms; at() throws for an index outside the delivery.
        const Farm& f = d.farms.at(std::size_t(file.farms[k]));
        // With NoHeader or ValueLineFirst no farm gets a header at all.
        if (file.fault != FileFault::NoHeader && file.fault != FileFault::ValueLineFirst)
            lines.insert(lines.end(), header.begin(), header.end());
        if (file.fault == FileFault::ValueLineFirst && k == 0) {
            // For the first farm the file then starts with a farm value line that comes before its
            // own definition, followed by the usual definition and the same value line again.
            lines.clear();
            lines.push_back(farmValue(f));
        }
        lines.push_back(farmDefinition());
        lines.push_back(farmValue(f));
        // A farm without samples gets only its definition and value, with no sample definition.
        if (f.samples.empty()) continue;
        if (f.dated) {
            lines.push_back(datedDefinition());
            for (const auto& s : f.samples) lines.push_back(datedValue(f, s));
        } else {
            std::string def = sampleDefinition();
            // The offset is 8 + 5 * 11 + 2 = 65, the third character of the sixth field entry (the
            // crate), which becomes "X" so the entry is no longer all digits.
            if (file.fault == FileFault::BadDefinition) def.replace(8 + 5 * 11 + 2, 1, "X");
            lines.push_back(def);
            for (const auto& s : f.samples) lines.push_back(sampleValue(f, s));
        }
    }
    lines.push_back("EN");
    // Each FileFault value is checked separately, so only the closing layout named by the fault
    // differs from the usual single "ZN".
    if (file.fault != FileFault::NoClosingLine) lines.push_back("ZN");
    if (file.fault == FileFault::TwoClosingLines) lines.push_back("ZN");
    if (file.fault == FileFault::JunkAfterClose) lines.push_back(" Ende der Uebertragung");
    return lines;
}

std::string adisBytes(const Delivery& d, const DeliveryFile& file) {
    std::string out;
    for (const auto& line : adisLines(d, file)) {
        // Each line is converted to CP1252 and ended with CR LF.
        out += platform::utf8ToCp1252(line);
        out += "\r\n";
    }
    return out;
}

std::vector<std::filesystem::path> writeSampleFiles(const Delivery& d, const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> paths;
    // create_directories also succeeds when the folder already exists; each file is written under
    // its own name in it.
    std::filesystem::create_directories(dir);
    for (const auto& file : d.files) {
        const auto p = dir / file.name;
        platform::writeTextFile(p, adisLines(d, file));
        paths.push_back(p);
    }
    return paths;
}

std::vector<std::string> masterDataStatements(const Delivery& d) {
    std::vector<std::string> out;
    for (const auto& f : d.farms) {
        for (const auto& m : f.master) {
            // The last test date is 34 days before d.options.today. It is taken as an eight-digit
            // YYYYMMDD string and reformatted, e.g. "20240405" becomes "2024-04-05".
            const std::string last = addDays(d.options.today, -34);
            out.push_back(
                "insert into stamm_adr (EDVNR, KURZBEZ, BS, BN, EU, AE, BATCHART, PRM, PRS, PRI, MFR, Lgemelk, "
                "NachK, GMLP, AusBetr, bhv1, NAME, ORT, LPMDAT) values (" +
                db::n(m.edvnr) + "," + db::q(m.kurzbez) + "," + db::q(m.bs) + "," + db::q(m.bn) + "," + db::q(m.eu) +
                "," + db::q(m.ae) + "," + db::n(m.batchart) + "," + db::q(m.prm) + "," + db::q(m.prs) + "," +
                db::q(m.pri) + "," + db::q(m.mfr) + "," + db::q(m.lgemelk) + "," + db::q(m.nachk) + "," +
                db::q(m.gmlp) + "," + db::q(m.ausbetr) + "," + db::q(m.bhv1) + "," + db::q(m.kurzbez) + "," +
                db::q("Musterdorf") + "," + db::q(last.substr(0, 4) + "-" + last.substr(4, 2) + "-" + last.substr(6, 2)) +
                ")");
        }
    }
    return out;
}

}  // namespace palvorin::gendata
