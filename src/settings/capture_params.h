#pragma once
// The page "Parameter Erfassung": the one row of paramerfass that the
// sibling capture program reads. The check boxes are the six flag
// characters of Checker, RotKZ and PruefPM; the rest are plain fields.
#include <map>
#include <string>
#include <string_view>

#include "foundation/context.h"

namespace palvorin::settings {

class CaptureParameters {
public:
    explicit CaptureParameters(foundation::Context& ctx) : ctx_(ctx) {}

    // Reads the row (a site without one gets an empty row first).
    void open();
    std::string value(std::string_view column) const;

    // Check box at position 1..6 of Checker; clearing 2 also clears 3.
    bool flag(int position) const;
    bool setFlag(int position, bool on);
    // "Rotation Kennzeichen Melkzeit" (RotKZ), "PM-Datum gegen
    // Prüfungszeitraum" (PruefPM).
    bool setRotation(bool on) { return set("RotKZ", on ? "1" : "0"); }
    bool setPmDate(bool on) { return set("PruefPM", on ? "1" : "0"); }
    // "Pflicht" box n (1..8): stays 0 while its text field Text{n} is empty.
    bool setMandatory(int n, bool on);
    // Text1..8, Feld1..8, BIC, NAT, LC, Bedeck (0/1), BicOma (0/1).
    bool set(std::string_view column, std::string value);

    // "Übernehmen": posts the row; returns the flag string kept by the window.
    bool save();
    // "Abbrechen".
    void cancel() { pending_.clear(); }
    // Closing the window posts a pending edit.
    void close();

private:
    void post();
    foundation::Context& ctx_;
    std::map<std::string, std::string, std::less<>> stored_, pending_;
};

}  // namespace palvorin::settings
