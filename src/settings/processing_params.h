#pragma once
// The page "Parameter Verarbeitung": the one row of paramverarb held in edit
// state (every control writes its column into the pending edit), the scaled
// limits, the codes and decimals of the additional values with the tables
// that follow them, "Übernehmen", "Abbrechen" and the post on closing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/context.h"

namespace palvorin::settings {

inline constexpr std::string_view kDecimalsWrong = "Eingabewert falsch, nur von 0 bis 2 gültig";
inline constexpr std::string_view kNumberWrong = "Eingabewert falsch, nur Ziffern erlaubt";

class ProcessingParameters {
public:
    explicit ProcessingParameters(foundation::Context& ctx) : ctx_(ctx) {}

    // Reads the row; a site without one gets it first (PruefIt "N" when
    // batchid is 0). Drops a pending edit.
    void open();
    bool isOpen() const { return open_; }

    // The stored value with the pending edit over it ("" for NULL).
    std::string value(std::string_view column) const;
    bool pending() const { return !pending_.empty(); }

    // A control writes its column (the columns of the page only). batchid 0
    // also sets PruefIt "N"; a PruefIt "J" while batchid is 0 stays "N".
    // Number columns take digits only. False (with a message) when refused.
    bool set(std::string_view column, std::string value);

    // Yield limits MilchMin/MilchMax: tenths of a kilogram as typed.
    bool setYield(std::string_view column, std::string_view typed);
    // pH limits PHMin/PHMax: hundredths as typed.
    bool setPh(std::string_view column, std::string_view typed);
    // Leaving the code field of additional value n (1..3): the code goes
    // into the pending edit and at once into base_mscin ("MERKMALn").
    bool setFeatureCode(int n, std::string_view code);
    // Leaving the decimals field of additional value n: 0 to 2, else
    // "Eingabewert falsch, nur von 0 bis 2 gültig" and nothing changes;
    // the export dictionary, every definition line holding the item and
    // base_felder change together.
    bool setFeatureDecimals(int n, std::string_view typed);

    // "Übernehmen": posts the row, then copies the analyser codes into
    // base_mscin, all in one transaction.
    bool save();
    // "Abbrechen": drops the pending edit; a stored SCHART other than 1, 2
    // or 5 is stored as 1.
    void cancel();
    // Closing the window: posts a pending edit (PruefIt "N" with batchid 0).
    void close();

    // ADED item number of additional value n: 000133, 000134, 000135.
    static std::string featureItem(int n);

private:
    bool known(std::string_view column) const;
    void post();

    foundation::Context& ctx_;
    bool open_ = false;
    std::int64_t pk_ = 1;
    std::map<std::string, std::string, std::less<>> stored_;   // lower-cased column -> value
    std::map<std::string, std::string, std::less<>> pending_;  // column as the page names it -> value
};

}  // namespace palvorin::settings
