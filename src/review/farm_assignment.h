#pragma once
// The panel "Änderungen am Betrieb": ties a block to its farm of the master
// data and checks the test details before they are written to the overview,
// work_betriebe, stamm_adr and the event log.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "processing/rebuild.h"
#include "review/farm_row.h"
#include "review/overview_line.h"

namespace palvorin::review {

enum class Area { Identity, Test };

// The lookup fields of the test area and their key tables.
enum class Lookup { Methode, Schema, Intervall, Frequenz, Nachkontrolle, AtGemelk, Bhv1 };

// Where the cursor goes after a step (the panel's face moves it there).
enum class Field { None, Bnbs, Schart, Ae, Pruefdatum, Methode, AtGemelk, Uebernehmen };

enum class ApplyResult {
    Applied,    // written; the panel closed and the overview was rebuilt
    Stopped,    // the panel stays open
    Discarded,  // the panel was discarded as by "Abbrechen"
};

struct KeyEntry {
    std::string code, text;
};

class FarmAssignment {
public:
    FarmAssignment(foundation::Context& ctx, processing::Rebuild& rebuild) : ctx_(ctx), rebuild_(rebuild) {}

    // "Betrieb ändern" on the selected farm line; false when refused.
    bool open(const std::optional<OverviewLine>& line, bool overviewShown);
    bool isOpen() const { return open_; }

    // ---- the identity area ----
    const std::string& bnbs() const { return bnbs_; }
    const std::string& schart() const { return schart_; }
    const std::string& ae() const { return ae_; }
    void setBnbs(std::string v) { bnbs_ = firstChars(std::move(v), 15); }
    void setSchart(std::string v) { schart_ = firstChars(std::move(v), 2); }
    void setAe(std::string v) { ae_ = firstChars(std::move(v), 2); }
    // Leaving "BNBS": leading blanks, then leading zeros go.
    void leaveBnbs();

    // ---- the test area ----
    const std::string& testDate() const { return date_; }
    void setTestDate(std::string v);
    const std::string& morningBegin() const { return mbm_; }
    const std::string& eveningBegin() const { return mba_; }
    void setMorningBegin(std::string v);
    void setEveningBegin(std::string v);
    // A lookup field: the text it keeps after its test (cleared when too
    // long or not a code of its key table). Frequenz cannot be changed.
    std::string setLookup(Lookup which, std::string text);
    std::string lookup(Lookup which) const;
    // Opening a list: Nachkontrolle, AT-Gemelk and BHV1 start from " ".
    void openList(Lookup which);
    std::vector<KeyEntry> entries(Lookup which) const;
    std::string description(Lookup which) const;
    bool lookupEditable(Lookup which) const { return which != Lookup::Frequenz; }

    // ---- areas and buttons ----
    Area activeArea() const { return area_; }
    bool identityEnabled() const { return open_ && area_ == Area::Identity; }
    bool testEnabled() const { return open_ && (area_ == Area::Test || testAlso_); }
    bool switchEnabled() const { return open_ && !robot_; }
    bool robot() const { return robot_; }
    Field focus() const { return focus_; }

    // "Bereichswechsel".
    void switchArea();
    // "Übernehmen".
    ApplyResult apply();
    // "Abbrechen".
    void cancel();

    const std::string& beforeSnapshot() const { return before_; }

private:
    struct Identity {
        std::string betrieb, ae, edvnr;
    };
    static std::string firstChars(std::string v, std::size_t n) { return v.size() > n ? v.substr(0, n) : v; }
    void activate(Area a);
    FarmRow* row() { return rows_.empty() ? nullptr : &rows_.front(); }
    const FarmRow* row() const { return rows_.empty() ? nullptr : &rows_.front(); }
    bool testDetailsChanged() const;
    std::string paramSchart();
    bool findFarm();
    void takeFarm();
    ApplyResult testDetails(const Identity& attemptStart);
    void reject(std::string_view mark, bool rotation);
    void writeFarm();
    std::string snapshot(bool after) const;
    void logChange();
    void close();
    bool codeKnown(Lookup which, std::string_view code) const;

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;

    bool open_ = false;
    Area area_ = Area::Identity;
    bool testAlso_ = false;  // the test area is enabled beside the identity area
    bool robot_ = false;
    Field focus_ = Field::None;

    OverviewLine line_;
    std::vector<FarmRow> rows_;
    std::optional<db::ResultSet> master_;
    std::optional<Identity> previous_;
    std::string before_;

    std::string bnbs_, schart_, ae_, date_, mbm_, mba_;
    bool dateChanged_ = false, beginsChanged_ = false;
    std::set<Lookup> lookupsChanged_;
};

}  // namespace palvorin::review
