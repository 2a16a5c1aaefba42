#pragma once
// The farm counts of status panel 3: distinct blocks per overview group.
#include <cstdint>
#include <string>

#include "db/connection.h"
#include "foundation/operator.h"

namespace palvorin::processing {

struct StatusCounts {
    std::int64_t fertig = 0;   // status_betr 0
    std::int64_t warten = 0;   // 10 to 20
    std::int64_t fehler = 0;   // 30 to 50
    std::int64_t mscOhne = 0;  // NULL
};

// Counts through work_update rows 701 to 704, which it removes again.
StatusCounts countStatus(db::Connection& db);

// "Betrieb  Fertig = 1 / Warten = 2 / Fehler = 3 / MSC Ohne = 4"
std::string statusCountsText(const StatusCounts& c);

// Counts and shows the text in status panel 3.
StatusCounts showStatusCounts(db::Connection& db, foundation::Operator& op);

}  // namespace palvorin::processing
