#pragma once
// A deterministic delivery of the laboratory: farms with their master data,
// test-day farm records, crates and bottles, animals and their samples, and
// the analysis values the analysers will report for every bottle. The same
// seed gives the same delivery on every machine (own generator, no
// std::*_distribution). Writers turn it into sample files (ADIS) and
// analyser files; tests and benchmarks compare what the station imported
// with what the model says.
#include <cstdint>
#include <string>
#include <vector>

namespace palvorin::gendata {

// SplitMix64: small, fast, and the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [lo, hi].
    int uniform(int lo, int hi);
    // True with probability perMille / 1000.
    bool chance(int perMille);

private:
    std::uint64_t state_;
};

// What is wrong with a farm's delivery (one fault per farm).
enum class FarmFault {
    None,
    UnknownFarm,      // no master-data row: farm status 50
    AmbiguousFarm,    // two master-data rows for the number: status 50, samples kept
    KindMismatch,     // a master row, but not for the delivered number kind: status 50
    InvalidTestDate,  // status 30, fcode 110
    FutureTestDate,   // status 30, fcode 120
    BadMilkingTimes,  // alternating scheme with implausible milking begins: 40 / 210
    BadMilkingCode,   // alternating scheme, milking code neither A nor M: 40 / 230
    SameMilkingCode,  // alternating scheme, same milking as last test: 40 / 220
    NoSamples,        // farm record only: goes to direct export
    BlankBottles,     // samples without bottle numbers: one placeholder bottle 995
    OldDatedSamples,  // dated farm: some samples older than the allowed days go to the buffer file
    OrderCheckFails,  // dated farm: bottles out of milking order: samples get status 11
};

// What is wrong with a whole file.
enum class FileFault {
    None,
    ValueLineFirst,   // first line is a value line
    NoClosingLine,    // "ZN" missing
    TwoClosingLines,  // "ZN" twice
    NoHeader,         // header lines missing
    AgroTooOld,       // header says AGRO2003
    JunkAfterClose,   // a line beginning with a blank after "ZN"
    BadDefinition,    // a definition group that is not numeric
};

const char* name(FarmFault f);
const char* name(FileFault f);

// One row of stamm_adr.
struct MasterRow {
    int edvnr = 0;
    std::string kurzbez;
    std::string bs, bn, eu;  // farm numbers of the three schemes
    std::string ae = "01";
    int batchart = 0;        // 0: the laboratory default
    std::string prm, prs, pri, mfr;
    std::string lgemelk;     // milking code of the last alternating test
    std::string nachk;       // follow-up mark ("O", "H", "")
    std::string gmlp = "N";
    std::string ausbetr;
    std::string bhv1;
};

// What the analyser measured in a bottle (for the analyser files).
struct Analysis {
    int fat = 0;      // hundredths of a percent (412 = 4.12 %)
    int protein = 0;  // hundredths of a percent
    int lactose = 0;  // hundredths of a percent
    int cells = 0;    // 1000/ml
    int urea = 0;     // mg/l
    int ph = 0;       // hundredths (668 = 6.68)
};

struct Sample {
    std::string crate;     // item 900024 as the farm wrote it (digits, "" = none)
    int bottle = 0;        // item 900025, 0 = blank
    // The crate number the station stores (KASTEN) and the analyser reports
    // as batch: the crate after the farm's crate rule. "" when the bottle is blank.
    std::string labCrate;
    std::string earTag;    // 15 digits, "276..."
    std::string stallNr;
    std::string name;      // UTF-8; may hold ";", "\" or '"'
    int yield = 0;         // tenths of a kilogram, three digits in the file ("000": none)
    // Dated samples (entity 880022) only.
    std::string date;      // YYYYMMDD
    std::string time;      // HHMMSS, also the sequence value
    bool buffered = false; // too old: goes to the buffer file, not imported
    Analysis analysis;
};

struct Farm {
    int index = 0;
    std::string delivered;   // item 800004 as written (digits, without padding)
    std::string farmNumber;  // the number the station keeps (BETRIEB) after matching
    std::string ae = "01";
    std::string kind;        // item 800001: "1" BS, "2" BN, "5" EU, "" none
    int batchKind = 3;       // crate rule the station applies (1-4)
    std::string testDate;    // YYYYMMDD as delivered (possibly invalid on purpose)
    std::string prm, prs, pri, mfr;
    std::string gemelk;      // milking code of an alternating scheme
    std::string mbm, mba, mem, mea;  // HHMMSS or ""
    std::string origin;      // item 022018
    std::string prkna;       // PRKNA the station ends with (the file leaves 800709 blank)
    std::string sampler;
    bool dated = false;      // robot farm: entity 880022 instead of 880033
    FarmFault fault = FarmFault::None;
    std::vector<MasterRow> master;  // 0, 1 or 2 rows
    std::vector<Sample> samples;
    // What the station must make of the farm record.
    int expectedStatus = 0;
    int expectedFcode = 0;
};

struct DeliveryFile {
    std::string name;         // source file name, e.g. "probe_00017.mkg"
    std::vector<int> farms;   // indexes into Delivery::farms, in file order
    FileFault fault = FileFault::None;
    std::string sender;       // item 900006
    std::string device;       // item 901001
    std::string createdDate;  // YYYYMMDD
    std::string createdTime;  // HHMMSS
};

struct Options {
    std::uint64_t seed = 1;
    int farms = 10;
    int samplesPerFarm = 40;       // average; each farm varies by up to a quarter
    std::string today = "20240311";  // YYYYMMDD: test dates lie a few days before
    int crateSize = 50;            // bottles per crate (KastenGr)
    int defaultBatchKind = 3;      // paramverarb.batchid + 1 of the site
    int prdRobbiDiff = 7;          // days a dated sample may be older than the test date
    int datedPerMille = 100;       // robot farms
    int faultPerMille = 150;       // farms with a FarmFault
    int brokenPerMille = 30;       // files with a FileFault
    int twoFarmPerMille = 30;      // files carrying two farms
    int oddNamePerMille = 5;       // animal names with ";", "\" or '"'
    int firstEdvnr = 10001;
    int firstCrate = 10000;        // crate numbers of crate rules 2 and 3 start here
};

struct Delivery {
    Options options;
    std::vector<Farm> farms;
    std::vector<DeliveryFile> files;

    int sampleCount() const;
};

// Builds the delivery. Faults are spread by the seed; a fault that needs a
// farm property (dated, alternating scheme) gives the farm that property.
Delivery generate(const Options& options);

// A delivery of exactly the given farm faults, one file per farm (and the
// file faults, one more file each): for tests that need every case once.
Delivery generateCases(const Options& options, const std::vector<FarmFault>& farmFaults,
                       const std::vector<FileFault>& fileFaults = {});

// The check rule of crate and batch numbers: the last five digits d1..d5
// (shorter numbers padded with zeros) give (32 d1 + 16 d2 + 8 d3 + 4 d4 + 2 d5) mod 11 = 10.
bool crateCheckValid(const std::string& number);

// Days added to a YYYYMMDD date (negative: earlier).
std::string addDays(const std::string& yyyymmdd, int days);

}  // namespace palvorin::gendata
