#pragma once
// The one row of paramverarb as the checks read it.
#include <string>

#include "db/connection.h"

namespace palvorin::processing {

struct CheckParams {
    // A rule runs unless its switch is exactly "N".
    bool checkDigit = true;         // PruefIt
    bool duplicateEarTags = true;   // PruefOhr
    bool yieldRange = true;         // MilchPruef
    bool cellCount = true;          // ZZPruef
    bool valuesWithoutYield = true; // InhaltoMKG
    bool yieldWithoutValues = true; // MKGoInhalt
    bool bottleWithoutValues = true; // FlOhneWert
    bool phRule = true;             // PHLoesch
    std::string crateSize;          // KastenGr as text
};

// Reads "select * from paramverarb "; a missing row leaves every rule on.
CheckParams readCheckParams(db::Connection& db);

// The switch rule: off only with "N".
inline bool switchOn(const std::string& value) { return value != "N"; }

}  // namespace palvorin::processing
