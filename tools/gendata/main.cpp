// palvorin-gendata: writes a deterministic demo or test delivery of sample
// files (ADIS) and the master data that goes with it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "gendata/adis_writer.h"
#include "gendata/masterdata_writer.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"

namespace {

void usage() {
    std::cerr << "usage: palvorin-gendata --out DIR [--seed N] [--farms N] [--samples N] [--today YYYYMMDD]\n"
                 "                        [--faults PERMILLE] [--broken PERMILLE] [--dated PERMILLE]\n"
                 "                        [--master FILE.sql] [--msc DIR] [--msc-faults PERMILLE]\n"
                 "                        [--addresses DIR] [--stb DIR]\n"
                 "Writes the sample files of the delivery into DIR and, with --master, the\n"
                 "stamm_adr rows of its farms as SQL statements; with --msc, the analyser\n"
                 "files of its crates into DIR (--msc-faults: missing bottles per mille);\n"
                 "with --addresses, an address file of each format for its farms and two\n"
                 "new ones; with --stb, stable-book pages of three of its farms.\n";
}

}  // namespace

// Options are parsed first and all output is written only after every argument is read. The exit
// code is 2 for a usage error, 1 when generating or writing fails, and 0 otherwise.
int main(int argc, char** argv) {
    using namespace palvorin::gendata;
    Options o;
    std::string out, master, msc, addresses, stb;
    MscOptions mscOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Consumes the next argument by advancing i, so the loop skips it. A flag given last
        // without a value prints the usage and ends the process with 2 from inside the lambda,
        // since the lambda cannot return from main.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // std::stoi and std::stoull throw on text that does not start with a number, such as
        // "--farms x". That is reported as a usage error with exit code 2 instead of escaping
        // main.
        try {
            if (a == "--out") out = value();
            else if (a == "--seed") o.seed = std::stoull(value());
            else if (a == "--farms") o.farms = std::stoi(value());
            else if (a == "--samples") o.samplesPerFarm = std::stoi(value());
            else if (a == "--today") o.today = value();
            else if (a == "--faults") o.faultPerMille = std::stoi(value());
            else if (a == "--broken") o.brokenPerMille = std::stoi(value());
            else if (a == "--dated") o.datedPerMille = std::stoi(value());
            else if (a == "--master") master = value();
            else if (a == "--msc") msc = value();
            else if (a == "--addresses") addresses = value();
            else if (a == "--stb") stb = value();
            else if (a == "--msc-faults") mscOptions.missingPerMille = std::stoi(value());
            else {
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            usage();
            return 2;
        }
    }
    // --out is the only required option. Every other output is written only when its path was
    // given.
    if (out.empty()) {
        usage();
        return 2;
    }
    try {
        const Delivery d = generate(o);
        const auto files = writeSampleFiles(d, out);
        if (!master.empty()) {
            // A failed open also leaves the stream bad, so the single check after the loop reports
            // both a failed open and a failed write, and main then returns 1. Each statement gets
            // its own ";\n" terminator.
            std::ofstream sql(master, std::ios::trunc);
            for (const auto& s : masterDataStatements(d)) sql << s << ";\n";
            if (!sql) throw std::runtime_error("cannot write " + master);
        }
        if (!msc.empty()) {
            // The analyser files reuse the delivery's seed, so one --seed value reproduces both
            // the samples and the analyser files.
            mscOptions.seed = o.seed;
            const auto batches = writeAnalyserFiles(d, mscOptions, msc);
            std::printf("%zu analyser files in %s\n", batches.size(), msc.c_str());
        }
        // Either directory may be empty; writeMasterDataFiles skips an empty one. The fixed 2 and
        // 3 are the two new farms and three stable-book pages promised by the usage text.
        if (!addresses.empty() || !stb.empty()) writeMasterDataFiles(d, addresses, stb, 2, 3);
        int faults = 0;
        // The comparison yields a bool that adds as 0 or 1, so the sum counts the farms with a
        // fault, and below the broken files.
        for (const auto& f : d.farms) faults += f.fault != FarmFault::None;
        int broken = 0;
        for (const auto& f : d.files) broken += f.fault != FileFault::None;
        std::printf("%zu files, %zu farms (%d with a fault), %d samples, %d broken files in %s\n", files.size(),
                    d.farms.size(), faults, d.sampleCount(), broken, out.c_str());
    } catch (const std::exception& e) {
        std::cerr << "palvorin-gendata: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
