#pragma once
// The farm search of both registrations: the typed farm number in one of
// three numbering schemes (key kind 1 BS, 2 BN, 5 EU) and the optional AE.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::followup {

struct FarmCandidate {
    std::int64_t satzId = 0;  // the master row's own key
    std::int64_t edvnr = 0;
    std::string bs, bn, eu, ae, kurzbez, nachK, bhv1;
};

// Leading blanks, then leading zeros removed: "0012345" is searched as 12345.
std::string normaliseFarmNumber(std::string_view typed);
// "1" becomes "01".
std::string padAe(std::string_view typed);
// Key kinds other than 1, 2 and 5 search as 1.
int keyKind(std::string_view schart);

// "select * from stamm_adr where substring(LEFT(bs, 9),1,{len})={number}"
// (bn 8, eu 15), with " and ae={AE}" when an AE is given. Numbers made of
// digits compare as numbers, as typed; anything else as a text literal.
std::string farmSearchStatement(int kind, std::string_view number, std::optional<std::string_view> ae);

std::vector<FarmCandidate> searchFarms(db::Connection& db, int kind, std::string_view number,
                                       std::optional<std::string_view> ae);

}  // namespace palvorin::followup
