#pragma once
// The registration of a farm for a follow-up control (NachK "O" with the
// date) or for BHV1 testing (bhv1 "B"), the two field checks of its panel,
// and the lists of registered farms with their removal. Readers can look,
// never register or remove.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "followup/farm_search.h"
#include "foundation/context.h"

namespace palvorin::followup {

inline constexpr std::string_view kSeveralFarms = "Mehrere Betriebe/AE vorhanden, bitte AE eingeben";
inline constexpr std::string_view kOpenFollowUp = "Letzte Nachkontrolle noch nicht abgeschlossen !";
inline constexpr std::string_view kFarmNotFound = "Betrieb nicht in der Stamm-Datei, erneute Eingabe (J/N) ?";
inline constexpr std::string_view kWrongAe = "Betrieb/AE falsch, bitte neu eingeben ";
inline constexpr std::string_view kNoEuNumber = "Ohne gültige EU-Nummern ist keine BHV-Anmeldung möglich, Abbruch";

enum class Kind { FollowUp, Bhv };

enum class Check {
    OneFarm,       // AE and short name known: focus "Anmelden"
    OpenFollowUp,  // one farm, its last follow-up still open: focus "Abbrechen"
    SeveralFarms,  // candidates shown, AE to be typed
    Retry,         // not found, the operator types again
    Cancelled,     // not found, the operator gave up: the panel closes
    WrongAe,       // AE emptied, to be typed again
};

struct CheckResult {
    Check outcome = Check::Retry;
    std::string number;  // as shown after the check
    std::string ae;
    std::string kurzbez;
    std::vector<FarmCandidate> candidates;  // shown for SeveralFarms
};

class Registration {
public:
    Registration(foundation::Context& ctx, Kind kind) : ctx_(ctx), kind_(kind) {}

    // "Schl-Art" preset: SCHART of paramverarb.
    std::string presetKeyKind();
    // The check of "Betriebs-Nr."; the AE narrows the search when given.
    CheckResult checkNumber(std::string_view keyKind, std::string_view typedNumber, std::string_view ae);
    // The check of "AE" (padded to two digits unless a candidate was taken).
    CheckResult checkAe(std::string_view keyKind, std::string_view number, std::string_view typedAe, bool padded = true);
    // A double click on a candidate of the last search: its AE with the
    // typed number (BHV1: its BS as the number, searched as BS).
    CheckResult takeCandidate(std::string_view keyKind, std::string_view number, std::size_t index);

    // "Anmelden": the farm of the last search is registered. False when
    // nothing was registered (the operator was told why, where there is a reason).
    bool registerFarm(std::string_view number, std::string_view ae);
    // "Abbrechen" and after "Anmelden": the search is forgotten.
    void reset() { found_.clear(); }
    const std::vector<FarmCandidate>& lastSearch() const { return found_; }

private:
    CheckResult oneFarm(const FarmCandidate& f, std::string number);
    const FarmCandidate* locate(std::string_view number, std::string_view ae) const;
    foundation::Context& ctx_;
    Kind kind_;
    std::vector<FarmCandidate> found_;
};

struct RegisteredFarm {
    std::int64_t satzId = 0;
    std::int64_t edvnr = 0;
    std::string bs, ae, kurzbez, mark, anmeldung;  // mark: NachK or bhv1; anmeldung DD.MM.YYYY
};

// "select * from stamm_adr where  nachk="O" OR nachk="N"" / "... where bhv1="B"".
std::vector<RegisteredFarm> registeredFarms(db::Connection& db, Kind kind);
// "Löschen" in a list: the master row loses its mark (and, for BHV1, the
// farm rows of its EDVNR). False for a reader.
bool removeRegistration(foundation::Context& ctx, Kind kind, std::int64_t satzId);

}  // namespace palvorin::followup
