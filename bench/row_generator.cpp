/*
 * Produces the synthetic working data for the benchmarks by generating farms one after another
 * until the requested sample count is reached. Each farm adds one work_betriebe row and one
 * stamm_adr row to batched insert statements, and its cows' sample and analysis rows to two
 * semicolon-separated load files. One seeded random engine drives every choice, so the order of
 * the draws fixes the output. Crate numbers come from a single CrateNumbers sequence shared by
 * real and orphan batches. The returned tallies count what was written, duplicates included.
 */
#include "row_generator.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "db/literal.h"

namespace palvorin::bench {

namespace {

// Weights the five lowest digits of k by 32, 16, 8, 4 and 2 from left to right, and accepts a sum
// that leaves 10 modulo 11. For 00005 the sum is 5 × 2 = 10, which is valid; 00001 to 00004 give 2
// to 8, and 00000 gives 0.
bool validCheckDigit(int k) {
    const int w[5] = {32, 16, 8, 4, 2};
    int sum = 0;
    for (int i = 4; i >= 0; --i) {
        sum += (k % 10) * w[i];
        k /= 10;
    }
    return sum % 11 == 10;
}

// Crate numbers with a check digit, in order.
class CrateNumbers {
public:
    // Skips forward to the next number whose lower five digits pass validCheckDigit, returns it
    // and moves past it, so no number is returned twice. Starting from 100000, the first result is
    // 100005.
    std::string next() {
        while (!validCheckDigit(n_ % 100000)) ++n_;
        return std::to_string(n_++);
    }

private:
    int n_ = 100000;
};

// One work_mkg line. prkz and entity have defaults, prolion stays empty unless set, and flnr is
// the bottle number within the crate.
struct Mkg {
    std::int64_t block;
    std::string bnbs, kasten, mk, ohr, pdatum, prkz = "0", entity = "880033", prolion;
    int flnr;
};

struct Msc {
    std::int64_t block;
    std::string batch, ep, fp, lp, zz, phid, fourier = "F";
    int flnr;
};

// Fields must follow the order of mkgColumns. MKT is left empty, STNR is flnr % 500, and BlockID
// is MKG followed by the block.
void writeMkg(std::ofstream& out, const Mkg& r) {
    // Block;BNBS;AE;FLNR;KASTEN;ENTITY;MK;MKT;OHR;PDatum;PRKZ;STNR;BlockID;Status;UpdKz;Status_fla;Prolion
    out << r.block << ';' << r.bnbs << ";01;" << r.flnr << ';' << r.kasten << ';' << r.entity << ';' << r.mk << ";;"
        << r.ohr << ';' << r.pdatum << ';' << r.prkz << ';' << (r.flnr % 500) << ";MKG" << r.block << ";30;1;0;"
        << r.prolion << '\n';
}

void writeMsc(std::ofstream& out, const Msc& r) {
    // Block;BATCH;FLNR;EP;FP;LP;HST;ZZ;Status;UDAT;GName;IDAT;updkz;PHID;fourier;BlockID
    out << r.block << ';' << r.batch << ';' << r.flnr << ';' << r.ep << ';' << r.fp << ';' << r.lp << ";22;" << r.zz
        << ";30;2024-03-02;MSC1;2024-03-02 10:00:00;3;" << r.phid << ';' << r.fourier << ";MSC" << r.block << '\n';
}

}  // namespace

GeneratedRows generateRows(std::size_t samples, const std::filesystem::path& dir, unsigned seed) {
    std::mt19937 rnd(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rnd) < p; };
    auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rnd); };

    GeneratedRows g;
    g.mkgFile = dir / "work_mkg.csv";
    g.mscFile = dir / "work_msc.csv";
    // These lists name the file fields in the order writeMkg and writeMsc emit them. A LOAD DATA
    // column list maps fields to columns by position, so the lists and the writers must change
    // together.
    g.mkgColumns = {"Block", "BNBS", "AE", "FLNR", "KASTEN", "ENTITY", "MK", "MKT", "OHR", "PDatum", "PRKZ", "STNR",
                    "BlockID", "Status", "UpdKz", "Status_fla", "Prolion"};
    g.mscColumns = {"Block", "BATCH", "FLNR", "EP", "FP", "LP", "HST", "ZZ", "Status", "UDAT", "GName", "IDAT",
                    "updkz", "PHID", "fourier", "BlockID"};
    std::ofstream mkg(g.mkgFile, std::ios::binary), msc(g.mscFile, std::ios::binary);
    if (!mkg || !msc) throw std::runtime_error("cannot write load files in " + dir.string());

    CrateNumbers crates;
    int crateType1Number = 200000;
    std::int64_t mscBlock = 500000;
    int batchesInFile = 0;
    std::string farmRows, masterRows;
    std::size_t farmIndex = 0;

    // With force set, whatever is pending is flushed. Otherwise a statement is cut only once its
    // value list passes 200000 characters, which is checked after each farm.
    auto flushInserts = [&](bool force) {
        if (farmRows.size() > 200000 || (force && !farmRows.empty())) {
            g.statements.push_back("insert into work_betriebe (BETRIEB, AE, PRD, PRD_orig, PRM, PRS, PRI, MFR, PRKNA, block, "
                                   "Status, fcode, EDVNR, NameBS, PRDOK, ausg_gmlp, batchart, SN) values " + farmRows);
            farmRows.clear();
        }
        if (masterRows.size() > 200000 || (force && !masterRows.empty())) {
            g.statements.push_back("insert into stamm_adr (EDVNR, KURZBEZ, BS, AE, LPMDAT, AusBetr) values " + masterRows);
            masterRows.clear();
        }
    };

    while (g.samples < samples) {
        ++farmIndex;
        const std::int64_t block = static_cast<std::int64_t>(farmIndex);
        const std::int64_t edvnr = 10000 + block;
        const std::string betrieb = "27609" + std::to_string(1000000 + farmIndex);
        // Between 15 and 160 cows, cut to the samples still missing, so the last farm ends on the
        // target; duplicate bottles can still push the tally past it.
        const int cows = std::min<int>(between(15, 160), static_cast<int>(samples - g.samples));
        const bool crateType1 = chance(0.05);
        const int day = between(1, 20);
        char prd[16], pdatum[16];
        std::snprintf(prd, sizeof prd, "2024-03-%02d", day);
        std::snprintf(pdatum, sizeof pdatum, "202403%02d", day);
        std::string prm = chance(0.01) ? "Z" : "A";
        std::string prkna;
        if (chance(0.03)) prkna = chance(0.5) ? "RE" : "RB";
        else if (chance(0.01)) prkna = "H";
        const int lastGap = chance(0.02) ? between(5, 15) : between(26, 40);  // days since the last test

        if (!farmRows.empty()) farmRows += ',';
        farmRows += "(" + db::q(betrieb) + ",'01'," + db::q(prd) + "," + db::q(pdatum) + "," + db::q(prm) +
                    ",'S','4','2'," + db::q(prkna) + "," + db::n(block) + ",0,0," + db::n(edvnr) + "," +
                    db::q("Hof " + std::to_string(farmIndex)) + ",'F','F'," + db::n(crateType1 ? 1 : 2) + ",'LKV')";
        if (!masterRows.empty()) masterRows += ',';
        masterRows += "(" + db::n(edvnr) + "," + db::q("Hof " + std::to_string(farmIndex)) + "," + db::q(betrieb) +
                      ",'01',date_sub(" + db::q(prd) + ", interval " + db::n(lastGap) + " day)," +
                      db::q(chance(0.02) ? "M" : "") + ")";
        ++g.farms;

        int bottle = 0;
        std::string kasten;
        bool crateWithoutAnalysis = false;
        for (int cow = 0; cow < cows; ++cow) {
            // A new crate starts at each farm's first cow and after every 50 bottles, so a farm of
            // 120 cows fills crates of 50, 50 and 20.
            if (bottle == 0 || bottle >= 50) {
                kasten = crateType1 ? std::to_string(crateType1Number++) : crates.next();
                bottle = 0;
                crateWithoutAnalysis = chance(0.005);
                ++g.crates;
                // Analyses move to the next block after more than ten crates: the first block
                // holds ten crates and each later block eleven.
                if (++batchesInFile > 10) {
                    ++mscBlock;
                    batchesInFile = 0;
                }
                // The orphan batch takes its number from the same sequence, so no sample crate
                // ever gets it. Its 20 analyses carry phid 660 and fourier F.
                if (chance(0.003)) {  // a batch nobody delivered samples for
                    const std::string orphan = crates.next();
                    for (int b = 1; b <= 20; ++b) {
                        writeMsc(msc, {mscBlock, orphan, "340", "412", "480", "150", "660", "F", b});
                        ++g.analyses;
                    }
                }
            }
            ++bottle;
            // The ear tag is built from block and cow: block 3, cow 7 gives DE09100003007. Tags
            // stay distinct across farms while cows stay under 1000, unless a later line copies
            // the previous cow's tag.
            Mkg s{block, betrieb, kasten, std::to_string(between(50, 450)), "DE09" + std::to_string(100000000 + block * 1000 + cow),
                  pdatum, "0", "880033", "", bottle};
            if (chance(0.01)) s.mk = std::to_string(between(5, 19));  // below the yield limit
            if (chance(0.01)) s.mk = "";                              // no yield
            if (chance(0.005) && cow > 0) s.ohr = "DE09" + std::to_string(100000000 + block * 1000 + cow - 1);
            if (chance(0.002)) {  // without crate
                s.kasten = "";
                if (chance(0.5)) s.mk = "";
            }
            if (chance(0.003)) {
                s.entity = "880022";
                if (chance(0.3)) s.prolion = "P";
            }
            writeMkg(mkg, s);
            ++g.samples;
            // A duplicated bottle is a second, identical line and counts twice in samples.
            if (chance(0.001)) {  // bottle written twice
                writeMkg(mkg, s);
                ++g.samples;
            }

            // No analysis is written for a crate drawn without analysis, for a sample without a
            // crate, or on a 0.5% chance. Otherwise the analysis uses kasten as its batch and the
            // bottle number as flnr.
            if (crateWithoutAnalysis || s.kasten.empty() || chance(0.005)) continue;
            Msc a{mscBlock, kasten, std::to_string(between(300, 400)), std::to_string(between(350, 500)),
                  std::to_string(between(450, 500)), std::to_string(between(20, 800)), "", "F", bottle};
            if (chance(0.01)) a.ep = a.fp = "";
            if (chance(0.005)) a.zz = "12000";
            if (chance(0.3)) {
                a.fourier = "T";
                a.phid = std::to_string(chance(0.003) ? 800 : between(640, 700));
            }
            writeMsc(msc, a);
            ++g.analyses;
            if (chance(0.003)) {  // an analysis without sample
                // Bottle numbers 51 to 59 lie beyond the 50 a crate holds, so this copy matches no
                // sample.
                a.flnr = 50 + between(1, 9);
                writeMsc(msc, a);
                ++g.analyses;
            }
        }
        flushInserts(false);
    }
    flushInserts(true);
    return g;
}

}  // namespace palvorin::bench
