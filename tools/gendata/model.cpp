/*
 * Builds a reproducible delivery of farms and sample files from Options. generate first draws a
 * fault for each farm and lets Builder build it: its farm numbers, milking codes, test date,
 * master row, expected result and samples. It then groups the farms into files, sometimes two
 * farms to a file, and draws a file fault for each. Every random value comes from the single Rng
 * seeded with Options.seed, so the order of draws fixes all output. generateCases builds exactly
 * the requested faults instead. The crate check rule and YYYYMMDD date arithmetic are defined here
 * too.
 */
#include "gendata/model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace palvorin::gendata {

namespace {

constexpr std::array<const char*, 24> kCowNames = {
    "Anni",  "Berta", "Carla", "Daisy", "Elsa",  "Flora", "Gerda", "Heidi", "Ilse",  "Jule",  "Käthe", "Liesl",
    "Molly", "Nora",  "Olga",  "Paula", "Resi",  "Susi",  "Tilda", "Ursel", "Vroni", "Wilma", "Zenzi", "Bärbel"};
// These names contain ';', double quotes and backslashes. cowName picks them with probability
// oddNamePerMille.
constexpr std::array<const char*, 4> kOddNames = {"Berta;2", "Lilli \"B\"", "C\\D", "Mia;\"x\"\\"};
constexpr std::array<const char*, 12> kFarmNames = {
    "Hof Müller",    "Gut Sonnenhof", "Hofgut Weiß",   "Lindenhof",  "Berghof Maier", "Gut Eichbühl",
    "Hof am Bach",   "Moorhof",       "Gut Rößle",     "Wiesenhof",  "Hof Schäfer",   "Kleinhof"};

// Zero-fills on the left but never cuts: pad(42, 5) gives "00042", while a value wider than width
// is written in full.
std::string pad(long long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

// "00120" becomes "120". An all-zero or empty string becomes empty.
std::string stripZeros(const std::string& s) {
    const auto p = s.find_first_not_of('0');
    return p == std::string::npos ? std::string() : s.substr(p);
}

// year_month_day::ok rejects dates that do not exist, so "20240231" is invalid while "20240229" is
// valid.
bool validDate(const std::string& d) {
    if (d.size() != 8) return false;
    using namespace std::chrono;
    const year_month_day ymd{year(std::stoi(d.substr(0, 4))), month(unsigned(std::stoi(d.substr(4, 2)))),
                             day(unsigned(std::stoi(d.substr(6, 2))))};
    return ymd.ok();
}

// Unlike a cut from the right, this keeps the first five characters: "123" becomes "00123" and
// "1234567" becomes "12345".
std::string zeroPad5(const std::string& s) {
    const std::string cut = s.substr(0, 5);
    return std::string(5 - cut.size(), '0') + cut;
}

// The crate number the station stores for a bottle above 0 and a crate above "0".
std::string labCrateOf(const Farm& f, const std::string& crate) {
    std::string out;
    // Kind 1 appends "01" or "02" to the farm number, depending on the follow-up mark. Kind 2
    // prefixes the test day, for example test date 20240315 and crate "4711" give "1504711". Kind
    // 4 appends the crate's last two digits, zero-filled. Any other kind keeps the crate. Leading
    // zeros are stripped at the end.
    switch (f.batchKind) {
    case 1:
        out = f.farmNumber + (f.prkna == "O" ? "01" : (f.prkna == "N" || f.prkna == "T") ? "02" : "");
        break;
    case 2: {
        // An invalid test date such as day 31 of February falls back to day "01" instead of
        // reading its digits.
        const std::string day = validDate(f.testDate) ? f.testDate.substr(6, 2) : "01";
        out = day + zeroPad5(crate);
        break;
    }
    case 4: {
        const std::string last2 = crate.size() >= 2 ? crate.substr(crate.size() - 2) : std::string(2 - crate.size(), '0') + crate;
        out = f.farmNumber + last2;
        break;
    }
    default: out = crate;
    }
    return stripZeros(out);
}

// These faults force a farm into alternating milking and keep it from being dated.
bool isMilkingFault(FarmFault f) {
    return f == FarmFault::BadMilkingTimes || f == FarmFault::BadMilkingCode || f == FarmFault::SameMilkingCode;
}
bool isDatedFault(FarmFault f) { return f == FarmFault::OldDatedSamples || f == FarmFault::OrderCheckFails; }

// One Builder serves a whole delivery, so the Rng, the crate counter and the number offset are
// shared by every farm and file it builds.
struct Builder {
    const Options& o;
    Rng rng;
    long long numberOffset;
    long long crateCounter;

    explicit Builder(const Options& opts)
        : o(opts), rng(opts.seed), numberOffset(0), crateCounter(opts.firstCrate) {
        // Drawn first, so the offset depends only on the seed. It lies in 0..8999999.
        numberOffset = static_cast<long long>(rng.next() % 9000000ULL);
    }

    // Hands out consecutive numbers that pass crateCheckValid, wrapping from 99999 back to 10000.
    // The loop ends because 10000 itself passes the check.
    std::string nextCrate() {
        for (;;) {
            const std::string c = std::to_string(crateCounter++);
            if (crateCounter > 99999) crateCounter = 10000;
            if (crateCheckValid(c)) return c;
        }
    }

    Analysis analysis() {
        Analysis a;
        a.fat = rng.uniform(300, 550);
        a.protein = rng.uniform(280, 420);
        a.lactose = rng.uniform(450, 500);
        // High cell counts (400..1500) are drawn with a 5% chance, normal ones (20..350)
        // otherwise.
        a.cells = rng.chance(50) ? rng.uniform(400, 1500) : rng.uniform(20, 350);
        a.urea = rng.uniform(150, 350);
        a.ph = rng.uniform(650, 690);
        return a;
    }

    std::string cowName() {
        if (rng.chance(o.oddNamePerMille)) return kOddNames[std::size_t(rng.uniform(0, int(kOddNames.size()) - 1))];
        return kCowNames[std::size_t(rng.uniform(0, int(kCowNames.size()) - 1))];
    }

    Farm farm(int index, FarmFault fault) {
        Farm f;
        f.index = index;
        f.fault = fault;
        // 7919 is prime and shares no factor with 9000000, so indices 0..8999999 get distinct
        // seven-digit values from 1000000 to 9999999. With offset 0, index 2 gives 1015838.
        const long long d7 = 1000000 + (numberOffset + static_cast<long long>(index) * 7919) % 9000000;
        // bn is one lead digit plus d7 (8 characters). eu is "27609" followed by d7*100 plus 0..99
        // (15 characters).
        const std::string bn = std::string(1, "1235678"[rng.uniform(0, 6)]) + pad(d7, 7);
        const std::string eu = "27609" + pad(d7 * 100 + rng.uniform(0, 99), 10);
        std::string bs;

        // How the farm writes its number.
        const int r = rng.uniform(0, 99);
        const char lead = "049"[rng.uniform(0, 2)];
        // The lead digit maps to the bs prefix: '4' with d7 1234567 gives delivered "41234567" and
        // bs "311234567".
        const std::string bsPrefix = lead == '0' ? "30" : lead == '4' ? "31" : "29";
        bs = bsPrefix + pad(d7, 7);
        if (r < 45) {
            f.kind = "1";
            f.delivered = std::string(1, lead) + pad(d7, 7);
            f.farmNumber = bs;
        } else if (r < 65) {
            f.kind = "1";
            f.delivered = bs;
            f.farmNumber = bs;
        } else if (r < 82) {
            f.kind = "2";
            f.delivered = bn;
            f.farmNumber = bn;
        } else if (r < 95) {
            f.kind = "5";
            f.delivered = eu;
            f.farmNumber = eu;
        } else {
            f.kind = "";
            f.delivered = bn;
            f.farmNumber = bn;
        }
        f.ae = rng.chance(50) ? "02" : "01";

        // A dated fault always makes the farm dated. Milking faults, blank bottles and farms
        // without samples are never dated. Every other farm is dated with probability
        // datedPerMille, and a farm that is not dated alternates with a 25% chance.
        f.dated = isDatedFault(fault) || (!isMilkingFault(fault) && fault != FarmFault::BlankBottles &&
                                          fault != FarmFault::NoSamples && rng.chance(o.datedPerMille));
        const bool alternating = !f.dated && (isMilkingFault(fault) || rng.chance(250));
        f.prm = f.dated ? "B" : "A";
        f.prs = f.dated ? "E" : alternating ? "T" : "S";
        f.pri = "4";
        f.mfr = f.dated ? "R" : "2";
        f.origin = f.dated ? "5" : "1";
        // Milking times are HHMM00 with minutes in steps of ten, for example "053000".
        // BadMilkingTimes moves the evening start to 10:xx.
        f.mbm = "05" + pad(rng.uniform(0, 5) * 10, 2) + "00";
        f.mba = "17" + pad(rng.uniform(0, 5) * 10, 2) + "00";
        f.mem = "07" + pad(rng.uniform(0, 5) * 10, 2) + "00";
        f.mea = "19" + pad(rng.uniform(0, 5) * 10, 2) + "00";
        if (fault == FarmFault::BadMilkingTimes) f.mba = "10" + pad(rng.uniform(0, 5) * 10, 2) + "00";
        // The master's last code is the opposite of the delivered one. SameMilkingCode makes them
        // equal. BadMilkingCode replaces the delivered code after lastGemelk is set, so the master
        // keeps a plain A or M.
        std::string lastGemelk;
        if (alternating) {
            f.gemelk = rng.chance(500) ? "A" : "M";
            lastGemelk = f.gemelk == "A" ? "M" : "A";
            if (fault == FarmFault::SameMilkingCode) lastGemelk = f.gemelk;
            if (fault == FarmFault::BadMilkingCode) f.gemelk = "X";
        }
        f.sampler = "PN" + pad(rng.uniform(1, 999), 3);

        // addDays throws when today is not a valid date. generate then fails, and main reports it.
        f.testDate = addDays(o.today, -rng.uniform(1, 6));
        if (fault == FarmFault::InvalidTestDate) f.testDate = f.testDate.substr(0, 4) + "0231";
        if (fault == FarmFault::FutureTestDate) f.testDate = addDays(o.today, rng.uniform(2, 5));

        // Master data.
        MasterRow m;
        m.edvnr = o.firstEdvnr + index;
        m.kurzbez = std::string(kFarmNames[std::size_t(index) % kFarmNames.size()]) + " " + std::to_string(index + 1);
        m.bs = bs;
        m.bn = bn;
        m.eu = eu;
        m.ae = f.ae;
        const int b = rng.uniform(0, 9);
        // With b in 0..9: batchart 0 for 40%, 3 for 20%, 2 for 20%, 1 for 10% and 4 for 10%.
        m.batchart = b < 4 ? 0 : b < 6 ? 3 : b < 8 ? 2 : b < 9 ? 1 : 4;
        m.prm = f.prm;
        m.prs = f.prs;
        m.pri = f.pri;
        m.mfr = f.mfr;
        m.lgemelk = lastGemelk;
        // The follow-up mark "O" appears on 4% of farms that are not dated. Dated farms always
        // carry "RB".
        if (!f.dated && rng.chance(40)) m.nachk = "O";
        f.prkna = m.nachk;  // follow-up farms: the mark comes from the master data
        if (f.dated) f.prkna = "RB";  // automatic milking from a robot's data

        // An unknown farm gets no row. An ambiguous farm delivers bn as kind 2 and gets two
        // identical rows, the second shifted by 500000 in edvnr. A kind mismatch claims kind 5 but
        // delivers bn.
        switch (fault) {
        case FarmFault::UnknownFarm: break;
        case FarmFault::AmbiguousFarm:
            f.kind = "2";
            f.delivered = f.farmNumber = bn;
            f.master = {m, m};
            f.master[1].edvnr = m.edvnr + 500000;
            break;
        case FarmFault::KindMismatch:
            f.kind = "5";
            f.delivered = f.farmNumber = bn;
            f.master = {m};
            break;
        default: f.master = {m};
        }
        // A non-matching master row still gives its crate rule, nothing else.
        const bool matched = !f.master.empty() && fault != FarmFault::AmbiguousFarm && fault != FarmFault::KindMismatch;
        if (!matched && !f.dated) f.prkna.clear();
        // The batch kind comes from the master's batchart unless there is no row, the match is
        // ambiguous or batchart is 0; these use defaultBatchKind. A kind mismatch still uses its
        // row's batchart.
        if (f.master.empty() || fault == FarmFault::AmbiguousFarm) f.batchKind = o.defaultBatchKind;
        else f.batchKind = m.batchart == 0 ? o.defaultBatchKind : m.batchart;
        // These farms are not matched, so their farm number is the delivered one without leading
        // zeros, for example "01234567" becomes "1234567". This runs before samples, which reads
        // farmNumber.
        if (fault == FarmFault::UnknownFarm || fault == FarmFault::AmbiguousFarm || fault == FarmFault::KindMismatch)
            f.farmNumber = stripZeros(f.delivered);

        switch (fault) {
        case FarmFault::UnknownFarm:
        case FarmFault::AmbiguousFarm:
        case FarmFault::KindMismatch: f.expectedStatus = 50; break;
        // The comma operator sets both the expected status and the code in one statement.
        case FarmFault::InvalidTestDate: f.expectedStatus = 30, f.expectedFcode = 110; break;
        case FarmFault::FutureTestDate: f.expectedStatus = 30, f.expectedFcode = 120; break;
        case FarmFault::BadMilkingTimes: f.expectedStatus = 40, f.expectedFcode = 210; break;
        case FarmFault::BadMilkingCode: f.expectedStatus = 40, f.expectedFcode = 230; break;
        case FarmFault::SameMilkingCode: f.expectedStatus = 40, f.expectedFcode = 220; break;
        default: break;
        }

        // Must run last because samples reads farmNumber, batchKind, testDate, dated and fault as
        // set above.
        samples(f);
        return f;
    }

    // Crate numbers for the farm's samples, one per crate of crateSize bottles.
    std::vector<std::string> crates(const Farm& f, int count) {
        std::vector<std::string> out;
        const int n = (count + o.crateSize - 1) / o.crateSize;
        int next4 = 1;
        for (int i = 0; i < n; ++i) {
            switch (f.batchKind) {
            case 1: out.push_back("1"); break;
            case 4: {
                // Two digits whose stored number passes the check rule.
                for (;; ++next4) {
                    // Tries "01", "02", … (wrapping through next4 % 100) until the farm number
                    // plus the suffix passes the check. Past 400 tries the next suffix is taken
                    // unchecked.
                    const std::string c = pad(next4 % 100, 2);
                    if (crateCheckValid(f.farmNumber + c) || next4 > 400) {
                        out.push_back(c);
                        ++next4;
                        break;
                    }
                }
                break;
            }
            default: out.push_back(nextCrate());
            }
        }
        return out;
    }

    void samples(Farm& f) {
        if (f.fault == FarmFault::NoSamples) return;
        // With samplesPerFarm 20 the spread is 5, giving 15..25 samples, and never fewer than 3.
        const int spread = std::max(1, o.samplesPerFarm / 4);
        const int count = std::max(3, o.samplesPerFarm + rng.uniform(-spread, spread));
        const auto crateList = crates(f, count);
        // Takes the last seven characters of the farm number (all of it if shorter) as the base of
        // the ear tags, so the farm number must be digits.
        const long long d7 = std::stoll(f.farmNumber.substr(f.farmNumber.size() > 7 ? f.farmNumber.size() - 7 : 0));
        // A dated farm milks fewer animals than it has samples, so animals repeat: 9 samples give
        // 6 animals, and samples 6..8 are animals 0..2 again.
        const int animals = f.dated ? std::max(2, count * 2 / 3) : count;
        const bool validTest = validDate(f.testDate);
        const std::string base = validTest ? f.testDate : o.today;
        // Each dated sample moves on 15..45 minutes. dayOffset - 1 puts the first ones on the day
        // before the test day, and minute 1450 lands on the test day at 00:10.
        int minute = 4 * 60;  // robot milkings from 04:00 of the day before the test day
        for (int i = 0; i < count; ++i) {
            Sample s;
            const int animal = f.dated ? i % animals : i;
            // Batch kind 1 puts every bottle in the single crate, numbered 1..count. Other kinds
            // fill crates of crateSize with bottles 1..crateSize.
            const int crateIndex = f.batchKind == 1 ? 0 : i / o.crateSize;
            s.crate = crateList[std::size_t(crateIndex)];
            s.bottle = f.batchKind == 1 ? i + 1 : i % o.crateSize + 1;
            s.earTag = "276" + pad((d7 * 1000 + animal) % 1000000000000LL, 12);
            s.stallNr = std::to_string(animal + 1);
            s.name = cowName();
            s.yield = rng.chance(10) ? 0 : rng.uniform(80, 420);
            if (f.dated) {
                minute += rng.uniform(15, 45);
                const int dayOffset = minute / (24 * 60);
                const int m = minute % (24 * 60);
                s.date = addDays(base, dayOffset - 1);
                s.time = pad(m / 60, 2) + pad(m % 60, 2) + pad(rng.uniform(0, 59), 2);
                s.yield = rng.uniform(60, 180);
            }
            // A blank bottle has bottle 0 and no crate, so its lab crate stays empty below.
            if (f.fault == FarmFault::BlankBottles) {
                s.bottle = 0;
                s.crate.clear();
            }
            s.labCrate = s.bottle > 0 ? labCrateOf(f, s.crate) : "";
            s.analysis = analysis();
            f.samples.push_back(std::move(s));
        }
        // This fault always makes the farm dated. Swapping the times of bottles 2 and 3 and giving
        // them the same date makes the later bottle appear milked first.
        if (f.fault == FarmFault::OrderCheckFails && f.samples.size() >= 3) {
            std::swap(f.samples[1].time, f.samples[2].time);  // bottle 3 milked before bottle 2, same day
            f.samples[2].date = f.samples[1].date;
        }
        if (f.fault == FarmFault::OldDatedSamples && f.samples.size() >= 4) {
            // The first two milkings are too old; earlier dates keep the order check content.
            for (int i = 0; i < 2; ++i) {
                // These dates lie prdRobbiDiff + 3 days before the test day, and the samples are
                // marked buffered.
                f.samples[std::size_t(i)].date = addDays(base, -(o.prdRobbiDiff + 3));
                f.samples[std::size_t(i)].buffered = true;
            }
        }
    }

    DeliveryFile file(int fileIndex, std::vector<int> farms, FileFault fault) {
        DeliveryFile df;
        // File index 0 is named "probe_00001.mkg".
        df.name = "probe_" + pad(fileIndex + 1, 5) + ".mkg";
        df.farms = std::move(farms);
        df.fault = fault;
        // Sender and device carry umlauts and ß, as the lab's own do.
        df.sender = "Prüfring Süd-Weiß";
        df.device = "Meßgerät-" + pad(rng.uniform(1, 999999), 6);
        df.createdDate = o.today;
        df.createdTime = pad(rng.uniform(5, 20), 2) + pad(rng.uniform(0, 59), 2) + pad(rng.uniform(0, 59), 2);
        return df;
    }
};

// A drawn farm fault is one of these twelve, each equally likely. None is never drawn here.
constexpr std::array<FarmFault, 12> kFarmFaults = {
    FarmFault::UnknownFarm,     FarmFault::AmbiguousFarm,  FarmFault::KindMismatch,    FarmFault::InvalidTestDate,
    FarmFault::FutureTestDate,  FarmFault::BadMilkingTimes, FarmFault::BadMilkingCode, FarmFault::SameMilkingCode,
    FarmFault::NoSamples,       FarmFault::BlankBottles,   FarmFault::OldDatedSamples, FarmFault::OrderCheckFails};
constexpr std::array<FileFault, 7> kFileFaults = {FileFault::ValueLineFirst, FileFault::NoClosingLine,
                                                  FileFault::TwoClosingLines, FileFault::NoHeader,
                                                  FileFault::AgroTooOld,     FileFault::JunkAfterClose,
                                                  FileFault::BadDefinition};

}  // namespace

std::uint64_t Rng::next() {
    // This is the SplitMix64 step. The unsigned arithmetic wraps by definition, and the same state
    // always yields the same sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Rng::uniform(int lo, int hi) {
    // Returns lo for an empty or single range without advancing the state, so the later draws stay
    // where they were.
    if (hi <= lo) return lo;
    const std::uint64_t span = std::uint64_t(hi - lo) + 1;
    // The range is inclusive: uniform(1, 6) takes next() % 6 and adds 1.
    return lo + int(next() % span);
}

// perMille 0 is never true, 1000 or more is always true, and 50 is true about 5% of the time.
bool Rng::chance(int perMille) { return uniform(0, 999) < perMille; }

const char* name(FarmFault f) {
    switch (f) {
    case FarmFault::None: return "none";
    case FarmFault::UnknownFarm: return "unknown-farm";
    case FarmFault::AmbiguousFarm: return "ambiguous-farm";
    case FarmFault::KindMismatch: return "kind-mismatch";
    case FarmFault::InvalidTestDate: return "invalid-test-date";
    case FarmFault::FutureTestDate: return "future-test-date";
    case FarmFault::BadMilkingTimes: return "bad-milking-times";
    case FarmFault::BadMilkingCode: return "bad-milking-code";
    case FarmFault::SameMilkingCode: return "same-milking-code";
    case FarmFault::NoSamples: return "no-samples";
    case FarmFault::BlankBottles: return "blank-bottles";
    case FarmFault::OldDatedSamples: return "old-dated-samples";
    case FarmFault::OrderCheckFails: return "order-check-fails";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

const char* name(FileFault f) {
    switch (f) {
    case FileFault::None: return "none";
    case FileFault::ValueLineFirst: return "value-line-first";
    case FileFault::NoClosingLine: return "no-closing-line";
    case FileFault::TwoClosingLines: return "two-closing-lines";
    case FileFault::NoHeader: return "no-header";
    case FileFault::AgroTooOld: return "agro-too-old";
    case FileFault::JunkAfterClose: return "junk-after-close";
    case FileFault::BadDefinition: return "bad-definition";
    }
    return "?";
}

int Delivery::sampleCount() const {
    int n = 0;
    for (const auto& f : farms) n += int(f.samples.size());
    return n;
}

// All farms are built before any file, so the file draws come after every farm draw in the Rng
// sequence.
Delivery generate(const Options& options) {
    Builder b(options);
    Delivery d;
    d.options = options;
    for (int i = 0; i < options.farms; ++i) {
        FarmFault fault = FarmFault::None;
        if (b.rng.chance(options.faultPerMille))
            fault = kFarmFaults[std::size_t(b.rng.uniform(0, int(kFarmFaults.size()) - 1))];
        d.farms.push_back(b.farm(i, fault));
    }
    for (int i = 0; i < options.farms; ++i) {
        std::vector<int> farms{i};
        const auto plain = [&](int k) {
            return d.farms[std::size_t(k)].fault == FarmFault::None && !d.farms[std::size_t(k)].dated;
        };
        // Two farms share a file only when both are fault-free and not dated. ++i then skips the
        // second farm in the loop.
        if (i + 1 < options.farms && plain(i) && plain(i + 1) && b.rng.chance(options.twoFarmPerMille)) {
            // One sampler, one test day for both farms of the file.
            Farm& second = d.farms[std::size_t(i + 1)];
            second.testDate = d.farms[std::size_t(i)].testDate;
            // The second farm takes the first farm's test date. Lab crates are recomputed because
            // kind 2 builds them from the test day.
            for (auto& s : second.samples)
                if (s.bottle > 0) s.labCrate = labCrateOf(second, s.crate);
            farms.push_back(i + 1);
            ++i;
        }
        FileFault fault = FileFault::None;
        if (b.rng.chance(options.brokenPerMille))
            fault = kFileFaults[std::size_t(b.rng.uniform(0, int(kFileFaults.size()) - 1))];
        d.files.push_back(b.file(int(d.files.size()), std::move(farms), fault));
    }
    return d;
}

// Builds one farm in its own file for each farm fault, then one fault-free farm for each file
// fault, in a file with that fault. Farm indices run on across both loops.
Delivery generateCases(const Options& options, const std::vector<FarmFault>& farmFaults,
                       const std::vector<FileFault>& fileFaults) {
    Builder b(options);
    Delivery d;
    d.options = options;
    for (std::size_t i = 0; i < farmFaults.size(); ++i) {
        d.farms.push_back(b.farm(int(i), farmFaults[i]));
        d.files.push_back(b.file(int(i), {int(i)}, FileFault::None));
    }
    for (const FileFault ff : fileFaults) {
        const int i = int(d.farms.size());
        d.farms.push_back(b.farm(i, FarmFault::None));
        d.files.push_back(b.file(int(d.files.size()), {i}, ff));
    }
    return d;
}

bool crateCheckValid(const std::string& number) {
    // Uses the last five characters, or zero-fills to five. Any non-digit fails. Example: "10000"
    // gives 1*32 = 32, which leaves 10 mod 11 and passes. "4711" becomes "04711", giving 64+56+4+2
    // = 126, which leaves 5 and fails.
    const std::string s = number.size() >= 5 ? number.substr(number.size() - 5) : std::string(5 - number.size(), '0') + number;
    int sum = 0;
    const int w[5] = {32, 16, 8, 4, 2};
    for (int i = 0; i < 5; ++i) {
        if (s[std::size_t(i)] < '0' || s[std::size_t(i)] > '9') return false;
        sum += w[i] * (s[std::size_t(i)] - '0');
    }
    return sum % 11 == 10;
}

std::string addDays(const std::string& d, int days) {
    using namespace std::chrono;
    // Expects YYYYMMDD and throws std::invalid_argument for a date that does not exist. sys_days
    // arithmetic crosses months and years, so "20240301" minus 1 day gives "20240229".
    const year_month_day ymd{year(std::stoi(d.substr(0, 4))), month(unsigned(std::stoi(d.substr(4, 2)))),
                             day(unsigned(std::stoi(d.substr(6, 2))))};
    if (!ymd.ok()) throw std::invalid_argument("not a date: " + d);
    const year_month_day r{sys_days(ymd) + std::chrono::days(days)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(r.year()), unsigned(r.month()), unsigned(r.day()));
    return buf;
}

}  // namespace palvorin::gendata
