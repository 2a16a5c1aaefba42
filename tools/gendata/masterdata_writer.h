#pragma once
// The data centre's address files (fixed-width "mladr_" and ADIS
// "dalmor_adressen_") and the farms' stable-book pages ("mlstb_") for a
// generated delivery, and synthetic address files of any size for tests and
// benchmarks. All text is UTF-8 here; the files are Windows-1252 with CR LF.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gendata/model.h"

namespace palvorin::gendata {

// One farm as the address files describe it.
struct AddressFarm {
    int edvnr = 0;  // 0: the ADIS file's new farms (the fixed-width file needs one)
    std::string bn, bs, eu, ae = "01";
    std::string kurzbez, anrede, vorname, name;
    std::string street, plz, ort, ortsteil;
    std::string phone, fax, email, sampler, tkenn;
    std::string prm, prs, pri, mfr;
    std::string ka;
};

// The farms of a delivery that have exactly one master row (the file
// repeats their numbers and codes and adds names and addresses), then
// `newFarms` farms the master data does not know yet.
std::vector<AddressFarm> addressFarms(const Delivery& delivery, int newFarms);
// `count` farms numbered from firstEdvnr (BS 310000001, ...), deterministic by seed.
std::vector<AddressFarm> syntheticAddressFarms(int count, int firstEdvnr, std::uint64_t seed);

// The fixed-width record of a farm: 778 bytes of Windows-1252.
std::string addressLine(const AddressFarm& farm);
// The whole fixed-width file (records, CR LF).
std::string addressFileBytes(const std::vector<AddressFarm>& farms);
// The definition lines of the ADIS address file.
std::string adisAddressFarmDefinition();
std::string adisAddressDefinition();
// The ADIS address file: per farm its farm record (880001) and address record (880021).
std::string adisAddressFileBytes(const std::vector<AddressFarm>& farms, const std::string& date);

// The stable-book page of a farm (process `vorgang`): one line per animal.
std::string stableBookDefinition();
std::string stableBookBytes(const Farm& farm, int vorgang, const std::string& date);

// Writes "mladr_{date}.txt" and "dalmor_adressen_{date}.ads" into addressDir
// and a stable-book page "mlstb_{farm}.ads" of the first `pages` farms with
// samples into stableBookDir; an empty path writes nothing there.
void writeMasterDataFiles(const Delivery& delivery, const std::filesystem::path& addressDir,
                          const std::filesystem::path& stableBookDir, int newFarms, int pages);

}  // namespace palvorin::gendata
