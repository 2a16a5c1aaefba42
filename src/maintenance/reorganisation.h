#pragma once
// "Datenreorganisation": removes orphaned rows and impossible batch
// numbers, repairs the working tables on the server, resets the farm and
// record statuses and runs a full rebuild. It also runs after a write-back of
// staged corrections. Every step can run again: a stopped reorganisation is
// finished by the next one.
#include <string_view>

#include "foundation/context.h"
#include "processing/rebuild.h"

namespace palvorin::maintenance {

inline constexpr std::string_view kNoRepairText = "Tabellen-Reparatur kann nicht durchgeführt werden ";
inline constexpr std::string_view kRepairFailedText = "SQL-Fehler, Tabellen-Reparatur kann nicht durchgeführt werden ";
inline constexpr std::string_view kServerGoneText =
    "Nach Tabellen-Reparatur kann nicht mehr auf den Server zugegriffen werden. Bitte Programm beenden";

class Reorganisation {
public:
    Reorganisation(foundation::Context& ctx, processing::Rebuild& rebuild) : ctx_(ctx), rebuild_(rebuild) {}

    // DatenreorgClick; false when refused or stopped (told).
    bool run();

private:
    bool reconnect();

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;
};

}  // namespace palvorin::maintenance
